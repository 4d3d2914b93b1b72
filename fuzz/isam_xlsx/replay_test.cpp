// Replays the fuzz corpus, and cheap mutations of it (truncations, flipped bytes), through the reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "bombs.h"
#include "fuzz/scratch_files.h"
#include "xlsx_fuzz_body.h"

#include <unistd.h>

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
    EXPECT_EQ(tarnelo::fuzz::scratch_files(), std::set<std::string>{});  // none left behind
}

// The resource bombs go through the fuzz entry as well: each must end, refused or read, never crash. (The shared
// strings bomb takes seconds a pass and the million-row sheet is only slow; tests/engine/sql reads both once.)
TEST(XlsxFuzzReplay, ResourceBombs) {
    const auto dir = std::filesystem::temp_directory_path() / ("tarnelo_xlsx_bombs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& b : tarnelo::bombs::bombs()) {
        if (b.name.size() < 5 || b.name.compare(b.name.size() - 5, 5, ".xlsx") != 0) continue;
        if (b.name == "shared_strings.xlsx" || b.name == "last_row.xlsx") continue;
        tarnelo::bombs::write_bomb(b, dir.string());
        std::ifstream in(dir / b.name, std::ios::binary);
        run(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::filesystem::remove_all(dir);
}
