/*
 * Holds one PageControls per table page in a constant table. Each entry is built from the page's
 * source-step controls, its tag text and its status group's three lists. Lookups go by the Page
 * enum or by tag.
 */
#include "workspace/pages.h"

namespace tarnelo::workspace {

namespace ctl = app::ctl;

namespace {

constexpr PageControls make_page(const app::SourceStep& source, const char* tag, const app::StatusGroup& status) {
    return {source, tag, status.files, status.temp_tables, status.columns};
}

constexpr PageControls kPages[4] = {
    make_page(ctl::quick_source, "快捷操作", ctl::quick_status),
    make_page(ctl::query_source, "高级查询", ctl::query_conditions.status),
    make_page(ctl::update_source, "高级更新", ctl::update_conditions.status),
    make_page(ctl::delete_source, "高级删除", ctl::delete_conditions.status),
};
}  // namespace

// The cast depends on Page's values 0 to 3 following kPages' order.
const PageControls& page_controls(Page page) { return kPages[static_cast<int>(page)]; }

const PageControls* page_controls_by_tag(const std::string& tag) {
    for (const auto& p : kPages)
        if (tag == p.tag) return &p;
    return nullptr;
}

}  // namespace tarnelo::workspace
