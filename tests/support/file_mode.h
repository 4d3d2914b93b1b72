// File modes in tests: the process's umask set for one test, and a file's permission bits.
#pragma once

#include <sys/stat.h>

#include <string>

namespace tarnelo::test {

class Umask {
public:
    explicit Umask(mode_t m) : old_(::umask(m)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

// The permission bits of what stands at the path itself (a link is not followed); 0 when nothing does.
inline mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace tarnelo::test
