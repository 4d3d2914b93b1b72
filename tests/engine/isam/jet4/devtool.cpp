// Writes Jet 4 files for looking at them with mdbtools: `jet4_devtool empty F` or `jet4_devtool sample F`.
#include <cstdio>
#include <string>

#include "engine/isam/jet4/writer.h"

using namespace tarnelo;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: jet4_devtool empty|sample FILE\n");
        return 2;
    }
    // Any first argument other than "sample", not only "empty", leaves just the empty database in
    // FILE.
    const std::string what = argv[1], path = argv[2];
    try {
        // The empty database is always written first, replacing FILE, because create_table adds
        // its table to an existing file.
        if (!isam::jet4::write_empty_database(path)) return 1;
        if (what == "sample") {
            auto w = isam::jet4::create_table(path, "t1",
                                              {{"id", engine::JetType::Long}, {"name", engine::JetType::Text, 50}});
            // Writes ten rows with ids 0 to 9 and names "row 0" to "row 9".
            for (int i = 0; i < 10; ++i) w->write({std::int64_t{i}, std::string("row ") + std::to_string(i)});
            // The rows only reach the file through this commit.
            w->commit();
        }
    } catch (const std::exception& e) {
        // Errors exit with 1 and a wrong argument count with 2.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
