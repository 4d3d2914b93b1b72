// The user's files that the program replaces for a moment: the kept copy of a schema.ini goes back only over
// what the program wrote there, and the partial files of a killed run go at the next start.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fs/data_folder.h"
#include "platform/fs/fs.h"
#include "tests/support/temp_dir.h"

using namespace tarnelo::fs;

namespace {

// Reads a whole file and ignores read_file's result, so callers compare content only.
std::string slurp(const std::string& p) {
    std::string s;
    read_file(p, s);
    return s;
}

// Gives 0 when stat fails, so a missing file and a failed lookup look the same; the tests use it
// to tell a file left in place from one replaced by a new file.
ino_t inode_of(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each test points the data folder into its own temporary directory, so the kept and temporaries
// folders it checks belong to that test alone; TearDown clears the setting so later tests start
// with none.
class DataFolder : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(set_data_folder(dir_.file("data"))); }
    void TearDown() override { set_data_folder(""); }
    tarnelo::test::TempDir dir_;
};

// What happens to the schema.ini between the program's own write and the put-back.
enum class Meanwhile { Nothing, UserEdits, UserRemoves, ProgramCouldNotWrite };
// Which of the three routes puts the copy back.
enum class Route { Explicit, Destructor, NextStart };

// Every route is tried with every case, twelve runs over one schema.ini path; each run starts from
// "user's" content and must end with no put-back left for a later start.
TEST_F(DataFolder, AKeptCopyGoesBackOnlyOverTheProgramsOwnFile) {
    struct Case {
        Meanwhile meanwhile;
        const char* after;  // the file's content at the end
        bool left_aside;    // the copy stays beside it and the user is told
    };
    // Only a user edit after the program's write leaves the copy aside; a removed file gets the
    // user's content back, and when the program never wrote, the file stays as it was.
    const Case cases[] = {
        {Meanwhile::Nothing, "user's", false},
        {Meanwhile::UserEdits, "edited later", true},
        {Meanwhile::UserRemoves, "user's", false},
        {Meanwhile::ProgramCouldNotWrite, "user's", false},
    };
    const std::string path = dir_.file("schema.ini");
    for (Route route : {Route::Explicit, Route::Destructor, Route::NextStart}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "route " << int(route) << " case " << int(c.meanwhile));
            ASSERT_TRUE(write_file(path, "user's"));
            const ino_t before = inode_of(path);
            // The KeptFile is made on the heap so the NextStart route can be killed without
            // running its destructor; will_write gets the exact content written next, and a null
            // return means setup failed.
            auto run = [&] {
                auto* kept = new KeptFile(path);
                if (!kept->ok()) return static_cast<KeptFile*>(nullptr);
                if (c.meanwhile != Meanwhile::ProgramCouldNotWrite) {
                    if (!kept->will_write("program's") || !write_file_atomic(path, "program's")) return (KeptFile*)nullptr;
                }
                return kept;
            };
            auto meanwhile = [&] {
                if (c.meanwhile == Meanwhile::UserEdits) ASSERT_TRUE(write_file(path, "edited later"));
                if (c.meanwhile == Meanwhile::UserRemoves) ASSERT_TRUE(remove_file(path));
            };
            std::vector<KeptFile::PutBack> left;
            // The child keeps the file and kills itself with SIGKILL, so no destructor or exit
            // handler runs; the parent then plays the user and calls put_back_kept_files as a
            // fresh start would.
            if (route == Route::NextStart) {
                const pid_t pid = ::fork();
                if (pid == 0) {
                    // Exit status 1 marks a setup failure, which the WIFSIGNALED check below tells
                    // apart from the kill.
                    if (!run()) _exit(1);
                    ::kill(::getpid(), SIGKILL);
                }
                int status = 0;
                ::waitpid(pid, &status, 0);
                ASSERT_TRUE(WIFSIGNALED(status));
                meanwhile();
                left = put_back_kept_files();
            } else {
                KeptFile* kept = run();
                ASSERT_TRUE(kept);
                meanwhile();
                // On the Destructor route no put_back is called: delete alone must restore the
                // file, and no left-aside result comes back, which is why the checks on left are
                // skipped for that route below.
                if (route == Route::Explicit) {
                    KeptFile::PutBack p = kept->put_back();
                    if (!p) left.push_back(p);
                }
                delete kept;
            }
            EXPECT_EQ(slurp(path), c.after);
            // An unchanged inode shows the put-back did not replace the file, even with identical
            // content.
            if (c.meanwhile == Meanwhile::ProgramCouldNotWrite) EXPECT_EQ(inode_of(path), before);  // not rewritten
            const std::string kept_folder = data_folder() + "/kept";
            if (c.left_aside) {
                // The Destructor route returns no result to inspect, so for it only the kept
                // folder is checked.
                if (route != Route::Destructor) {
                    ASSERT_EQ(left.size(), 1u);
                    EXPECT_EQ(left[0].outcome, KeptFile::PutBack::Outcome::LeftAside);
                    EXPECT_EQ(left[0].path, path);
                    EXPECT_EQ(slurp(left[0].copy), "user's");
                    EXPECT_NE(put_back_message(left[0]).find(left[0].copy), std::string::npos);
                }
                // the copy is the one file left in the kept folder
                ASSERT_TRUE(is_directory(kept_folder));
                // Counts and empties the kept folder, checking its one file holds the user's
                // content, so the next case starts with no kept folder.
                int files = 0;
                for (const auto& e : std::filesystem::directory_iterator(kept_folder)) {
                    ++files;
                    EXPECT_EQ(slurp(e.path().string()), "user's");
                    std::filesystem::remove(e.path());
                }
                EXPECT_EQ(files, 1);
                ::rmdir(kept_folder.c_str());
            } else {
                // Without a left-aside copy the kept folder must be gone entirely, not merely
                // empty.
                EXPECT_TRUE(left.empty());
                EXPECT_FALSE(exists(kept_folder));
            }
            // nothing is left for a later start
            EXPECT_TRUE(put_back_kept_files().empty());
            // Removed so the next case writes "user's" into a fresh file.
            remove_file(path);
        }
    }
}

