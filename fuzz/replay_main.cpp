// Feeds each file of the corpus folders (recursively) to the fuzz entry once, without libFuzzer; fails when there
// is none, or when the entry left a scratch file behind.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/fs/fs.h"
#include "fuzz/scratch_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
            std::string bytes;
            if (!entry.is_regular_file() || !tarnelo::fs::read_file(entry.path().string(), bytes)) continue;
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    std::printf("%d inputs\n", count);
    for (const auto& left : tarnelo::fuzz::scratch_files()) std::printf("left behind: %s\n", left.c_str());
    return count && tarnelo::fuzz::scratch_files().empty() ? 0 : 1;
}
