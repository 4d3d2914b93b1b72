// Files as the program uses them. Paths are UTF-8 and use '/'.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tarnelo::fs {

// What a file call did: it worked, or why not, in the words a message shows the user (the system's reason,
// or the program's own where it has one). Tested as a bool.
class Result {
public:
    Result() = default;
    // The failure that the system reported as `errnum` (an errno value).
    static Result system_error(int errnum);
    static Result failure(std::string why, int errnum = 0);
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Empty when it worked.
    const std::string& why() const { return why_; }
    // The errno value, 0 when none stands behind the failure.
    int code() const { return code_; }

private:
    bool failed_ = false;
    int code_ = 0;
    std::string why_;
};
// The reason for an errno value as the user reads it.
std::string error_text(int errnum);

bool exists(const std::string& path);
bool is_directory(const std::string& path);
// None of them throws.
Result remove_file(const std::string& path);
Result copy_file(const std::string& from, const std::string& to);    // overwrites `to`
Result rename_file(const std::string& from, const std::string& to);  // replaces `to` atomically on one file system
Result read_file(const std::string& path, std::string& bytes);
Result write_file(const std::string& path, std::string_view bytes);  // creates or rewrites
Result append_file(const std::string& path, std::string_view bytes);
std::int64_t file_size(const std::string& path);  // -1 when missing
// The folder part of a path without its trailing '/' ("." for a bare name, "/" for the root).
std::string folder_of(const std::string& path);

// The file that writing a new file under `path` replaces: where a symbolic link stands there, the file it names
// (a link that another user left in a shared folder such as /tmp is not followed, so it is replaced itself).
std::string written_path(const std::string& path);
// Puts `from` in the place of the file that `path` names (written_path) by renaming it there: it takes the
// permission bits of the file it replaces, and its owner and group where the process may set them. `from` must
// stand in the folder of written_path(to).
Result replace_file(const std::string& from, const std::string& to);

// A file opened for exclusive access: a second ExclusiveFile on the same path fails while this one lives.
class ExclusiveFile {
public:
    enum class Mode { Read, Rewrite, Append };
    ExclusiveFile(const std::string& path, Mode mode);
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    // Why the open failed (a file held by another handle says so).
    const Result& opened() const { return opened_; }
    Result read_all(std::string& bytes);
    // The next bytes, at most max of them, in place of what bytes held (empty at the end).
    Result read_some(std::string& bytes, size_t max);
    Result write(std::string_view bytes);

private:
    int fd_ = -1;
    Result opened_;
};

class TemporaryNote;

// A file put in place only once it is complete. It is written under a temporary name beside the file it
// replaces (written_path of the target: a link is written through), created exclusively with the mode any new
// file of the user's gets; commit() syncs it, gives it the mode, owner and group of the file it replaces, and
// renames it there. Destroyed without commit, it removes its temporary file and leaves the target as it was.
// While the temporary file exists a note in the data folder names it, so that the next start removes it
// should the process be killed.
class AtomicFile {
public:
    // Both keep what the replaced file had; the names stay for the callers that say which they expect.
    enum class Mode { New, KeepExisting };
    explicit AtomicFile(const std::string& target, Mode mode = Mode::New);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    bool ok() const { return stream_ != nullptr; }
    // The path as the caller named it: the file that messages name.
    const std::string& target() const { return target_; }
    // Why the temporary file could not be made.
    const Result& opened() const { return opened_; }
    // For a library that writes a file by name itself: it may replace the temporary file under this name.
    const std::string& temp_path() const { return temp_; }
    // The open temporary file, for writers that seek.
    std::FILE* stream() const { return stream_; }
    Result write(std::string_view bytes);
    // Puts the file in place; when `replace` is false the target must not exist (code() and errno EEXIST).
    Result commit(bool replace = true);

private:
    std::string target_, real_, temp_;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<TemporaryNote> note_;
    Result opened_;
    int new_mode_ = -1;
    bool committed_ = false;
};

// An exclusive lock on an existing file that is being rewritten by replacing it (an AtomicFile over it): a second
// lock on the same path fails while this one lives, so two writers never both build on the same old content.
class ReplaceLock {
public:
    explicit ReplaceLock(const std::string& path);
    ~ReplaceLock();
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;
    bool ok() const { return fd_ >= 0; }
    // True while the path still names the locked file (nobody replaced it meanwhile).
    bool still_current() const;

private:
    std::string path_;
    int fd_ = -1;
};

// Writes a whole file through an AtomicFile.
Result write_file_atomic(const std::string& path, std::string_view bytes,
                         AtomicFile::Mode mode = AtomicFile::Mode::New);

// A scratch file of this process: made exclusively (mode 0600) in a folder of the user's own under the temporary
// folder, removed when destroyed. The folder goes when the process ends; clean_stale_scratch() removes those that
// processes killed before their end left behind.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& prefix = "tarnelo");
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The open file, for writing; release_stream() hands it over to the caller, who closes it.
    std::FILE* stream() const { return stream_; }
    std::FILE* release_stream();

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
};
void clean_stale_scratch();

// A path in the temporary folder that does not exist yet, for developer tools; the program uses ScratchFile.
std::string temp_file_name(const std::string& prefix = "tarnelo");

// Folder of the running executable, without a trailing '/'.
std::string program_folder();
// For tests: makes program_folder() return this folder instead (empty restores the real one).
void set_program_folder_override(const std::string& folder);

}  // namespace tarnelo::fs
