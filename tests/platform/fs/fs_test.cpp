/*
 * Tests the file layer: exclusive handles, the program folder, atomic replacement that changes the
 * target only at commit and keeps mode, owner and links, results that carry errno and a reason
 * worded for the user, and scratch files in a private per-process folder. Several tests fork a
 * child, pass a path back through a pipe and kill it, to see what a later cleanup finds. A file
 * size limit makes writes fail part way so an abandoned replacement can be checked.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fs/fs.h"
#include "tests/support/file_mode.h"
#include "tests/support/temp_dir.h"

using namespace tarnelo::fs;
using tarnelo::test::mode_of;

namespace {
// Reads a whole file and ignores read_file's result, so callers compare content only.
std::string slurp(const std::string& p) {
    std::string s;
    read_file(p, s);
    return s;
}
// Everything before the last slash; a path with no slash comes back whole, since rfind gives npos
// and substr then takes it all.
std::string folder_of_for_test(const std::string& p) { return p.substr(0, p.rfind('/')); }
}  // namespace

// While a holds the file, b cannot open it even to read; once a is closed, an Append handle adds
// to the end, giving "abcd".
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

// A trailing slash on the override is dropped, and the override is cleared at the end so later
// tests are not affected.
TEST(Files, ProgramFolderHasNoTrailingSlash) {
    std::string f = program_folder();
    ASSERT_FALSE(f.empty());
    EXPECT_NE(f.back(), '/');
    EXPECT_TRUE(is_directory(f));
    set_program_folder_override("/tmp/x/");
    EXPECT_EQ(program_folder(), "/tmp/x");
    set_program_folder_override("");
}

// The temporary sits in the target's folder; an AtomicFile dropped without commit leaves the old
// content and removes its temporary, and commit(false) fails here with the target in place and
// leaves it unchanged.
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

// With umask 027 a new file gets 0666 & ~027 = 0640.
TEST(AtomicFiles, ANewFileGetsTheUmaskModeAReplacedOneKeepsModeAndOwner) {
    tarnelo::test::TempDir dir;
    tarnelo::test::Umask umask(027);
    ASSERT_TRUE(write_file_atomic(dir.file("new.txt"), "x"));
    EXPECT_EQ(mode_of(dir.file("new.txt")), 0640u);

    // Both modes of the writers keep what the file they replace had.
    for (AtomicFile::Mode mode : {AtomicFile::Mode::New, AtomicFile::Mode::KeepExisting}) {
        const std::string p = dir.file("r.csv");
        ASSERT_TRUE(write_file(p, "old"));
        ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
        // Only root can give a file to another owner, so the owner checks run only then.
        const bool root = ::geteuid() == 0;
        if (root) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
        ASSERT_TRUE(write_file_atomic(p, "new", mode));
        EXPECT_EQ(mode_of(p), 0600u);
        EXPECT_EQ(slurp(p), "new");
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        if (root) {
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(st.st_gid, 65534u);
        }
        remove_file(p);
    }
}

// The temporary is made beside the file the link names, so the commit replaces that file and the
// link itself stays a link.
TEST(AtomicFiles, ALinkIsWrittenThroughToTheFileItNames) {
    tarnelo::test::TempDir dir, elsewhere;
    const std::string real = elsewhere.file("real.xlsx"), link = dir.file("r.xlsx");
    ASSERT_TRUE(write_file(real, "old"));
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    {
        AtomicFile f(link);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(folder_of_for_test(f.temp_path()), elsewhere.path());  // beside the real file
        ASSERT_TRUE(f.write("new"));
        ASSERT_TRUE(f.commit());
    }
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(real), "new");
    EXPECT_EQ(mode_of(real), 0640u);
    EXPECT_EQ(elsewhere.entries(), std::vector<std::string>{"real.xlsx"});
    // a relative link, and a link to a link
    ASSERT_EQ(::symlink("r.xlsx", dir.file("again.xlsx").c_str()), 0);
    ASSERT_TRUE(write_file_atomic(dir.file("again.xlsx"), "newer"));
    EXPECT_EQ(slurp(real), "newer");
    // a new file where a link names none is made at the link's end, and the link stays
    ASSERT_EQ(::symlink(elsewhere.file("later.csv").c_str(), dir.file("later.csv").c_str()), 0);
    ASSERT_TRUE(write_file_atomic(dir.file("later.csv"), "made"));
    EXPECT_EQ(slurp(elsewhere.file("later.csv")), "made");
    // written_path gives the file that is actually written, here the link's end.
    EXPECT_EQ(written_path(dir.file("later.csv")), elsewhere.file("later.csv"));
}

// In a sticky folder writable by all (01777), a link owned by another user is not followed: the
// write replaces the link with a regular file and the file it named keeps its content.
TEST(AtomicFiles, ALinkOfAnotherUserInASharedFolderIsReplacedNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to give the link to another user";
    tarnelo::test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string victim = dir.file("victim");
    ASSERT_TRUE(write_file(victim, "keep"));
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("out.csv").c_str()), 0);
    ASSERT_EQ(::lchown(dir.file("out.csv").c_str(), 65534, 65534), 0);
    ASSERT_TRUE(write_file_atomic(dir.file("out.csv"), "result"));
    EXPECT_EQ(slurp(victim), "keep");
    EXPECT_EQ(slurp(dir.file("out.csv")), "result");
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("out.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// A file size limit stands in for a full disk: the write fails part way, as it would there.
class FileSizeLimit {
public:
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process;
    // the destructor restores both the limit and the handler.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// A Result tests false on failure, gives the errno in code() and a fixed reason for the user in
// why(); on success why() is empty.
TEST(Results, SayWhyInTheUsersWords) {
    tarnelo::test::TempDir dir;
    const Result missing = write_file(dir.file("no/such/folder.txt"), "x");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.code(), ENOENT);
    EXPECT_EQ(missing.why(), "文件或文件夹不存在");
    std::string bytes;
    EXPECT_EQ(read_file(dir.file("none"), bytes).why(), "文件或文件夹不存在");
    EXPECT_EQ(remove_file(dir.file("none")).code(), ENOENT);
    EXPECT_TRUE(write_file(dir.file("a"), "x"));
    EXPECT_TRUE(write_file(dir.file("a"), "x").why().empty());

    const std::string target = dir.file("r.mdb");
    ASSERT_TRUE(write_file(target, "the user's file"));
    {
        // A 4096-byte limit against 65536 bytes (1 << 16) makes the write or the commit fail with
        // EFBIG, so commit runs only after a good write.
        const FileSizeLimit limit(4096);
        AtomicFile f(target);
        ASSERT_TRUE(f.ok());
        const std::string big(1 << 16, 'x');
        Result r = f.write(big);
        if (r) r = f.commit();
        EXPECT_FALSE(r);
        EXPECT_EQ(r.code(), EFBIG);
        EXPECT_EQ(r.why(), "文件超出了系统允许的大小");
    }
    // The failed replacement leaves the user's file and no temporary in the folder.
    EXPECT_EQ(slurp(target), "the user's file");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "r.mdb"}));
    // Each of these common errnos has a reason text.
    for (int e : {ENOSPC, EACCES, EROFS}) EXPECT_FALSE(Result::system_error(e).why().empty());
}

// Two scratch files with one prefix get different paths; the folder is owned by this user with
// mode 0700 and the file has 0600, and lstat makes sure the folder is a real directory, not a
// link.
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
    // The file goes with its ScratchFile, while the folder stays as long as the process lives.
    EXPECT_FALSE(exists(path));
    clean_stale_scratch();  // this process's folder is in use and stays
    EXPECT_TRUE(is_directory(folder));
}

// clean_stale_scratch keeps a running process's folder and removes both file and folder once that
// process is killed.
TEST(ScratchFiles, AKilledProcessLeavesNothingForLong) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScratchFile f("tarnelo-test");
        // On failure an empty path is written, giving the parent n of 0, which ASSERT_GT stops on.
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
