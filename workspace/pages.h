// The control names of the four table pages' control sets, so that one routine serves every page.
#pragma once

#include <string>

namespace tarnelo::workspace {

struct PageControls {
    const char* tag;            // "快捷操作", "高级查询", "高级更新", "高级删除"
    const char* open_button;
    const char* read_button;
    const char* opened_list;    // "已打开的文件"
    const char* status_list;    // the status group's file list
    const char* temp_list;      // "文件对应的临时表名"
    const char* column_list;    // "对应的列名"
    const char* structure_grid;
    const char* change_button;  // "修改数据结构（按需）"
    // source options
    const char* table_label;
    const char* table_combo;
    const char* count_label;
    const char* count_box;
    const char* delimiter_label;
    const char* delimiter_box;
    const char* header_box;     // "第一行作表头"
};

enum class Page { Quick = 0, Query = 1, Update = 2, Delete = 3 };

const PageControls& page_controls(Page page);
// The page of a tag, or nullptr for another text.
const PageControls* page_controls_by_tag(const std::string& tag);

}  // namespace tarnelo::workspace
