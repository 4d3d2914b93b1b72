/*
 * Wraps sql::Engine in connection and record-set objects that report failures through last_error
 * instead of throwing. parse_connection_string splits a connection string, and Connection::open
 * uses the result to open either a folder of text files or a database file. For a file, open also
 * records its device and inode and raises a process-wide count for its path. Every statement and
 * recordset open first checks that the file is still the one opened. compact_database refuses any
 * path whose count is above zero. A Recordset reads one row ahead, so after open the first row, or
 * eof, is already available.
 */
#include "engine/ado/ado.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <new>
#include <mutex>

#include "engine/functions/jet_functions.h"
#include "engine/sql/engine.h"
#include "engine/sql/sqlite_util.h"
#include "engine/sql/types.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::ado {

namespace {

// Files held open by connections of this process: compaction refuses them, as the engine does.
std::mutex open_mutex;
// Maps a path to the number of connections of this process holding it; a path is present only
// while its count is above zero.
std::map<std::string, int> open_files;

// Adds delta (+1 on open, -1 on close) under the mutex. An entry that falls to zero or below is
// erased, so held() only has to test whether the path is present.
void hold(const std::string& path, int delta) {
    std::lock_guard<std::mutex> g(open_mutex);
    int& n = open_files[path];
    n += delta;
    if (n <= 0) open_files.erase(path);
}

bool held(const std::string& path) {
    std::lock_guard<std::mutex> g(open_mutex);
    return open_files.count(path) > 0;
}

// What a failure tells the user: the engine's own text, or, for what the libraries throw, one in the program's
// language.
std::string error_text(const std::exception& e) {
    // An engine Error keeps its own message. std::bad_alloc and every other std::exception get a
    // fixed message, and the latter has the exception's what() appended.
    if (dynamic_cast<const Error*>(&e)) return e.what();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "内存不足：这项操作需要的内存超过了可用的内存，没有完成。";
    return std::string("操作没有完成（内部错误：") + e.what() + "）。";
}

}  // namespace

// Reads key=value pairs separated by ';'. Keys are trimmed and upper-cased, so "data source"
// matches, and keys it does not know are read and dropped. The loop ends when no '=' remains after
// i. Example: "Provider=X; Data Source=C:\db\a.mdb" gives provider "X" and data_source
// "C:/db/a.mdb".
ConnectionTarget parse_connection_string(const std::string& s) {
    ConnectionTarget t;
    size_t i = 0;
    while (i < s.size()) {
        size_t eq = s.find('=', i);
        if (eq == std::string::npos) break;
        std::string key =
            text::ascii_upper(std::string(text::trim(std::string_view(s).substr(i, eq - i), text::kWhiteSpace)));
        size_t v = eq + 1;
        while (v < s.size() && s[v] == ' ') ++v;
        std::string value;
        // For a quoted value, characters are copied up to the closing quote and a doubled quote
        // becomes one, so 'a''b' yields a'b. Text between the closing quote and the next ';' is
        // ignored, and an unclosed quote runs to the end of the string.
        if (v < s.size() && (s[v] == '\'' || s[v] == '"')) {
            // A quoted value, its quote doubled inside it.
            char q = s[v];
            size_t end = v + 1;
            for (; end < s.size(); ++end) {
                if (s[end] != q) {
                    value.push_back(s[end]);
                } else if (end + 1 < s.size() && s[end + 1] == q) {
                    value.push_back(q);
                    ++end;
                } else {
                    break;
                }
            }
            i = s.find(';', end);
            i = i == std::string::npos ? s.size() : i + 1;
        } else {
            // An unquoted value runs to the next ';' or to the end and is trimmed; i then moves
            // past that ';', or beyond the end, which ends the loop.
            size_t end = s.find(';', v);
            if (end == std::string::npos) end = s.size();
            value = text::trim(std::string_view(s).substr(v, end - v), text::kWhiteSpace);
            i = end + 1;
        }
        if (key == "PROVIDER")
            t.provider = value;
        else if (key == "DATA SOURCE")
            t.data_source = value;
        else if (key == "EXTENDED PROPERTIES")
            t.extended = value;
    }
    for (auto& c : t.data_source)
        if (c == '\\') c = '/';
    if (t.data_source.empty()) throw Error("连接字符串中没有指定数据源（Data Source）。");
    std::string ext = text::ascii_upper(t.extended);
    // A folder connection is one whose Extended Properties begin with TEXT in any letter case,
    // such as "Text;FMT=Delimited".
    t.folder = ext.rfind("TEXT", 0) == 0;
    return t;
}

