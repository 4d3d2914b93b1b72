// The fuzz entries write each input to the program's own scratch files (made exclusively in the user's own
// folder, removed on every path), never to a name of their own in the temporary folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/fs/fs.h"

namespace tarnelo::fuzz {

// A scratch file holding the bytes; null when it cannot be made or written.
inline std::unique_ptr<fs::ScratchFile> scratch_file_with(std::string_view bytes, const std::string& prefix) {
    auto f = std::make_unique<fs::ScratchFile>(prefix);
    if (!f->ok() || std::fwrite(bytes.data(), 1, bytes.size(), f->stream()) != bytes.size() ||
        std::fflush(f->stream()) != 0)
        return nullptr;
    return f;
}

// The files in this process's scratch folder besides a probe of its own: an entry must leave none behind.
inline std::set<std::string> scratch_files() {
    std::set<std::string> out;
    fs::ScratchFile probe("probe");
    if (!probe.ok()) return out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(probe.path()).parent_path(), ec))
        // the folder's own marker (".in-use") is no file of an entry
        if (e.path() != probe.path() && e.path().filename().string()[0] != '.')
            out.insert(e.path().filename().string());
    return out;
}

}  // namespace tarnelo::fuzz
