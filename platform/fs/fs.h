// Files as the program uses them. Paths are UTF-8 and use '/'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnelo::fs {

bool exists(const std::string& path);
bool is_directory(const std::string& path);
// Each returns false on failure and never throws.
bool remove_file(const std::string& path);
bool copy_file(const std::string& from, const std::string& to);  // overwrites `to`
bool rename_file(const std::string& from, const std::string& to);  // replaces `to` atomically on one file system
bool read_file(const std::string& path, std::string& bytes);
bool write_file(const std::string& path, std::string_view bytes);   // creates or rewrites
bool append_file(const std::string& path, std::string_view bytes);
std::int64_t file_size(const std::string& path);  // -1 when missing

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

// A path in the temporary folder that does not exist yet.
std::string temp_file_name(const std::string& prefix = "tarnelo");

// Folder of the running executable, without a trailing '/'.
std::string program_folder();
// For tests: makes program_folder() return this folder instead (empty restores the real one).
void set_program_folder_override(const std::string& folder);

// Milliseconds of a monotonic clock.
std::uint64_t tick_count_ms();

}  // namespace tarnelo::fs
