// The OLE2 compound file around an .xls workbook, read and written through libgsf.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tarnelo::isam::xls {

// A stream (data) or a storage (children) of a compound file.
struct OleNode {
    std::string name;
    bool storage = false;
    std::string data;
    std::vector<OleNode> children;
};

struct OleFile {
    OleNode root;  // a storage
    unsigned char clsid[16] = {};
    bool has_clsid = false;

    // The direct child stream of the root with this name, or null.
    OleNode* find(const std::string& name);
};

// Reads the whole container; throws engine::Error when the file is missing or no compound file.
OleFile read_ole(const std::string& path);
// Writes the container to path (replacing it); throws engine::Error on failure, naming `shown` (the user's file
// that a temporary `path` becomes) when it is given.
void write_ole(const std::string& path, const OleFile& file, const std::string& shown = {});
// The same into an open file (an AtomicFile's temporary file), which stays open; no other file is made.
void write_ole(std::FILE* stream, const OleFile& file, const std::string& shown);

}  // namespace tarnelo::isam::xls
