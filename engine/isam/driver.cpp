/*
 * Turns the text inside an external database's brackets into a ConnectInfo, and quotes a value so
 * that parse_connect reads it back unchanged. It also maps column names to the characters Jet uses
 * and finds the DATABASE folder, and the files in it, for drivers that work on a folder of files.
 * A process-wide list of drivers, guarded by a mutex, is filled by register_driver and searched by
 * find_driver, newest first. Readers can be wrapped so that every Error they throw names the
 * user's file. The default next_texts builds TextCells out of next()'s rows.
 */
#include "engine/isam/driver.h"

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

#include <dirent.h>

#include <algorithm>
#include <mutex>

namespace tarnelo::isam {

// Trailing slashes are stripped but a lone "/" is kept, because the loop stops at one character:
// "d//" becomes "d". It is an Error when DATABASE is absent or empty, or when it names no
// directory.
std::string folder_of(const ConnectInfo& connect, const std::string& kind) {
    std::string folder = connect.database();
    if (folder.empty()) throw Error(kind + "数据库未指定文件夹（DATABASE=）");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!fs::is_directory(folder)) throw Error("找不到文件夹：" + folder);
    return folder;
}

// The exact name is tried first. Otherwise the entries are compared without regard to ASCII case
// and the first match in readdir order wins. The result is empty when the folder cannot be opened
// or nothing matches.
std::string find_in_folder(const std::string& folder, const std::string& name) {
    if (fs::exists(folder + "/" + name)) return name;
    std::string found;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (tarnelo::text::ascii_iequals(e->d_name, name)) {
                found = e->d_name;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

namespace {
// Shared by every thread. mu must be held for any access to drivers, and the function-local static
// is built on first use.
struct Registry {
    std::mutex mu;
    std::vector<std::shared_ptr<Driver>> drivers;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

// key_upper must already be upper-cased, since parse_connect stores keys that way. A key that is
// present with an empty value gives "" and not the fallback.
std::string ConnectInfo::get(const std::string& key_upper, const std::string& fallback) const {
    auto it = props.find(key_upper);
    return it == props.end() ? fallback : it->second;
}

// Splits on ';' outside quotes. Only the first part may lack '=', and it becomes the type; later
// parts without '=' and parts with an empty key are dropped. "Excel 8.0;HDR=NO;DATABASE=x" gives
// type "excel 8.0" and the props HDR=NO and DATABASE=x.
ConnectInfo parse_connect(std::string_view text) {
    ConnectInfo info;
    info.raw = std::string(text);
    size_t pos = 0;
    bool first = true;
    // The condition uses <= so that a trailing ';' yields one last empty part, which is ignored.
    // Empty text yields one empty first part, so the type is "".
    while (pos <= text.size()) {
        size_t semi = text.find(';', pos);
        std::string_view part = text.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
        size_t eq = part.find('=');
        if (first && eq == std::string_view::npos) {
            info.type = tarnelo::text::ascii_lower(std::string(tarnelo::text::trim(part)));
        } else if (eq != std::string_view::npos) {
            std::string key = tarnelo::text::ascii_upper(std::string(tarnelo::text::trim(part.substr(0, eq))));
            // v indexes the whole text, not part, because a quoted value may run past the ';'
            // found for this part.
            size_t v = pos + eq + 1;
            while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
            std::string value;
            if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
                // A quoted value holds ';' and blanks as they are; its quote doubled stands for itself.
                const char q = text[v];
                size_t k = v + 1;
                for (;;) {
                    if (k >= text.size()) throw Error("连接字符串中的引号没有结束：" + info.raw);
                    if (text[k] == q) {
                        if (k + 1 < text.size() && text[k + 1] == q) {
                            value.push_back(q);
                            k += 2;
                            continue;
                        }
                        break;
                    }
                    value.push_back(text[k++]);
                }
                // semi is searched again after the closing quote so the next part starts after the
                // real end of this one. Only blanks may stand between the quote and that ';':
                // DATABASE="a;b" ;HDR=NO gives "a;b".
                semi = text.find(';', k + 1);
                std::string_view rest =
                    text.substr(k + 1, semi == std::string_view::npos ? std::string_view::npos : semi - k - 1);
                if (!std::string(tarnelo::text::trim(rest)).empty()) throw Error("连接字符串中引号后有多余的字符：" + info.raw);
            } else {
                value = std::string(tarnelo::text::trim(part.substr(eq + 1)));
            }
            // A key written twice keeps its last value.
            if (!key.empty()) info.props[key] = std::move(value);
        }
        first = false;
        if (semi == std::string_view::npos) break;
        pos = semi + 1;
    }
    return info;
}

// Empty values and plain values (no ';', '"' or '\'', and no blank or tab at either end) are
// returned as they are. Any other value is wrapped in double quotes with each '"' doubled: a;b
// becomes "a;b", and x"y becomes "x""y". A '\'' inside double quotes needs no doubling.
std::string connect_value(std::string_view value) {
    const bool plain = !value.empty() && value.find_first_of(";\"'") == std::string_view::npos &&
                       value.front() != ' ' && value.front() != '\t' && value.back() != ' ' && value.back() != '\t';
    if (plain || value.empty()) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// All the replaced characters are ASCII, so the bytes of multi-byte UTF-8 characters are never
// touched.
std::string jet_column_name(std::string name) {
    for (char& c : name) {
        if (c == '.')
            c = '#';
        else if (c == '!' || c == '`')
            c = '_';
        else if (c == '[')
            c = '(';
        else if (c == ']')
            c = ')';
    }
    return name;
}

// Drivers that cannot enumerate their tables keep this default.
std::vector<std::string> Driver::list_tables(const ConnectInfo&) { throw Error("此类外部数据库不能列出表名"); }

// Appends to out without clearing it and sets out.columns on every call. A row shorter than the
// column list gets null cells for the rest.
size_t RowReader::next_texts(TextCells& out, size_t max_rows) {
    out.columns = columns().size();
    std::vector<Value> row;
    size_t n = 0;
    for (; n < max_rows && next(row); ++n) {
        for (size_t i = 0; i < out.columns; ++i) {
            const Value* v = i < row.size() ? &row[i] : nullptr;
            if (const auto* t = v ? std::get_if<std::string>(v) : nullptr) {
                out.text += *t;
                out.null.push_back(0);
            } else if (!v || std::holds_alternative<std::monostate>(*v)) {
                out.null.push_back(1);
            } else {
                throw Error("内部错误：文本列中有非文本的值。");
            }
            // An end offset is pushed for null cells too, so end and null hold one entry per cell,
            // rows() stays right and a null cell reads as empty text.
            out.end.push_back(out.text.size());
        }
    }
    return n;
}

// With path "/d/a.xlsx" and noun "工作簿", the message "工作簿已损坏" becomes "工作簿“a.xlsx”已损坏" and "bad"
// becomes "工作簿“a.xlsx”：bad". A message that already holds the path or “a.xlsx” is returned
// unchanged, so wrapping twice adds nothing.
std::string naming_file(const std::string& message, const std::string& path, const std::string& noun) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string quoted = "“" + name + "”";
    if (message.find(quoted) != std::string::npos || (!path.empty() && message.find(path) != std::string::npos))
        return message;
    if (message.compare(0, noun.size(), noun) == 0) return noun + quoted + message.substr(noun.size());
    return noun + quoted + "：" + message;
}

namespace {
// Owns the inner reader and forwards to it. Only next and next_texts have their Errors renamed;
// columns() is passed through as it is.
class NamingReader : public RowReader {
public:
    NamingReader(std::unique_ptr<RowReader> inner, std::string path, std::string noun)
        : inner_(std::move(inner)), path_(std::move(path)), noun_(std::move(noun)) {}
    const std::vector<Column>& columns() const override { return inner_->columns(); }
    bool next(std::vector<Value>& row) override {
        return reading_file(path_, noun_, [&] { return inner_->next(row); });
    }
    size_t next_texts(TextCells& out, size_t max_rows) override {
        return reading_file(path_, noun_, [&] { return inner_->next_texts(out, max_rows); });
    }

private:
    std::unique_ptr<RowReader> inner_;
    std::string path_, noun_;
};
}  // namespace

std::unique_ptr<RowReader> reader_naming_file(std::unique_ptr<RowReader> reader, const std::string& path,
                                              const std::string& noun) {
    return std::make_unique<NamingReader>(std::move(reader), path, noun);
}

// A driver with the same name is removed first, and the new one goes to the end, where find_driver
// looks first.
void register_driver(std::shared_ptr<Driver> driver) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto name = driver->name();
    std::erase_if(r.drivers, [&](const auto& d) { return d->name() == name; });
    r.drivers.push_back(std::move(driver));
}

// Does nothing when no driver has that name.
void unregister_driver(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    std::erase_if(r.drivers, [&](const auto& d) { return d->name() == name; });
}

// The shared_ptr keeps the driver alive for the caller even if it is unregistered later.
std::shared_ptr<Driver> find_driver(const ConnectInfo& connect) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    // Later registrations win, so a test double can stand in for a built-in driver.
    for (auto it = r.drivers.rbegin(); it != r.drivers.rend(); ++it)
        if ((*it)->accepts(connect)) return *it;
    throw Error("找不到可安装的 ISAM：" + connect.raw);
}

}  // namespace tarnelo::isam
