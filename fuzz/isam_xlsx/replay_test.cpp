// Replays the fuzz corpus, and cheap mutations of it (truncations, flipped bytes), through the reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "xlsx_fuzz_body.h"

namespace {
std::vector<std::string> corpus() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(TARNELO_SOURCE_DIR "/fuzz/isam_xlsx/corpus")) {
        std::ifstream in(e.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}
void run(const std::string& bytes) {
    fuzz_xlsx_once(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

TEST(XlsxFuzzReplay, CorpusAndMutations) {
    auto files = corpus();
    ASSERT_FALSE(files.empty());
    std::mt19937 rng(5);
    for (const auto& f : files) {
        run(f);
        for (size_t cut = 0; cut < f.size(); cut += 1 + f.size() / 64) run(f.substr(0, cut));
        for (int k = 0; k < 200; ++k) {
            std::string m = f;
            int flips = 1 + static_cast<int>(rng() % 8);
            for (int i = 0; i < flips && !m.empty(); ++i) m[rng() % m.size()] = static_cast<char>(rng());
            run(m);
        }
    }
}
