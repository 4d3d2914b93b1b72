// Reading an .xlsx workbook: its sheet list, and one sheet's rows streamed from the package.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "engine/isam/sheet/sheet.h"
#include "engine/isam/xlsx/package.h"

namespace tarnelo::isam::xlsx {

enum class NumberStyle { Plain, Date, Currency };

// Whether a number format shows a date/time, a currency amount or a plain number. `id` is the format's
// number; `code` its format text for a custom format (empty for a built-in one).
NumberStyle classify_number_format(int id, const std::string& code);

// The texts of the shared-string table, kept one after another with their lengths: a table of millions of short
// texts costs little more than the texts themselves (four bytes an item).
class SharedStrings {
public:
    size_t size() const { return length_.size(); }
    std::string_view item(size_t i) const {
        std::uint64_t at = start_[i / kStep];
        for (size_t k = i - i % kStep; k < i; ++k) at += length_[k];
        return std::string_view(text_).substr(at, length_[i]);
    }
    void add(std::string_view s) {
        if (length_.size() % kStep == 0) start_.push_back(text_.size());
        text_.append(s);
        length_.push_back(static_cast<std::uint32_t>(s.size()));
    }

private:
    static constexpr size_t kStep = 32;  // an item's start is summed from the last kept start
    std::string text_;
    std::vector<std::uint32_t> length_;
    std::vector<std::uint64_t> start_;
};

// The most characters a cell holds, as Excel has it.
inline constexpr size_t kMaxCellCharacters = 32767;

class Workbook {
public:
    // Opens the package and reads its workbook part, relationships and styles; throws Error.
    explicit Workbook(const std::string& path);

    struct SheetEntry {
        std::string name;
        std::string part;  // "xl/worksheets/sheet1.xml"
    };
    // The worksheets in the workbook's order.
    const std::vector<SheetEntry>& sheets() const { return sheets_; }
    // The sheet of that name (compared without regard to ASCII case), or nullptr.
    const SheetEntry* find_sheet(const std::string& name) const;
    bool date1904() const { return date1904_; }

    // A pass over a sheet's rows (shared strings are loaded on the first call).
    std::unique_ptr<sheet::SheetRows> open_rows(const SheetEntry& sheet);

    const PackageReader& package() const { return *pkg_; }
    const std::string& workbook_part() const { return workbook_part_; }
    const std::string& styles_part() const { return styles_part_; }  // empty when the workbook has none
    const std::string& app_part() const { return app_part_; }        // docProps/app.xml or empty

private:
    void load_shared_strings();
    std::unique_ptr<PackageReader> pkg_;
    std::string workbook_part_;
    std::vector<SheetEntry> sheets_;
    bool date1904_ = false;
    std::vector<NumberStyle> xf_styles_;  // by cell style index
    std::string shared_strings_part_, styles_part_, app_part_;
    bool shared_loaded_ = false;
    std::shared_ptr<SharedStrings> shared_;
};

// Resolves a relationship target against the folder of the part that names it ("xl/" + "worksheets/a.xml").
std::string resolve_target(const std::string& from_part, const std::string& target);

}  // namespace tarnelo::isam::xlsx
