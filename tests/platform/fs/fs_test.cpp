#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fs/fs.h"
#include "tests/support/file_mode.h"
#include "tests/support/temp_dir.h"

using namespace tarnelo::fs;
using tarnelo::test::mode_of;

namespace {
std::string slurp(const std::string& p) {
    std::string s;
    read_file(p, s);
    return s;
}
std::string folder_of_for_test(const std::string& p) { return p.substr(0, p.rfind('/')); }
}  // namespace

TEST(Ini, WritesOneEntryKeepingTheRest) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    const Case cases[] = {
        {"", "a.txt", "Format", "TabDelimited", "[a.txt]\r\nFormat=TabDelimited\r\n"},
        {"[a.txt]\r\nColNameHeader=True\r\n\r\n[b.txt]\r\nX=1\r\n", "A.TXT", "colnameheader", "False",
         "[a.txt]\r\ncolnameheader=False\r\n\r\n[b.txt]\r\nX=1\r\n"},
        {"; note\n[b.txt]\nX=1", "b.txt", "Y", "2", "; note\n[b.txt]\nX=1\nY=2\n"},
        // a section name with blanks at its ends finds its section again
        {"[ a .txt]\r\nK=1\r\n", " a .txt", "L", "2", "[ a .txt]\r\nK=1\r\nL=2\r\n"},
        // a file saved with a byte-order mark finds its first section
        {"\xEF\xBB\xBF[a.txt]\r\nK=1\r\n", "a.txt", "K", "2", "\xEF\xBB\xBF[a.txt]\r\nK=2\r\n"},
        {"[b.txt]\r\nX=1\r\n", "c.txt", "Z", "3", "[b.txt]\r\nX=1\r\n[c.txt]\r\nZ=3\r\n"},
    };
    std::string p = temp_file_name("ini");
    for (const auto& c : cases) {
        remove_file(p);
        if (*c.before) { ASSERT_TRUE(write_file(p, c.before)); }
        ASSERT_TRUE(write_ini_entry(p, c.section, c.key, c.value));
        EXPECT_EQ(slurp(p), c.after) << c.before;
    }
    ASSERT_TRUE(remove_ini_entry(p, "c.txt", "z"));
    EXPECT_EQ(slurp(p), "[b.txt]\r\nX=1\r\n[c.txt]\r\n");
    remove_file(p);
}

TEST(Files, ExclusiveOpenRefusesASecondHandle) {
    std::string p = temp_file_name("ex");
    {
        ExclusiveFile a(p, ExclusiveFile::Mode::Rewrite);
        ASSERT_TRUE(a.ok());
        EXPECT_TRUE(a.write("abc"));
        ExclusiveFile b(p, ExclusiveFile::Mode::Read);
        EXPECT_FALSE(b.ok());
    }
    ExclusiveFile c(p, ExclusiveFile::Mode::Append);
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(c.write("d"));
    EXPECT_EQ(slurp(p), "abcd");
    remove_file(p);
}

TEST(Files, ProgramFolderHasNoTrailingSlash) {
    std::string f = program_folder();
    ASSERT_FALSE(f.empty());
    EXPECT_NE(f.back(), '/');
    EXPECT_TRUE(is_directory(f));
    set_program_folder_override("/tmp/x/");
    EXPECT_EQ(program_folder(), "/tmp/x");
    set_program_folder_override("");
}

TEST(AtomicFiles, TheTargetChangesOnlyAtCommit) {
    tarnelo::test::TempDir dir;
    const std::string p = dir.file("a.csv");
    ASSERT_TRUE(write_file(p, "old"));
    {
        AtomicFile f(p);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(folder_of_for_test(f.temp_path()), dir.path());
        ASSERT_TRUE(f.write("new"));
        EXPECT_EQ(slurp(p), "old");
    }  // abandoned: the old file stays, the temporary one goes
    EXPECT_EQ(slurp(p), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.csv"});
    {
        AtomicFile f(p);
        ASSERT_TRUE(f.write("new"));
        ASSERT_TRUE(f.commit());
    }
    EXPECT_EQ(slurp(p), "new");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.csv"});

    AtomicFile refused(p);
    ASSERT_TRUE(refused.write("other"));
    EXPECT_FALSE(refused.commit(false));
    EXPECT_EQ(slurp(p), "new");
}

TEST(AtomicFiles, ANewFileGetsTheUmaskModeAnExistingOneMayKeepItsOwn) {
    tarnelo::test::TempDir dir;
    tarnelo::test::Umask umask(027);
    ASSERT_TRUE(write_file_atomic(dir.file("new.txt"), "x"));
    EXPECT_EQ(mode_of(dir.file("new.txt")), 0640u);

    const std::string ini = dir.file("schema.ini");
    ASSERT_TRUE(write_file(ini, "[a]"));
    ASSERT_EQ(::chmod(ini.c_str(), 0604), 0);
    ASSERT_TRUE(write_file_atomic(ini, "[b]", AtomicFile::Mode::KeepExisting));
    EXPECT_EQ(mode_of(ini), 0604u);
    EXPECT_EQ(slurp(ini), "[b]");
    ASSERT_TRUE(write_file_atomic(ini, "[c]"));
    EXPECT_EQ(mode_of(ini), 0640u);
}

TEST(AtomicFiles, APlantedSymlinkIsReplacedNotFollowed) {
    tarnelo::test::TempDir dir;
    const std::string victim = dir.file("victim");
    ASSERT_TRUE(write_file(victim, "keep"));
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("out.csv").c_str()), 0);
    ASSERT_TRUE(write_file_atomic(dir.file("out.csv"), "result"));
    EXPECT_EQ(slurp(victim), "keep");
    EXPECT_EQ(slurp(dir.file("out.csv")), "result");
}

TEST(ScratchFiles, AreExclusivePrivateAndRemoved) {
    std::string path, folder;
    {
        ScratchFile a("tarnelo-test"), b("tarnelo-test");
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(b.ok());
        path = a.path();
        EXPECT_NE(a.path(), b.path());
        folder = path.substr(0, path.rfind('/'));
        EXPECT_EQ(mode_of(path), 0600u);
        EXPECT_EQ(mode_of(folder), 0700u);
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        ASSERT_GE(std::fputs("rows", a.stream()), 0);
        ASSERT_EQ(std::fflush(a.stream()), 0);
        EXPECT_EQ(slurp(path), "rows");
    }
    EXPECT_FALSE(exists(path));
    clean_stale_scratch();  // this process's folder is in use and stays
    EXPECT_TRUE(is_directory(folder));
}

TEST(ScratchFiles, AKilledProcessLeavesNothingForLong) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScratchFile f("tarnelo-test");
        const std::string p = f.ok() ? f.path() : std::string();
        ssize_t n = ::write(fds[1], p.data(), p.size());
        ::close(fds[1]);
        (void)n;
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    ASSERT_GT(n, 0);
    const std::string left(buf, static_cast<size_t>(n));
    const std::string folder = left.substr(0, left.rfind('/'));
    clean_stale_scratch();  // the child still runs: its folder stays
    EXPECT_TRUE(exists(left));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(exists(left));
    clean_stale_scratch();
    EXPECT_FALSE(exists(left));
    EXPECT_FALSE(exists(folder));
}
