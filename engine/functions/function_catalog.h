// The functions Jet's expression service offers in SQL, as the translator calls them: a Jet name with the SQL of
// its arguments becomes one SQL expression over the functions register_jet_functions registers, with its Jet type.
// Nz is Access's, not the expression service's: through the OLE DB provider it is an undefined function.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

namespace tarnelo::engine::functions {

struct CallArg {
    std::string sql;              // the argument's value (a condition as -1 / 0)
    std::optional<JetType> type;  // nothing for the Null literal
    int size = 0;                 // of a Text
};

struct CallSql {
    std::string sql;
    std::optional<JetType> type;  // nothing when the result is always Null
    int size = 0;                 // of a Text; 0 for the type's own size
};

// Nothing when the expression service has no function of that name (letter case ignored, "Left$" and the like
// included); throws engine::Error when the number of arguments does not fit the function.
std::optional<CallSql> translate_call(std::string_view name, const std::vector<CallArg>& args);

}  // namespace tarnelo::engine::functions
