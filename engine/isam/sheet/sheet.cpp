/*
 * Reads a worksheet as a Jet table in two passes over its rows. SheetReader's constructor first
 * runs scan() over every row to settle the width, the last data row holding a value and each
 * column's type, then opens a second pass whose rows next() turns into Values by those types.
 * spool_second_pass wraps the opener so that the first pass (TeeRows) also copies each row into a
 * scratch file and later passes (SpoolRows) read that copy back, but only if it was written whole.
 * The shared Spool carries the opener, the scratch file, the completion flag and the pass count
 * between the wrapper and TeeRows.
 */
#include "engine/isam/sheet/sheet.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace tarnelo::isam::sheet {

namespace {

using Kind = Cell::Kind;

// One bit per Kind, so the set of kinds a column has shown fits in one unsigned; the seven kinds
// use bits 0 to 6.
unsigned bit(Kind k) { return 1u << static_cast<unsigned>(k); }

// A Text cell with an empty string counts as no value, just like Empty: it neither widens the
// sheet, nor votes on a column's type, nor becomes a row value.
bool has_value(const Cell& c) { return c.kind != Kind::Empty && !(c.kind == Kind::Text && c.text.empty()); }

// The cell as the text a Text column keeps.
std::string cell_text(const Cell& c) {
    // For Bool, Date, Number and Currency the sheet's own shown text wins; only when it is empty
    // is the value formatted here.
    switch (c.kind) {
    case Kind::Empty: return {};
    case Kind::Text:
    case Kind::Error: return c.text;
    case Kind::Bool: return c.shown.empty() ? bool_text(c.number != 0) : c.shown;
    case Kind::Date: return c.shown.empty() ? date_text(c.number) : c.shown;
    case Kind::Number:
    case Kind::Currency: return c.shown.empty() ? number_text(c.number) : c.shown;
    }
    return {};
}

// The type the scanned kinds of a column give; Text also for a column with nothing scanned.
JetType guessed_type(unsigned kinds) {
    // kinds == 0 must be tested before the numeric test, since (0 & ~numeric) == 0 would otherwise
    // give Double. Examples: {Currency} gives Currency, {Number, Currency} gives Double, {Number,
    // Date} gives Text.
    const unsigned numeric = bit(Kind::Number) | bit(Kind::Currency);
    if (kinds == 0) return JetType::Text;
    if (kinds == bit(Kind::Currency)) return JetType::Currency;
    if ((kinds & ~numeric) == 0) return JetType::Double;
    if (kinds == bit(Kind::Date)) return JetType::DateTime;
    if (kinds == bit(Kind::Bool)) return JetType::Bit;
    return JetType::Text;
}

// Text and Memo take any kind. scan uses this to test cells after the guess rows against the
// guess, and next() uses it to pick which cells of a Double or DateTime column get a value.
bool fits(JetType type, Kind k) {
    switch (type) {
    case JetType::Double: return k == Kind::Number || k == Kind::Currency;
    case JetType::Currency: return k == Kind::Currency;
    case JetType::DateTime: return k == Kind::Date;
    case JetType::Bit: return k == Kind::Bool;
    default: return true;
    }
}

// Per-column tally built by scan(); one exists for each column index at which some data cell had a
// value.
struct ColumnScan {
    unsigned kinds = 0;        // kinds seen in the first data rows
    bool forced_text = false;  // a later cell did not fit the guess
    size_t longest_text = 0;   // characters of the longest text cell
};

// Names from the header row: empty -> F + position, renamed as Jet renames them, a name already taken gets a
// number.
std::vector<std::string> column_names(const std::vector<Cell>& header_row, size_t count, bool header) {
    std::vector<std::string> base(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name;
        if (header && i < header_row.size() && has_value(header_row[i])) name = cell_text(header_row[i]);
        if (name.empty()) name = "F" + std::to_string(i + 1);
        base[i] = jet_column_name(std::move(name));
    }
    std::set<std::string> all;  // Jet compares names without regard to case
    for (const auto& n : base) all.insert(tarnelo::text::ascii_lower(n));
    std::set<std::string> used;
    std::vector<std::string> names;
    for (const auto& n : base) {
        std::string name = n;
        if (used.count(tarnelo::text::ascii_lower(name))) {
            for (int k = 1;; ++k) {
                std::string candidate = n + std::to_string(k);
                std::string key = tarnelo::text::ascii_lower(candidate);
                if (!used.count(key) && !all.count(key)) {
                    name = candidate;
                    break;
                }
            }
        }
        used.insert(tarnelo::text::ascii_lower(name));
        names.push_back(std::move(name));
    }
    return names;
}

class SheetReader : public RowReader {
public:
    // scan() uses its own call to open_, and the values come from a second call. With a header,
    // the first row is skipped; if the sheet has no row at all, rows_ is dropped and next()
    // returns false at once.
    SheetReader(std::function<std::unique_ptr<SheetRows>()> open, bool header, std::string label)
        : open_(std::move(open)), header_(header), label_(std::move(label)) {
        scan();
        rows_ = open_();
        if (header_) {
            std::vector<Cell> skip;
            if (!rows_->next_row(skip)) rows_.reset();
        }
    }

