#include "workspace/export_writer.h"

#include "engine/ado/ado.h"
#include "engine/isam/jet4/writer.h"
#include "engine/sql/quoting.h"
#include "platform/fs/fs.h"
#include "platform/ui/common_dialog.h"
#include "resources/xlsx/embedded_workbook.h"
#include "workspace/paths.h"
#include "workspace/working_database.h"

#include <string_view>

namespace tarnelo::workspace {

namespace sql = engine::sql;

namespace {

enum class Template { None, Workbook, Database };

Template template_of(const std::string& file, bool ace) {
    if (ace) return Template::Workbook;
    std::string ext = path_extension_lower(file);
    return ext == "mdb" ? Template::Database : Template::None;
}

bool write_bytes(const std::string& path, const void* data, size_t size) {
    fs::remove_file(path);
    return fs::write_file(path, std::string_view(static_cast<const char*>(data), size));
}

bool same_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::string now;
    return fs::read_file(path, now) && now.size() == bytes.size() &&
           std::equal(now.begin(), now.end(), bytes.begin(), [](char a, unsigned char b) { return (unsigned char)a == b; });
}

}  // namespace

std::string quick_save_filter(const std::string& deciding_file_name) {
    return is_ace_mode(deciding_file_name) ? kQuickSaveFilterAce : kQuickSaveFilterJet;
}

std::string advanced_save_filter(const std::string& deciding_file_name) {
    return is_ace_mode(deciding_file_name) ? kAdvancedSaveFilterAce : kAdvancedSaveFilterJet;
}

bool choose_export_target(ui::CommonDialog& save_dialog, const std::string& filter) {
    save_dialog.set_filter(filter);
    return save_dialog.show();
}

void delete_export_target(const ui::CommonDialog& save_dialog) {
    const std::string& f = save_dialog.file_name();
    if (!f.empty() && fs::exists(f)) fs::remove_file(f);
}

std::string export_statement(const std::string& select_head, const std::string& target_name,
                             const std::string& source_table, const std::string& f, bool ace) {
    const std::string from = " FROM " + source_table;
    if (ace)
        return select_head + " INTO " + sql::external_database("Excel 12.0;", f) + "." + sql::bracketed(target_name) +
               from;
    std::string ext = path_extension_lower(f);
    if (ext == "xls")
        return select_head + " INTO " + sql::external_database("Excel 8.0;", f) + "." + sql::bracketed(target_name) +
               from;
    if (ext == "csv" || ext == "txt")
        return select_head + " INTO " + sql::external_database("Text;", path_folder(f)) + "." +
               sql::external_object(path_file_name(f)) + from;
    if (ext == "mdb")
        return select_head + " INTO " + sql::external_database(";", f) + "." + sql::external_object(target_name) + from;
    if (ext == "dbf")
        return select_head + " INTO " + sql::external_database("DBASE III;", path_folder_no_slash(f)) + "." +
               sql::external_object(path_file_name(f)) + from;
    return {};
}

bool export_rows(engine::ado::Connection& connection, const std::string& select_head, const std::string& target_name,
                 const std::string& source_table, const ui::CommonDialog& save_dialog, bool ace, bool* written) {
    if (written) *written = false;
    const std::string f = save_dialog.file_name();
    std::string sql = export_statement(select_head, target_name, source_table, f, ace);
    if (sql.empty()) return false;
    Template t = template_of(f, ace);
    if (t == Template::Workbook) write_xlsx_template(save_dialog);
    if (t == Template::Database) write_mdb_template(save_dialog);
    bool ok = connection.execute(sql);
    if (!ok && t != Template::None) {
        // A failed statement leaves the bare template; no result file should stand there.
        const auto& bytes = t == Template::Workbook ? resources::embedded_workbook() : isam::jet4::empty_database();
        if (same_bytes(f, bytes)) fs::remove_file(f);
    }
    if (written) *written = ok;
    return true;
}

bool export_work_table(engine::ado::Connection& connection, const std::string& table,
                       const ui::CommonDialog& save_dialog, bool ace, bool* written) {
    return export_rows(connection, "SELECT *", table, table, save_dialog, ace, written);
}

bool write_xlsx_template(const ui::CommonDialog& dialog) {
    const auto& b = resources::embedded_workbook();
    return write_bytes(dialog.file_name(), b.data(), b.size());
}

bool write_mdb_template(const ui::CommonDialog& dialog) {
    const auto& b = isam::jet4::empty_database();
    return write_bytes(dialog.file_name(), b.data(), b.size());
}

}  // namespace tarnelo::workspace
