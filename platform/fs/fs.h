// Files as the program uses them. Paths are UTF-8 and use '/'.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarnelo::fs {

bool exists(const std::string& path);
bool is_directory(const std::string& path);
// Each returns false on failure and never throws.
bool remove_file(const std::string& path);
bool copy_file(const std::string& from, const std::string& to);    // overwrites `to`
bool rename_file(const std::string& from, const std::string& to);  // replaces `to` atomically on one file system
bool read_file(const std::string& path, std::string& bytes);
bool write_file(const std::string& path, std::string_view bytes);  // creates or rewrites
bool append_file(const std::string& path, std::string_view bytes);
std::int64_t file_size(const std::string& path);  // -1 when missing
// The folder part of a path without its trailing '/' ("." for a bare name, "/" for the root).
std::string folder_of(const std::string& path);

// A file opened for exclusive access: a second ExclusiveFile on the same path fails while this one lives.
class ExclusiveFile {
public:
    enum class Mode { Read, Rewrite, Append };
    ExclusiveFile(const std::string& path, Mode mode);
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    bool read_all(std::string& bytes);
    // The next bytes, at most max of them, in place of what bytes held (empty at the end); false on an error.
    bool read_some(std::string& bytes, size_t max);
    bool write(std::string_view bytes);

private:
    int fd_ = -1;
};

// Writes key=value into [section] of an INI file, keeping every other line as it stands; creates the file,
// the section or the key as needed. Section and key names match without regard to ASCII case.
bool write_ini_entry(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& value);
// Removes key from [section]; true when the file is left without it.
bool remove_ini_entry(const std::string& path, const std::string& section, const std::string& key);

// A file put in place only once it is complete. It is written under a temporary name beside the target (created
// exclusively, with the mode any new file of the user's gets, or with the target's own mode when asked to keep it),
// and commit() syncs it and renames it over the target. Destroyed without commit, it removes its temporary file
// and leaves the target as it was.
class AtomicFile {
public:
    enum class Mode { New, KeepExisting };
    explicit AtomicFile(const std::string& target, Mode mode = Mode::New);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    bool ok() const { return stream_ != nullptr; }
    const std::string& target() const { return target_; }
    // For a library that writes a file by name itself: it may replace the temporary file under this name.
    const std::string& temp_path() const { return temp_; }
    // The open temporary file, for writers that seek.
    std::FILE* stream() const { return stream_; }
    bool write(std::string_view bytes);
    // Puts the file in place; when `replace` is false the target must not exist (false with errno EEXIST).
    bool commit(bool replace = true);

private:
    std::string target_, temp_;
    std::FILE* stream_ = nullptr;
    int keep_mode_ = -1;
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
bool write_file_atomic(const std::string& path, std::string_view bytes, AtomicFile::Mode mode = AtomicFile::Mode::New);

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

// Milliseconds of a monotonic clock.
std::uint64_t tick_count_ms();

}  // namespace tarnelo::fs
