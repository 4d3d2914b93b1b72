#include "engine/sql/sqlite_util.h"

namespace tarnelo::engine::sql {

std::string sqlite_error_text(sqlite3* db, int rc) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int prim = rc & 0xff;
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        return "由于将在索引、主关键字或关系中创建重复的值，请求对表的改变没有成功。";
    if (rc == SQLITE_CONSTRAINT_NOTNULL) return "字段不能包含 Null 值。";
    if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED) return "数据库已被其他用户以独占方式打开，或没有查看数据的权限。";
    if (prim == SQLITE_NOTADB || prim == SQLITE_CORRUPT) return "无法识别的数据库格式。";
    if (prim == SQLITE_CANTOPEN) return "找不到文件或无法打开数据库。";
    if (prim == SQLITE_FULL) return "磁盘已满，无法完成操作。";
    if (prim == SQLITE_TOOBIG) return "语句或值太大。";
    if (prim == SQLITE_READONLY) return "数据库是只读的，无法更新。";
    if (prim == SQLITE_INTERRUPT) return "操作已被取消。";
    // Errors raised by our own SQL functions carry their Chinese text already.
    if (!msg.empty() && (unsigned char)msg[0] >= 0x80) return msg;
    return "数据库引擎错误：" + msg;
}

void exec_sql(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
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
    sqlite3_clear_bindings(st_);
}

void Stmt::bind(int i, const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) sqlite3_bind_null(st_, i);
    else if (auto p = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(st_, i, *p);
    else if (auto d = std::get_if<double>(&v)) sqlite3_bind_double(st_, i, *d);
    else if (auto s = std::get_if<std::string>(&v)) sqlite3_bind_text(st_, i, s->data(), (int)s->size(), SQLITE_TRANSIENT);
    else {
        auto& b = std::get<Blob>(v).bytes;
        sqlite3_bind_blob(st_, i, b.data(), (int)b.size(), SQLITE_TRANSIENT);
    }
}

void Stmt::bind_view(int i, const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) sqlite3_bind_text(st_, i, s->data(), (int)s->size(), SQLITE_STATIC);
    else if (auto b = std::get_if<Blob>(&v)) sqlite3_bind_blob(st_, i, b->bytes.data(), (int)b->bytes.size(), SQLITE_STATIC);
    else bind(i, v);
}

void Stmt::bind_text(int i, const std::string& s) {
    sqlite3_bind_text(st_, i, s.data(), (int)s.size(), SQLITE_TRANSIENT);
}

Value Stmt::column(int i) {
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER: return (std::int64_t)sqlite3_column_int64(st_, i);
    case SQLITE_FLOAT: return sqlite3_column_double(st_, i);
    case SQLITE_TEXT: {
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

void Stmt::column_into(int i, Value& v) {
    if (sqlite3_column_type(st_, i) != SQLITE_TEXT) {
        v = column(i);
        return;
    }
    auto p = (const char*)sqlite3_column_text(st_, i);
    const size_t n = (size_t)sqlite3_column_bytes(st_, i);
    if (auto s = std::get_if<std::string>(&v)) s->assign(p, n);
    else v = std::string(p, n);
}

std::string Stmt::text(int i) {
    auto p = (const char*)sqlite3_column_text(st_, i);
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
