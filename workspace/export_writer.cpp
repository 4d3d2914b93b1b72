#include "workspace/export_writer.h"

#include "engine/ado/ado.h"
#include "engine/isam/jet4/writer.h"
#include "platform/fs/fs.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/prompter.h"
#include "resources/xlsx/embedded_workbook.h"
#include "workspace/paths.h"
#include "workspace/working_database.h"

#include <filesystem>
#include <string_view>

namespace tarnelo::workspace {

namespace {

// A file name after "]." stands bare unless it holds a character that would end a bare name there; then it is
// bracketed, so that no chosen file name can carry statement text.
std::string object_name(const std::string& name) {
    for (char c : name)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '(' || c == ')' || c == ';' || c == '[')
            return "[" + name + "]";
    return name;
}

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

// The first column of the source whose values are binary (OLE objects), or nothing.
std::string binary_column(engine::ado::Connection& connection, const std::string& source_table) {
    engine::ado::Recordset rs;
    if (!rs.open(connection, "SELECT * FROM " + source_table + " WHERE 1=0", engine::ado::Source::Text)) return {};
    for (int i = 0; i < rs.field_count(); ++i) {
        const engine::JetType t = rs.field(i).jet_type;
        if (t == engine::JetType::Binary || t == engine::JetType::LongBinary) return rs.field(i).name;
    }
    return {};
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace

bool is_working_database_file(const std::string& path) {
    return !path.empty() && (same_file(path, work_database_path(false)) || same_file(path, work_database_path(true)));
}

std::string quick_save_filter(const std::string& deciding_file_name) {
    return is_ace_mode(deciding_file_name) ? kQuickSaveFilterAce : kQuickSaveFilterJet;
}

std::string advanced_save_filter(const std::string& deciding_file_name) {
    return is_ace_mode(deciding_file_name) ? kAdvancedSaveFilterAce : kAdvancedSaveFilterJet;
}

bool choose_export_target(ui::CommonDialog& save_dialog, const std::string& filter) {
    save_dialog.set_filter(filter);
    const std::string earlier = save_dialog.file_name();
    if (!save_dialog.show()) return false;
    if (is_working_database_file(save_dialog.file_name())) {
        ui::message_box("不能保存到“" + path_file_name(save_dialog.file_name()) +
                        "”：它是本程序的工作数据库，存放着读入的全部表，写到这里会把它们都删掉。请另选一个文件名。");
        save_dialog.set_file_name(earlier);
        return false;
    }
    return true;
}

void delete_export_target(const ui::CommonDialog& save_dialog) {
    const std::string& f = save_dialog.file_name();
    if (!f.empty() && fs::exists(f)) fs::remove_file(f);
}

std::string export_statement(const std::string& select_head, const std::string& target_name,
                             const std::string& source_table, const std::string& f, bool ace) {
    const std::string from = " FROM " + source_table;
    if (ace) return select_head + " INTO [Excel 12.0;DATABASE=" + f + "].[" + target_name + "]" + from;
    std::string ext = path_extension_lower(f);
    if (ext == "xls") return select_head + " INTO [Excel 8.0;DATABASE=" + f + "].[" + target_name + "]" + from;
    if (ext == "csv" || ext == "txt")
        return select_head + " INTO [Text;DATABASE=" + path_folder(f) + "]." + object_name(path_file_name(f)) + from;
    if (ext == "mdb") return select_head + " INTO [;DATABASE=" + f + "]." + object_name(target_name) + from;
    if (ext == "dbf")
        return select_head + " INTO [DBASE III;DATABASE=" + path_folder_no_slash(f) + "]." +
               object_name(path_file_name(f)) + from;
    return {};
}

bool export_rows(engine::ado::Connection& connection, const std::string& select_head, const std::string& target_name,
                 const std::string& source_table, const ui::CommonDialog& save_dialog, bool ace, bool* written,
                 std::string* why) {
    if (written) *written = false;
    if (why) why->clear();
    const std::string f = save_dialog.file_name();
    std::string sql = export_statement(select_head, target_name, source_table, f, ace);
    if (sql.empty()) return false;
    Template t = template_of(f, ace);
    if (t != Template::Database) {
        const std::string column = binary_column(connection, source_table);
        if (!column.empty()) {
            if (why)
                *why = "列“" + column + "”是 OLE 对象（二进制）类型，它的值不能写入“." + path_extension_lower(f) +
                       "”文件。请先在“修改数据结构（按需）”中把这一列改为别的类型" +
                       (ace ? std::string("，再保存。") : std::string("，或者保存为 .mdb 文件。"));
            return true;
        }
    }
    if (t == Template::Workbook) write_xlsx_template(save_dialog);
    if (t == Template::Database) write_mdb_template(save_dialog);
    bool ok = connection.execute(sql);
    if (!ok && why) *why = connection.last_error();
    if (!ok && t != Template::None) {
        // A failed statement leaves the bare template; no result file should stand there.
        const auto& bytes = t == Template::Workbook ? resources::embedded_workbook() : isam::jet4::empty_database();
        if (same_bytes(f, bytes)) fs::remove_file(f);
    }
    if (written) *written = ok;
    return true;
}

bool export_work_table(engine::ado::Connection& connection, const std::string& table,
                       const ui::CommonDialog& save_dialog, bool ace, bool* written, std::string* why) {
    return export_rows(connection, "SELECT *", table, table, save_dialog, ace, written, why);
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