// A killed child leaves an AtomicFile's temporary, a "-journal" file beside it and a staged file
// noted by TemporaryNote; the next start must remove these three and nothing else.
TEST_F(DataFolder, PartialFilesOfAKilledRunGoAtTheNextStartAndOnlyThose) {
    const std::string target = dir_.file("r.xlsx");
    ASSERT_TRUE(write_file(target, "the user's file"));
    // hidden names the program did not note stay
    ASSERT_TRUE(write_file(dir_.file(".r.xlsx.~0123456789ab"), "someone else's"));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // These heap objects are never deleted, so the SIGKILL below leaves their notes and files
        // as a crash would.
        auto* f = new AtomicFile(target);
        auto* staged = new TemporaryNote({dir_.file("_staged.xlsx")});
        write_file(dir_.file("_staged.xlsx"), "template");
        // Flushing 100000 bytes makes the temporary exist on disk with content before the parent
        // looks.
        f->write(std::string(100000, 'x'));
        std::fflush(f->stream());
        // Nothing notes the journal itself; its removal among the three shows cleanup also takes
        // files named after a noted temporary.
        write_file(f->temp_path() + "-journal", "journal");  // what a library makes under its name
        const std::string p = f->temp_path();
        // The temporary's name is made in the child, so its path reaches the parent only through
        // the pipe.
        if (::write(fds[1], p.data(), p.size()) < 0) _exit(1);
        ::close(fds[1]);
        (void)staged;
        ::pause();
        _exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    // An empty or failed read gives n of 0 or less, which the ASSERT_GT below stops on.
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    ASSERT_GT(n, 0);
    const std::string temp(buf, static_cast<size_t>(n));
    // While the owning process lives its notes are skipped, so nothing is removed.
    EXPECT_EQ(remove_stale_temporaries(), 0);  // its run still writes
    EXPECT_TRUE(exists(temp));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(exists(temp));
    ASSERT_TRUE(exists(temp + "-journal"));
    // Three removals: the temporary, its journal and the staged file.
    EXPECT_EQ(remove_stale_temporaries(), 3);
    // Only the user's file, the unnoted hidden file and the data folder remain.
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{".r.xlsx.~0123456789ab", "data", "r.xlsx"}));
    EXPECT_EQ(slurp(target), "the user's file");
    // Once no notes are left, the temporaries folder is gone too.
    EXPECT_FALSE(exists(data_folder() + "/temporaries"));
}

// An AtomicFile's note exists from construction until the object ends, and the folder holding
// notes goes once it is empty.
TEST_F(DataFolder, ANoteLivesAsLongAsItsFile) {
    const std::string target = dir_.file("r.csv");
    {
        AtomicFile f(target);
        ASSERT_TRUE(f.ok());
        EXPECT_TRUE(is_directory(data_folder() + "/temporaries"));
        // Cleanup run in the same process must not take a note whose file is still being written.
        EXPECT_EQ(remove_stale_temporaries(), 0);  // this process's own note stays
        EXPECT_TRUE(exists(f.temp_path()));
        ASSERT_TRUE(f.write("x"));
        ASSERT_TRUE(f.commit());
    }
    // After commit and destruction no note is left, so nothing is counted.
    EXPECT_EQ(remove_stale_temporaries(), 0);
    EXPECT_FALSE(exists(data_folder() + "/temporaries"));
    EXPECT_EQ(slurp(target), "x");
}

}  // namespace
