// The controls of the four table pages' control sets, so that one routine serves every page.
#pragma once

#include "app/controls.h"

#include <string>

namespace tarnelo::workspace {

template <class W>
using Control = app::Control<W>;

// A page's first step (open_button, read_button, the source options, opened_list, structure_grid,
// change_button) and the lists of its status group.
struct PageControls : app::SourceStep {
    const char* tag;                   // "快捷操作", "高级查询", "高级更新", "高级删除"
    Control<ui::ListBox> status_list;  // the status group's file list
    Control<ui::ListBox> temp_list;    // "文件对应的临时表名"
    Control<ui::ListBox> column_list;  // "对应的列名"
};

enum class Page { Quick = 0, Query = 1, Update = 2, Delete = 3 };

const PageControls& page_controls(Page page);
// The page of a tag, or nullptr for another text.
const PageControls* page_controls_by_tag(const std::string& tag);

}  // namespace tarnelo::workspace
