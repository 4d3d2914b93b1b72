/*
 * Writes a table of the working database to a chosen file through one SELECT ... INTO statement.
 * export_rows first checks that the extension has a statement and that no binary column would go
 * to a non-Access target. It then builds the result under a staging name beside the target and
 * seeds it with an embedded workbook or empty database where the format needs one. It runs the
 * statement against that name and, only on success, moves the staged files over the target; any
 * failure removes them. The dialog helpers choose the filter by mode and refuse the working
 * database's own files.
 */
#include "workspace/export_writer.h"

#include "engine/ado/ado.h"
#include "engine/isam/jet4/writer.h"
#include "engine/sql/quoting.h"
#include "platform/fs/data_folder.h"
#include "platform/fs/fs.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/prompter.h"
#include "resources/xlsx/embedded_workbook.h"
#include "workspace/paths.h"
#include "workspace/working_database.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

namespace tarnelo::workspace {

namespace sql = engine::sql;

namespace {

enum class Template { None, Workbook, Database };

// In the ace mode every target is a workbook; in the Jet mode only .mdb gets a template, and the
// other targets are left for the statement to create.
Template template_of(const std::string& file, bool ace) {
    if (ace) return Template::Workbook;
    std::string ext = path_extension_lower(file);
    return ext == "mdb" ? Template::Database : Template::None;
}

fs::Result write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // The byte vector is viewed as chars so the atomic writer can take it as a string_view,
    // without copying the bytes.
    return fs::write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The result is built under a name of its own beside the chosen file and replaces that file only once it is
// complete, so that a failed export leaves what was there. The name is plain enough to stand bare in a statement.
std::string staging_name(const std::string& target) {
    // Seeded once per process.
    static std::mt19937_64 gen{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    const std::string file = path_file_name(target);
    const size_t dot = file.rfind('.');
    std::string name = "_tarnelo_export_";
    // Twelve hex digits from the low 48 bits of one 64-bit draw, low nibble first: a draw ending
    // in 0xA3 starts the suffix with "3a".
    for (std::uint64_t v = gen(), i = 0; i < 12; ++i, v >>= 4) name += hex[v & 15];
    // The extension is kept so the statement picks the same format: for /d/out.xls the result is
    // /d/_tarnelo_export_ plus twelve digits plus .xls. A file name with no dot gets no extension.
    return path_folder(target) + name + (dot == std::string::npos ? std::string() : file.substr(dot));
}

// A dBASE table brings its memo and code-page files along under its own stem.
std::vector<std::string> result_files(const std::string& path, bool ace) {
    std::vector<std::string> files{path};
    if (!ace && path_extension_lower(path) == "dbf") {
        // Drops the four bytes of ".dbf" in any case, so /d/T.DBF gives /d/T.dbt and /d/T.cpg; the
        // table file stays at index 0.
        const std::string stem = path.substr(0, path.size() - 4);
        files.push_back(stem + ".dbt");
        files.push_back(stem + ".cpg");
    }
    return files;
}

void remove_staged(const std::string& staged, bool ace) {
    for (const auto& f : result_files(staged, ace)) fs::remove_file(f);
}

// Moves the staged result over the chosen file, the table file last: each file keeps the mode and owner of the
// one it replaces, and a link there keeps naming it.
fs::Result put_in_place(const std::string& staged, const std::string& target, bool ace) {
    const auto from = result_files(staged, ace), to = result_files(target, ace);
    fs::Result result;
    // Walks backwards so the table file at index 0 moves last. Companion files the statement never
    // made are skipped, and result is replaced only while it is still a success, so it holds the
    // first failure.
    for (size_t i = from.size(); i-- > 0;) {
        if (!fs::exists(from[i])) continue;
        if (fs::Result r = fs::replace_file(from[i], to[i]); !r && result) result = r;
    }
    // After a failure, any staged file that did not move is removed.
    if (!result) remove_staged(staged, ace);
    return result;
}

// The statement writes the staged file: its messages name the user's file instead.
std::string naming_target(std::string text, const std::string& staged, const std::string& target) {
    // Replaces the full staged path first, then its bare file name, so error text quoting either
    // form names the user's file; an empty pattern is skipped.
    for (const auto& [from, to] :
         {std::pair{staged, target}, std::pair{path_file_name(staged), path_file_name(target)}})
        for (size_t at; !from.empty() && (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
    return text;
}

// The first column of the source whose values are binary (OLE objects), or nothing.
std::string binary_column(engine::ado::Connection& connection, const std::string& source_table) {
    engine::ado::Recordset rs;
    // WHERE 1=0 gives the field list with no rows. A source that cannot be opened counts as having
    // no binary column.
    if (!rs.open(connection, "SELECT * FROM " + source_table + " WHERE 1=0", engine::ado::Source::Text)) return {};
    for (int i = 0; i < rs.field_count(); ++i) {
        const engine::JetType t = rs.field(i).jet_type;
        if (t == engine::JetType::Binary || t == engine::JetType::LongBinary) return rs.field(i).name;
    }
    return {};
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    // equivalent reports an error and returns false when it cannot compare the files, for example
    // when a path does not yet exist; the lexical comparison still matches equal spellings.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace

std::string save_failure_text(const std::string& reason) {
    return reason.empty() ? std::string(kSaveFailed) : std::string(kSaveFailed) + "\n" + reason;
}

bool is_working_database_file(const std::string& path) {
    // An empty path is refused outright; both the Jet and the ace working files are checked,
    // whichever mode is current.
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
    // Remembered so that a refused choice does not leave the working database's name in the dialog
    // for its next show.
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

// Each format names its own ISAM in the external-database part. Excel and .mdb write a sheet or
// table named target_name inside the file. Text and dBASE take the folder as the database (Text
// with its trailing '/', dBASE without) and the file itself as the table: for /d/r.csv in Jet mode
// that is folder /d/ and object r.csv.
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
    // Any other extension, including none, gives empty text, which callers read as an unsupported
    // target.
    return {};
}

std::string unsavable_kind_text(const std::string& target, bool ace) {
    return "不能保存为“" + path_file_name(target) + "”：只能保存为 " +
           (ace ? ".xlsx" : ".dbf、.xls、.csv、.txt 或 .mdb") + " 文件。";
}

bool export_rows(engine::ado::Connection& connection, const std::string& select_head, const std::string& target_name,
                 const std::string& source_table, const ui::CommonDialog& save_dialog, bool ace, bool* written,
                 std::string* why) {
    // Both outputs are reset first so that a caller never sees a value left from an earlier call.
    if (written) *written = false;
    if (why) why->clear();
    const std::string f = save_dialog.file_name();
    // Built on the real file only to test the extension; the statement that runs is rebuilt on the
    // staged name.
    if (export_statement(select_head, target_name, source_table, f, ace).empty()) {
        // The user typed a name of no kind this mode writes.
        if (why) *why = unsavable_kind_text(f, ace);
        return false;
    }
    const Template t = template_of(f, ace);
    // An .mdb target keeps OLE values, so the binary-column check is skipped for it.
    if (t != Template::Database) {
        const std::string column = binary_column(connection, source_table);
        if (!column.empty()) {
            if (why)
                *why = "列“" + column + "”是 OLE 对象（二进制）类型，它的值不能写入“." + path_extension_lower(f) +
                       "”文件。请先在“修改数据结构（按需）”中把这一列改为别的类型" +
                       (ace ? std::string("，再保存。") : std::string("，或者保存为 .mdb 文件。"));
            // True because the target kind is valid; written stays false, which tells the caller
            // nothing was written.
            return true;
        }
    }
    // Beside the file that the result replaces, so that it is renamed there on one file system.
    const std::string staged = staging_name(fs::written_path(f));
    // Named in the data folder while they exist: an export killed midway leaves nothing at the next start.
    const fs::TemporaryNote note(result_files(staged, ace));
    const std::string sql = export_statement(select_head, target_name, source_table, staged, ace);
    fs::Result ready;
    // At most one of these runs; with Template::None neither does, and ready keeps its initial
    // value.
    if (t == Template::Workbook) ready = write_bytes(staged, resources::embedded_workbook());
    if (t == Template::Database) ready = write_bytes(staged, isam::jet4::empty_database());
    bool ok = ready && connection.execute(sql);
    if (!ok && why)
        *why = naming_target(ready ? connection.last_error() : "无法写入“" + f + "”：" + ready.why(), staged, f);
    if (ok) {
        // Only a completed statement reaches the target; a failed move makes ok false and replaces
        // why with the move's reason.
        const fs::Result placed = put_in_place(staged, f, ace);
        if (!placed && why) *why = "无法写入“" + f + "”：" + placed.why();
        ok = placed.ok();
    } else {
        remove_staged(staged, ace);
    }
    if (written) *written = ok;
    // True for every case past the extension check, whatever the outcome.
    return true;
}

bool export_work_table(engine::ado::Connection& connection, const std::string& table,
                       const ui::CommonDialog& save_dialog, bool ace, bool* written, std::string* why) {
    // The table's own name serves both as the source and as the sheet or Access table name in the
    // target.
    return export_rows(connection, "SELECT *", table, table, save_dialog, ace, written, why);
}

bool write_xlsx_template(const ui::CommonDialog& dialog) {
    // Writes straight to the chosen file, without the staging that export_rows uses.
    return write_bytes(dialog.file_name(), resources::embedded_workbook()).ok();
}

bool write_mdb_template(const ui::CommonDialog& dialog) {
    return write_bytes(dialog.file_name(), isam::jet4::empty_database()).ok();
}

}  // namespace tarnelo::workspace
