#include "platform/fs/fs.h"

#include "platform/fs/data_folder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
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

Result Result::system_error(int errnum) { return failure(error_text(errnum), errnum); }

Result Result::failure(std::string why, int errnum) {
    Result r;
    r.failed_ = true;
    r.code_ = errnum;
    r.why_ = std::move(why);
    return r;
}

std::string error_text(int errnum) {
    // The reasons a user meets when saving or reading, in the window's language; others as the system says them.
    switch (errnum) {
    case ENOSPC: return "磁盘空间不足";
    case EDQUOT: return "超出了磁盘配额";
    case EFBIG: return "文件超出了系统允许的大小";
    case EACCES:
    case EPERM: return "没有访问权限";
    case EROFS: return "文件系统是只读的";
    case ENOENT: return "文件或文件夹不存在";
    case ENOTDIR: return "路径中有一部分不是文件夹";
    case EISDIR: return "这是一个文件夹";
    case EEXIST: return "文件已存在";
    case ENAMETOOLONG: return "文件名太长";
    case EIO: return "磁盘读写错误";
    case EBUSY:
    case ETXTBSY: return "文件正被使用";
    case EWOULDBLOCK: return "文件正被其他程序使用";
    case EXDEV: return "不能跨文件系统移动文件";
    case EMFILE:
    case ENFILE: return "打开的文件太多";
    default: break;
    }
    char buf[256];
    return ::strerror_r(errnum, buf, sizeof buf);
}

namespace {
Result last_error() { return Result::system_error(errno); }
Result done_or_last_error(bool done) { return done ? Result() : last_error(); }
}  // namespace

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result remove_file(const std::string& path) { return done_or_last_error(::unlink(path.c_str()) == 0); }

Result copy_file(const std::string& from, const std::string& to) {
    std::error_code ec;
    stdfs::copy_file(from, to, stdfs::copy_options::overwrite_existing, ec);
    return ec ? Result::system_error(ec.value()) : Result();
}

Result rename_file(const std::string& from, const std::string& to) {
    return done_or_last_error(::rename(from.c_str(), to.c_str()) == 0);
}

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
// Closes the file; the first failure of the writing or of the close is the result.
Result close_after(int fd, bool written) {
    const Result r = done_or_last_error(written);
    const bool closed = ::close(fd) == 0;
    if (!r) return r;
    return done_or_last_error(closed);
}
}  // namespace

Result read_file(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return last_error();
    const Result r = done_or_last_error(read_all_fd(fd, bytes));
    ::close(fd);
    return r;
}

Result write_file(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    return close_after(fd, write_all(fd, bytes));
}

Result append_file(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    return close_after(fd, write_all(fd, bytes));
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

std::string written_path(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link, folder;
        if (::lstat(p.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return p;
        // As the kernel's protected_symlinks rule has it: in a sticky world-writable folder only a link of the
        // user's own or of the folder's owner is followed.
        const std::string dir = folder_of(p);
        if (::stat(dir.c_str(), &folder) != 0) return p;
        const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
        if (shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid) return p;
        std::string to(static_cast<size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) return p;
        to.resize(static_cast<size_t>(n));
        p = to.front() == '/' || p.find('/') == std::string::npos ? to : dir + "/" + to;
    }
    return p;
}

namespace {

// Gives the file open at fd what the replaced file had: owner and group first (a change of owner clears the
// set-id bits), then the permission bits.
bool take_attributes(int fd, const struct stat& of) {
    // Where the process may not give the file away (an ordinary user), it keeps the process's owner; the group
    // alone may still be one of the user's.
    if (::fchown(fd, of.st_uid, of.st_gid) != 0) {
        if (errno != EPERM) return false;
        if (::fchown(fd, static_cast<uid_t>(-1), of.st_gid) != 0 && errno != EPERM) return false;
    }
    return ::fchmod(fd, of.st_mode & 07777) == 0;
}

}  // namespace

Result replace_file(const std::string& from, const std::string& to) {
    const std::string real = written_path(to);
    struct stat st;
    if (::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return last_error();
        const bool taken = take_attributes(fd, st);
        const int err = errno;
        ::close(fd);
        if (!taken) return Result::system_error(err);
    }
    return rename_file(from, real);
}

ExclusiveFile::ExclusiveFile(const std::string& path, Mode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Rewrite: flags |= O_RDWR | O_CREAT; break;
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        opened_ = last_error();
        return;
    }
    // Advisory lock: other handles of this program on the same file are refused while this one is open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        opened_ = errno == EWOULDBLOCK ? Result::failure("文件正由另一个操作使用", errno) : last_error();
        ::close(fd);
        return;
    }
    if (mode == Mode::Rewrite && ::ftruncate(fd, 0) != 0) {
        opened_ = last_error();
        ::close(fd);
        return;
    }
    fd_ = fd;
}

