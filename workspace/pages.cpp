#include "workspace/pages.h"

namespace tarnelo::workspace {

namespace ctl = app::ctl;

namespace {

const PageControls kPages[4] = {
    {"快捷操作", ctl::按钮5, ctl::按钮4, ctl::列表框1, ctl::列表框4, ctl::隐藏列表框3, ctl::列表框3, ctl::超级表格9,
     ctl::按钮3, ctl::cx选择表名7, ctl::cx选择表名8, ctl::cx列数7, ctl::cx列数8, ctl::cx自定义分隔符7,
     ctl::cx自定义分隔符8, ctl::选择框1},
    {"高级查询", ctl::按钮13, ctl::按钮14, ctl::列表框8, ctl::列表框11, ctl::隐藏列表框, ctl::列表框9, ctl::超级表格1,
     ctl::按钮15, ctl::cx选择表名1, ctl::cx选择表名2, ctl::cx列数1, ctl::cx列数2, ctl::cx自定义分隔符1,
     ctl::cx自定义分隔符2, ctl::选择框3},
    {"高级更新", ctl::按钮19, ctl::按钮18, ctl::列表框12, ctl::列表框15, ctl::隐藏列表框1, ctl::列表框14, ctl::超级表格3,
     ctl::按钮17, ctl::cx选择表名3, ctl::cx选择表名4, ctl::cx列数3, ctl::cx列数4, ctl::cx自定义分隔符3,
     ctl::cx自定义分隔符4, ctl::选择框5},
    {"高级删除", ctl::按钮23, ctl::按钮22, ctl::列表框13, ctl::列表框18, ctl::隐藏列表框2, ctl::列表框17, ctl::超级表格6,
     ctl::按钮21, ctl::cx选择表名5, ctl::cx选择表名6, ctl::cx列数5, ctl::cx列数6, ctl::cx自定义分隔符5,
     ctl::cx自定义分隔符6, ctl::选择框7},
};
}  // namespace

const PageControls& page_controls(Page page) { return kPages[static_cast<int>(page)]; }

const PageControls* page_controls_by_tag(const std::string& tag) {
    for (const auto& p : kPages)
        if (tag == p.tag) return &p;
    return nullptr;
}

}  // namespace tarnelo::workspace
