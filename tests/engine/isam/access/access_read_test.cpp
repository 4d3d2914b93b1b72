// Reading Access files: real files made by Access, checked value by value against mdbtools' own tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <random>
#include <unistd.h>
#include <regex>

#include "compare.h"
#include "engine/isam/access/access_driver.h"
#include "mdbtools_oracle.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace access_test;
using namespace tarnelo::isam;

namespace {

// Lists the .mdb files in the real-fixture directory, sorted so the order and trace names stay
// stable. Returns an empty list when real_fixtures gives no directory.
std::vector<fs::path> real_mdb_files() {
    std::vector<fs::path> files;
    fs::path dir = real_fixtures();
    if (dir.empty()) return files;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".mdb") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The row vector is reused across next calls, so each row is copied into the result.
std::vector<std::vector<Value>> read_all(RowReader& r) {
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while (r.next(row)) rows.push_back(row);
    return rows;
}

// The column types as mdb-schema's Access backend names them.
struct SchemaColumn {
    std::string name, type;
};
// Runs mdb-schema with the Access backend for one table, with env prefixed as shell variable
// assignments such as MDB_JET3_CHARSET=CP1252. Each line shaped like "[name] type," becomes a
// column. For example, "[data] Text (50) NOT NULL," gives data and "Text (50)": the lazy group
// leaves out the trailing comma, then " NOT NULL" is removed so nullability never affects the
// comparison.
std::vector<SchemaColumn> mdb_schema(const std::string& file, const std::string& table, const std::string& env) {
    std::vector<SchemaColumn> cols;
    std::string out = command_output(env + " mdb-schema -T " + shell_quoted(table) + " " + shell_quoted(file) + " access");
    std::regex line(R"(^\s*\[(.*)\]\s+(.*?),?\s*$)");
    std::size_t b = 0;
    while (b < out.size()) {
        std::size_t e = out.find('\n', b);
        // A last line with no newline still counts, because its end falls back to the output size.
        if (e == std::string::npos) e = out.size();
        std::string l = out.substr(b, e - b);
        std::smatch m;
        // Lines containing CREATE TABLE are skipped even if the pattern fits.
        if (l.find("CREATE TABLE") == std::string::npos && std::regex_match(l, m, line))
            cols.push_back({m[1], std::regex_replace(std::string(m[2]), std::regex(" NOT NULL$"), "")});
        b = e + 1;
    }
    return cols;
}

// Spells each type as mdb-schema's access backend does, so the two lists compare as plain strings.
// Text carries its size and Decimal its precision and scale, so Decimal 10, 3 gives "Numeric (10,
// 3)". Unknown types give "?", which shows up as a mismatch.
std::string our_schema_type(const Column& c) {
    switch (c.type) {
    case JetType::Bit: return "Boolean";
    case JetType::Byte: return "Byte";
    case JetType::Integer: return "Integer";
    case JetType::Long: return "Long Integer";
    case JetType::Currency: return "Currency";
    case JetType::Single: return "Single";
    case JetType::Double: return "Double";
    case JetType::DateTime: return "DateTime";
    case JetType::Binary: return "Binary";
    case JetType::Text: return "Text (" + std::to_string(c.size) + ")";
    case JetType::LongBinary: return "OLE (255)";
    case JetType::Memo: return "Memo/Hyperlink (255)";
    case JetType::Guid: return "Replication ID";
    case JetType::Decimal: return "Numeric (" + std::to_string(c.precision) + ", " + std::to_string(c.scale) + ")";
    default: return "?";
    }
}

}  // namespace

// A file's table list, every table's column types and every value, as mdbtools' tools give them.
void expect_same_as_mdbtools(const std::string& file, const std::string& env) {
    // Compares three things against mdbtools: the table list with mdb-tables, each table's column
    // names and type text with mdb-schema, and every value with mdb-export.
    auto tables = access::list_user_tables(file);
    EXPECT_EQ(tables, mdb_tables(file, env));
    // Stops the test when there is no table, since the loop below would otherwise check nothing.
    ASSERT_FALSE(tables.empty());
    for (const auto& t : tables) {
        SCOPED_TRACE(t);
        auto reader = access::open_table(file, t);
        const auto& cols = reader->columns();
        auto schema = mdb_schema(file, t, env);
        // ASSERT rather than EXPECT, so the index loop below stays within schema.
        ASSERT_EQ(schema.size(), cols.size());
        for (std::size_t i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i].name, schema[i].name);
            EXPECT_EQ(our_schema_type(cols[i]), schema[i].type) << cols[i].name;
        }
        auto rows = read_all(*reader);
        auto theirs = mdb_export(file, t, env);
        // mdb-export's first line holds the column names, so it has exactly one more line than the
        // rows read.
        ASSERT_EQ(theirs.size(), rows.size() + 1);  // header line first
        for (std::size_t i = 0; i < cols.size(); ++i) EXPECT_EQ(theirs[0][i].text, cols[i].name);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(theirs[r + 1].size(), cols.size()) << "row " << r;
            for (std::size_t c = 0; c < cols.size(); ++c)
                EXPECT_EQ(mismatch(cols[c], rows[r][c], theirs[r + 1][c]), "") << "row " << r;
        }
    }
}

