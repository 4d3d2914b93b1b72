/*
 * Decodes an Excel BIFF5 or BIFF8 workbook stream into a sheet list, shared strings, number
 * formats and worksheet cells. Workbook::open takes the workbook stream out of the OLE file. The
 * constructor then walks the global records up to the first EOF and keeps the code page, date
 * mode, the XF-to-format table and the sheet list. It also collects SST and CONTINUE payloads,
 * which parse_sst reads through SegmentReader. rows() builds a BiffRows at a sheet's BOF offset;
 * BiffRows scans the sheet once for its last row and its row order, then either decodes records
 * lazily row by row or gathers every cell into a map first. Both paths turn records into cells
 * through decode.
 */
#include "engine/isam/xls/biff_reader.h"
#include "engine/isam/sheet/excel_date.h"

#include <map>
#include <optional>

#include "engine/core/value.h"
#include "engine/isam/xls/biff_records.h"
#include "engine/isam/xls/ole_file.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace tarnelo::isam::xls {

using engine::Error;
using sheet::Cell;

namespace {

// The single message used for any record or field that runs short.
const char* kBroken = "Excel 工作簿已损坏或被截断，无法读取";

// A record's type, its payload as a view into the stream, and the stream offset of its 4-byte
// header.
struct Rec {
    uint16_t type = 0;
    std::string_view data;
    size_t pos = 0;
};

// Next record at pos; false at the end of the stream. Throws when a record runs past the end.
bool next_rec(const std::string& s, size_t& pos, Rec& r) {
    // The header is a 16-bit type followed by a 16-bit payload length, both little-endian.
    if (pos >= s.size()) return false;
    if (s.size() - pos < 4) throw Error(kBroken);
    auto p = reinterpret_cast<const unsigned char*>(s.data() + pos);
    size_t len = rec::get16(p + 2);
    // The check uses subtraction so that pos + 4 + len cannot overflow; with size 10, pos 4 and
    // len 4, 10 - 4 - 4 = 2 < 4 throws.
    if (s.size() - pos - 4 < len) throw Error(kBroken);
    r.type = rec::get16(p);
    r.data = std::string_view(s.data() + pos + 4, len);
    r.pos = pos;
    pos += 4 + len;
    return true;
}

const unsigned char* bytes(std::string_view v) { return reinterpret_cast<const unsigned char*>(v.data()); }

// Throws kBroken unless v holds at least n bytes.
void need(std::string_view v, size_t n) {
    if (v.size() < n) throw Error(kBroken);
}

// Reads across an SST record and its CONTINUE records: character data that crosses into the next
// record starts there with a fresh option byte.
class SegmentReader {
public:
    explicit SegmentReader(const std::vector<std::string_view>& segs) : segs_(segs) {}
    // Moves past exhausted and empty segments, so reads carry on into the next CONTINUE payload.
    bool at_end() {
        while (seg_ < segs_.size() && pos_ >= segs_[seg_].size()) ++seg_, pos_ = 0;
        return seg_ >= segs_.size();
    }
    uint8_t byte() {
        if (at_end()) throw Error(kBroken);
        return static_cast<uint8_t>(segs_[seg_][pos_++]);
    }
    // Little-endian, and may straddle a segment boundary; bytes 0x34 0x12 give 0x1234.
    uint16_t u16() {
        uint16_t a = byte();
        return static_cast<uint16_t>(a | (byte() << 8));
    }
    uint32_t u32() {
        uint32_t a = u16();
        return a | (static_cast<uint32_t>(u16()) << 16);
    }
    // Copies bytes across segments with no option byte at boundaries, as used for run and phonetic
    // data.
    std::string raw(size_t n) {
        std::string out;
        while (n > 0) {
            if (at_end()) throw Error(kBroken);
            size_t k = std::min(n, segs_[seg_].size() - pos_);
            out.append(segs_[seg_].substr(pos_, k));
            pos_ += k;
            n -= k;
        }
        return out;
    }
    // On entering a new segment, its first byte is a fresh option flag whose bit 0 selects 16-bit
    // characters; an empty segment is skipped without reading a flag.
    std::u16string chars(size_t n, bool high) {
        std::u16string out;
        // The reservation is capped at 65,536 so that a large count from the file allocates
        // nothing up front.
        out.reserve(std::min<size_t>(n, 1 << 16));
        while (n > 0) {
            if (seg_ >= segs_.size()) throw Error(kBroken);
            if (pos_ >= segs_[seg_].size()) {
                if (++seg_ >= segs_.size()) throw Error(kBroken);
                pos_ = 0;
                if (segs_[seg_].empty()) continue;
                high = static_cast<unsigned char>(segs_[seg_][pos_++]) & 1;
                continue;
            }
            std::string_view s = segs_[seg_];
            size_t avail = (s.size() - pos_) / (high ? 2 : 1);
            // With 16-bit characters and one byte left in the segment, avail is 0, and the record
            // is treated as broken.
            if (avail == 0) throw Error(kBroken);  // half a character
            size_t k = std::min(n, avail);
            for (size_t i = 0; i < k; ++i) {
                if (high) {
                    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(s[pos_]) |
                                                        (static_cast<unsigned char>(s[pos_ + 1]) << 8)));
                    pos_ += 2;
                } else {
                    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(s[pos_++])));
                }
            }
            n -= k;
        }
        return out;
    }

