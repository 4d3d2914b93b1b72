// The Jet-SQL engine: runs Jet SQL statements on an SQLite database file (the working database) or, for a
// folder connection of the text driver, on a scratch in-memory database whose tables are the folder's files.
// Every statement is parsed, bound against the tables' Jet types and translated; no statement text reaches
// SQLite unparsed and every name reaches it quoted. Each statement is atomic.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"
#include "engine/isam/driver.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tarnelo::engine::sql {

struct ColumnInfo {
    std::string name;
    JetType type = JetType::Text;
    int size = 255;
};

// Rows of a select, read one at a time.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    // Fills row with one value per column; false at the end. Throws Error when reading fails.
    virtual bool next(std::vector<Value>& row) = 0;
};

class Engine {
public:
    // Opens an existing SQLite working database. Throws Error (Chinese text) when it is missing or unreadable.
    static std::unique_ptr<Engine> open_file(const std::string& path);
    // Makes an empty working database at path, replacing a file that is there once the new one is complete:
    // an SQLite file holding only the engine's table catalog, marked with application_id. Throws Error.
    static void create_file(const std::string& path, std::uint32_t application_id);
    // A connection on a folder: every table name is a file of the folder read through the external driver of
    // `folder` (e.g. type "text", DATABASE=folder, HDR=NO); "[a#txt]" names the file "a.txt".
    static std::unique_ptr<Engine> open_folder(const isam::ConnectInfo& folder);
    ~Engine();

    // Who wrote a statement. A statement the program builds whole, with no text a user typed in it, may call the
    // engine's own functions, which a user's statement cannot:
    //   SimilarKey(x)  the text of x folded for the similar-rows comparison: upper-cased, full-width letters,
    //                  digits and number signs made half-width, blanks (also the full-width one) removed, and the
    //                  punctuation (ASCII, full-width, the common CJK marks) removed unless the text is then a
    //                  number (12 and 1.2, -5 and 5 stay apart); Null for Null. An equality of two of them over
    //                  columns of two tables finds its rows through an index on the second side, made for the
    //                  statement.
    enum class Caller { User, Program };
    // Runs a statement that returns no rows (or a select ... into); returns the rows affected.
    long long execute(std::string_view sql, Caller caller = Caller::User);
    // Runs a select without INTO and returns its rows; a statement of any other kind runs as execute() and
    // gives a cursor without columns.
    std::unique_ptr<Cursor> query(std::string_view sql);
    // The rows of a table, as a record set opened on the table's name.
    std::unique_ptr<Cursor> open_table(const std::string& table);

    // SQLite's plan for the select of a statement (its INTO ignored), one step a line; for benchmarks and tests.
    std::string query_plan(std::string_view sql);

    // User tables in creation order.
    std::vector<std::string> tables();
    bool has_table(const std::string& table);
    // Columns of a table; throws Error when it does not exist.
    std::vector<ColumnInfo> table_columns(const std::string& table);
    // Index names of a table, in creation order.
    std::vector<std::string> table_indexes(const std::string& table);

    sqlite3* db() { return db_; }

    struct Impl;

private:
    Engine() = default;
    sqlite3* db_ = nullptr;
    std::optional<isam::ConnectInfo> folder_;
    std::unique_ptr<Impl> impl_;
    friend struct Impl;
};

}  // namespace tarnelo::engine::sql
