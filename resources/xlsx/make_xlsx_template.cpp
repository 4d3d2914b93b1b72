// Writes template.xlsx from its parts: make_xlsx_template <out.xlsx>
#include <cstdio>

#include "engine/isam/xlsx/package.h"
#include "resources/xlsx/template_parts.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_xlsx_template <out.xlsx>\n");
        return 2;
    }
    try {
        // An existing output file is removed first. A missing one does no harm, because remove's
        // result is ignored.
        std::remove(argv[1]);
        tarnelo::isam::xlsx::write_package(argv[1], {}, tarnelo::resources::xlsx_template_parts(), true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
