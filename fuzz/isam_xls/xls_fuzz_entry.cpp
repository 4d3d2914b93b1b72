/*
 * Hands one fuzz input to the .xls reader. Bytes that start with the OLE2 signature go to a
 * scratch file that is opened by path. Any other bytes become an in-memory workbook.
 * read_everything then reads each sheet twice, once with a header row and once without.
 */
#include "xls_fuzz_entry.h"

#include <string>

#include "engine/isam/sheet/sheet.h"
#include "engine/isam/xls/biff_reader.h"
#include "fuzz/scratch_files.h"

namespace tarnelo::isam::xls {

namespace {

void read_everything(std::shared_ptr<const Workbook> wb) {
    for (size_t i = 0; i < wb->sheets().size(); ++i) {
        if (wb->sheets()[i].type != 0) continue;
        int index = static_cast<int>(i);
        for (bool header : {true, false}) {
            // The lambda holds its own copy of the shared workbook, so the rows stay reachable for
            // as long as the reader lives.
            auto reader = sheet::make_sheet_reader([wb, index] { return wb->rows(index); }, header, true);
            std::vector<engine::Value> row;
            while (reader->next(row)) {}
        }
    }
}

}  // namespace

void fuzz_xls_input(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        if (size >= 8 && bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) {
            // gone again whether the open succeeds or throws
            const auto file = fuzz::scratch_file_with(bytes, "fuzz_xls");
            if (!file) return;
            read_everything(Workbook::open(file->path()));
        } else {
            read_everything(std::make_shared<const Workbook>(std::move(bytes)));
        }
    } catch (const engine::Error&) {}
}

}  // namespace tarnelo::isam::xls
