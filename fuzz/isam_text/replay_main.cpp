// Feeds each file of the corpus folders to the fuzz entry once; fails when there is none.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/fs/fs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i)
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            std::string bytes;
            if (!entry.is_regular_file() || !tarnelo::fs::read_file(entry.path().string(), bytes)) continue;
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    std::printf("%d inputs\n", count);
    return count ? 0 : 1;
}
