// The export writer: one SELECT ... INTO statement that writes a table of the working database to the file
// chosen in the save dialog, in the format that the mode and the file's extension select. An .xlsx or .mdb
// target first receives the embedded workbook or Jet database, and the statement adds the table to it.
#pragma once

#include <string>

namespace tarnelo::engine::ado {
class Connection;
}
namespace tarnelo::ui {
class CommonDialog;
}

namespace tarnelo::workspace {

// A save that wrote nothing: "保存失败", with the reason on a second line when there is one.
inline constexpr const char* kSaveFailed = "保存失败";
std::string save_failure_text(const std::string& reason);
// Why a target cannot be saved in the mode: it is of no kind the mode writes.
std::string unsavable_kind_text(const std::string& target, bool ace);

// Save filters. The quick operations use the first pair (they end with "|"), the "导出最后结果" buttons of
// the advanced pages the second.
inline constexpr const char* kQuickSaveFilterAce = "Excel2007(*.xlsx)|*.xlsx|";
inline constexpr const char* kQuickSaveFilterJet =
    "dBASE III (*.dbf)|*.dbf|Excel文档(*.xls)|*.xls|CSV文档(逗号分隔符)(*.csv)|*.csv|"
    "文本文档(逗号分隔符)(*.txt)|*.txt|access文件(*.mdb)|*.mdb|";
inline constexpr const char* kAdvancedSaveFilterAce = "Excel2007(*.xlsx)|*.xlsx";
inline constexpr const char* kAdvancedSaveFilterJet =
    "dBASE III (*.dbf)|*.dbf|Excel2003及以下(*.xls)|*.xls|CSV文档(逗号分隔符)(*.csv)|*.csv|"
    "文本文档(自定义分隔符)(*.txt)|*.txt|access文件(*.mdb)|*.mdb";

// The filter of the mode that the deciding file name (the open dialog's file name) gives.
std::string quick_save_filter(const std::string& deciding_file_name);
std::string advanced_save_filter(const std::string& deciding_file_name);

// Puts the filter on the save dialog and shows it. False when the user cancelled. A working database's own
// file is refused with a message (writing there would wipe every loaded table); the dialog keeps its earlier
// file name then, and the result is false as well.
bool choose_export_target(ui::CommonDialog& save_dialog, const std::string& filter);

// The export statement for the target file: select_head ("SELECT *" or "SELECT distinct *") and the source
// table, written under target_name (the sheet or Access table; a Text or dBASE target is the file itself).
// Empty when the mode offers no statement for the target's extension (Jet mode, none of the five).
std::string export_statement(const std::string& select_head, const std::string& target_name,
                             const std::string& source_table, const std::string& target_file, bool ace);

// Writes the table of the working database into the save dialog's file on the open connection.
// Returns false, writing nothing, when in the Jet mode the target's extension is none of the five (`why` then
// says so);
// true otherwise. `written`, when given, receives whether the export succeeded. The result is built beside the
// chosen file and replaces a file that is there only when complete: a failed export leaves the old file.
// A table with an OLE object (binary) column is written only to an Access target: a workbook, text or dBASE
// file has no form for its values, so nothing is written and `written` is false. `why`, when given, receives
// the reason when nothing was written (that refusal or the database's error text).
bool export_work_table(engine::ado::Connection& connection, const std::string& table,
                       const ui::CommonDialog& save_dialog, bool ace, bool* written = nullptr,
                       std::string* why = nullptr);

// The same with the select head and a target name of the caller's (the full-duplicate removal writes the
// distinct rows of a loaded table as "去完全重复").
bool export_rows(engine::ado::Connection& connection, const std::string& select_head, const std::string& target_name,
                 const std::string& source_table, const ui::CommonDialog& save_dialog, bool ace,
                 bool* written = nullptr, std::string* why = nullptr);

// True when the path names a working database file (结果表.mdb or 结果表.accdb of the program's folder).
bool is_working_database_file(const std::string& path);

// The template writers: create the dialog's file (replacing one that exists) and write the embedded
// Excel 2007 workbook or the embedded empty Jet 4.0 database into it. False when it could not be written.
bool write_xlsx_template(const ui::CommonDialog& dialog);
bool write_mdb_template(const ui::CommonDialog& dialog);

}  // namespace tarnelo::workspace
