// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarnelo::test {

// Owns a folder with a unique name under the system temp directory. Copying is deleted so that
// only one object removes the folder.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tarnelo-test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp replaces the six X's in place, so tmpl holds the real path on success. On
        // failure the constructor throws and no folder exists.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
        path_ = tmpl;
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        std::error_code ec;
        // A missing or unreadable folder sets ec and gives an empty list instead of throwing.
        for (const auto& e : std::filesystem::directory_iterator(path_, ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string path_;
};

}  // namespace tarnelo::test
