// jetsql: a shell over one working database, for developers and tests.
//   jetsql DB            DB is a file path (made as an empty working database when there is no such file), or a
//                        whole connection string when it holds "Provider=".
// Statements come from standard input and end at a ";" that ends a line. A select prints its column names and
// then one TAB-separated line per row (values as tools/value_text writes them); other statements, select ... into among them, print "ok N" (N rows
// affected or written) or "ok"; failures "error: " + message.
// ".tables" lists the user tables; ".schema T" prints name, type name, ADO code, defined size per column;
// ".newmdb FILE" writes an empty Jet 4 database (Access 2000 .mdb) to FILE, replacing a file that is there.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/ado/ado.h"
#include "engine/isam/driver.h"
#include "engine/isam/jet4/writer.h"
#include "engine/sql/parser.h"
#include "tools/value_text/value_text.h"
#include "platform/text/ascii.h"

using namespace tarnelo::engine;

namespace {

// A statement that gives rows; one that does not parse runs as a statement, which reports its error.
bool gives_rows(const std::string& sql) {
    try {
        return sql::row_select(sql::parse_statement(sql)) != nullptr;
    } catch (const Error&) { return false; }
}

void run(ado::Connection& con, const std::string& sql) {
    if (gives_rows(sql)) {
        ado::Recordset rs;
        if (!rs.open(con, sql, ado::Source::Text)) {
            std::cout << "error: " << rs.last_error() << "\n";
            return;
        }
        if (rs.field_count() == 0) {
            std::cout << "ok\n";
            return;
        }
        std::string line;
        for (int i = 0; i < rs.field_count(); ++i) line += (i ? "\t" : "") + rs.field(i).name;
        std::cout << line << "\n";
        while (!rs.eof()) {
            line.clear();
            for (int i = 0; i < rs.field_count(); ++i)
                line += (i ? "\t" : "") + tarnelo::tools::value_text(rs.value(i), rs.field(i).jet_type);
            std::cout << line << "\n";
            rs.move_next();
        }
        if (!rs.last_error().empty()) std::cout << "error: " << rs.last_error() << "\n";
        return;
    }
    long long n = 0;
    if (!con.execute(sql, &n))
        std::cout << "error: " << con.last_error() << "\n";
    else if (n > 0)
        std::cout << "ok " << n << "\n";
    else
        std::cout << "ok\n";
}

void dot_command(ado::Connection& con, const std::string& line) {
    if (line == ".tables") {
        for (auto& t : con.tables_schema()) std::cout << t.table_name << "\n";
        return;
    }
    if (line.rfind(".schema", 0) == 0) {
        std::string t = std::string(tarnelo::text::trim(line.substr(7), tarnelo::text::kWhiteSpace));
        ado::Recordset rs;
        if (!rs.open(con, t, ado::Source::Table)) {
            std::cout << "error: " << rs.last_error() << "\n";
            return;
        }
        for (int i = 0; i < rs.field_count(); ++i) {
            const auto& f = rs.field(i);
            std::cout << f.name << "\t" << ado::type_name(f.type) << "\t" << f.type << "\t" << f.defined_size << "\n";
        }
        return;
    }
    if (line.rfind(".newmdb", 0) == 0) {
        std::string f = std::string(tarnelo::text::trim(line.substr(7), tarnelo::text::kWhiteSpace));
        if (f.empty())
            std::cout << "error: .newmdb 之后缺少文件名\n";
        else if (!tarnelo::isam::jet4::write_empty_database(f))
            std::cout << "error: 无法写入文件“" << f << "”。\n";
        else
            std::cout << "ok\n";
        return;
    }
    std::cout << "error: 无法识别的命令 " << line << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jetsql DATABASE|CONNECTION-STRING\n");
        return 2;
    }
    tarnelo::isam::install_builtin_drivers();
    std::string target = argv[1];
    if (target.find("Provider=") == std::string::npos && target.find("provider=") == std::string::npos) {
        // A path that names no file yet gets an empty working database, as the program makes one.
        std::error_code ec;
        if (!std::filesystem::exists(target, ec) && !ado::create_work_database(target, false)) {
            std::cout << "error: 无法创建数据库“" << target << "”。\n";
            return 1;
        }
        target = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + target + ";Persist Security Info=False";
    }
    ado::Connection con;
    if (!con.open(target)) {
        std::cout << "error: " << con.last_error() << "\n";
        return 1;
    }
    std::string pending, line;
    while (std::getline(std::cin, line)) {
        std::string t = std::string(tarnelo::text::trim(line, tarnelo::text::kWhiteSpace));
        if (pending.empty() && !t.empty() && t[0] == '.') {
            dot_command(con, t);
            std::cout.flush();
            continue;
        }
        if (pending.empty() && t.empty()) continue;
        pending += line;
        pending += "\n";
        if (!t.empty() && t.back() == ';') {
            run(con, pending);
            pending.clear();
            std::cout.flush();
        }
    }
    if (!tarnelo::text::trim(pending, tarnelo::text::kWhiteSpace).empty()) run(con, pending);
    return 0;
}
