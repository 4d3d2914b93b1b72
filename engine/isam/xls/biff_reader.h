// Reads an Excel 97-2003 workbook (BIFF8, also Excel 5.0/95 BIFF5/7) from its OLE2 workbook stream:
// the sheet list, shared strings, number formats and the cells of a worksheet, one row at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isam/sheet/sheet.h"

namespace tarnelo::isam::xls {

// One string of the shared-string table, kept whole so that a rewritten workbook keeps its rich text.
struct SstEntry {
    std::u16string chars;
    std::string runs;  // 4 bytes per formatting run
    std::string ext;   // phonetic data
};

// A string entry list from an SST payload followed by its CONTINUE payloads. Throws engine::Error when broken.
std::vector<SstEntry> parse_sst(const std::vector<std::string_view>& payloads);

// What a number format says about the numbers it shows.
struct NumberFormat {
    enum class Kind { General, Date, Currency, Other };
    Kind kind = Kind::General;
    std::string code;  // the format text ("" for General)
};
NumberFormat classify_format(int index, const std::string& code);
// The number as a cell with this format shows it (dates as "2009-6-8 10:30:00").
std::string format_number(double value, const NumberFormat& format, bool date1904);

struct SheetEntry {
    std::string name;
    uint32_t offset = 0;     // stream position of the sheet's BOF
    uint8_t visibility = 0;  // 0 visible, 1 hidden, 2 very hidden
    uint8_t type = 0;        // 0 worksheet, 1 macro sheet, 2 chart, 6 module
};

class Workbook {
public:
    // Reads the workbook of an .xls file; throws engine::Error with a message for the user.
    static std::shared_ptr<const Workbook> open(const std::string& path);
    // Parses a workbook stream's global part; throws engine::Error when it is no readable workbook.
    explicit Workbook(std::string stream);

    int biff() const { return biff_; }  // 8, or 5 for Excel 5.0/95
    bool date1904() const { return date1904_; }
    const std::vector<SheetEntry>& sheets() const { return sheets_; }
    // The worksheets' names in the workbook's order.
    std::vector<std::string> worksheet_names() const;
    // Index into sheets() of the worksheet with this name (ASCII case ignored), or -1.
    int find_worksheet(std::string_view name) const;
    // One pass over a worksheet's rows from A1.
    std::unique_ptr<sheet::SheetRows> rows(int sheet_index) const;

    const std::string& stream() const { return stream_; }
    const std::vector<std::string>& strings() const { return strings_; }
    const NumberFormat& xf_format(uint16_t xf) const;
    std::string decode_bytes(std::string_view bytes) const;  // BIFF5 text in the workbook's code page

private:
    std::string stream_;
    int biff_ = 8;
    bool date1904_ = false;
    int code_page_ = 1252;
    std::vector<SheetEntry> sheets_;
    std::vector<std::string> strings_;
    std::vector<NumberFormat> xf_formats_;
};

}  // namespace tarnelo::isam::xls
