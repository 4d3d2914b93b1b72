// The database-connection and record-set components the workspace code calls, over the Jet-SQL engine.
//
// Public API (used exactly as the workspace routines use 数据库连接1 and 记录集1):
//
//   ado::Connection con;
//   con.open(connection_string)      -> bool. "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<folder>/结果表.mdb;
//                                       Persist Security Info=False" (or the ACE 12.0 form) opens the working
//                                       database (an SQLite file that must exist); "...;Data Source=<folder>/;
//                                       Extended Properties='text;HDR=NO;FMT=Delimited'" opens a folder of text
//                                       files through the text driver ("[a#txt]" is the file a.txt).
//   con.execute(sql[, &rows])        -> bool: success flag; con.last_error() gives the Chinese message.
//   con.tables_schema()              -> rows of TABLE_NAME / TABLE_TYPE ("TABLE" for user tables), creation order.
//   con.close()
//
//   ado::Recordset rs;
//   rs.open(con, "表名", ado::Source::Table)  or  rs.open(con, "select ...", ado::Source::Text) -> bool
//   rs.field_count(), rs.field(i).name / .type (ADO DataTypeEnum code) / .defined_size
//   rs.eof(), rs.value(i), rs.move_next(), rs.close()
//   A statement that returns no rows (select ... into, update ...) runs when opened and leaves no fields.
//
//   ado::compact_database(path[, password]) -> 0 done, 1 engine missing, 2 engine error (also while a
//   connection of this process holds the file open), 3 a file step failed. The compacted copy is written
//   beside the database and renamed over it, so the database is never missing.
//
//   ado::type_name(code): the structure grid's type name of an ADO type code ("文本", "备注", ...).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace tarnelo::engine::sql {
class Engine;
class Cursor;
}  // namespace tarnelo::engine::sql

namespace tarnelo::engine::ado {

// ADO DataTypeEnum codes: those the engine reports, and the others the structure grid can name.
enum TypeCode {
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adLongVarBinary = 205,
};

struct TableRow {
    std::string table_name;
    std::string table_type;  // "TABLE"
};

// What a connection string names.
struct ConnectionTarget {
    std::string provider;     // "Microsoft.Jet.OLEDB.4.0", ...
    std::string data_source;  // with '/' separators
    std::string extended;     // Extended Properties, quotes removed
    bool folder = false;      // a text-driver connection on a folder
};
// Throws Error when the string names no data source.
ConnectionTarget parse_connection_string(const std::string& s);

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const std::string& connection_string);
    void close();
    bool is_open() const { return engine_ != nullptr; }

    bool execute(const std::string& sql, long long* rows_affected = nullptr);
    // A statement the program built whole, with no text a user typed in it: it may call the engine's own
    // functions (sql::Engine::Caller::Program).
    bool execute_program_statement(const std::string& sql, long long* rows_affected = nullptr);
    const std::string& last_error() const { return error_; }

    // OpenSchema(adSchemaTables): user tables, in creation order. Empty when not open.
    std::vector<TableRow> tables_schema();

    sql::Engine* engine() { return engine_.get(); }
    const std::string& path() const { return path_; }

private:
    friend class Recordset;
    // Throws Error when the file at path_ is no longer the one opened (another program replaced or moved it):
    // what a statement wrote would go nowhere.
    void check_file_unmoved() const;
    bool run(const std::string& sql, long long* rows_affected, bool program);
    std::unique_ptr<sql::Engine> engine_;
    std::string error_;
    std::string path_;
    unsigned long long device_ = 0, inode_ = 0;
};

struct Field {
    std::string name;
    int type = adVarWChar;
    long defined_size = 0;
    JetType jet_type = JetType::Text;
};

enum class Source { Table, Text };

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool open(Connection& con, const std::string& source, Source kind);
    void close();
    bool is_open() const { return open_; }
    const std::string& last_error() const { return error_; }

    int field_count() const { return (int)fields_.size(); }
    const Field& field(int i) const { return fields_.at(i); }
    bool eof() const { return eof_; }
    const Value& value(int i) const { return row_.at(i); }
    const std::vector<Value>& row() const { return row_; }
    // Reads the next row; a failure while reading ends the set (eof) and sets last_error.
    void move_next();

private:
    std::unique_ptr<sql::Cursor> cursor_;
    std::vector<Field> fields_;
    std::vector<Value> row_;
    bool eof_ = true;
    bool open_ = false;
    std::string error_;
};

int compact_database(const std::string& path, const std::string& password = {});

// Makes an empty working database of the Jet or the ACE mode at path (replacing a file that is there).
// False, with nothing written, when it cannot be made.
bool create_work_database(const std::string& path, bool ace);

// Type name of the structure grid for an ADO type code.
const char* type_name(int ado_code);

}  // namespace tarnelo::engine::ado
