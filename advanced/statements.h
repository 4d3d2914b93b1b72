// The statements of the advanced runs, built from plain texts: the distinct table list, the positional join
// of the query, the update's set list and table list, the delete's FROM list, the row-number column and its
// index, and the backup copies of the update and delete runs.
#pragma once

#include <string>
#include <vector>

#include "advanced/condition_text.h"

namespace tarnelo::ui {
class ListBox;
}

namespace tarnelo::advanced {

inline constexpr const char* kTempIdColumn = "access_临时id";
inline constexpr const char* kQueryResultTable = "高级查询";
inline constexpr const char* kBackupPrefix = "复制";

// Each name once, in list order (the first occurrence counts).
std::vector<std::string> build_distinct_table_list(const std::vector<std::string>& temp_names);
std::vector<std::string> build_distinct_table_list(const ui::ListBox& temp_list);
// The names joined with ",".
std::string joined_table_list(const std::vector<std::string>& tables);

// Result-column items (table + "." + column) as "[" + table + "]." + column, the column folded to lower case.
std::string query_select_list(const std::vector<std::string>& result_items);
// Row n of every table beside row n of the one before it, on the row-number column.
std::string join_text(const std::vector<std::string>& tables);
std::string query_statement(const std::string& select_list, const std::string& join, const std::string& where);

// The row-number column and its index "idx" + position (from 1) of a table, and their removal.
std::string add_temp_id_statement(const std::string& table);
std::string create_temp_id_index_statement(const std::string& table, int position);
std::string drop_temp_id_index_statement(const std::string& table, int position);
std::string drop_temp_id_column_statement(const std::string& table);

// The update-values grid's rows: row 1 from its column cell on, every later row from its "," cell on.
struct ValueRow {
    std::string table_or_comma, column, equals, value;
};
std::string build_set_list(const std::vector<ValueRow>& rows);
std::string update_statement(const std::string& joined_tables, const std::string& set_list, const std::string& where);

// True when the text names the table as a whole name: a reference ("[1_1]!F1", "1_1.F1", "[1_1].F1") or the
// bare name between delimiters, never as a part of a longer name, a member after "." or "!", or inside a
// quoted text. Names compare as the database compares them, ASCII letters case-blind.
bool names_table(const std::string& text, const std::string& table);
// The tables of the list that are the anchor or that the text names, in list order; an anchor that the list
// lacks goes first. A statement that stands on these tables alone is not emptied by a table it never uses.
std::vector<std::string> named_tables(const std::vector<std::string>& tables, const std::string& anchor,
                                      const std::string& text);

// The update's tables: the one row 1 names and those that the set list or the where clause name.
std::string update_table_list(const std::vector<std::string>& tables, const std::string& row1_table,
                              const std::string& set_list, const std::string& where);
// D and the loaded tables that the where clause names.
std::string delete_from_list(const std::string& target, const std::vector<std::string>& tables,
                             const std::string& where);
std::string delete_statement(const std::string& target, const std::string& from_list, const std::string& where);

// A loaded table to its backup copy "复制" + T and back.
std::string backup_table_name(const std::string& table);
std::string backup_statement(const std::string& table);
std::string restore_statement(const std::string& table);

}  // namespace tarnelo::advanced
