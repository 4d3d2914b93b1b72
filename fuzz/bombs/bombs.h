// Resource bombs: small files that claim or hold far more than they look. Each reader must refuse them, or read
// them, in time and memory that grow with what they really hold. Made on demand (the largest inflates to 3 GB),
// so the replay tests, the fuzzers' corpora and the bench all have them without keeping megabytes in the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnelo::bombs {

struct Bomb {
    std::string name;  // file name, also the case's name ("declared/commas.csv" lies in a folder of its own)
    std::string what;  // one line for the bench's table
    // A text the refusal holds; empty when the file is to be read (its rows are then `rows`).
    std::string refusal;
    long long rows = 0;
    // The FROM part of the import statement that reads the bomb written into `folder`.
    std::string source(const std::string& folder) const;
};

// Every bomb, in a fixed order.
const std::vector<Bomb>& bombs();
// Writes one bomb into `folder`, which must exist.
void write_bomb(const Bomb& bomb, const std::string& folder);
// Writes every bomb into `folder`.
void write_bombs(const std::string& folder);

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
