// What the driver tests read back from a driver: every row of a RowReader, each value shown by the test's own
// rule, and the external reference a statement would name.
#pragma once

#include <string>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::test {

using Rows = std::vector<std::vector<std::string>>;

template <class Show>
Rows read_rows(isam::RowReader& r, Show show) {
    Rows out;
    std::vector<engine::Value> row;
    while (r.next(row)) {
        std::vector<std::string> shown;
        for (const auto& v : row) shown.push_back(show(v));
        out.push_back(shown);
    }
    return out;
}

// [connect;DATABASE=folder].[object]
inline isam::ExternalRef ref(const std::string& connect, const std::string& folder, const std::string& object) {
    return isam::ExternalRef{isam::parse_connect(connect + ";DATABASE=" + folder), object};
}

}  // namespace tarnelo::test