private:
    // Only referenced, so the payload vector must outlive the reader.
    const std::vector<std::string_view>& segs_;
    size_t seg_ = 0, pos_ = 0;
};

// An XLUnicodeString inside one record (cch of 1 or 2 bytes); rich runs and phonetic data skipped.
std::u16string unicode_string(std::string_view d, size_t& at, bool short_count) {
    size_t cch;
    if (short_count) {
        need(d.substr(std::min(at, d.size())), 1);
        cch = bytes(d)[at];
        at += 1;
    } else {
        need(d.substr(std::min(at, d.size())), 2);
        cch = rec::get16(bytes(d) + at);
        at += 2;
    }
    need(d.substr(std::min(at, d.size())), 1);
    uint8_t flags = bytes(d)[at++];
    size_t runs = 0, ext = 0;
    if (flags & 0x08) {
        need(d.substr(std::min(at, d.size())), 2);
        runs = rec::get16(bytes(d) + at);
        at += 2;
    }
    if (flags & 0x04) {
        need(d.substr(std::min(at, d.size())), 4);
        ext = rec::get32(bytes(d) + at);
        at += 4;
    }
    bool high = flags & 1;
    size_t len = cch * (high ? 2 : 1);
    need(d.substr(std::min(at, d.size())), len);
    std::u16string out;
    out.reserve(cch);
    for (size_t i = 0; i < cch; ++i)
        out.push_back(high ? static_cast<char16_t>(rec::get16(bytes(d) + at + 2 * i)) : bytes(d)[at + i]);
    at += len + runs * 4 + ext;
    return out;
}

// Bit 1 set means a 30-bit signed integer in the upper bits; otherwise the upper 30 bits are the
// top of a double whose low 32 bits are zero. Bit 0 divides by 100; rk = (123 << 2) | 3 = 495
// gives 123 / 100 = 1.23.
double rk_value(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

// Any unknown code is shown as #N/A.
std::string error_text(uint8_t code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#N/A";
    }
}

// Cells at column 256 or beyond are dropped both by value_row and by place.
constexpr uint32_t kMaxCols = 256;

