// A small file system of its own (tmpfs) mounted on a folder for one test, to see a full disk or a read-only
// one; only a process that may mount gets it (ok() tells).
#pragma once

#include <sys/mount.h>

#include <string>

namespace tarnelo::test {

class SmallDisk {
public:
    SmallDisk(const std::string& at, const std::string& size) : at_(at) {
        ok_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return ok_; }
    bool make_read_only() { return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::string at_;
    bool ok_ = false;
};

}  // namespace tarnelo::test
