// Feeds arbitrary bytes to the Access reader as a database file: every table listed is read to its end.
// Only Error may come back; anything else (a crash, a sanitizer report, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/isam/access/access_driver.h"
#include "fuzz/scratch_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Whole pages, so that mutations get past the size check into libmdb.
    if (bytes.size() > 0x20) {
        const std::size_t page = bytes[0x14] == 0 ? 2048 : 4096;
        bytes.resize((bytes.size() + page - 1) / page * page, '\0');
    }
    const auto file = tarnelo::fuzz::scratch_file_with(bytes, "fuzz_access");
    if (!file) return 0;
    const std::string& path = file->path();
    try {
        for (const auto& table : tarnelo::isam::access::list_user_tables(path)) {
            try {
                auto reader = tarnelo::isam::access::open_table(path, table);
                std::vector<tarnelo::isam::Value> row;
                while (reader->next(row)) {}
            } catch (const tarnelo::isam::Error&) {}
        }
    } catch (const tarnelo::isam::Error&) {}
    return 0;
}
