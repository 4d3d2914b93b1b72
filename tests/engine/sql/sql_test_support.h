// Shared helpers of the SQL engine tests: a fresh working database in a private folder, statements run
// through the ADO stand-in, rows as text, and a test double for the external-database drivers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ado/ado.h"
#include "engine/isam/driver.h"
#include "engine/sql/engine.h"
#include "platform/fs/fs.h"
#include "tools/value_text/value_text.h"

namespace sqltest {

using namespace tarnelo;
using namespace tarnelo::engine;

inline std::string make_temp_dir() {
    char tmpl[] = "/tmp/tarnelo_sql_XXXXXX";
    char* d = mkdtemp(tmpl);
    return d ? d : "";
}

using tarnelo::tools::value_text;

// A working database in its own folder, with one open connection.
class WorkDb {
public:
    WorkDb() {
        dir = make_temp_dir();
        path = dir + "/结果表.mdb";
        ado::create_work_database(path, false);
        reopen();
    }
    ~WorkDb() {
        con.close();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void reopen() {
        con.close();
        EXPECT_TRUE(con.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False"))
            << con.last_error();
    }
    // Runs a statement that must succeed; gives the rows affected.
    long long ok(const std::string& sql) {
        long long n = -1;
        EXPECT_TRUE(con.execute(sql, &n)) << sql << "\n" << con.last_error();
        return n;
    }
    // Runs a statement that must fail; gives the message.
    std::string fails(const std::string& sql) {
        EXPECT_FALSE(con.execute(sql)) << sql;
        return con.last_error();
    }
    // Rows of a select, each "a|b|c"; the first line holds the column names.
    std::vector<std::string> rows(const std::string& sql, bool with_header = false) {
        ado::Recordset rs;
        std::vector<std::string> out;
        EXPECT_TRUE(rs.open(con, sql, ado::Source::Text)) << sql << "\n" << rs.last_error();
        if (with_header) {
            std::string h;
            for (int i = 0; i < rs.field_count(); ++i) h += (i ? "|" : "") + rs.field(i).name;
            out.push_back(h);
        }
        while (!rs.eof()) {
            std::string line;
            for (int i = 0; i < rs.field_count(); ++i)
                line += (i ? "|" : "") + value_text(rs.value(i), rs.field(i).jet_type);
            out.push_back(line);
            rs.move_next();
        }
        EXPECT_EQ(rs.last_error(), "") << sql;
        return out;
    }
    // "name type size" per column of a table, as the structure grid reads them.
    std::vector<std::string> schema(const std::string& table) {
        ado::Recordset rs;
        std::vector<std::string> out;
        EXPECT_TRUE(rs.open(con, table, ado::Source::Table)) << rs.last_error();
        for (int i = 0; i < rs.field_count(); ++i)
            out.push_back(rs.field(i).name + " " + std::to_string(rs.field(i).type) + " " +
                          std::to_string(rs.field(i).defined_size));
        return out;
    }
    std::vector<std::string> tables() {
        std::vector<std::string> out;
        for (auto& t : con.tables_schema()) out.push_back(t.table_name);
        return out;
    }

    std::string dir, path;
    ado::Connection con;
};

// External databases held in memory: sources are seeded by the test, targets are recorded on commit.
struct FakeTable {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

class FakeDriver : public isam::Driver {
public:
    std::map<std::string, FakeTable> tables;  // key: connect type + "|" + DATABASE + "|" + object
    std::vector<isam::ExternalRef> opened;    // every source opened, in order
    bool fail_after_first_row = false;

    static std::string key(const isam::ExternalRef& r) {
        return r.connect.type + "|" + r.connect.database() + "|" + r.object;
    }
    std::string name() const override { return "fake"; }
    bool accepts(const isam::ConnectInfo&) const override { return true; }
    std::unique_ptr<isam::RowReader> open_source(const isam::ExternalRef& ref) override {
        opened.push_back(ref);
        auto it = tables.find(key(ref));
        if (it == tables.end()) throw Error("找不到外部表“" + ref.object + "”。");
        struct Reader : isam::RowReader {
            const FakeTable& t;
            size_t i = 0;
            explicit Reader(const FakeTable& t_) : t(t_) {}
            const std::vector<Column>& columns() const override { return t.columns; }
            bool next(std::vector<Value>& row) override {
                if (i >= t.rows.size()) return false;
                row = t.rows[i++];
                return true;
            }
        };
        return std::make_unique<Reader>(it->second);
    }
    std::unique_ptr<isam::RowWriter> create_target(const isam::ExternalRef& ref,
                                                   const std::vector<Column>& cols) override {
        if (tables.count(key(ref))) throw Error("外部表“" + ref.object + "”已存在。");
        struct Writer : isam::RowWriter {
            FakeDriver& d;
            std::string k;
            FakeTable t;
            Writer(FakeDriver& d_, std::string k_, std::vector<Column> c) : d(d_), k(std::move(k_)) {
                t.columns = std::move(c);
            }
            void write(const std::vector<Value>& row) override {
                if (d.fail_after_first_row && !t.rows.empty()) throw Error("写入失败");
                t.rows.push_back(row);
            }
            void commit() override { d.tables[k] = t; }
        };
        return std::make_unique<Writer>(*this, key(ref), cols);
    }
};

// Installs a fresh FakeDriver for the test's lifetime.
class FakeDriverScope {
public:
    FakeDriverScope() : driver(std::make_shared<FakeDriver>()) { isam::register_driver(driver); }
    ~FakeDriverScope() { isam::unregister_driver("fake"); }
    std::shared_ptr<FakeDriver> driver;
};

}  // namespace sqltest
