#include "platform/fs/fs.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnelo::fs {

namespace stdfs = std::filesystem;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool copy_file(const std::string& from, const std::string& to) {
    std::error_code ec;
    stdfs::copy_file(from, to, stdfs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool rename_file(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

namespace {
bool write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
bool read_all_fd(int fd, std::string& bytes) {
    bytes.clear();
    // The whole file in one buffer that is not moved as it fills.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        bytes.append(buf, static_cast<size_t>(n));
    }
}
}  // namespace

bool read_file(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = read_all_fd(fd, bytes);
    ::close(fd);
    return ok;
}

bool write_file(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes);
    return ::close(fd) == 0 && ok;
}

bool append_file(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes);
    return ::close(fd) == 0 && ok;
}

std::int64_t file_size(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

ExclusiveFile::ExclusiveFile(const std::string& path, Mode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Rewrite: flags |= O_RDWR | O_CREAT; break;
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return;
    // Advisory lock: other handles of this program on the same file are refused while this one is open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    if (mode == Mode::Rewrite && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

ExclusiveFile::~ExclusiveFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ExclusiveFile::read_all(std::string& bytes) { return fd_ >= 0 && read_all_fd(fd_, bytes); }
bool ExclusiveFile::read_some(std::string& bytes, size_t max) {
    bytes.resize(max);
    for (;;) {
        const ssize_t n = fd_ >= 0 ? ::read(fd_, bytes.data(), max) : -1;
        if (n < 0 && errno == EINTR) continue;
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return n >= 0;
    }
}

bool ExclusiveFile::write(std::string_view bytes) { return fd_ >= 0 && write_all(fd_, bytes); }

namespace {
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
// Splits keeping line ends, so untouched lines are written back byte for byte.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, nl + 1 - pos));
        pos = nl + 1;
    }
    return lines;
}
std::string line_body(const std::string& line) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}
bool is_section(const std::string& body, std::string* name) {
    std::string t = trim(body);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    if (name) *name = trim(t.substr(1, t.size() - 2));
    return true;
}
bool is_key(const std::string& body, const std::string& key) {
    size_t eq = body.find('=');
    return eq != std::string::npos && lower(trim(body.substr(0, eq))) == lower(key);
}
std::string eol_of(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        if (l.size() >= 2 && l[l.size() - 2] == '\r' && l.back() == '\n') return "\r\n";
    return lines.empty() ? "\r\n" : "\n";
}
// Returns [first line after header, end of section) or npos when the section is missing.
std::pair<size_t, size_t> find_section(const std::vector<std::string>& lines, const std::string& section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        std::string body = line_body(lines[i]);
        if (i == 0 && body.starts_with("\xEF\xBB\xBF")) body.erase(0, 3);  // a file saved with a byte-order mark
        // Trimmed on both sides, as the section's line is read: a name with blanks at its ends finds its section.
        if (is_section(body, &name) && lower(name) == lower(trim(section))) {
            size_t j = i + 1;
            while (j < lines.size() && !is_section(line_body(lines[j]), nullptr)) ++j;
            return {i + 1, j};
        }
    }
    return {std::string::npos, std::string::npos};
}
std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l;
    return out;
}
}  // namespace

bool write_ini_entry(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& value) {
    std::string text;
    if (exists(path) && !read_file(path, text)) return false;
    auto lines = split_lines(text);
    const std::string eol = eol_of(lines);
    const std::string entry = key + "=" + value + eol;
    auto [begin, end] = find_section(lines, section);
    if (begin == std::string::npos) {
        if (!lines.empty() && lines.back().back() != '\n') lines.back() += eol;
        lines.push_back("[" + section + "]" + eol);
        lines.push_back(entry);
    } else {
        bool done = false;
        for (size_t i = begin; i < end; ++i) {
            if (is_key(line_body(lines[i]), key)) {
                lines[i] = entry;
                done = true;
                break;
            }
        }
        if (!done) {
            // After the section's last non-blank line.
            size_t at = end;
            while (at > begin && trim(line_body(lines[at - 1])).empty()) --at;
            if (at > 0 && lines[at - 1].back() != '\n') lines[at - 1] += eol;
            lines.insert(lines.begin() + static_cast<long>(at), entry);
        }
    }
    return write_file_atomic(path, join(lines), AtomicFile::Mode::KeepExisting);
}

