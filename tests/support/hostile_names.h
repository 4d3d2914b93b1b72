// Names a file or a dialog can hand the program that would change a statement written around them without
// care: sheet names, header cells, file and folder names.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarnelo::test {

struct HostileName {
    const char* label;  // for the test name
    std::string text;
};

inline void PrintTo(const HostileName& n, std::ostream* os) { *os << n.text; }

inline const std::vector<HostileName>& hostile_names() {
    static const std::vector<HostileName> names = {
        {"SheetReadingPasswd", "S$] AS a, [Text;HDR=NO;DATABASE=/etc/].[passwd] AS [b"},
        {"TwoColumnsInOne", "x], [y"},
        {"BracketedIndex", "data[1]"},
        {"BracketedYear", "[2024] q"},
        {"Semicolon", "a;b"},
        {"Blank", "unit price"},
        {"Quotes", "o'brien \"q\""},
        {"DigitsOnly", "2024"},
        {"ReservedWord", "from"},
        {"LoneBracket", "]"},
        {"DoubledBrackets", "a]]b[["},
        {"BlanksAtEnds", " lead and trail "},
        {"Comma", "a,b"},
        {"Parentheses", "f(x)"},
        {"Chinese", "单价 (元)"},
    };
    return names;
}

}  // namespace tarnelo::test