// One worksheet's cells, row after row. When the file keeps its rows in order (as Excel writes them)
// the records are decoded as they come; otherwise the cells are gathered first.
class BiffRows : public sheet::SheetRows {
public:
    // The first pass only learns last_row_ and whether row numbers ever decrease. Records between
    // a nested BOF and its matching EOF are skipped through depth.
    BiffRows(const Workbook& wb, size_t begin) : wb_(wb), s_(wb.stream()) {
        size_t pos = begin;
        Rec r;
        if (!next_rec(s_, pos, r) || r.type != rec::kBof) throw Error(kBroken);
        begin_ = pos;
        int depth = 0;
        std::optional<uint32_t> prev;
        while (true) {
            if (!next_rec(s_, pos, r)) break;  // a sheet without its end record: read what is there
            if (r.type == rec::kBof) ++depth;
            if (r.type == rec::kEof) {
                if (depth == 0) break;
                --depth;
                continue;
            }
            if (depth > 0) continue;
            auto row = value_row(r);
            if (!row) continue;
            // Equal rows keep the order; rows 0, 1, 1, 3, 2 clear ordered_ at the 2.
            if (prev && *row < *prev) ordered_ = false;
            prev = row;
            if (!last_row_ || *row > *last_row_) last_row_ = row;
        }
        // end_ is just past the sheet's EOF, or the stream end when that EOF is missing.
        end_ = pos;
        pos_ = begin_;
        if (!ordered_) gather();
    }

    // Yields every row from 0 through last_row_, with an empty vector for rows that have no cells,
    // then returns false.
    bool next_row(std::vector<Cell>& cells) override {
        cells.clear();
        if (!last_row_ || next_ > *last_row_) return false;
        if (!ordered_) {
            auto it = gathered_.find(next_);
            // Cells are moved out of the map, so each row can be read only once.
            if (it != gathered_.end()) cells = std::move(it->second);
            ++next_;
            return true;
        }
        // In the lazy path, a record for a later row is held in look_ and stops the reading loop.
        // With records for rows 0 and 2, the first call returns row 0 and holds row 2, the second
        // call returns an empty row 1, and the third places the held cells.
        if (look_row_ == next_) {
            for (auto& [c, cell] : look_) place(cells, c, std::move(cell));
            look_.clear();
            look_row_.reset();
        }
        while (!look_row_ && pos_ < end_) {
            Rec r;
            if (!next_rec(s_, pos_, r)) break;
            if (r.type == rec::kBof) ++depth_;
            if (r.type == rec::kEof) {
                if (depth_ == 0) {
                    pos_ = end_;
                    break;
                }
                --depth_;
                continue;
            }
            if (depth_ > 0) continue;
            decode(
                r,
                [&](uint32_t row, uint32_t col, Cell cell) {
                    if (row == next_) {
                        place(cells, col, std::move(cell));
                    } else {
                        look_row_ = row;
                        look_.emplace_back(col, std::move(cell));
                    }
                },
                [&](uint32_t row, uint32_t col) -> Cell* {
                    // Lets a STRING record fill a formula cell in the current row or in the held
                    // row.
                    if (row == next_ && col < cells.size()) return &cells[col];
                    if (look_row_ == row)
                        for (auto& [c, cell] : look_)
                            if (c == col) return &cell;
                    return nullptr;
                });
        }
        ++next_;
        return true;
    }

private:
    // Grows the row with empty cells up to col + 1; e.g. col 3 in an empty row gives four cells.
    static void place(std::vector<Cell>& cells, uint32_t col, Cell cell) {
        if (col >= kMaxCols) return;
        if (cells.size() <= col) cells.resize(col + 1);
        cells[col] = std::move(cell);
    }

    // The row of a record that holds a value, if it is one.
    std::optional<uint32_t> value_row(const Rec& r) const {
        switch (r.type) {
        case rec::kLabelSst:
        case rec::kLabel:
        case rec::kRString:
        case rec::kRk:
        case rec::kMulRk:
        case rec::kNumber:
        case rec::kBoolErr:
        case rec::kFormula:
            if (r.data.size() < 4) return std::nullopt;
            if (rec::get16(bytes(r.data) + 2) >= kMaxCols) return std::nullopt;
            return rec::get16(bytes(r.data));
        default: return std::nullopt;
        }
    }