bool remove_ini_entry(const std::string& path, const std::string& section, const std::string& key) {
    std::string text;
    if (!exists(path)) return true;
    if (!read_file(path, text)) return false;
    auto lines = split_lines(text);
    auto [begin, end] = find_section(lines, section);
    if (begin == std::string::npos) return true;
    for (size_t i = begin; i < end; ++i) {
        if (is_key(line_body(lines[i]), key)) {
            lines.erase(lines.begin() + static_cast<long>(i));
            return write_file_atomic(path, join(lines), AtomicFile::Mode::KeepExisting);
        }
    }
    return true;
}

std::string temp_file_name(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    std::string dir = stdfs::temp_directory_path(ec).string();
    if (ec || dir.empty()) dir = "/tmp";
    if (dir.back() == '/') dir.pop_back();
    for (;;) {
        std::string p =
            dir + "/" + prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
        if (!exists(p)) return p;
    }
}

// ---- atomic files ---------------------------------------------------------------------------------------

namespace {

std::string random_hex(int digits) {
    static std::mutex mu;
    static std::mt19937_64 gen = [] {
        std::random_device rd;
        return std::mt19937_64((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
                               static_cast<std::uint64_t>(::getpid()));
    }();
    static const char* hex = "0123456789abcdef";
    std::lock_guard lock(mu);
    std::uint64_t v = gen();
    std::string out;
    for (int i = 0; i < digits; ++i, v >>= 4) out += hex[v & 15];
    return out;
}

void sync_folder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target, Mode mode) : target_(target) {
    struct stat st;
    if (mode == Mode::KeepExisting && ::stat(target.c_str(), &st) == 0) keep_mode_ = st.st_mode & 07777;
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    for (int i = 0; i < 100; ++i) {
        std::string t = prefix + "." + name + ".~" + random_hex(12);
        // 0666 lets the umask decide, as for any new file of the user's.
        int fd = ::open(t.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return;
        }
        temp_ = t;
        if (keep_mode_ < 0 && ::fstat(fd, &st) == 0) keep_mode_ = st.st_mode & 07777;
        stream_ = ::fdopen(fd, "w+b");
        if (!stream_) ::close(fd);
        return;
    }
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicFile::write(std::string_view bytes) {
    return stream_ && !committed_ && std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

bool AtomicFile::commit(bool replace) {
    if (!stream_ || committed_) return false;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed) return false;
    // A library may have put a file of its own under the temporary name: sync what stands there now.
    int fd = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // ... and give it the mode chosen at the start, whatever that library did.
    bool ok = (keep_mode_ < 0 || ::fchmod(fd, static_cast<mode_t>(keep_mode_)) == 0) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) return false;
    if (replace) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    } else {
        // A hard link never replaces a file that appeared meanwhile; where the file system has no hard links,
        // rename after looking that none stands there.
        if (::link(temp_.c_str(), target_.c_str()) == 0) {
            ::unlink(temp_.c_str());
        } else {
            struct stat st;
            if (errno == EEXIST || ::lstat(target_.c_str(), &st) == 0) {
                errno = EEXIST;
                return false;
            }
            if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
        }
    }
    committed_ = true;
    sync_folder(folder_of(target_));
    return true;
}

