#include "platform/fs/data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/fs/fs.h"

namespace tarnelo::fs {

namespace {

std::mutex g_mu;
std::string g_folder;

bool make_folders(const std::string& folder) {
    if (folder.empty()) return false;
    for (size_t at = 1;; ++at) {
        at = folder.find('/', at);
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    return is_directory(folder);
}

// Writes bytes to a new file and makes them reach the disk before the file is named in a record.
bool write_synced(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

std::string kept_folder() { return data_folder() + "/kept"; }
std::string notes_folder() { return data_folder() + "/temporaries"; }

// The notes' folder, made only inside a data folder that exists: a note never makes the data folder itself,
// so that writing a file never depends on it.
bool make_notes_folder(const std::string& dir) {
    return (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && is_directory(dir);
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        ::closedir(d);
    }
    return out;
}

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A kept file is up to three files in the kept folder: N.bytes (its content), N.own (what the program wrote at
// its place, when it did) and N.path (where it belongs), the last written last, so that a record names only a
// complete copy.
void drop_record(const std::string& record) {
    remove_file(record + ".path");
    remove_file(record + ".own");
    remove_file(record + ".bytes");
}

KeptFile::PutBack put_back_record(const std::string& record) {
    using Outcome = KeptFile::PutBack::Outcome;
    KeptFile::PutBack p;
    std::string bytes;
    if (!read_file(record + ".path", p.path)) return p;
    if (!read_file(record + ".bytes", bytes)) {
        drop_record(record);  // a copy half written never named a file
        return p;
    }
    std::string now, own;
    const bool there = exists(p.path);
    if (there) {
        if (Result r = read_file(p.path, now); !r) {
            p.outcome = Outcome::Failed;
            p.why = r.why();
            return p;
        }
        if (now == bytes) {  // never changed, or back already
            drop_record(record);
            return p;
        }
    }
    const bool wrote_own = read_file(record + ".own", own).ok();
    if (there && !(wrote_own && now == own)) {
        // Someone changed the file since the program wrote it: the copy stays beside it, under its own name.
        p.copy = kept_folder() + "/" + base_name(record) + "-" + base_name(p.path);
        if (Result r = rename_file(record + ".bytes", p.copy); !r) {
            p.outcome = Outcome::Failed;
            p.why = r.why();
            return p;
        }
        p.outcome = Outcome::LeftAside;
        drop_record(record);
        return p;
    }
    if (Result r = write_file_atomic(p.path, bytes, AtomicFile::Mode::KeepExisting); !r) {
        p.outcome = Outcome::Failed;
        p.why = r.why();
        return p;
    }
    drop_record(record);
    return p;
}

// A note of a run that ended: it names files of that run, or files that never came to be.
bool is_stale(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// The named file and those that libraries make under its name beside it: SQLite's name-journal, name-wal, libzip's
// name.XXXXXX.
int remove_with_side_files(const std::string& path) {
    int n = 0;
    if (remove_file(path)) ++n;
    const std::string dir = folder_of(path), name = base_name(path);
    if (name.empty()) return n;
    for (const auto& f : names_in(dir)) {
        if (f.size() > name.size() && f.compare(0, name.size(), name) == 0 &&
            (f[name.size()] == '-' || f[name.size()] == '.') && remove_file(dir + "/" + f))
            ++n;
    }
    return n;
}

}  // namespace

std::string data_folder() {
    {
        std::lock_guard lock(g_mu);
        if (!g_folder.empty()) return g_folder;
    }
    return program_folder();
}

bool set_data_folder(const std::string& folder) {
    if (folder.empty()) {
        std::lock_guard lock(g_mu);
        g_folder.clear();
        return true;
    }
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (!make_folders(f)) return false;
    std::lock_guard lock(g_mu);
    g_folder = f;
    return true;
}

FolderLock::FolderLock(const std::string& folder) {
    fd_ = ::open((folder + "/tarnelo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

KeptFile::KeptFile(const std::string& path) : path_(path) {
    std::string bytes;
    if (!exists(path) || !read_file(path, bytes)) return;
    const std::string dir = kept_folder();
    if (!make_folders(dir)) return;
    static std::atomic<unsigned> counter{0};
    const std::string record = dir + "/" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) +
                               "-" + std::to_string(::time(nullptr));
    if (!write_synced(record + ".bytes", bytes) || !write_synced(record + ".path", path)) {
        drop_record(record);
        return;
    }
    record_ = record;
}

KeptFile::~KeptFile() {
    if (ok()) put_back();
}

Result KeptFile::will_write(std::string_view bytes) {
    if (!ok()) return Result::system_error(ENOENT);
    return write_synced(record_ + ".own", std::string(bytes)) ? Result() : Result::system_error(errno);
}

KeptFile::PutBack KeptFile::put_back() {
    if (!ok()) return {KeptFile::PutBack::Outcome::Failed, path_, {}, error_text(ENOENT)};
    PutBack p = put_back_record(record_);
    if (p.outcome != PutBack::Outcome::Failed) {
        record_.clear();
        ::rmdir(kept_folder().c_str());  // when it holds no other copy
    }
    return p;
}

void KeptFile::dismiss() {
    if (!ok()) return;
    drop_record(record_);
    record_.clear();
    ::rmdir(kept_folder().c_str());  // when it holds no other copy
}

std::vector<KeptFile::PutBack> put_back_kept_files() {
    const std::string dir = kept_folder();
    std::vector<KeptFile::PutBack> left;
    for (const auto& n : names_in(dir)) {
        if (!ends_with(n, ".path")) continue;
        KeptFile::PutBack p = put_back_record(dir + "/" + n.substr(0, n.size() - 5));
        if (!p) left.push_back(std::move(p));
    }
    // A copy or a note that no record names was being written when the run ended: it never stood for a file.
    for (const auto& f : names_in(dir)) {
        for (std::string_view part : {".bytes", ".own"}) {
            if (ends_with(f, part) && !exists(dir + "/" + f.substr(0, f.size() - part.size()) + ".path"))
                remove_file(dir + "/" + f);
        }
    }
    ::rmdir(dir.c_str());
    return left;
}

std::string put_back_message(const KeptFile::PutBack& p) {
    using Outcome = KeptFile::PutBack::Outcome;
    if (p.outcome == Outcome::LeftAside)
        return "“" + p.path + "”在 Tarnelo 临时改写它之后又被改过，所以没有用原来的内容覆盖它。原来的内容保存在“" +
               p.copy + "”中。";
    if (p.outcome == Outcome::Failed)
        return "原有的“" + p.path + "”没能放回原处（" + p.why + "），它的副本保存在用户数据文件夹“" + data_folder() +
               "”中，下次启动 Tarnelo 时会再放回";
    return {};
}

TemporaryNote::~TemporaryNote() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    ::rmdir(folder_of(path_).c_str());  // when no other note stands there
}

bool TemporaryNote::name(const std::vector<std::string>& paths) {
    std::string text;
    for (const auto& p : paths) text += p + '\0';
    if (fd_ < 0) {
        // Made under a name the start does not read, locked, filled and then named a note: a note is never seen
        // before its lock is held.
        const std::string dir = notes_folder();
        if (!make_notes_folder(dir)) return false;
        static std::atomic<unsigned> counter{0};
        const std::string stem = dir + "/" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        int fd = ::open((stem + ".new").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Another note's end may have taken the folder away meanwhile.
        if (fd < 0 && errno == ENOENT && make_notes_folder(dir))
            fd = ::open((stem + ".new").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            ::rename((stem + ".new").c_str(), (stem + ".note").c_str()) != 0) {
            ::unlink((stem + ".new").c_str());
            ::close(fd);
            return false;
        }
        fd_ = fd;
        path_ = stem + ".note";
        return true;
    }
    return ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

int remove_stale_temporaries() {
    const std::string dir = notes_folder();
    int removed = 0;
    for (const auto& n : names_in(dir)) {
        const std::string note = dir + "/" + n;
        if (ends_with(n, ".new")) {
            // Killed while it was being made: it named no file yet.
            struct stat st;
            if (::stat(note.c_str(), &st) == 0 && ::time(nullptr) - st.st_mtime > 60) remove_file(note);
            continue;
        }
        if (!ends_with(n, ".note")) continue;
        const int fd = ::open(note.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (!is_stale(fd)) {  // its run is still writing
            ::close(fd);
            continue;
        }
        std::string text;
        std::string chunk(4096, '\0');
        for (ssize_t got; (got = ::read(fd, chunk.data(), chunk.size())) > 0;) text.append(chunk, 0, static_cast<size_t>(got));
        for (size_t pos = 0; pos < text.size();) {
            const size_t end = text.find('\0', pos);
            const std::string path = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (!path.empty()) removed += remove_with_side_files(path);
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        ::unlink(note.c_str());
        ::close(fd);
    }
    ::rmdir(dir.c_str());  // when no run is writing
    return removed;
}

}  // namespace tarnelo::fs
