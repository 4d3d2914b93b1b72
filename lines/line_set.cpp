#include "lines/line_set.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "engine/ado/ado.h"
#include "engine/isam/driver.h"
#include "engine/sql/quoting.h"
#include "lines/line_files.h"
#include "platform/fs/data_folder.h"
#include "platform/fs/fs.h"
#include "platform/ini/ini.h"
#include "platform/text/text.h"
#include "workspace/paths.h"
#include "platform/text/ascii.h"

namespace tarnelo::lines {

namespace {

using engine::ado::Connection;
using engine::ado::Recordset;
using engine::ado::Source;

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// A file's name as a bracketed table name; nothing for an empty one.
std::optional<std::string> bracketed(std::string_view name) {
    if (name.empty()) return std::nullopt;
    return engine::sql::bracketed(name);
}

// The table that names the queried file on a text connection: "名单.2023#txt" is 名单.2023.txt.
std::optional<std::string> queried_table(const std::string& file_name) {
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || file_name.find('#', dot) != std::string::npos) return std::nullopt;
    return bracketed(file_name.substr(0, dot) + "#" + file_name.substr(dot + 1));
}

// The keys of the section that would make the driver split a line into fields: a Format and every column
// other than Col1. An earlier import leaves such a section behind for the same file.
std::vector<std::string> field_keys_of_section(std::string_view text, const std::string& section) {
    std::vector<std::string> keys;
    for (const auto& e : ini::section_entries(text, section)) {
        const std::string key = text::ascii_lower(e.key);
        const bool column = key.size() > 3 && key.compare(0, 3, "col") == 0 &&
                            key.find_first_not_of("0123456789", 3) == std::string::npos;
        if (key == "format" || (column && key != "col1")) keys.push_back(key);
    }
    return keys;
}

// The folder's schema.ini with the line schema of one file, for as long as this lives; then the earlier
// content back byte for byte, or no schema.ini when there was none.
class LineSchema {
public:
    LineSchema(const std::string& folder, const std::string& file_name) : path_(folder + "schema.ini") {
        had_ = fs::exists(path_);
        std::string encoding = "UTF-8";
        if (had_) {
            fs::ExclusiveFile f(path_, fs::ExclusiveFile::Mode::Read);
            if (!f.ok() || !f.read_all(kept_)) return;  // what could not be kept is not changed
            // A copy on disk as well, which the next start puts back should the program be killed meanwhile.
            on_disk_ = std::make_unique<fs::KeptFile>(path_);
            if (!on_disk_->ok()) return;
            // The entries go in in the file's own encoding, so that the driver reads one encoding throughout.
            if (!text::is_valid_utf8(kept_)) encoding = "GB18030";
        }
        auto enc = [&](const std::string& s) { return encoding == "UTF-8" ? s : text::from_utf8(s, encoding); };
        std::string text = kept_;
        try {
            const std::string section = enc(file_name);
            for (const auto& key : field_keys_of_section(kept_, section)) text = ini::without_entry(text, section, key);
            for (const auto& e : line_schema_entries(file_name))
                text = ini::with_entry(text, section, e.key, enc(e.value));
        } catch (const text::ConversionError&) { return; }
        // The copy goes back only over what the program itself wrote there.
        if (on_disk_ && !on_disk_->will_write(text)) return;
        changed_ = true;
        const fs::Result written = fs::write_file_atomic(path_, text, fs::AtomicFile::Mode::KeepExisting);
        ok_ = written.ok();
        why_ = written.why();
    }
    ~LineSchema() { take_away(); }
    LineSchema(const LineSchema&) = delete;
    LineSchema& operator=(const LineSchema&) = delete;

