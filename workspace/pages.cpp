#include "workspace/pages.h"

namespace tarnelo::workspace {

namespace {
const PageControls kPages[4] = {
    {"快捷操作", "按钮5", "按钮4", "列表框1", "列表框4", "隐藏列表框3", "列表框3", "超级表格9", "按钮3", "cx选择表名7",
     "cx选择表名8", "cx列数7", "cx列数8", "cx自定义分隔符7", "cx自定义分隔符8", "选择框1"},
    {"高级查询", "按钮13", "按钮14", "列表框8", "列表框11", "隐藏列表框", "列表框9", "超级表格1", "按钮15", "cx选择表名1",
     "cx选择表名2", "cx列数1", "cx列数2", "cx自定义分隔符1", "cx自定义分隔符2", "选择框3"},
    {"高级更新", "按钮19", "按钮18", "列表框12", "列表框15", "隐藏列表框1", "列表框14", "超级表格3", "按钮17", "cx选择表名3",
     "cx选择表名4", "cx列数3", "cx列数4", "cx自定义分隔符3", "cx自定义分隔符4", "选择框5"},
    {"高级删除", "按钮23", "按钮22", "列表框13", "列表框18", "隐藏列表框2", "列表框17", "超级表格6", "按钮21", "cx选择表名5",
     "cx选择表名6", "cx列数5", "cx列数6", "cx自定义分隔符5", "cx自定义分隔符6", "选择框7"},
};
}  // namespace

const PageControls& page_controls(Page page) { return kPages[static_cast<int>(page)]; }

const PageControls* page_controls_by_tag(const std::string& tag) {
    for (const auto& p : kPages)
        if (tag == p.tag) return &p;
    return nullptr;
}

}  // namespace tarnelo::workspace
