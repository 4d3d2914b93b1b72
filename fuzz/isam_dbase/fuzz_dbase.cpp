// Fuzz entry for the .dbf reader: the input is the table, optionally followed by "\n--dbt--\n" and its memo file.
// Both go to the program's scratch files, gone again after every input.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/isam/dbase/dbase_driver.h"
#include "fuzz/scratch_files.h"

using namespace tarnelo::isam;

namespace {

// The memo file the reader looks for beside the table: the table's name with ".dbt". It lies in the scratch
// folder, which is the user's own, and goes with this object.
class MemoBeside {
public:
    MemoBeside(const std::string& table, std::string_view bytes) : path_(table + ".dbt") {
        ok_ = tarnelo::fs::write_file(path_, bytes).ok();
    }
    ~MemoBeside() { tarnelo::fs::remove_file(path_); }
    MemoBeside(const MemoBeside&) = delete;
    MemoBeside& operator=(const MemoBeside&) = delete;
    bool ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string marker = "\n--dbt--\n";
    size_t cut = in.find(marker);
    const auto table = tarnelo::fuzz::scratch_file_with(in.substr(0, cut), "fuzz_dbase");
    if (!table) return 0;
    std::optional<MemoBeside> memo;
    if (cut != std::string_view::npos) {
        memo.emplace(table->path(), in.substr(cut + marker.size()));
        if (!memo->ok()) return 0;
    }
    try {
        auto r = dbase::open_dbf(table->path());
        std::vector<Value> row;
        while (r->next(row)) {}
    } catch (const Error&) {}
    return 0;
}
