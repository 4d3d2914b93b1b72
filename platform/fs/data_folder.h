// The folder of the user's own files of the program: the working database, its side files, and the copies of
// files the program replaces for a moment. One instance at a time works there; it holds a lock while it runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/fs.h"

namespace tarnelo::fs {

// The folder named by set_data_folder (the user's data folder, named at start-up); until one is named, and so
// in tools and tests, the program's folder. Without a trailing '/'.
std::string data_folder();
// Names the data folder, creating it (and its parents) when missing; false when it cannot be made. An empty
// name goes back to the program's folder.
bool set_data_folder(const std::string& folder);

// An exclusive lock on a folder, held while the object lives and let go when the process ends however it ends.
// A second lock on the same folder fails while the first is held, in this process or in another.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A note in the data folder naming files the program writes for a moment beside the user's (an export's result
// before it is complete, a compaction's copy), for as long as they may exist: the next start removes what a run
// that was killed left behind (remove_stale_temporaries). The note goes when this is destroyed; the files are
// their owner's to remove. A note that cannot be written (a data folder that is not writable) names nothing.
class TemporaryNote {
public:
    TemporaryNote() = default;
    explicit TemporaryNote(const std::vector<std::string>& paths) { name(paths); }
    ~TemporaryNote();
    TemporaryNote(const TemporaryNote&) = delete;
    TemporaryNote& operator=(const TemporaryNote&) = delete;
    // Names these files in place of those named before; false when the note could not be written.
    bool name(const std::vector<std::string>& paths);

private:
    std::string path_;
    int fd_ = -1;
};

// Removes the files that notes of runs that have ended still name, with the files their libraries made under
// their names (name-journal, name.XXXXXX), and those notes; a note whose run is still alive stays. Gives how
// many files went.
int remove_stale_temporaries();

// A file's content kept in the data folder while the program replaces the file for a moment (a schema.ini
// beside a text source), so that it is never lost: put back by put_back() or by the destructor, or, when the
// program was killed meanwhile, by put_back_kept_files() at the next start. The copy goes back only over the
// file the program itself wrote there (will_write) or where none stands: a file that someone changed since is
// left as it is and the copy is kept beside it under a name of its own.
class KeptFile {
public:
    struct PutBack {
        enum class Outcome { Done, LeftAside, Failed };
        Outcome outcome = Outcome::Done;  // Done as well when the file was never changed
        std::string path;                 // the file's place
        std::string copy;                 // LeftAside: where the earlier content is now
        std::string why;                  // Failed: the reason; the copy stays for the next start
        explicit operator bool() const { return outcome == Outcome::Done; }
    };

    // Keeps the file at `path` (when it exists); ok() tells whether it is kept on disk.
    explicit KeptFile(const std::string& path);
    ~KeptFile();
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    bool ok() const { return !record_.empty(); }
    // Notes the bytes the program is about to write at the path, before it writes them.
    Result will_write(std::string_view bytes);
    // Puts the kept bytes back where the rule above allows and drops the record.
    PutBack put_back();
    // Drops the copy without writing: the caller has put the content back itself.
    void dismiss();

private:
    std::string path_, record_;
};

// Puts back every file an earlier run kept and did not put back; gives what did not go back as it was.
std::vector<KeptFile::PutBack> put_back_kept_files();
// What to tell the user about a copy that did not go back.
std::string put_back_message(const KeptFile::PutBack& p);

}  // namespace tarnelo::fs