ExclusiveFile::~ExclusiveFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result ExclusiveFile::read_all(std::string& bytes) {
    if (fd_ < 0) return opened_;
    return done_or_last_error(read_all_fd(fd_, bytes));
}

Result ExclusiveFile::read_some(std::string& bytes, size_t max) {
    if (fd_ < 0) return opened_;
    bytes.resize(max);
    for (;;) {
        const ssize_t n = ::read(fd_, bytes.data(), max);
        if (n < 0 && errno == EINTR) continue;
        const int err = errno;
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return n >= 0 ? Result() : Result::system_error(err);
    }
}

Result ExclusiveFile::write(std::string_view bytes) {
    if (fd_ < 0) return opened_;
    return done_or_last_error(write_all(fd_, bytes));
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

AtomicFile::AtomicFile(const std::string& target, Mode) : target_(target), real_(written_path(target)) {
    const size_t slash = real_.rfind('/');
    const std::string name = slash == std::string::npos ? real_ : real_.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? "" : real_.substr(0, slash + 1);
    note_ = std::make_unique<TemporaryNote>();
    for (int i = 0; i < 100; ++i) {
        std::string t = prefix + "." + name + ".~" + random_hex(12);
        // Named in the note before it exists, so that a kill at any moment leaves nothing unnamed. Without a
        // note (a data folder that cannot be written) the file is still written.
        note_->name({t});
        // 0666 lets the umask decide, as for any new file of the user's.
        int fd = ::open(t.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            opened_ = last_error();
            note_.reset();
            return;
        }
        struct stat st;
        if (::fstat(fd, &st) == 0) new_mode_ = static_cast<int>(st.st_mode & 07777);
        stream_ = ::fdopen(fd, "w+b");
        if (!stream_) {
            opened_ = last_error();
            ::close(fd);
            ::unlink(t.c_str());
            note_.reset();
            return;
        }
        temp_ = t;
        return;
    }
    opened_ = Result::system_error(EEXIST);
    note_.reset();
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
    note_.reset();  // after the file it names
}

Result AtomicFile::write(std::string_view bytes) {
    if (!stream_ || committed_) return opened_.ok() ? Result::system_error(EBADF) : opened_;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size()) return Result();
    return last_error();
}

Result AtomicFile::commit(bool replace) {
    if (!stream_ || committed_) return opened_.ok() ? Result::system_error(EBADF) : opened_;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed) return last_error();
    // A library may have put a file of its own under the temporary name: sync what stands there now ...
    int fd = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return last_error();
    // ... and give it what the replaced file has, or the mode of a new file of the user's, whatever that
    // library did.
    struct stat st;
    const bool replacing = replace && ::stat(real_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    bool ok = replacing ? take_attributes(fd, st) : (new_mode_ < 0 || ::fchmod(fd, static_cast<mode_t>(new_mode_)) == 0);
    ok = ok && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) return Result::system_error(err);
    if (replace) {
        if (::rename(temp_.c_str(), real_.c_str()) != 0) return last_error();
    } else {
        // A hard link never replaces a file that appeared meanwhile; where the file system has no hard links,
        // rename after looking that none stands there.
        if (::link(temp_.c_str(), real_.c_str()) == 0) {
            ::unlink(temp_.c_str());
        } else {
            if (errno == EEXIST || ::lstat(real_.c_str(), &st) == 0) {
                errno = EEXIST;
                return Result::system_error(EEXIST);
            }
            if (::rename(temp_.c_str(), real_.c_str()) != 0) return last_error();
        }
    }
    committed_ = true;
    note_.reset();
    sync_folder(folder_of(real_));
    return Result();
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

Result write_file_atomic(const std::string& path, std::string_view bytes, AtomicFile::Mode mode) {
    AtomicFile f(path, mode);
    if (Result r = f.write(bytes); !r) return r;
    return f.commit();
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

}  // namespace tarnelo::fs