    bool ok() const { return ok_; }
    // Why the schema could not be written, when the system said.
    const std::string& why() const { return why_; }
    void take_away() {
        if (done_) return;
        done_ = true;
        if (!had_) {
            fs::remove_file(path_);
        } else if (changed_ && on_disk_) {
            on_disk_->put_back();
        }
    }

private:
    std::string path_;
    std::string kept_;
    std::unique_ptr<fs::KeptFile> on_disk_;
    bool had_ = false;
    bool changed_ = false;  // entries were written
    bool ok_ = false;
    bool done_ = false;
    std::string why_;
};

// The driver writes the result in the system code page with CR LF; the result is given the queried file's
// encoding, byte-order mark and line break, as `finish` leaves the text. Nothing is rewritten when all of them
// are the driver's already and there is nothing to finish.
bool finish_result(const std::string& result, const LineText& queried, const std::function<void(std::string&)>& finish,
                   std::string* error) {
    const std::string system = text::system_code_page();
    if (!finish && queried.encoding == system && !queried.bom && queried.line_break == "\r\n") return true;
    return rewrite_line_file_as(
        result, system,
        [&](LineText& t) {
            if (finish) finish(t.utf8);
            t.encoding = queried.encoding;
            t.bom = queried.bom;
            t.line_break = queried.line_break;
        },
        error);
}

// The procedure up to the statement's result, as the driver wrote it.
bool run_statement(const LineSetRun& run, std::string* error) {
    const std::string folder = workspace::path_folder(run.queried);
    LineSchema schema(folder, workspace::path_file_name(run.queried));
    if (!schema.ok())
        return fail(error, "无法在 " + folder + "schema.ini 中写入行格式" +
                               (schema.why().empty() ? std::string() : "：" + schema.why()));
    Connection con;
    if (!con.open(text_connection_string(folder))) return fail(error, con.last_error());
    Recordset rs;
    std::string list;
    if (run.form != LineSetForm::Distinct) {
        auto l = file_quoted_in_list(run.list_file);
        if (!l) return fail(error, "无法读取文本文件：" + run.list_file);
        list = std::move(*l);
    }
    const std::string sql = line_set_statement(run.queried, run.form, run.suffix, list);
    if (sql.empty()) return fail(error, "文件名不能用作表名：" + workspace::path_file_name(run.queried));
    const bool ran = rs.open(con, sql, Source::Text);
    const std::string why = rs.last_error();
    rs.close();
    con.close();
    schema.take_away();
    if (!ran) return fail(error, why);
    return true;
}

}  // namespace

std::string line_set_result_path(const std::string& queried, const std::string& suffix) {
    return workspace::path_folder(queried) + path_base_name(queried) + suffix + ".txt";
}

std::string text_connection_string(const std::string& folder) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + isam::connect_value(folder) +
           ";Extended Properties='text;HDR=NO;FMT=Delimited'";
}

std::vector<LineSchemaEntry> line_schema_entries(const std::string& file_name) {
    const size_t dot = file_name.find('.');
    return {{"ColNameHeader", "false"},
            {"Col1", "\"text1\" Text"},
            {"DestTableName", dot == std::string::npos ? file_name : file_name.substr(0, dot + 1)}};
}

std::string line_set_statement(const std::string& queried, LineSetForm form, const std::string& suffix,
                               const std::string& list) {
    const auto from = queried_table(workspace::path_file_name(queried));
    const auto into = bracketed(path_base_name(queried) + suffix + "#txt");
    if (!from || !into) return {};
    std::string sql = "Select text1 into " + *into + " FROM " + *from;
    if (form == LineSetForm::Distinct) return sql + " group by text1";
    if (list.empty()) return form == LineSetForm::NotIn ? sql : sql + " where 1=0";
    // A line is compared without the blanks at its ends, as the list's items are cut of theirs.
    const char* where = form == LineSetForm::NotIn ? " where Trim(text1) not in (" : " where Trim(text1) in (";
    sql.reserve(sql.size() + std::strlen(where) + list.size() + 1);  // the list is copied once
    sql.append(where).append(list).append(")");
    return sql;
}

bool run_line_set(const LineSetRun& run, std::string* error) {
    if (!run_statement(run, error)) return false;
    const auto queried = line_file_encoding(run.queried);
    if (!queried) return fail(error, "无法读取文本文件：" + run.queried);
    return finish_result(line_set_result_path(run.queried, run.suffix), *queried, nullptr, error);
}

bool run_line_operation(const LineSetRun& run, bool merge, std::string* error) {
    const std::string result = line_set_result_path(run.queried, run.suffix);
    if (!run_statement(run, error)) {
        // A failed statement leaves an empty result file.
        strip_double_quotes_in_file(result);
        return false;
    }
    const auto queried = line_file_encoding(run.queried);
    if (!queried) return fail(error, "无法读取文本文件：" + run.queried);
    if (!merge)
        return finish_result(
            result, *queried, [](std::string& text) { text = strip_double_quotes(text); }, error);
    // The merge in one pass over its text: the whole list file behind the result, on a line of its own; then
    // the quotes stripped and the whole cleaned, so that no quoted blank or empty value of either file leaves a
    // blank at the end of a line or a blank line behind.
    auto list = read_line_file(run.list_file);
    if (!list) return fail(error, "无法读取文本文件：" + run.list_file);
    return finish_result(
        result, *queried,
        [&](std::string& text) {
            const bool apart = !text.empty() && text.back() != '\n' && !list->utf8.empty();
            text.reserve(text.size() + 2 + list->utf8.size());
            if (apart) text += "\r\n";
            text += list->utf8;
            list.reset();
            // Each text let go once the next one is made: a few times the files' size at most.
            std::string stripped = strip_double_quotes(text);
            std::string().swap(text);
            text = clean_text(stripped);
        },
        error);
}

bool dedupe_text_file_lines(const std::string& path, std::string* error) {
    return run_line_operation({path, {}, LineSetForm::Distinct, "去重复"}, false, error);
}

}  // namespace tarnelo::lines
