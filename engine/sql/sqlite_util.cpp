/*
 * Turns SQLite failures into messages in the program's language and wraps one prepared statement
 * for binding parameters and reading columns. sqlite_error_text picks a fixed message by extended
 * or primary result code, naming the main database file when there is one, and otherwise hands
 * SQLite's English to translated. exec_sql, Stmt's constructor and Stmt::step throw Error with
 * that text. Stmt maps Value to SQLite's storage classes in both directions, and value_from_sqlite
 * does the same mapping for a sqlite3_value.
 */
#include "engine/sql/sqlite_util.h"

#include <cstring>

namespace tarnelo::engine::sql {

namespace {

// rfind with position 0 can only match at the start, so this is true exactly when s begins with p.
bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// SQLite's own English for what a statement of ours can still meet, in the program's language; `rest` keeps
// what follows the English (the token, the table, the column).
std::string translated(const std::string& msg) {
    struct Known {
        const char* english;
        const char* text;
        bool rest;
    };
    // Entries are tried in order and the first prefix that matches wins; for example, "no such
    // table: t1" keeps "t1" and becomes "找不到表：t1。".
    static const Known known[] = {
        {"too many columns", "表的字段太多", false},
        {"unrecognized token", "语句中有无法识别的符号", true},
        {"no such table", "找不到表", true},
        {"no such column", "找不到字段", true},
        {"duplicate column name", "字段名重复", true},
        {"string or blob too big", "值太大", false},
        {"out of memory", "内存不足", false},
        {"Expression tree is too large", "表达式过于复杂", false},
        {"too many terms in compound SELECT", "语句过于复杂", false},
        {"parser stack overflow", "语句嵌套过深", false},
        {"too many SQL variables", "语句中的值太多", false},
        {"LIKE or GLOB pattern too complex", "Like 的模式过于复杂", false},
        {"integer overflow", "数值溢出", false},
        {"disk I/O error", "读写磁盘时出错", false},
    };
    for (const auto& k : known) {
        if (!starts_with(msg, k.english)) continue;
        std::string rest = msg.substr(std::strlen(k.english));
        const size_t b = rest.find_first_not_of(": ");
        // When an entry keeps no rest, or the rest is only colons and spaces, no "：" suffix is
        // added.
        rest = k.rest && b != std::string::npos ? rest.substr(b) : std::string();
        return std::string(k.text) + (rest.empty() ? "" : "：" + rest) + "。";
    }
    // An unknown message keeps SQLite's English behind a generic prefix.
    return "数据库引擎错误：" + msg;
}

}  // namespace

std::string sqlite_error_text(sqlite3* db, int rc) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // Masking with 0xff drops the extended bits, so SQLITE_IOERR_READ compares equal to
    // SQLITE_IOERR; the exact extended codes are compared against rc itself.
    int prim = rc & 0xff;
    // Failures of the database file name the file.
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    // This is empty when there is no connection or SQLite reports no file name, and the messages
    // then read without a name.
    const std::string file = name && *name ? std::string("“") + name + "”" : std::string();
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        return "由于将在索引、主关键字或关系中创建重复的值，请求对表的改变没有成功。";
    if (rc == SQLITE_CONSTRAINT_NOTNULL) return "字段不能包含 Null 值。";
    if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED) return "数据库" + file + "正被别的程序或连接使用，请稍后再试。";
    if (prim == SQLITE_NOTADB || prim == SQLITE_CORRUPT)
        return "无法识别的数据库格式" + file + "：文件不是数据库或已损坏。";
    if (prim == SQLITE_CANTOPEN) return "找不到文件或无法打开数据库" + file + "。";
    if (prim == SQLITE_FULL) return "磁盘已满，或数据库" + file + "已达到大小上限，无法完成操作。";
    if (prim == SQLITE_TOOBIG) return "语句或值太大。";
    // This check must stay ahead of the primary READONLY test below, which would otherwise catch
    // it with the wrong message.
    if (rc == SQLITE_READONLY_DBMOVED)
        return "数据库" + file + "在打开期间被别的程序替换或移走了，不能再写入；请重新操作。";
    if (prim == SQLITE_READONLY) return "数据库" + file + "是只读的，无法更新：请检查这个文件及其文件夹的写权限。";
    if (prim == SQLITE_IOERR) return "读写数据库" + file + "时出错（磁盘错误或文件被别的程序改动）。";
    if (prim == SQLITE_NOMEM) return "内存不足，无法完成操作。";
    if (prim == SQLITE_INTERRUPT) return "操作已被取消。";
    // Errors raised by our own SQL functions carry their Chinese text already.
    if (!msg.empty() && (unsigned char)msg[0] >= 0x80) return msg;
    return translated(msg);
}

