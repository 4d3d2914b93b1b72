// What the two workbook drivers (Excel 8.0 .xls, Excel 12.0 .xlsx) share: a sheet read as rows of cells,
// turned into Jet columns and values the way Jet reads a worksheet.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::isam::sheet {

struct Cell {
    enum class Kind { Empty, Number, Text, Bool, Error, Date, Currency };
    Kind kind = Kind::Empty;
    double number = 0;  // Number, Currency; Date as a Jet date serial; Bool as 1/0
    std::string text;   // Text (UTF-8); Error as its text ("#N/A")
    // How a number showed in the sheet, used when the column becomes Text ("1.5", "2009-6-8").
    std::string shown;
};

// One pass over a sheet's rows from the first row; the used range starts at A1. Rows with no cells in
// between are given as empty rows. `cells[i]` is column i; a row may be shorter than the widest one.
class SheetRows {
public:
    virtual ~SheetRows() = default;
    virtual bool next_row(std::vector<Cell>& cells) = 0;
};

// Makes a RowReader over a sheet. `open` is called once per pass (types are settled by a first pass over
// the whole sheet, values are read in a second one), so nothing of the sheet has to sit in memory.
//   header (HDR=YES): the first row gives the names (empty -> "F" + position, "." -> "#", repeats numbered)
//   imex: IMEX=1 (a mixed column is Text either way; kept for the driver's name rules)
// Types come from the first 8 data rows: Double, DateTime, Currency, Bit, Text(255), Memo for a text longer
// than 255 characters. A column whose cells mix kinds, or where a later cell does not fit the guessed type,
// becomes Text and keeps every value as text; no value is ever turned into Null.
// A sheet with a value beyond its 255th column is refused, as Jet reads no more; `label` names the sheet in
// that message ("工作簿“a.xls”的工作表“Sheet1”").
std::unique_ptr<RowReader> make_sheet_reader(std::function<std::unique_ptr<SheetRows>()> open, bool header, bool imex,
                                             const std::string& label = "工作表");

inline constexpr size_t kMaxColumns = 255;

// Wraps `open` for make_sheet_reader so that the first pass also copies the rows into a scratch file and
// the second pass reads that file instead of decoding the sheet again (for formats whose decoding is the
// expensive part). Memory stays flat; the scratch file goes when the last copy of the result does.
std::function<std::unique_ptr<SheetRows>()> spool_second_pass(std::function<std::unique_ptr<SheetRows>()> open);

// How many data rows decide a column's type.
inline constexpr int kTypeGuessRows = 8;

// Texts the readers put into Cell::shown when a sheet gives none of its own.
// A number as the shortest text that reads back to the same double ("1.5", "12", "1E+20").
std::string number_text(double value);
// A Jet date serial as the short date of a Chinese system, "2009/6/8", with " 12:30:05" when it has a time.
std::string date_text(double serial);
// A Bool cell as text: "TRUE" / "FALSE", as the sheet shows it.
std::string bool_text(bool value);

}  // namespace tarnelo::isam::sheet
