// Writes a worksheet into an Excel 97-2003 workbook (BIFF8 in an OLE2 container): a new workbook, or one
// more sheet beside the sheets of a workbook that exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/value.h"
#include "engine/isam/xls/biff_reader.h"
#include "engine/isam/xls/ole_file.h"
#include "platform/fs/fs.h"

namespace tarnelo::isam::xls {

class SheetWriter {
public:
    static constexpr uint32_t kMaxRows = 65536;  // the header row included
    static constexpr uint32_t kMaxCols = 256;
    static constexpr size_t kMaxTextChars = 32767;

    // Checks everything that can be checked before the first row: the column count, the sheet name, and
    // an existing workbook (readable, BIFF8, not encrypted, without a sheet of that name). Throws engine::Error.
    SheetWriter(std::string path, std::string sheet_name, std::vector<engine::Column> columns);
    // Adds a data row; throws engine::Error when the sheet would pass the format's limits.
    void write_row(const std::vector<engine::Value>& row);
    // Writes the workbook under a temporary name and puts it in place; throws engine::Error on failure.
    void commit();

    // The workbook stream as commit writes it (for tests and benchmarks).
    std::string build_stream();

private:
    uint32_t string_index(const std::string& utf8);
    void put_number(uint32_t row, uint32_t col, uint16_t xf, double v);
    // The parts of the workbook stream. put_globals returns where each BOUNDSHEET's stream offset stands in out,
    // the new sheet's last.
    std::vector<size_t> put_globals(std::string& out, uint16_t sheet_count);
    void put_old_sheets(std::string& out, const std::vector<SheetEntry>& old_sheets,
                        const std::vector<size_t>& bound_pos) const;
    void put_new_sheet(std::string& out, bool only_sheet) const;

    std::string path_, sheet_name_;
    std::vector<engine::Column> columns_;
    std::unique_ptr<fs::ReplaceLock> lock_;
    std::unique_ptr<OleFile> old_file_;  // the workbook that exists, if any
    std::string old_stream_;
    std::vector<SstEntry> old_strings_;
    uint32_t old_refs_ = 0;
    uint16_t xf_base_ = 16;  // first of our cell formats: date, date and time, money
    uint16_t fmt_base_ = 164;
    bool date1904_ = false;  // of the workbook that exists

    std::string cells_;  // the new sheet's cell records
    uint32_t rows_ = 0;  // rows written, the header included
    std::unordered_map<std::string, uint32_t> string_ids_;
    std::vector<std::u16string> new_strings_;
    uint32_t refs_ = 0;
    bool committed_ = false;
};

}  // namespace tarnelo::isam::xls