void exec_sql(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // SQLite's message is freed unused; the text is rebuilt from the connection's extended error
    // code.
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) throw Error(sqlite_error_text(db, sqlite3_extended_errcode(db)));
}

Stmt::Stmt(sqlite3* db, const std::string& sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db, sql.c_str(), (int)sql.size(), &st_, nullptr);
    if (rc != SQLITE_OK) throw Error(sqlite_error_text(db, sqlite3_extended_errcode(db)));
}

Stmt::~Stmt() { sqlite3_finalize(st_); }

bool Stmt::step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw Error(sqlite_error_text(db_, sqlite3_extended_errcode(db_)));
}

void Stmt::reset() {
    sqlite3_reset(st_);
    // The prepared statement is kept for another run, and every parameter goes back to Null so a
    // value bound for the last run cannot carry over.
    sqlite3_clear_bindings(st_);
}

// SQLITE_TRANSIENT makes SQLite copy text and blobs, so v may change or die right after the call;
// monostate binds Null, and Blob is the alternative left.
void Stmt::bind(int i, const Value& v) {
    if (std::holds_alternative<std::monostate>(v))
        sqlite3_bind_null(st_, i);
    else if (auto p = std::get_if<std::int64_t>(&v))
        sqlite3_bind_int64(st_, i, *p);
    else if (auto d = std::get_if<double>(&v))
        sqlite3_bind_double(st_, i, *d);
    else if (auto s = std::get_if<std::string>(&v))
        sqlite3_bind_text(st_, i, s->data(), (int)s->size(), SQLITE_TRANSIENT);
    else {
        auto& b = std::get<Blob>(v).bytes;
        sqlite3_bind_blob(st_, i, b.data(), (int)b.size(), SQLITE_TRANSIENT);
    }
}

// With SQLITE_STATIC SQLite keeps pointers into v, so the caller must keep v alive and unchanged
// until the parameter is rebound, cleared or the statement finalized.
void Stmt::bind_view(int i, const Value& v) {
    if (auto s = std::get_if<std::string>(&v))
        sqlite3_bind_text(st_, i, s->data(), (int)s->size(), SQLITE_STATIC);
    else if (auto b = std::get_if<Blob>(&v))
        sqlite3_bind_blob(st_, i, b->bytes.data(), (int)b->bytes.size(), SQLITE_STATIC);
    else
        bind(i, v);
}

void Stmt::bind_text(int i, const std::string& s) {
    sqlite3_bind_text(st_, i, s.data(), (int)s.size(), SQLITE_TRANSIENT);
}

// Text and blobs are copied out because the pointers SQLite returns last only until the next step
// or reset; Null becomes monostate.
Value Stmt::column(int i) {
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER: return (std::int64_t)sqlite3_column_int64(st_, i);
    case SQLITE_FLOAT: return sqlite3_column_double(st_, i);
    case SQLITE_TEXT: {
        // column_text is called before column_bytes so that the byte count is that of the text
        // form.
        auto p = (const char*)sqlite3_column_text(st_, i);
        return std::string(p, sqlite3_column_bytes(st_, i));
    }
    case SQLITE_BLOB: {
        auto p = (const unsigned char*)sqlite3_column_blob(st_, i);
        Blob b;
        b.bytes.assign(p, p + sqlite3_column_bytes(st_, i));
        return b;
    }
    default: return std::monostate{};
    }
}

// An existing string in v is reassigned in place, which keeps its buffer across rows; other kinds
// go through column.
void Stmt::column_into(int i, Value& v) {
    if (sqlite3_column_type(st_, i) != SQLITE_TEXT) {
        v = column(i);
        return;
    }
    auto p = (const char*)sqlite3_column_text(st_, i);
    const size_t n = (size_t)sqlite3_column_bytes(st_, i);
    if (auto s = std::get_if<std::string>(&v))
        s->assign(p, n);
    else
        v = std::string(p, n);
}

std::string Stmt::text(int i) {
    auto p = (const char*)sqlite3_column_text(st_, i);
    // A Null column gives an empty string, the same as an empty text.
    return p ? std::string(p, sqlite3_column_bytes(st_, i)) : std::string();
}

Value value_from_sqlite(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return (std::int64_t)sqlite3_value_int64(v);
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT: return std::string((const char*)sqlite3_value_text(v), sqlite3_value_bytes(v));
    case SQLITE_BLOB: {
        auto p = (const unsigned char*)sqlite3_value_blob(v);
        Blob b;
        b.bytes.assign(p, p + sqlite3_value_bytes(v));
        return b;
    }
    default: return std::monostate{};
    }
}

}  // namespace tarnelo::engine::sql