    const std::vector<Column>& columns() const override { return columns_; }

    // Rows stop after data_rows_, so trailing rows without values are not returned. An empty row
    // before the last data row gives a row of empty Values. Cells past the last column are
    // ignored, and a short row leaves its missing columns empty.
    bool next(std::vector<Value>& row) override {
        if (emitted_ >= data_rows_ || !rows_) return false;
        if (!rows_->next_row(cells_)) {
            rows_.reset();
            return false;
        }
        ++emitted_;
        row.assign(columns_.size(), Value{});
        for (size_t i = 0; i < columns_.size() && i < cells_.size(); ++i) {
            const Cell& c = cells_[i];
            if (!has_value(c)) continue;
            switch (columns_[i].type) {
            case JetType::Double:
            case JetType::DateTime:
                // scan() made every column with a misfit cell Text, so when the second pass sees
                // the same rows as the first, every valued cell reaching these cases fits.
                if (fits(columns_[i].type, c.kind)) row[i] = c.number;
                break;
            case JetType::Currency:
                // Rounded to four decimals: 1.23456 gives 12345.6, which rounds to 12346, which
                // gives 1.2346.
                if (c.kind == Kind::Currency) row[i] = std::round(c.number * 10000.0) / 10000.0;
                break;
            case JetType::Bit:
                // True is stored as -1 and false as 0.
                if (c.kind == Kind::Bool) row[i] = std::int64_t(c.number != 0 ? -1 : 0);
                break;
            default: row[i] = cell_text(c); break;
            }
        }
        return true;
    }

private:
    // row_index counts every row, and d is the data row index after the header. The header row
    // widens the sheet only where it has values. Cells in data rows 0 to kTypeGuessRows-1 add
    // their kind to the column's set. Later cells only test whether they fit the type those rows
    // gave, so a first misfit makes the column Text. The longest text is measured over all rows.
    void scan() {
        auto rows = open_();
        std::vector<Cell> cells, header_row;
        std::vector<ColumnScan> scans;
        long row_index = -1;
        long last_data_row = -1;
        size_t width = 0;
        while (rows->next_row(cells)) {
            ++row_index;
            if (header_ && row_index == 0) {
                for (size_t i = 0; i < cells.size(); ++i)
                    if (has_value(cells[i])) width = std::max(width, i + 1);
                header_row = cells;
                continue;
            }
            long d = row_index - (header_ ? 1 : 0);
            bool any = false;
            for (size_t i = 0; i < cells.size(); ++i) {
                const Cell& c = cells[i];
                if (!has_value(c)) continue;
                any = true;
                width = std::max(width, i + 1);
                if (scans.size() <= i) scans.resize(i + 1);
                ColumnScan& s = scans[i];
                if (d < kTypeGuessRows)
                    s.kinds |= bit(c.kind);
                else if (!s.forced_text && !fits(guessed_type(s.kinds), c.kind))
                    s.forced_text = true;
                if (c.kind == Kind::Text || c.kind == Kind::Error)
                    s.longest_text = std::max(s.longest_text, text::utf8_length(c.text));
            }
            if (any) last_data_row = d;
        }
        // last_data_row stays -1 when no data row has a value, giving 0 data rows.
        data_rows_ = last_data_row + 1;
        // A sheet 256 columns wide is refused here, before any column is built.
        if (width > kMaxColumns)
            throw Error(label_ + "的第 " + std::to_string(width) + " 列有值，超过了 " + std::to_string(kMaxColumns) +
                        " 列：Jet 读取工作表最多 " + std::to_string(kMaxColumns) + " 列");
        if (width == 0) width = 1;  // an empty sheet still reads as one column
        // Columns that have a value only in the header have no scan entry yet; the resize gives
        // them empty ones, and these become Text.
        scans.resize(std::max(scans.size(), width));
        auto names = column_names(header_row, width, header_);
        for (size_t i = 0; i < width; ++i) {
            Column col;
            col.name = names[i];
            col.type = scans[i].forced_text ? JetType::Text : guessed_type(scans[i].kinds);
            // A text that Text(255) would cut is kept whole in a Memo, wherever it stands.
            if (col.type == JetType::Text && scans[i].longest_text > 255) col.type = JetType::Memo;
            // Only Text carries a size; Memo and the other types get 0.
            col.size = col.type == JetType::Text ? 255 : 0;
            columns_.push_back(std::move(col));
        }
    }

