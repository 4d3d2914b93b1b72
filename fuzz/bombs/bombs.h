// Resource bombs: small files that claim or hold far more than they look. Each reader must refuse them, or read
// them, in time and memory that grow with what they really hold. Made on demand (the largest inflates to 3 GB),
// so the replay tests, the fuzzers' corpora and the bench all have them without keeping megabytes in the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnelo::bombs {

struct Bomb {
    std::string name;    // file name in the folder, also the case's name
    std::string source;  // the FROM part of the import statement that reads it
    // A text the refusal holds; empty when the file is to be read (its rows are then `rows`).
    std::string refusal;
    long long rows = 0;
    std::string what;    // one line for the bench's table
};

// Writes every bomb into `folder` (which must exist) and describes them, in a fixed order.
std::vector<Bomb> make_bombs(const std::string& folder);

// The pieces of a zip part: each piece's bytes `repeat` times, one piece after another.
struct Piece {
    std::string bytes;
    std::uint64_t repeat = 1;
};
struct ZipPart {
    std::string name;
    std::vector<Piece> pieces;
};
// A zip archive whose deflated parts are built from repeated pieces without inflating them in memory. Parts
// stay under 4 GB each.
void write_zip(const std::string& path, const std::vector<ZipPart>& parts);

}  // namespace tarnelo::bombs