Connection::Connection() = default;
Connection::~Connection() { close(); }

bool Connection::open(const std::string& connection_string) {
    // Reopening first closes any previous engine, which releases its hold on the old file.
    close();
    error_.clear();
    try {
        ConnectionTarget t = parse_connection_string(connection_string);
        if (t.folder) {
            if (!fs::is_directory(t.data_source)) throw Error("“" + t.data_source + "”不是一个有效的路径。");
            // "text;HDR=NO;FMT=Delimited": the driver type first, then its settings.
            std::string ext = t.extended;
            isam::ConnectInfo ci = isam::parse_connect(ext);
            // The folder is handed to the text driver as its DATABASE property and overrides any
            // DATABASE set in the extended properties.
            ci.props["DATABASE"] = t.data_source;
            engine_ = sql::Engine::open_folder(ci);
        } else {
            engine_ = sql::Engine::open_file(t.data_source);
            // Only file connections set path_, device_ and inode_. A folder connection keeps path_
            // empty, so check_file_unmoved skips it and open_files never counts it.
            path_ = t.data_source;
            struct stat st {};
            if (::stat(path_.c_str(), &st) == 0) {
                device_ = st.st_dev;
                inode_ = st.st_ino;
            }
            // The count is raised only after open_file has succeeded, so an open that throws
            // leaves no count behind.
            hold(path_, 1);
        }
        return true;
    } catch (const std::exception& e) {
        error_ = error_text(e);
        // Resetting engine_ makes is_open() report false after a failed open.
        engine_.reset();
        return false;
    }
}

void Connection::close() {
    if (!engine_) return;
    engine_.reset();
    // The count is lowered only for file connections, matching the +1 in open.
    if (!path_.empty()) hold(path_, -1);
    path_.clear();
}

void Connection::check_file_unmoved() const {
    // The check is skipped when no file is open or when stat failed at open time (inode_ still 0).
    // If stat fails now, or returns another device or inode, the path names a different file or
    // none.
    if (path_.empty() || inode_ == 0) return;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)
        throw Error("数据库“" + path_ + "”在打开期间被别的程序替换或移走了，不能再读写；请重新操作。");
}

bool Connection::execute(const std::string& sql, long long* rows_affected) { return run(sql, rows_affected, false); }

bool Connection::execute_program_statement(const std::string& sql, long long* rows_affected) {
    return run(sql, rows_affected, true);
}

bool Connection::run(const std::string& sql, long long* rows_affected, bool program) {
    error_.clear();
    // rows_affected is set to zero first, so a failure never leaves an old count in it.
    if (rows_affected) *rows_affected = 0;
    if (!engine_) {
        error_ = "连接未打开，不能执行语句。";
        return false;
    }
    try {
        check_file_unmoved();
        // The Caller tag decides which engine functions the statement may call: execute passes
        // User and execute_program_statement passes Program.
        long long n = engine_->execute(sql, program ? sql::Engine::Caller::Program : sql::Engine::Caller::User);
        if (rows_affected) *rows_affected = n;
        return true;
    } catch (const std::exception& e) {
        error_ = error_text(e);
        return false;
    }
}

std::vector<TableRow> Connection::tables_schema() {
    std::vector<TableRow> out;
    if (!engine_) return out;
    try {
        // Tables listed before a failure are still returned; the failure only sets last_error.
        for (auto& t : engine_->tables()) out.push_back({t, "TABLE"});
    } catch (const std::exception& e) { error_ = error_text(e); }
    return out;
}

Recordset::Recordset() = default;
Recordset::~Recordset() { close(); }

bool Recordset::open(Connection& con, const std::string& source, Source kind) {
    close();
    error_.clear();
    if (!con.engine_) {
        error_ = "连接未打开，不能打开记录集。";
        return false;
    }
    try {
        con.check_file_unmoved();
        // Table opens the named table and Text runs the source as a query. The file check comes
        // first, so a moved database is refused before any cursor is made.
        cursor_ = kind == Source::Table ? con.engine_->open_table(source) : con.engine_->query(source);
        for (auto& c : cursor_->columns()) {
            Field f;
            f.name = c.name;
            f.jet_type = c.type;
            // Each column keeps its Jet type and also gets the ADO type code and defined size that
            // field() reports.
            f.type = sql::ado_type_code(c.type);
            f.defined_size = sql::ado_defined_size(c.type, c.size);
            fields_.push_back(f);
        }
        open_ = true;
        eof_ = false;
        // The first row is fetched at once, so eof() and value() are meaningful right after open.
        // A read error here sets error_, and open then returns false while open_ stays true.
        move_next();
        return error_.empty();
    } catch (const std::exception& e) {
        error_ = error_text(e);
        cursor_.reset();
        fields_.clear();
        return false;
    }
}

