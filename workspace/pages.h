// The controls of the four table pages' control sets, so that one routine serves every page.
#pragma once

#include "app/controls.h"

#include <string>

namespace tarnelo::workspace {

template <class W>
using Control = app::Control<W>;

struct PageControls {
    const char* tag;  // "快捷操作", "高级查询", "高级更新", "高级删除"
    Control<QPushButton> open_button;
    Control<QPushButton> read_button;
    Control<ui::ListBox> opened_list;  // "已打开的文件"
    Control<ui::ListBox> status_list;  // the status group's file list
    Control<ui::ListBox> temp_list;    // "文件对应的临时表名"
    Control<ui::ListBox> column_list;  // "对应的列名"
    Control<ui::Grid> structure_grid;
    Control<QPushButton> change_button;  // "修改数据结构（按需）"
    // source options
    Control<QLabel> table_label;
    Control<ui::ComboBox> table_combo;
    Control<QLabel> count_label;
    Control<QLineEdit> count_box;
    Control<QLabel> delimiter_label;
    Control<QLineEdit> delimiter_box;
    Control<ui::CheckBox> header_box;  // "第一行作表头"
};

enum class Page { Quick = 0, Query = 1, Update = 2, Delete = 3 };

const PageControls& page_controls(Page page);
// The page of a tag, or nullptr for another text.
const PageControls* page_controls_by_tag(const std::string& tag);

}  // namespace tarnelo::workspace