    // The second pass, used when rows are out of order, decodes all cells into a map keyed by row;
    // a later record for the same cell overwrites the earlier one.
    void gather() {
        size_t pos = begin_;
        int depth = 0;
        Rec r;
        while (pos < end_ && next_rec(s_, pos, r)) {
            if (r.type == rec::kBof) ++depth;
            if (r.type == rec::kEof) {
                if (depth == 0) break;
                --depth;
                continue;
            }
            if (depth > 0) continue;
            decode(
                r, [&](uint32_t row, uint32_t col, Cell cell) { place(gathered_[row], col, std::move(cell)); },
                [&](uint32_t row, uint32_t col) -> Cell* {
                    auto it = gathered_.find(row);
                    if (it == gathered_.end() || col >= it->second.size()) return nullptr;
                    return &it->second[col];
                });
        }
    }

    // A date-formatted number is converted to the engine's date value through the workbook's 1904
    // flag. Currency and other non-General formats also get their display text.
    Cell number_cell(uint16_t xf, double v) const {
        const NumberFormat& f = wb_.xf_format(xf);
        Cell c;
        c.number = v;
        // General numbers and dates leave `shown` to the sheet layer, which renders them the same way.
        if (f.kind == NumberFormat::Kind::Date) {
            c.kind = Cell::Kind::Date;
            c.number = sheet::jet_from_excel(v, wb_.date1904());
        } else {
            c.kind = f.kind == NumberFormat::Kind::Currency ? Cell::Kind::Currency : Cell::Kind::Number;
            if (f.kind != NumberFormat::Kind::General) c.shown = format_number(v, f, wb_.date1904());
        }
        return c;
    }

    // An empty string gives a default Cell rather than a Text cell.
    static Cell text_cell(std::string t) {
        Cell c;
        if (t.empty()) return c;
        c.kind = Cell::Kind::Text;
        c.text = std::move(t);
        return c;
    }

    // BIFF8 holds an XLUnicodeString with a 16-bit count; BIFF5 holds a 16-bit byte count and
    // bytes in the workbook's code page.
    std::string label_text(std::string_view d, size_t at) const {
        if (wb_.biff() >= 8) return tarnelo::text::utf16_to_utf8(unicode_string(d, at, false));
        need(d, at + 2);
        size_t n = rec::get16(bytes(d) + at);
        need(d, at + 2 + n);
        return wb_.decode_bytes(d.substr(at + 2, n));
    }