void Recordset::move_next() {
    // Does nothing on a closed or exhausted set, so extra calls after eof change nothing.
    if (!cursor_ || eof_) return;
    try {
        if (!cursor_->next(row_)) {
            eof_ = true;
            row_.clear();
        }
    } catch (const std::exception& e) {
        error_ = error_text(e);
        eof_ = true;
        row_.clear();
    }
}

void Recordset::close() {
    cursor_.reset();
    fields_.clear();
    row_.clear();
    eof_ = true;
    open_ = false;
}

int compact_database(const std::string& path_in, const std::string& /*password: SQLite files carry none*/) {
    std::string path = path_in;
    for (auto& c : path)
        if (c == '\\') c = '/';
    // Returns 2 when a connection of this process holds the same path, compared after '\' becomes
    // '/', and also when the file does not exist.
    if (held(path) || !fs::exists(path)) return 2;
    // The compacted copy goes beside the database, so that the rename over it stays on one file system.
    fs::AtomicFile out(path, fs::AtomicFile::Mode::KeepExisting);
    // Returns 3 when the AtomicFile cannot be prepared; the database has not been opened yet at
    // this point.
    if (!out.ok()) return 3;
    {
        sqlite3* db = nullptr;
        // The database is opened read-only. On failure, the handle sqlite3_open_v2 may still hand
        // back is closed as well.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return 2;
        }
        // The copy rebuilds the indexes of text columns, which are ordered by Jet's collation.
        engine::functions::register_text_collation(db);
        sqlite3_stmt* st = nullptr;
        // A file without free pages (a table just read in) would be copied as it is; its copy's place was tried.
        int rc = sqlite3_prepare_v2(db, "PRAGMA freelist_count", -1, &st, nullptr);
        const bool nothing_free = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) == 0;
        sqlite3_finalize(st);
        st = nullptr;
        // Returns 0 without commit, so the database file stays as it is.
        if (nothing_free) {
            sqlite3_close_v2(db);
            return 0;
        }
        rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            // The temp path is bound as a parameter, and SQLITE_TRANSIENT makes SQLite keep its
            // own copy of the string.
            sqlite3_bind_text(st, 1, out.temp_path().c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        // Any result other than SQLITE_DONE, from prepare or step, returns 2 without commit.
        if (rc != SQLITE_DONE) return 2;
    }
    // Only now is the copy committed; a failing commit gives 3.
    return out.commit() ? 0 : 3;
}

bool create_work_database(const std::string& path, bool ace) {
    // The application id tells the two kinds apart: "TACE" or "TJET".
    constexpr std::uint32_t kAce = 0x54414345, kJet = 0x544A4554;
    // Only an Error from create_file becomes false; other exceptions pass to the caller.
    try {
        sql::Engine::create_file(path, ace ? kAce : kJet);
        return true;
    } catch (const Error&) { return false; }
}

// Several codes share one name: adInteger, adUnsignedInt, adBigInt and adUnsignedBigInt all give
// 长整型数字. adTinyInt maps with the doubles, while adUnsignedTinyInt has its own name. Unlisted codes
// such as adBinary or adGUID fall to the default.
const char* type_name(int code) {
    switch (code) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar: return "文本";
    case adLongVarChar:
    case adLongVarWChar: return "备注";
    case adInteger:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt: return "长整型数字";
    case adSmallInt:
    case adUnsignedSmallInt: return "整型数字";
    case adSingle: return "单精度型数字";
    case adDouble:
    case adDecimal:
    case adTinyInt:
    case adNumeric: return "双精度型数字";
    case adUnsignedTinyInt: return "字节型数字";
    case adDate:
    case adDBTimeStamp: return "日期/时间";
    case adCurrency: return "货币";
    case adBoolean: return "是/否";
    default: return "OLE 对象";
    }
}

}  // namespace tarnelo::engine::ado