    std::function<std::unique_ptr<SheetRows>()> open_;
    bool header_;
    std::string label_;
    std::vector<Column> columns_;
    long data_rows_ = 0;
    long emitted_ = 0;
    std::unique_ptr<SheetRows> rows_;
    std::vector<Cell> cells_;
};

// ---- spooling ----

struct Spool {
    // Spool is shared by the opener wrapper and the TeeRows of the first pass, and it lives as
    // long as either holds it.
    std::function<std::unique_ptr<SheetRows>()> open;
    std::unique_ptr<fs::ScratchFile> file;  // removed with the spool
    std::string path;
    // Set only when the first pass read to the end of the sheet and every write and the final
    // fclose succeeded.
    bool complete = false;
    int passes = 0;
};

// A row is its cell count, then per cell its kind, and for a non-empty cell the number and the two texts.
class TeeRows : public SheetRows {
public:
    // If release_stream gives no stream, rows pass through unrecorded and complete stays false, so
    // later passes decode the sheet again. The 1 MiB buffer batches the many small writes.
    TeeRows(std::unique_ptr<SheetRows> inner, std::shared_ptr<Spool> spool)
        : inner_(std::move(inner)), spool_(std::move(spool)) {
        spool_->file = std::make_unique<fs::ScratchFile>("sheet-spool");
        spool_->path = spool_->file->path();
        out_ = spool_->file->release_stream();
        if (out_) std::setvbuf(out_, nullptr, _IOFBF, 1 << 20);
    }
    // A pass stopped before the end closes the stream here without setting complete, so the
    // partial copy is never read.
    ~TeeRows() override {
        if (out_) std::fclose(out_);
    }
    bool next_row(std::vector<Cell>& cells) override {
        if (!inner_->next_row(cells)) {
            if (out_) spool_->complete = std::fclose(out_) == 0 && ok_;
            out_ = nullptr;
            return false;
        }
        if (out_) {
            // Values are written raw, in host byte order: a u32 cell count, then a kind byte per
            // cell and, for non-empty cells, the 8-byte double and two length-prefixed texts.
            put_u32(static_cast<std::uint32_t>(cells.size()));
            for (const Cell& c : cells) {
                auto kind = static_cast<unsigned char>(c.kind);
                put(&kind, 1);
                if (c.kind == Cell::Kind::Empty) continue;
                put(&c.number, sizeof c.number);
                put_text(c.text);
                put_text(c.shown);
            }
        }
        return true;
    }

private:
    void put(const void* p, size_t n) {
        if (std::fwrite(p, 1, n, out_) != n) ok_ = false;
    }
    void put_u32(std::uint32_t v) { put(&v, sizeof v); }
    void put_text(const std::string& s) {
        put_u32(static_cast<std::uint32_t>(s.size()));
        put(s.data(), s.size());
    }
    std::unique_ptr<SheetRows> inner_;
    std::shared_ptr<Spool> spool_;
    std::FILE* out_ = nullptr;
    bool ok_ = true;
};

class SpoolRows : public SheetRows {
public:
    // Failing to open the copy throws rather than returning an empty pass.
    explicit SpoolRows(const std::string& path) : in_(std::fopen(path.c_str(), "rb")) {
        if (!in_) throw Error("不能读取临时文件：" + path);
        std::setvbuf(in_, nullptr, _IOFBF, 1 << 20);
    }
    ~SpoolRows() override { std::fclose(in_); }
    // Only a failed read of the row count ends the pass normally. A row cut short inside throws
    // through bad(). Empty cells are cleared because `cells` is reused from the previous row.
    bool next_row(std::vector<Cell>& cells) override {
        std::uint32_t n;
        if (!get(&n, sizeof n)) return false;
        cells.resize(n);
        for (Cell& c : cells) {
            unsigned char kind;
            if (!get(&kind, 1)) return bad();
            c.kind = static_cast<Cell::Kind>(kind);
            if (c.kind == Cell::Kind::Empty) {
                c.number = 0;
                c.text.clear();
                c.shown.clear();
                continue;
            }
            if (!get(&c.number, sizeof c.number) || !get_text(c.text) || !get_text(c.shown)) return bad();
        }
        return true;
    }

private:
    // Declared bool only so it can stand in a return expression; it always throws.
    bool bad() { throw Error("临时文件已损坏"); }
    bool get(void* p, size_t n) { return std::fread(p, 1, n, in_) == n; }
    bool get_text(std::string& s) {
        std::uint32_t n;
        if (!get(&n, sizeof n)) return false;
        s.resize(n);
        return n == 0 || get(s.data(), n);
    }
    std::FILE* in_;
};

}  // namespace

