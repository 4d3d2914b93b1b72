/*
 * Writes the input to a scratch file, opens it as an .xlsx workbook and reads each sheet with and
 * without a header row. It then adds a sheet named R with three columns through the writer and
 * commits it. An error from a single sheet is caught there, so the remaining sheets still get
 * read.
 */
#include "xlsx_fuzz_body.h"

#include <cstdio>
#include <string>

#include "engine/isam/sheet/sheet.h"
#include "engine/isam/xlsx/workbook_reader.h"
#include "engine/isam/xlsx/workbook_writer.h"
#include "fuzz/scratch_files.h"

void fuzz_xlsx_once(const std::uint8_t* data, std::size_t size) {
    const auto file =
        tarnelo::fuzz::scratch_file_with(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz_xlsx");
    if (!file) return;
    const std::string& path = file->path();
    try {
        auto book = std::make_shared<tarnelo::isam::xlsx::Workbook>(path);
        for (const auto& sheet : book->sheets()) {
            for (bool header : {true, false}) {
                try {
                    auto reader = tarnelo::isam::sheet::make_sheet_reader([&] { return book->open_rows(sheet); },
                                                                          header, !header);
                    std::vector<tarnelo::isam::Value> row;
                    size_t n = 0;
                    // Reading stops short of 100000 rows, so a huge sheet cannot stall one input.
                    while (reader->next(row) && ++n < 100000) {}
                } catch (const tarnelo::engine::Error&) {}
            }
        }
        // The workbook is released before the writer opens the same path.
        book.reset();
        // Adding a sheet edits the package's parts; whatever they hold, only Error may come out.
        using tarnelo::engine::JetType;
        auto w = tarnelo::isam::xlsx::create_sheet_writer(
            path, "R", {{"a", JetType::Text}, {"d", JetType::DateTime}, {"n", JetType::Currency}});
        w->write({std::string("x"), 39972.5, 1.5});
        w->commit();
    } catch (const tarnelo::engine::Error&) {}
}