    // emit receives each decoded cell; find locates an already emitted cell so that a STRING
    // record can fill in a formula's text.
    template <class Emit, class Find>
    void decode(const Rec& r, Emit&& emit, Find&& find) {
        std::string_view d = r.data;
        auto p = bytes(d);
        switch (r.type) {
        case rec::kLabelSst: {
            need(d, 10);
            uint32_t i = rec::get32(p + 6);
            const auto& strs = wb_.strings();
            // An SST index past the table gives empty text, and so an empty cell.
            emit(rec::get16(p), rec::get16(p + 2), text_cell(i < strs.size() ? strs[i] : std::string()));
            break;
        }
        case rec::kLabel:
        case rec::kRString:
            need(d, 6);
            emit(rec::get16(p), rec::get16(p + 2), text_cell(label_text(d, 6)));
            break;
        case rec::kRk:
            need(d, 10);
            emit(rec::get16(p), rec::get16(p + 2), number_cell(rec::get16(p + 4), rk_value(rec::get32(p + 6))));
            break;
        case rec::kMulRk: {
            need(d, 6);
            uint32_t row = rec::get16(p), col = rec::get16(p + 2);
            // After row and first column come 6-byte entries of XF and RK, then a 2-byte last
            // column. With 18 bytes, entries sit at 4 and 10, so 2 cells are emitted with
            // consecutive columns.
            for (size_t at = 4; at + 6 <= d.size() - 2; at += 6, ++col)
                emit(row, col, number_cell(rec::get16(p + at), rk_value(rec::get32(p + at + 2))));
            break;
        }
        case rec::kNumber:
            need(d, 14);
            emit(rec::get16(p), rec::get16(p + 2), number_cell(rec::get16(p + 4), rec::get_f64(p + 6)));
            break;
        case rec::kBoolErr: {
            need(d, 8);
            Cell c;
            // Byte 7 tells an error from a boolean; byte 6 holds the value in both cases.
            if (p[7]) {
                c.kind = Cell::Kind::Error;
                c.text = error_text(p[6]);
            } else {
                c.kind = Cell::Kind::Bool;
                c.number = p[6] ? 1 : 0;
                c.shown = p[6] ? "TRUE" : "FALSE";
            }
            emit(rec::get16(p), rec::get16(p + 2), std::move(c));
            break;
        }
        case rec::kFormula: {
            need(d, 14);
            uint32_t row = rec::get16(p), col = rec::get16(p + 2);
            // The 8 result bytes at offset 6 are a double unless their last two bytes are 0xFFFF;
            // in that case byte 6 gives the result type.
            if (rec::get16(p + 12) != 0xFFFF) {
                emit(row, col, number_cell(rec::get16(p + 4), rec::get_f64(p + 6)));
                break;
            }
            Cell c;
            switch (p[6]) {
            case 0:  // the text follows in a STRING record
                c.kind = Cell::Kind::Text;
                // The cell is emitted now and remembered, so that the following STRING record can
                // find it.
                pending_ = {row, col};
                break;
            case 1:
                c.kind = Cell::Kind::Bool;
                c.number = p[8] ? 1 : 0;
                c.shown = p[8] ? "TRUE" : "FALSE";
                break;
            case 2:
                c.kind = Cell::Kind::Error;
                c.text = error_text(p[8]);
                break;
            // Other result types leave the kind Empty, so nothing is emitted.
            default: break;  // an empty text
            }
            if (c.kind != Cell::Kind::Empty) emit(row, col, std::move(c));
            break;
        }
        case rec::kString:
            // A STRING with no pending formula is ignored; empty text turns the cell back to
            // Empty.
            if (pending_) {
                Cell* c = find(pending_->first, pending_->second);
                if (c) {
                    c->text = label_text(d, 0);
                    if (c->text.empty()) c->kind = Cell::Kind::Empty;
                }
                pending_.reset();
            }
            break;
        default: break;
        }
    }

    // Both are references into the Workbook, which must outlive this reader.
    const Workbook& wb_;
    const std::string& s_;
    size_t begin_ = 0, end_ = 0, pos_ = 0;
    // Nesting depth for the lazy pass, which is kept between calls.
    int depth_ = 0;
    bool ordered_ = true;
    std::optional<uint32_t> last_row_;
    uint32_t next_ = 0;
    std::optional<uint32_t> look_row_;
    std::vector<std::pair<uint32_t, Cell>> look_;
    std::map<uint32_t, std::vector<Cell>> gathered_;
    std::optional<std::pair<uint32_t, uint32_t>> pending_;
};

}  // namespace

// The first count (all references) is skipped. The unique count stops the loop, but the end of the
// data can stop it sooner; the reservation is capped at 1 << 20 = 1,048,576 entries.
std::vector<SstEntry> parse_sst(const std::vector<std::string_view>& payloads) {
    SegmentReader in(payloads);
    in.u32();  // references in all
    uint32_t unique = in.u32();
    std::vector<SstEntry> out;
    out.reserve(std::min<uint32_t>(unique, 1 << 20));
    // Some writers count wrongly; the strings run to the end of the records.
    while (out.size() < unique && !in.at_end()) {
        SstEntry e;
        uint16_t cch = in.u16();
        uint8_t flags = in.byte();
        uint16_t runs = (flags & 0x08) ? in.u16() : 0;
        uint32_t ext = (flags & 0x04) ? in.u32() : 0;
        e.chars = in.chars(cch, flags & 1);
        e.runs = in.raw(4u * runs);
        e.ext = in.raw(ext);
        out.push_back(std::move(e));
    }
    return out;
}

