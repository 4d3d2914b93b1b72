// A damaged Access file gives an error, never fewer rows: a data page that fails its checks, a row passed over
// for a flag bit that damage set, random bytes over the data pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "engine/isam/access/access_driver.h"
#include "engine/isam/jet4/writer.h"

namespace fs = std::filesystem;
using namespace tarnelo::isam;

namespace {

constexpr long kRows = 20000;
constexpr size_t kPage = 4096;

class AccessDamaged : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tarnelo_access_damaged_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        file_ = (dir_ / "t.mdb").string();
        ASSERT_TRUE(jet4::write_empty_database(file_));
        auto w = jet4::create_table(file_, "t", {{"id", JetType::Long}, {"name", JetType::Text, 40}});
        for (long i = 0; i < kRows; ++i) w->write({std::int64_t(i), "row " + std::to_string(i)});
        w->commit();
        std::ifstream in(file_, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // the table's data pages: type 1, owned by the definition that owns the most of them
        std::map<std::uint32_t, std::vector<size_t>> by_owner;
        for (size_t p = 3; p * kPage < bytes_.size(); ++p) {
            const auto* q = reinterpret_cast<const unsigned char*>(bytes_.data() + p * kPage);
            if (q[0] == 1) by_owner[q[4] | q[5] << 8 | q[6] << 16 | std::uint32_t(q[7]) << 24].push_back(p);
        }
        for (const auto& [owner, pages] : by_owner)
            if (pages.size() > data_pages_.size()) data_pages_ = pages;
        ASSERT_GT(data_pages_.size(), 10u);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& bytes) { std::ofstream(file_, std::ios::binary | std::ios::trunc) << bytes; }
    // Rows read, or -1 when the read ended in an error.
    long rows() {
        try {
            auto r = access::open_table(file_, "t");
            std::vector<Value> row;
            long n = 0;
            while (r->next(row)) ++n;
            return n;
        } catch (const Error& e) {
            message_ = e.what();
            return -1;
        }
    }
    fs::path dir_;
    std::string file_, bytes_, message_;
    std::vector<size_t> data_pages_;
};

TEST_F(AccessDamaged, SoundFileReadsEveryRow) { EXPECT_EQ(rows(), kRows); }

TEST_F(AccessDamaged, APageThatIsNoDataPageOfTheTableIsAnError) {
    std::string b = bytes_;
    b[data_pages_[3] * kPage] = 0x02;  // page type
    write(b);
    EXPECT_EQ(rows(), -1);
    EXPECT_NE(message_.find("已损坏"), std::string::npos) << message_;
    EXPECT_NE(message_.find(file_), std::string::npos) << message_;
    b = bytes_;
    b[data_pages_[5] * kPage + 4] ^= 0x01;  // owning table
    write(b);
    EXPECT_EQ(rows(), -1);
}

TEST_F(AccessDamaged, ARowFlaggedDeletedByDamageIsAnError) {
    std::string b = bytes_;
    b[data_pages_[2] * kPage + 0x0E + 2 * 7 + 1] |= 0x40;  // row 7's offset gets the deleted bit
    write(b);
    EXPECT_EQ(rows(), -1);
}

TEST_F(AccessDamaged, RandomBytesInDataPagesNeverGiveFewerRows) {
    std::mt19937 rng(13);
    for (int round = 0; round < 20; ++round) {
        std::string b = bytes_;
        for (int k = 0; k < 64; ++k) {
            const size_t page = data_pages_[rng() % data_pages_.size()];
            b[page * kPage + rng() % kPage] = static_cast<char>(rng());
        }
        write(b);
        const long n = rows();
        EXPECT_TRUE(n == -1 || n == kRows) << "round " << round << ": " << n << " rows";
    }
}

}  // namespace
