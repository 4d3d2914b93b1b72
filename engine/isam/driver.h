// External databases named inside SQL statements: "[Excel 8.0;HDR=NO;DATABASE=f].[Sheet1$]",
// "[Text;DATABASE=d/].a.csv", "[dBASE III;DATABASE=d].a.dbf", "[;DATABASE=f.mdb].t".
// The SQL engine reads a source into a temporary table through a RowReader and writes a target from a
// statement's rows through a RowWriter. Each file format is one Driver.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

namespace tarnelo::isam {

using engine::Column;
using engine::Error;
using engine::JetType;
using engine::Value;

// The part inside the first brackets, e.g. "Excel 8.0;HDR=NO;IMEX=1;DATABASE=C:/x.xls".
struct ConnectInfo {
    std::string type;                          // lower-cased, blanks trimmed: "excel 8.0", "text", "dbase iii", ""
    std::map<std::string, std::string> props;  // keys upper-cased: "DATABASE", "HDR", "IMEX", "FMT", ...
    std::string raw;

    // The value of a key, or fallback when absent.
    std::string get(const std::string& key_upper, const std::string& fallback = {}) const;
    std::string database() const { return get("DATABASE"); }
};

// Parses the text between the brackets. Keys are matched without regard to case; values keep their text.
// A value in double (or single) quotes is taken as it stands between them, ';' and blanks included, the
// quote itself written twice: DATABASE="/data/a;b/x.xls". Throws Error on a quote left open.
ConnectInfo parse_connect(std::string_view inside_brackets);
// A value as it goes after "KEY=" so that parse_connect gives it back unchanged: as it is when that is safe,
// else quoted.
std::string connect_value(std::string_view value);

// A column name as Jet's drivers hand it to a table: the characters a Jet name cannot hold become the ones Jet
// puts in their place ('.' -> '#', '!' and '`' -> '_', '[' -> '(', ']' -> ')').
std::string jet_column_name(std::string name);

struct ExternalRef {
    ConnectInfo connect;
    std::string object;  // sheet "Sheet1$", file "a.csv", table "t" — as written, brackets removed
};

// Rows of texts, cell after cell (row * columns + column), in one buffer: what a reader of text columns gives
// without a value object per cell.
struct TextCells {
    std::string text;
    std::vector<size_t> end;  // per cell: where its text ends in text
    std::vector<char> null;   // per cell
    size_t columns = 0;

    size_t rows() const { return columns ? end.size() / columns : 0; }
    std::string_view cell(size_t k) const {
        const size_t begin = k == 0 ? 0 : end[k - 1];
        return std::string_view(text).substr(begin, end[k] - begin);
    }
    void clear() {
        text.clear();
        end.clear();
        null.clear();
    }
};

class RowReader {
public:
    virtual ~RowReader() = default;
    virtual const std::vector<Column>& columns() const = 0;
    // Fills row with one value per column; false at the end.
    virtual bool next(std::vector<Value>& row) = 0;
    // Appends up to max_rows rows to out (whose columns are set to the reader's); the number appended, 0 at the
    // end. For readers of text columns: throws Error on a value that is no text.
    virtual size_t next_texts(TextCells& out, size_t max_rows);
};

class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void write(const std::vector<Value>& row) = 0;
    // Makes the target final. A writer destroyed without commit leaves the target as it was before.
    virtual void commit() = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual std::string name() const = 0;
    virtual bool accepts(const ConnectInfo& connect) const = 0;
    virtual std::unique_ptr<RowReader> open_source(const ExternalRef& ref) = 0;
    // Fails (throws Error) when the target table exists already or cannot be made; nothing is written then.
    virtual std::unique_ptr<RowWriter> create_target(const ExternalRef& ref, const std::vector<Column>& columns) = 0;
    // The user tables (or sheets, as "name$") of a database file, in the file's order.
    virtual std::vector<std::string> list_tables(const ConnectInfo& connect);
};

// A reader's error about a file of the user's, with that file named: the readers say what is wrong, this says
// where. A message naming the file already (by its path, or by its name between “”) is left as it stands; one
// that opens with `noun` ("工作簿已损坏") gets the name after it ("工作簿“a.xlsx”已损坏"); any other is put after
// noun + name + "：".
std::string naming_file(const std::string& message, const std::string& path, const std::string& noun);

// Runs `read`, giving an Error it throws the name of the file at `path` (naming_file).
template <class F>
decltype(auto) reading_file(const std::string& path, const std::string& noun, F&& read) {
    try {
        return read();
    } catch (const Error& e) { throw Error(naming_file(e.what(), path, noun)); }
}

// The rows of `reader`, with every Error met on the way naming the file at `path` (naming_file).
std::unique_ptr<RowReader> reader_naming_file(std::unique_ptr<RowReader> reader, const std::string& path,
                                              const std::string& noun);

// The folder that DATABASE= names for a driver of a folder of files, without its trailing slashes; Error when
// it names none or no folder. `kind` names the database in the message ("文本", "dBASE").
std::string folder_of(const ConnectInfo& connect, const std::string& kind);
// The name of the file in `folder` that `name` names, matched without regard to ASCII case as on the platform
// the statements come from; empty when there is none.
std::string find_in_folder(const std::string& folder, const std::string& name);

// Drivers are installed once at start-up (install_builtin_drivers) or by tests.
void register_driver(std::shared_ptr<Driver> driver);
void unregister_driver(const std::string& name);
// The driver for a connect text; throws Error when none accepts it.
std::shared_ptr<Driver> find_driver(const ConnectInfo& connect);

// Installs every driver built into the program (generated from the driver folders).
void install_builtin_drivers();

}  // namespace tarnelo::isam