namespace {
bool same_file(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
}  // namespace

ReplaceLock::ReplaceLock(const std::string& path) : path_(path) {
    // A file replaced between the open and the lock is opened again, so the lock is on what the path names.
    for (int i = 0; i < 10; ++i) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        if (same_file(fd, path)) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

ReplaceLock::~ReplaceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool ReplaceLock::still_current() const { return fd_ >= 0 && same_file(fd_, path_); }

bool write_file_atomic(const std::string& path, std::string_view bytes, AtomicFile::Mode mode) {
    AtomicFile f(path, mode);
    return f.write(bytes) && f.commit();
}

// ---- scratch files --------------------------------------------------------------------------------------

namespace {

constexpr const char* kScratchPrefix = "tarnelo-scratch-";
constexpr const char* kScratchLock = ".in-use";

std::string temp_folder() {
    std::error_code ec;
    std::string dir = stdfs::temp_directory_path(ec).string();
    if (ec || dir.empty()) dir = "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// The folder of this process, made on first use; its lock file tells live folders from stale ones.
class ScratchFolder {
public:
    ~ScratchFolder() {
        if (path_.empty() || pid_ != ::getpid()) return;
        std::error_code ec;
        stdfs::remove_all(path_, ec);
        if (lock_fd_ >= 0) ::close(lock_fd_);
    }
    std::string path() {
        std::lock_guard lock(mu_);
        // A forked child makes a folder of its own.
        if (!path_.empty() && pid_ == ::getpid() && is_directory(path_)) return path_;
        clean_stale_scratch();
        std::string tmpl = temp_folder() + "/" + kScratchPrefix + std::to_string(::getuid()) + "-XXXXXX";
        if (!::mkdtemp(tmpl.data())) return {};  // mkdtemp makes it 0700
        const std::string lock_path = tmpl + "/" + kScratchLock;
        int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (fd >= 0) ::close(fd);
            std::error_code ec;
            stdfs::remove_all(tmpl, ec);
            return {};
        }
        if (lock_fd_ >= 0 && pid_ == ::getpid()) ::close(lock_fd_);
        lock_fd_ = fd;
        path_ = tmpl;
        pid_ = ::getpid();
        return path_;
    }

private:
    std::mutex mu_;
    std::string path_;
    int lock_fd_ = -1;
    pid_t pid_ = 0;
};

ScratchFolder& scratch_folder() {
    static ScratchFolder folder;
    return folder;
}

}  // namespace

void clean_stale_scratch() {
    const std::string dir = temp_folder();
    const std::string mine = std::string(kScratchPrefix) + std::to_string(::getuid()) + "-";
    std::error_code ec;
    for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, mine.size(), mine) != 0) continue;
        const std::string folder = it->path().string();
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        // A folder whose lock nobody holds belongs to a process that ended without tidying up.
        int fd = ::open((folder + "/" + kScratchLock).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (!free) continue;
        } else if (errno != ENOENT || ::time(nullptr) - st.st_mtime < 60) {
            continue;  // no lock yet: a folder just being made
        }
        std::error_code rec;
        stdfs::remove_all(folder, rec);
    }
}

ScratchFile::ScratchFile(const std::string& prefix) {
    const std::string folder = scratch_folder().path();
    if (folder.empty()) return;
    std::string tmpl = folder + "/" + prefix + "-XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return;
    stream_ = ::fdopen(fd, "w+b");
    if (!stream_) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return;
    }
    path_ = tmpl;
}

ScratchFile::~ScratchFile() {
    if (stream_) std::fclose(stream_);
    if (!path_.empty()) ::unlink(path_.c_str());
}

std::FILE* ScratchFile::release_stream() {
    std::FILE* f = stream_;
    stream_ = nullptr;
    return f;
}

namespace {
std::mutex g_folder_mu;
std::string g_folder_override;
}  // namespace

std::string program_folder() {
    {
        std::lock_guard lock(g_folder_mu);
        if (!g_folder_override.empty()) return g_folder_override;
    }
    std::error_code ec;
    auto exe = stdfs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    std::string folder = exe.parent_path().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void set_program_folder_override(const std::string& folder) {
    std::lock_guard lock(g_folder_mu);
    g_folder_override = folder;
    while (g_folder_override.size() > 1 && g_folder_override.back() == '/') g_folder_override.pop_back();
}

std::uint64_t tick_count_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace tarnelo::fs
