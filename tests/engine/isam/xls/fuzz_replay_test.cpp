// Replays the kept fuzz inputs, then cuts and bit flips of real workbooks, through the .xls reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/isam/xls/biff_reader.h"
#include "engine/isam/xls/biff_writer.h"
#include "engine/isam/xls/ole_file.h"
#include "fuzz/scratch_files.h"
#include "test_util.h"
#include "xls_fuzz_entry.h"

using namespace tarnelo;
using namespace tarnelo::isam::xls;

namespace {
// Hands the bytes to the same entry point the fuzzer runs.
void feed(const std::string& bytes) { fuzz_xls_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
}  // namespace

TEST(isam_xls_fuzz, KeptInputs) {
    std::filesystem::path dir = std::filesystem::path(TARNELO_SOURCE_DIR) / "fuzz/isam_xls/corpus";
    int n = 0;
    if (std::filesystem::exists(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::string bytes;
            ASSERT_TRUE(fs::read_file(e.path().string(), bytes));
            feed(bytes);
            ++n;
        }
    // A missing or empty corpus folder fails here instead of passing with nothing replayed.
    EXPECT_GT(n, 0);
}

TEST(isam_xls_fuzz, CutsAndFlipsOfWorkbooks) {
    xls_test::TempDir dir;
    std::vector<std::string> seeds;
    for (const char* f : {"Formate.xls", "ragged.xls"}) {
        std::string b;
        ASSERT_TRUE(fs::read_file(std::string(TARNELO_REAL_FIXTURES "/") + f, b));
        seeds.push_back(b);
    }
    {
        SheetWriter w(dir.file("ours.xls"), "表", {{"a", engine::JetType::Text}, {"d", engine::JetType::DateTime}});
        for (int i = 0; i < 300; ++i) w.write_row({std::string("文本") + std::to_string(i), double(40000 + i)});
        w.commit();
        std::string b;
        ASSERT_TRUE(fs::read_file(dir.file("ours.xls"), b));
        seeds.push_back(b);
    }
    // Bound taken before the loop because the loop appends to seeds; entries 3 to 5 become the
    // bare workbook streams of entries 0 to 2.
    size_t files = seeds.size();
    for (size_t i = 0; i < files; ++i) {  // the bare workbook streams too
        std::string path = dir.file("seed.xls");
        fs::write_file(path, seeds[i]);
        OleFile f = read_ole(path);
        seeds.push_back(f.find("Workbook")->data);
    }
    // A fixed seed makes the same mutants on every run.
    std::mt19937 gen(20091208);
    for (const auto& seed : seeds) {
        // 40 prefixes at k/41 of the length, e.g. a 41000-byte seed gives cuts of 1000, 2000 …
        // 40000 bytes.
        for (int k = 1; k <= 40; ++k) feed(seed.substr(0, seed.size() * k / 41));
        for (int k = 0; k < 150; ++k) {
            std::string m = seed;
            int flips = 1 + static_cast<int>(gen() % 8);
            // Each mutant gets 1 to 8 single-bit flips at random positions.
            for (int j = 0; j < flips; ++j) m[gen() % m.size()] ^= static_cast<char>(1 << (gen() % 8));
            feed(m);
        }
    }
    // every input went to a scratch file, and none is left, also of those whose open failed
    EXPECT_EQ(tarnelo::fuzz::scratch_files(), std::set<std::string>{});
}
