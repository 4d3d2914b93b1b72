// Feeds arbitrary bytes to the Access reader as a database file: every table listed is read to its end.
// Only Error may come back; anything else (a crash, a sanitizer report, another exception) is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/isam/access/access_driver.h"

namespace {
const std::string& scratch_path() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnelo_fuzz_access_" + std::to_string(::getpid()) + ".mdb";
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Whole pages, so that mutations get past the size check into libmdb.
    if (bytes.size() > 0x20) {
        const std::size_t page = bytes[0x14] == 0 ? 2048 : 4096;
        bytes.resize((bytes.size() + page - 1) / page * page, '\0');
    }
    const std::string& path = scratch_path();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    try {
        for (const auto& table : tarnelo::isam::access::list_user_tables(path)) {
            try {
                auto reader = tarnelo::isam::access::open_table(path, table);
                std::vector<tarnelo::isam::Value> row;
                while (reader->next(row)) {}
            } catch (const tarnelo::isam::Error&) {}
        }
    } catch (const tarnelo::isam::Error&) {}
    std::remove(path.c_str());
    return 0;
}
