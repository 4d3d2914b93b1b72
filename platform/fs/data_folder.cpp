#include "platform/fs/data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// A kept file is two files in the kept folder: N.bytes (its content) and N.path (where it belongs), the second
// written last, so that a record names only a complete copy.
bool put_back_record(const std::string& record) {
    std::string path, bytes;
    if (!read_file(record + ".path", path)) return false;
    if (!read_file(record + ".bytes", bytes)) {
        remove_file(record + ".path");  // a copy half written never named a file
        return false;
    }
    if (!write_file_atomic(path, bytes, AtomicFile::Mode::KeepExisting)) return false;
    remove_file(record + ".path");
    remove_file(record + ".bytes");
    return true;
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
                               "-" + std::to_string(tick_count_ms());
    if (!write_synced(record + ".bytes", bytes) || !write_synced(record + ".path", path)) {
        remove_file(record + ".bytes");
        remove_file(record + ".path");
        return;
    }
    record_ = record;
}

KeptFile::~KeptFile() {
    if (ok()) put_back();
}

bool KeptFile::put_back() {
    if (!ok()) return false;
    if (!put_back_record(record_)) return false;
    record_.clear();
    ::rmdir(kept_folder().c_str());  // when it holds no other copy
    return true;
}

void KeptFile::dismiss() {
    if (!ok()) return;
    remove_file(record_ + ".path");
    remove_file(record_ + ".bytes");
    record_.clear();
    ::rmdir(kept_folder().c_str());  // when it holds no other copy
}

int put_back_kept_files() {
    const std::string dir = kept_folder();
    std::vector<std::string> records;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".path") == 0)
                records.push_back(dir + "/" + n.substr(0, n.size() - 5));
        }
        ::closedir(d);
    }
    int n = 0;
    for (const auto& r : records) n += put_back_record(r) ? 1 : 0;
    // A copy that no record names was being written when the run ended: it never stood for a file.
    if (DIR* d = ::opendir(dir.c_str())) {
        std::vector<std::string> orphans;
        while (dirent* e = ::readdir(d)) {
            const std::string f = e->d_name;
            if (f.size() > 6 && f.compare(f.size() - 6, 6, ".bytes") == 0 &&
                !exists(dir + "/" + f.substr(0, f.size() - 6) + ".path"))
                orphans.push_back(dir + "/" + f);
        }
        ::closedir(d);
        for (const auto& o : orphans) remove_file(o);
    }
    ::rmdir(dir.c_str());
    return n;
}

}  // namespace tarnelo::fs
