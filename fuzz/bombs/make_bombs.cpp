// Writes the resource bombs into a folder, e.g. to run a fuzzer over them:
//   make_bombs DIR
#include <cstdio>

#include "bombs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bombs DIR\n");
        return 2;
    }
    for (const auto& b : tarnelo::bombs::bombs()) {
        tarnelo::bombs::write_bomb(b, argv[1]);
        std::printf("%s: %s\n", b.name.c_str(), b.what.c_str());
    }
    return 0;
}