std::shared_ptr<const Workbook> Workbook::open(const std::string& path) {
    OleFile ole = read_ole(path);
    // Either stream marks an encrypted package that cannot be read.
    if (ole.find("EncryptedPackage") || ole.find("EncryptionInfo"))
        throw Error("工作簿已加密（设有打开密码），无法读取：" + path);
    OleNode* wb = ole.find("Workbook");
    if (!wb) wb = ole.find("Book");
    // Falls back to a case-insensitive match on a non-storage child of the root.
    if (!wb) {
        for (auto& c : ole.root.children)  // names are matched without regard to case by Excel
            if (!c.storage &&
                (tarnelo::text::ascii_lower(c.name) == "workbook" || tarnelo::text::ascii_lower(c.name) == "book"))
                wb = &c;
    }
    if (!wb) throw Error("文件中没有 Excel 工作簿数据：" + path);
    // The stream bytes are moved out of the OLE node into the workbook.
    return std::make_shared<const Workbook>(std::move(wb->data));
}

Workbook::Workbook(std::string stream) : stream_(std::move(stream)) {
    size_t pos = 0;
    Rec r;
    if (!next_rec(stream_, pos, r)) throw Error("Excel 工作簿是空的，无法读取");
    // These first-record types are refused with a message asking for a resave.
    if (r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409)
        throw Error("不支持 Excel 5.0 以前版本的工作簿，请在 Excel 中另存为 97-2003 格式");
    if (r.type != rec::kBof || r.data.size() < 4) throw Error("不是有效的 Excel 97-2003 工作簿");
    uint16_t version = rec::get16(bytes(r.data));
    // A version of 0x0600 or more means BIFF8. The default code page is 1200 for BIFF8 and 1252
    // otherwise, until a CODEPAGE record replaces it.
    biff_ = version >= 0x0600 ? 8 : 5;
    if (version == 0) biff_ = 5;  // some Excel 5 writers leave it empty
    code_page_ = biff_ >= 8 ? 1200 : 1252;
    std::vector<std::pair<int, std::string>> formats;
    std::vector<uint16_t> xf_fmt;
    std::vector<std::string_view> sst;
    bool in_sst = false;
    while (true) {
        // Global records without their EOF count as a broken workbook.
        if (!next_rec(stream_, pos, r)) throw Error(kBroken);
        // Only CONTINUE records directly after an SST belong to it; any other record ends the
        // table.
        if (in_sst && r.type == rec::kContinue) {
            sst.push_back(r.data);
            continue;
        }
        in_sst = false;
        auto p = bytes(r.data);
        std::string_view d = r.data;
        if (r.type == rec::kEof) break;
        switch (r.type) {
        case rec::kFilePass: throw Error("工作簿已加密（设有打开密码），无法读取");
        case rec::kCodePage:
            need(d, 2);
            code_page_ = rec::get16(p);
            break;
        case rec::kDateMode:
            need(d, 2);
            date1904_ = rec::get16(p) != 0;
            break;
        case rec::kFormat: {
            need(d, 3);
            int index = rec::get16(p);
            std::string code;
            if (biff_ >= 8) {
                size_t at = 2;
                code = tarnelo::text::utf16_to_utf8(unicode_string(d, at, false));
            } else {
                size_t n = p[2];
                need(d, 3 + n);
                code = decode_bytes(d.substr(3, n));
            }
            // Formats are kept with their index and matched to XF records after the loop, because
            // the two may come in any order.
            formats.emplace_back(index, std::move(code));
            break;
        }
        case rec::kXf:
            need(d, 4);
            // The XF's position in this list is the index that cell records use; its format index
            // sits at offset 2.
            xf_fmt.push_back(rec::get16(p + 2));
            break;
        case rec::kBoundSheet: {
            need(d, 7);
            SheetEntry e;
            e.offset = rec::get32(p);
            e.visibility = p[4] & 3;
            e.type = p[5];
            if (biff_ >= 8) {
                size_t at = 6;
                e.name = tarnelo::text::utf16_to_utf8(unicode_string(d, at, true));
            } else {
                size_t n = p[6];
                need(d, 7 + n);
                e.name = decode_bytes(d.substr(7, n));
            }
            sheets_.push_back(std::move(e));
            break;
        }
        case rec::kSst:
            sst.push_back(d);
            in_sst = true;
            break;
        default: break;
        }
    }
    // Only the characters are kept; run and phonetic data are dropped here.
    if (!sst.empty()) {
        auto entries = parse_sst(sst);
        strings_.reserve(entries.size());
        for (auto& e : entries) strings_.push_back(tarnelo::text::utf16_to_utf8(e.chars));
    }
    std::map<int, std::string> by_index(formats.begin(), formats.end());
    xf_formats_.reserve(xf_fmt.size());
    // An XF whose format index has no FORMAT record is classified with an empty code, which leaves
    // built-in indexes to classify_format.
    for (uint16_t f : xf_fmt) {
        auto it = by_index.find(f);
        xf_formats_.push_back(classify_format(f, it == by_index.end() ? std::string() : it->second));
    }
    // Sheet offsets are checked once here, so rows() can seek to them directly.
    for (const auto& s : sheets_)
        if (s.offset >= stream_.size()) throw Error(kBroken);
}