TEST(AccessRealFiles, ReadExactlyAsMdbtools) {
    auto files = real_mdb_files();
    // The count is three only when the fixture directory was found; an empty list triggers the
    // message.
    ASSERT_EQ(files.size(), 3u) << "real fixtures not found beside the checkout";
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Real fixtures are read without a charset override, so env is empty.
        expect_same_as_mdbtools(file.string(), {});
    }
}

// Serials mdbtools 1.0 cannot print (years 9999, 1898, 632): checked against the dates the rows describe.
TEST(AccessRealFiles, DatesOutsideMdbtoolsRange) {
    fs::path dir = real_fixtures();
    ASSERT_FALSE(dir.empty());
    auto reader = access::open_table((dir / "DateTestDatabase.mdb").string(), "DateTest");
    auto rows = read_all(*reader);
    // The file holds six rows. Row 1 is the year 9999, row 2 the 1898 to 1900 dates and row 3 the
    // year 632, matching the serials the comment above names.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(show(rows[1][4]), "\"Year 9999\"");
    EXPECT_EQ(iso(std::get<double>(rows[1][1])), "9999-01-01 00:00:00");
    EXPECT_EQ(iso(std::get<double>(rows[2][1])), "1898-01-01 00:00:00");
    EXPECT_EQ(iso(std::get<double>(rows[2][2])), "1899-01-01 00:00:00");
    EXPECT_EQ(iso(std::get<double>(rows[2][3])), "1900-01-01 00:00:00");
    EXPECT_EQ(iso(std::get<double>(rows[3][1])), "0632-01-01 00:00:00");
    EXPECT_EQ(std::get<std::string>(rows[5][4]), "New line\r\nin field");
}

// Only plain tables: the file also holds system tables and a hidden attachment table.
TEST(AccessRealFiles, ListsUserTablesOnly) {
    fs::path dir = real_fixtures();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(access::list_user_tables((dir / "DateTestDatabase.mdb").string()), std::vector<std::string>{"DateTest"});
}

// Trailing spaces, CR, LF and tabs are removed. A leading space, an inner space, or a name left
// empty after removal raises Error.
TEST(AccessTableName, Cleaning) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: an Error
    } cases[] = {
        {"t", "t"},       {"t\r\n", "t"},       {"t  ", "t"},    {"表一\r\n", "表一"}, {"t \r\n\t", "t"},
        {"a b", nullptr}, {"a b\r\n", nullptr}, {" t", nullptr}, {"", nullptr},        {"\r\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.in + "'");
        if (c.out)
            EXPECT_EQ(access::clean_table_name(c.in), c.out);
        else
            EXPECT_THROW(access::clean_table_name(c.in), Error);
    }
}

// accepts takes a DATABASE path ending in .mdb or .accdb in any case, with an empty connect type.
// An "Excel 8.0" prefix, another extension, or .mdb on a directory name is refused.
TEST(AccessDriver, SourceThroughConnectText) {
    fs::path dir = real_fixtures();
    ASSERT_FALSE(dir.empty());
    auto driver = access::make_driver();
    const std::string db = (dir / "delColTestV2000.mdb").string();
    EXPECT_TRUE(driver->accepts(parse_connect(";DATABASE=" + db)));
    EXPECT_TRUE(driver->accepts(parse_connect(";DATABASE=/x/y.ACCDB")));
    EXPECT_FALSE(driver->accepts(parse_connect("Excel 8.0;DATABASE=/x/y.mdb")));
    EXPECT_FALSE(driver->accepts(parse_connect(";DATABASE=/x/y.xls")));
    EXPECT_FALSE(driver->accepts(parse_connect(";DATABASE=/x.mdb/y")));

    // The drop-down entry carries CR LF; the name matches without regard to case.
    for (const char* name : {"Table1\r\n", "table1", "TABLE1 "}) {
        auto r = driver->open_source({parse_connect(";DATABASE=" + db), name});
        ASSERT_EQ(r->columns().size(), 4u);
        EXPECT_EQ(r->columns()[2].name, "data");
        EXPECT_EQ(r->columns()[2].type, JetType::Text);
        EXPECT_EQ(r->columns()[2].size, 50);
        auto rows = read_all(*r);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(std::get<std::string>(rows[1][3]), "bar2");
    }
    // An inner space is not cleaned away. A system table and a missing table are refused the same
    // way.
    EXPECT_THROW(driver->open_source({parse_connect(";DATABASE=" + db), "Table 1"}), Error);
    EXPECT_THROW(driver->open_source({parse_connect(";DATABASE=" + db), "MSysObjects"}), Error);
    EXPECT_THROW(driver->open_source({parse_connect(";DATABASE=" + db), "Table2"}), Error);
    EXPECT_EQ(driver->list_tables(parse_connect(";DATABASE=" + db)), std::vector<std::string>{"Table1"});
}

