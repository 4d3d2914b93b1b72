// mdbtools' command-line tools as the independent reader our Access reading is checked against.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_output.h"

namespace access_test {

using tarnelo::test::shell_quoted;
using tarnelo::test::command_output;

// RFC 4180 records: fields quoted with '"', doubled quotes inside, line breaks inside quotes.
// A field that was quoted is marked so an empty text can be told from a Null.
struct Field {
    std::string text;
    bool quoted = false;
};
inline std::vector<std::vector<Field>> parse_csv(const std::string& s) {
    std::vector<std::vector<Field>> rows;
    std::vector<Field> row;
    Field f;
    std::size_t i = 0;
    bool any = false;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            f.quoted = true;
            any = true;
            ++i;
            while (i < s.size()) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        f.text += '"';
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    f.text += s[i++];
                }
            }
        } else if (c == ',') {
            row.push_back(f);
            f = {};
            any = true;
            ++i;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            ++i;
            if (any || !f.text.empty()) {
                row.push_back(f);
                rows.push_back(row);
            }
            row.clear();
            f = {};
            any = false;
        } else {
            f.text += c;
            any = true;
            ++i;
        }
    }
    if (any || !f.text.empty()) {
        row.push_back(f);
        rows.push_back(row);
    }
    return rows;
}

inline const char* kNull = "<<NULL>>";

// mdb-export's rows with a header line, Nulls as kNull, binary data in hex, dates in ISO form.
inline std::vector<std::vector<Field>> mdb_export(const std::string& file, const std::string& table,
                                                  const std::string& env = {}) {
    return parse_csv(command_output(env + " mdb-export -0 " + shell_quoted(kNull) +
                         " -b hex -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' " + shell_quoted(file) + " " +
                         shell_quoted(table)));
}

inline std::vector<std::string> mdb_tables(const std::string& file, const std::string& env = {}) {
    std::vector<std::string> names;
    std::string out = command_output(env + " mdb-tables -1 " + shell_quoted(file));
    std::size_t b = 0;
    while (b < out.size()) {
        std::size_t e = out.find('\n', b);
        if (e == std::string::npos) e = out.size();
        if (e > b) names.push_back(out.substr(b, e - b));
        b = e + 1;
    }
    return names;
}

// The folder of the real Office-made sample files kept with the tests.
inline std::filesystem::path real_fixtures() { return std::filesystem::path(TARNELO_REAL_FIXTURES); }

}  // namespace access_test
