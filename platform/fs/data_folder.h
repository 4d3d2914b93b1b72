// The folder of the user's own files of the program: the working database, its side files, and the copies of
// files the program replaces for a moment. One instance at a time works there; it holds a lock while it runs.
#pragma once

#include <memory>
#include <string>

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

// A file's content kept in the data folder while the program replaces the file for a moment (a schema.ini
// beside a text source), so that it is never lost: put back by put_back(), by the destructor, or, when the
// program was killed meanwhile, by put_back_kept_files() at the next start.
class KeptFile {
public:
    // Keeps the file at `path` (when it exists); ok() tells whether it is kept on disk.
    explicit KeptFile(const std::string& path);
    ~KeptFile();
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    bool ok() const { return !record_.empty(); }
    // Writes the kept bytes back to the path and drops the copy; false when the writing failed (the copy stays
    // for the next start).
    bool put_back();
    // Drops the copy without writing: the caller has put the content back itself.
    void dismiss();

private:
    std::string path_, record_;
};

// Puts back every file an earlier run kept and did not put back; gives how many.
int put_back_kept_files();

}  // namespace tarnelo::fs
