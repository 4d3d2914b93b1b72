// Fuzz entry for the .dbf reader: the input is the table, optionally followed by "\n--dbt--\n" and its memo file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/isam/dbase/dbase_driver.h"
#include "platform/fs/fs.h"

using namespace tarnelo::isam;

namespace {
const std::string& scratch_folder() {
    static const std::string path = [] {
        std::string t = "/tmp/fuzz_isam_dbase_XXXXXX";
        return std::string(::mkdtemp(t.data()));
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string marker = "\n--dbt--\n";
    size_t cut = in.find(marker);
    const std::string& dir = scratch_folder();
    tarnelo::fs::write_file(dir + "/t.dbf", in.substr(0, cut));
    if (cut != std::string_view::npos)
        tarnelo::fs::write_file(dir + "/t.dbt", in.substr(cut + marker.size()));
    else
        tarnelo::fs::remove_file(dir + "/t.dbt");
    try {
        auto r = dbase::open_dbf(dir + "/t.dbf");
        std::vector<Value> row;
        while (r->next(row)) {}
    } catch (const Error&) {}
    return 0;
}
