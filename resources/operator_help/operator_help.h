// The help texts of the condition grids' operators, shown in a page's operator help box while a value
// cell is edited. Fourteen operators, in the order in which they are looked up.
#pragma once

#include <array>

namespace tarnelo::resources {

struct OperatorHelp {
    const char* op;
    const char* text;
};

const std::array<OperatorHelp, 14>& operator_help_texts();

}  // namespace tarnelo::resources
