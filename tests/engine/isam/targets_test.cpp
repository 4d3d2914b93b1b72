// What every target driver does with the files it writes: a new file gets the mode any new file of the user's
// gets, two writers on one file never both report success, and scratch files stay private.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "engine/isam/driver.h"
#include "engine/isam/jet4/writer.h"
#include "platform/fs/fs.h"
#include "tests/support/file_mode.h"
#include "tests/support/temp_dir.h"

using namespace tarnelo;
using engine::Column;
using engine::JetType;
using engine::Value;
using test::mode_of;

namespace {

struct Target {
    const char* name;
    const char* connect;   // before DATABASE=
    const char* database;  // after the test folder: a folder ("/") or a file
    const char* object;
    std::vector<std::string> files;  // what a written target leaves in the folder
};

const Target kTargets[] = {
    {"csv", "Text;", "/", "r.csv", {"r.csv"}},
    {"txt", "Text;", "/", "r.txt", {"r.txt"}},
    {"dbf", "dBASE III;", "", "r.dbf", {"r.cpg", "r.dbf"}},
    {"xls", "Excel 8.0;", "/r.xls", "R", {"r.xls"}},
    {"xlsx", "Excel 12.0;", "/r.xlsx", "R", {"r.xlsx"}},
    {"mdb", ";", "/r.mdb", "R", {"r.mdb"}},
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

std::string target_name(const ::testing::TestParamInfo<Target>& i) { return i.param.name; }

void install_drivers() {
    static bool done = [] {
        isam::install_builtin_drivers();
        return true;
    }();
    (void)done;
}

isam::ExternalRef ref(const Target& t, const test::TempDir& dir, const std::string& object) {
    return {isam::parse_connect(std::string(t.connect) + "DATABASE=" + dir.path() + t.database), object};
}

std::unique_ptr<isam::RowWriter> writer(const Target& t, const test::TempDir& dir, const std::string& object) {
    install_drivers();
    auto r = ref(t, dir, object);
    return isam::find_driver(r.connect)->create_target(r, {Column{"n", JetType::Long}, Column{"s", JetType::Text, 20}});
}

// An Access target is a database that exists: the export writes the empty one first.
void prepare(const Target& t, const test::TempDir& dir) {
    if (std::string(t.name) == "mdb") { ASSERT_TRUE(isam::jet4::write_empty_database(dir.path() + t.database)); }
}

std::vector<std::string> tables(const Target& t, const test::TempDir& dir) {
    auto r = ref(t, dir, "");
    return isam::find_driver(r.connect)->list_tables(r.connect);
}

class Targets : public ::testing::TestWithParam<Target> {};

TEST_P(Targets, ANewFileGetsTheModeOfAnyNewFileOfTheUser) {
    const Target& t = GetParam();
    test::TempDir dir;
    test::Umask umask(027);
    prepare(t, dir);
    auto w = writer(t, dir, t.object);
    w->write({Value{std::int64_t{1}}, Value{std::string("甲")}});
    w->commit();
    w.reset();
    EXPECT_EQ(dir.entries(), t.files);  // and nothing else stays behind
    for (const auto& f : t.files) EXPECT_EQ(mode_of(dir.file(f)), 0640u) << f;
}

TEST_P(Targets, OfTwoWritersAtOnceTheSecondFailsAndTheFirstKeepsItsTable) {
    const Target& t = GetParam();
    test::TempDir dir;
    prepare(t, dir);
    const bool book = std::string(t.object) == "R";
    const std::string first = book ? "甲" : t.object, second = book ? "乙" : t.object;
    auto a = writer(t, dir, first);
    a->write({Value{std::int64_t{1}}, Value{std::string("a")}});
    std::unique_ptr<isam::RowWriter> b;
    try {
        b = writer(t, dir, second);
        b->write({Value{std::int64_t{2}}, Value{std::string("b")}});
    } catch (const engine::Error&) {
        // refused at once: fine
    }
    a->commit();
    if (b) { EXPECT_THROW(b->commit(), engine::Error); }
    b.reset();
    a.reset();
    if (book) { EXPECT_EQ(tables(t, dir), (std::vector<std::string>{std::string(t.name) == "mdb" ? "甲" : "甲$"})); }
    EXPECT_EQ(dir.entries(), t.files);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Targets, ::testing::ValuesIn(kTargets), target_name);

// Adding sheets to a workbook that exists: two writers at once must not both succeed, or one sheet is lost.
class WorkbookTargets : public ::testing::TestWithParam<Target> {};

TEST_P(WorkbookTargets, TwoSheetsAddedAtOnceNeverLoseOne) {
    const Target& t = GetParam();
    test::TempDir dir;
    prepare(t, dir);
    {
        auto w = writer(t, dir, "old");
        w->commit();
    }
    auto a = writer(t, dir, "甲");
    std::unique_ptr<isam::RowWriter> b;
    try {
        b = writer(t, dir, "乙");
    } catch (const engine::Error& e) {
        const std::string file = std::filesystem::path(t.database).filename().string();
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << "the message names the file: " << e.what();
    }
    a->commit();
    bool second_written = false;
    if (b) {
        try {
            b->commit();
            second_written = true;
        } catch (const engine::Error&) {}
    }
    b.reset();
    a.reset();
    auto now = tables(t, dir);
    const bool mdb = std::string(t.name) == "mdb";
    std::vector<std::string> want{mdb ? "old" : "old$", mdb ? "甲" : "甲$"};
    if (second_written) want.push_back(mdb ? "乙" : "乙$");
    std::sort(now.begin(), now.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(now, want);
    EXPECT_FALSE(second_written) << "the second writer must fail while the first one builds on the file";
}

INSTANTIATE_TEST_SUITE_P(Drivers, WorkbookTargets, ::testing::Values(kTargets[3], kTargets[4], kTargets[5]),
                         target_name);

// The rows of a new sheet wait in a scratch file: private, and gone with the writer.
TEST(ScratchOfTargets, AWorkbookWritersRowsWaitInAPrivateFile) {
    const Target& t = kTargets[4];
    test::TempDir dir;
    namespace stdfs = std::filesystem;
    // This process's scratch folder (other tests running meanwhile have their own).
    const stdfs::path folder = stdfs::path(fs::ScratchFile("probe").path()).parent_path();
    ASSERT_EQ(folder.parent_path(), stdfs::temp_directory_path());
    EXPECT_EQ(folder.filename().string().rfind("tarnelo-scratch-" + std::to_string(::getuid()) + "-", 0), 0u);
    EXPECT_EQ(mode_of(folder.string()), 0700u);
    auto sheet_files = [&] {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& f : stdfs::directory_iterator(folder, ec))
            if (f.path().filename().string().rfind("xlsx-sheet-", 0) == 0) out.push_back(f.path().string());
        return out;
    };
    ASSERT_TRUE(sheet_files().empty());
    auto w = writer(t, dir, "R");
    w->write({Value{std::int64_t{1}}, Value{std::string("secret")}});
    const auto during = sheet_files();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(mode_of(during[0]), 0600u);
    w->commit();
    w.reset();
    EXPECT_TRUE(sheet_files().empty());
}

}  // namespace
