// Names and paths from outside (a sheet of a workbook, a header cell, a chosen file) as they go into a
// statement of our dialect, so that each names exactly itself: inside brackets "]]" stands for one ']', and a
// value of an external database's connect text is quoted when it holds ';', a quote or blanks at an end.
// Every statement the program builds from such names uses these, and nothing else, to write them.
#pragma once

#include <string>
#include <string_view>

namespace tarnelo::engine::sql {

// "[" + name + "]" with every ']' of the name doubled.
std::string bracketed(std::string_view name);
// The name bare when the lexer reads it back as that one name and it is no reserved word ("1_1", "金额",
// "Sheet1$"), otherwise bracketed ("unit price" -> "[unit price]", "2024" -> "[2024]").
std::string statement_name(std::string_view name);
// The object after an external database's "]." ("a.csv", "t"): bare when it reads back as itself there, else
// bracketed ("data[1].csv" -> "[data[1]].csv]", "a b.csv" -> "[a b.csv]").
std::string external_object(std::string_view name);
// "[" + head + "DATABASE=" + path + "]" with the path as a connect value and every ']' doubled. head is the
// driver's part with its trailing ';' ("Excel 8.0;HDR=NO;IMEX=1;", "Text;", ";").
std::string external_database(std::string_view head, std::string_view path);
// "[" + table + "]." + column, the column as statement_name gives it.
std::string qualified_name(std::string_view table, std::string_view column);

}  // namespace tarnelo::engine::sql