// Missing, empty, foreign and damaged files give an Error; a damaged file never crashes the reader.
class AccessBadInput : public ::testing::Test {
protected:
    // Writes the bytes to a named file in the temp directory, replacing the same name on each
    // round, and returns its path.
    std::string write(const std::string& name, const std::string& bytes) {
        auto p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads everything the file offers; empty when it all went through, else the Error's message.
    static std::string error_reading_everything(const std::string& path) {
        // Lists, opens and drains every table, so damage anywhere in the file is reached. An empty
        // what() is replaced by a placeholder so the failure still shows.
        try {
            for (const auto& t : access::list_user_tables(path)) {
                auto r = access::open_table(path, t);
                std::vector<Value> row;
                while (r->next(row)) {}
            }
            return {};
        } catch (const Error& e) { return e.what()[0] ? e.what() : "(an empty message)"; }
    }
    static bool read_everything(const std::string& path) { return error_reading_everything(path).empty(); }
    tarnelo::test::TempDir tmp_{"tarnelo-access-bad"};
    fs::path dir_{tmp_.path()};
};

TEST_F(AccessBadInput, NotAnAccessFile) {
    // A header with the Jet signature at offset 4 and a version byte of 9, so the refusal must
    // come from the version and not from the signature.
    std::string jet_head(0x20, '\0');
    std::memcpy(&jet_head[4], "Standard Jet DB", 16);
    jet_head[0x14] = 9;  // unknown version
    const std::pair<const char*, std::string> cases[] = {
        {"empty.mdb", ""},
        {"text.mdb", "id,name\r\n1,a\r\n"},
        {"zeros.mdb", std::string(3 * 4096, '\0')},
        {"version.mdb", jet_head + std::string(3 * 4096 - 0x20, '\0')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const auto path = write(name, bytes);
        EXPECT_THROW(access::list_user_tables(path), Error);
        EXPECT_THROW(access::open_table(path, "t"), Error);
    }
    // A path that does not exist, and a directory given in place of a file.
    EXPECT_THROW(access::list_user_tables((dir_ / "missing.mdb").string()), Error);
    EXPECT_THROW(access::list_user_tables(dir_.string()), Error);
}

TEST_F(AccessBadInput, TruncatedRealFiles) {
    for (const auto& file : real_mdb_files()) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = slurp(file);
        // The cuts fall inside the header, inside the first page, on one page, inside the second
        // page, on three and eight pages, and one byte short of the end.
        for (std::size_t cut : {std::size_t(0x20), std::size_t(100), std::size_t(4096), std::size_t(5000),
                                std::size_t(3 * 4096), std::size_t(8 * 4096), bytes.size() - 1}) {
            SCOPED_TRACE(cut);
            const auto path = write("cut.mdb", bytes.substr(0, cut));
            // A file cut off inside a page is refused outright.
            if (cut % 4096 != 0 || cut < 3 * 4096)
                EXPECT_FALSE(read_everything(path));
            else
                read_everything(path);
        }
    }
}

TEST_F(AccessBadInput, GarbledRealFiles) {
    // A fixed seed repeats the same damage on every run.
    std::mt19937 rng(20261215);
    int refused = 0;
    for (const auto& file : real_mdb_files()) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = slurp(file);
        for (int round = 0; round < 60; ++round) {
            std::string b = bytes;
            // Damage the catalog's and the tables' definition pages most, where libmdb trusts counts and offsets.
            const int hits = 1 + static_cast<int>(rng() % 40);
            for (int h = 0; h < hits; ++h) {
                // One hit in three lands from the second page onward, within 30 pages. The rest
                // land anywhere. A position past the end wraps by modulo.
                std::size_t pos = rng() % 3 == 0 ? 4096 + rng() % (30 * 4096) : rng() % b.size();
                if (pos >= b.size()) pos %= b.size();
                // A skipped hit is not redrawn, so a round may change fewer bytes than hits.
                if (pos < 0x20) continue;  // keep the header recognisable, so the damage reaches libmdb
                b[pos] = static_cast<char>(rng());
            }
            const std::string path = write("garbled.mdb", b);
            const std::string error = error_reading_everything(path);
            // A damaged file may still read in full; only errors are checked.
            if (error.empty()) continue;
            ++refused;
            // the clear error of a damaged file: it names the file and says it cannot be read
            EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
            EXPECT_TRUE(error.find("已损坏或不完整") != std::string::npos ||
                        error.find("无法识别的数据库格式") != std::string::npos)
                << error;
        }
    }
    // At least one refusal shows the random damage actually reaches the reader.
    EXPECT_GT(refused, 0) << "no garbled file was refused: the damage does not reach the reader";
}