// The first call hands out a TeeRows. Every later call reads the spool if the first pass
// completed, and otherwise decodes the sheet afresh.
std::function<std::unique_ptr<SheetRows>()> spool_second_pass(std::function<std::unique_ptr<SheetRows>()> open) {
    auto spool = std::make_shared<Spool>();
    spool->open = std::move(open);
    return [spool]() -> std::unique_ptr<SheetRows> {
        if (spool->passes++ == 0) return std::make_unique<TeeRows>(spool->open(), spool);
        if (spool->complete) return std::make_unique<SpoolRows>(spool->path);
        return spool->open();
    };
}

// imex is not used: mixed columns already become Text.
std::unique_ptr<RowReader> make_sheet_reader(std::function<std::unique_ptr<SheetRows>()> open, bool header,
                                             bool /*imex*/, const std::string& label) {
    return std::make_unique<SheetReader>(std::move(open), header, label);
}

std::string number_text(double value) { return engine::number_text(value); }

std::string date_text(double serial) {
    // Serials outside Jet's range, and NaN (which fails both comparisons), are shown as numbers.
    if (!(serial > -657435.0 && serial < 2958466.0)) return number_text(serial);  // no date Jet can show
    auto t = engine::civil_from_serial(serial);
    bool has_time = t.hour || t.minute || t.second;
    // The date is left out only for a time alone on day 0: 0.5 gives "12:00:00", while 0 gives
    // "1899/12/30". Month and day are unpadded and minutes and seconds two digits, as in "2009/6/8
    // 9:05:00".
    bool has_date = !(t.year == 1899 && t.month == 12 && t.day == 30) || !has_time;
    char buf[64];
    std::string s;
    if (has_date) {
        std::snprintf(buf, sizeof buf, "%d/%d/%d", t.year, t.month, t.day);
        s = buf;
    }
    if (has_time) {
        std::snprintf(buf, sizeof buf, "%s%d:%02d:%02d", has_date ? " " : "", t.hour, t.minute, t.second);
        s += buf;
    }
    return s;
}

std::string bool_text(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace tarnelo::isam::sheet