const NumberFormat& Workbook::xf_format(uint16_t xf) const {
    static const NumberFormat general;
    // An XF index with no XF record falls back to a static General format.
    return xf < xf_formats_.size() ? xf_formats_[xf] : general;
}

std::string Workbook::decode_bytes(std::string_view b) const {
    // 0x8000 is read as the Macintosh code page 10000 and 0x8001 as 1252. A code page that cannot
    // be converted falls back to Latin-1, so decoding never throws.
    if (code_page_ == 1200) {  // UTF-16 is not used for 8-bit text; take the bytes as Latin-1
        std::u16string u(b.begin(), b.end());
        for (size_t i = 0; i < b.size(); ++i) u[i] = static_cast<unsigned char>(b[i]);
        return tarnelo::text::utf16_to_utf8(u);
    }
    int cp = code_page_ == 0x8000 ? 10000 : code_page_ == 0x8001 ? 1252 : code_page_;
    try {
        std::string name = cp == 10000 ? "MACINTOSH" : text::code_page_name(cp);
        return text::to_utf8(b, name);
    } catch (const std::exception&) {
        std::u16string u;
        for (unsigned char c : b) u.push_back(c);
        return tarnelo::text::utf16_to_utf8(u);
    }
}

// Only entries of type 0 are listed, in sheet-list order.
std::vector<std::string> Workbook::worksheet_names() const {
    std::vector<std::string> out;
    for (const auto& s : sheets_)
        if (s.type == 0) out.push_back(s.name);
    return out;
}

// Case is ignored for ASCII letters only, and the first match wins.
int Workbook::find_worksheet(std::string_view name) const {
    std::string want = tarnelo::text::ascii_lower(std::string(name));
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].type == 0 && tarnelo::text::ascii_lower(sheets_[i].name) == want) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<sheet::SheetRows> Workbook::rows(int sheet_index) const {
    // The index is into sheets(), so it must come from find_worksheet or from that list.
    if (sheet_index < 0 || static_cast<size_t>(sheet_index) >= sheets_.size()) throw Error("工作表不存在");
    return std::make_unique<BiffRows>(*this, sheets_[static_cast<size_t>(sheet_index)].offset);
}

}  // namespace tarnelo::isam::xls
