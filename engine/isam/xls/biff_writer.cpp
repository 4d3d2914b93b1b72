/*
 * Builds a BIFF8 workbook stream and stores it in an OLE2 compound file, either as a new workbook
 * or by adding one worksheet to an existing one. The constructor checks its inputs and reads the
 * old workbook's global records. It counts that workbook's XF and FORMAT records to pick indices
 * for three added formats, and it loads the shared strings. write_row appends the new sheet's cell
 * records to cells_ and adds each text to the string table. commit calls build_stream, which
 * copies the old globals with new FORMAT, XF, BOUNDSHEET and rebuilt SST records inserted, moves
 * each old sheet substream, and appends the new sheet. The file is then replaced atomically, and
 * after that write_row refuses further rows.
 */
#include "engine/isam/xls/biff_writer.h"
#include "engine/isam/sheet/excel_date.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/isam/xls/biff_records.h"
#include "platform/fs/fs.h"
#include "platform/text/letter_case.h"
#include "platform/text/text.h"

namespace tarnelo::isam::xls {

using engine::Error;
using engine::JetType;
using engine::Value;

namespace {

// One record as read or to be written: its type, and its payload without the four-byte header.
struct RawRec {
    uint16_t type;
    std::string data;
};

// Reads the bytes as unsigned, so the little-endian helpers see values 0..255 and not
// sign-extended chars.
const unsigned char* ub(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The records of the global part, up to and including its EOF.
std::vector<RawRec> global_records(const std::string& s) {
    std::vector<RawRec> out;
    size_t pos = 0;
    while (true) {
        // pos never passes s.size(), because each advance uses a length already checked against
        // the bytes that remain, so the unsigned subtraction cannot wrap. If fewer than four bytes
        // are left before an EOF, the global part is cut short.
        if (s.size() - pos < 4) throw Error("已有的 Excel 工作簿已损坏，无法在其中添加工作表");
        uint16_t type = rec::get16(ub(s) + pos), len = rec::get16(ub(s) + pos + 2);
        if (s.size() - pos - 4 < len) throw Error("已有的 Excel 工作簿已损坏，无法在其中添加工作表");
        out.push_back({type, s.substr(pos + 4, len)});
        pos += 4 + size_t{len};
        // The global part ends at its first EOF. The sheet substreams after it are handled by
        // put_old_sheets.
        if (type == rec::kEof) return out;
    }
}

// Moves the stream positions an old sheet's INDEX record holds by delta, and cuts the sheet after its EOF.
std::string moved_substream(std::string sub, int64_t delta) {
    size_t pos = 0;
    // depth counts nested BOF/EOF pairs, so that only the sheet's own EOF ends the slice. The
    // first BOF is the sheet's own and is not counted.
    int depth = 0;
    bool first = true;
    while (sub.size() - pos >= 4) {
        uint16_t type = rec::get16(ub(sub) + pos), len = rec::get16(ub(sub) + pos + 2);
        if (sub.size() - pos - 4 < len) break;
        if (type == rec::kBof && !first) ++depth;
        if (type == rec::kEof) {
            if (depth == 0) {  // the sheet ends here; what follows is padding
                // For example, a 5000-byte slice whose own EOF ends at byte 4800 is cut to 4800
                // bytes, which drops the bytes before the next sheet's start.
                sub.resize(pos + 4 + len);
                break;
            }
            --depth;
        }
        // Only the sheet's own INDEX record is changed. Each nonzero 32-bit word from payload byte
        // 12 on is shifted by delta. For example, 9000 in a sheet moved from 8000 to 8600 becomes
        // 9600. Zero words stay zero.
        if (type == rec::kIndex && depth == 0 && len >= 16) {
            for (size_t at = 12; at + 4 <= len; at += 4) {
                uint32_t v = rec::get32(ub(sub) + pos + 4 + at);
                if (v) rec::set32(sub, pos + 4 + at, static_cast<uint32_t>(v + delta));
            }
        }
        first = false;
        pos += 4 + size_t{len};
    }
    return sub;
}

// The character count takes one byte, so callers pass at most 255 units; sheet names are checked
// to 31. Option byte 1 marks two-byte characters, which is how the units are written.
std::string short_unicode(const std::u16string& s) {
    std::string out;
    out.push_back(static_cast<char>(s.size()));
    out.push_back(1);
    for (char16_t c : s) rec::put16(out, c);
    return out;
}
// The same layout with a 16-bit count, as the FORMAT records written here use.
std::string long_unicode(const std::u16string& s) {
    std::string out;
    rec::put16(out, static_cast<uint32_t>(s.size()));
    out.push_back(1);
    for (char16_t c : s) rec::put16(out, c);
    return out;
}

// The callers pass kind 0x0005 for the workbook globals and 0x0010 for the new worksheet.
std::string bof(uint16_t kind) {
    std::string d;
    rec::put16(d, 0x0600);
    rec::put16(d, kind);
    rec::put16(d, 0x0DBB);  // build
    rec::put16(d, 0x07CC);  // year
    rec::put32(d, 0x000100C1);
    rec::put32(d, 0x00000406);
    return d;
}

// Height comes first and weight fourth, and the name follows as a short string.
std::string font(const std::u16string& name, uint16_t height, uint16_t weight) {
    std::string d;
    rec::put16(d, height);
    rec::put16(d, 0);
    rec::put16(d, 0x7FFF);
    rec::put16(d, weight);
    rec::put16(d, 0);
    d.append(4, '\0');
    d += short_unicode(name);
    return d;
}

// A 20-byte payload: font index, format index, the protection word, alignment bytes, the byte
// given as used, then zeroed border words.
std::string xf(uint16_t font_index, uint16_t format, bool style, uint8_t used) {
    std::string d;
    rec::put16(d, font_index);
    rec::put16(d, format);
    rec::put16(d, style ? 0xFFF5 : 0x0001);  // locked; a style's parent field is all ones
    d.push_back(0x20);                       // bottom-aligned
    d.push_back(0);
    d.push_back(0);
    d.push_back(static_cast<char>(used));
    rec::put32(d, 0);
    rec::put32(d, 0);
    rec::put16(d, 0x20C0);  // automatic pattern colours
    return d;
}

// The global records of a workbook without sheets.
std::vector<RawRec> empty_globals() {
    std::vector<RawRec> g;
    g.push_back({rec::kBof, bof(0x0005)});
    std::string cp;
    rec::put16(cp, 1200);
    g.push_back({rec::kCodePage, cp});
    std::string w1;
    for (uint32_t v : {0u, 0u, 0x4000u, 0x2000u, 0x0038u, 0u, 0u, 1u, 0x0258u}) rec::put16(w1, v);
    g.push_back({rec::kWindow1, w1});
    std::string dm;
    rec::put16(dm, 0);
    g.push_back({rec::kDateMode, dm});
    // Four fonts. Index 1 gets weight 700 and the others get 400.
    for (int i = 0; i < 4; ++i) g.push_back({rec::kFont, font(u"Arial", 200, i == 1 ? 700 : 400)});
    // XFs 0..14 are style XFs and XF 15 is the one cell XF. The header and plain cells use 15,
    // which is why xf_base_ defaults to 16 for the three added XFs.
    for (int i = 0; i < 15; ++i)
        g.push_back({rec::kXf, xf(i >= 1 && i <= 4 ? (i <= 2 ? 1 : 2) : 0, 0, true, i == 0 ? 0 : 0xF4)});
    g.push_back({rec::kXf, xf(0, 0, false, 0)});
    std::string style;
    rec::put16(style, 0x8000);
    style.push_back(0);
    style.push_back(static_cast<char>(0xFF));
    g.push_back({rec::kStyle, style});
    g.push_back({rec::kEof, {}});
    return g;
}

// Appends a cell record: row, column, format, then the value bytes.
void put_cell(std::string& out, uint16_t type, uint32_t row, uint32_t col, uint16_t xf_index, const void* value,
              size_t n) {
    // The whole record is built in a stack buffer sized for the largest value the callers pass (8
    // bytes) and appended in one call, which keeps the cost per cell low.
    unsigned char b[4 + 6 + 8];
    size_t len = 6 + n;
    // The length 6+n covers the row, column and XF index words plus the value.
    b[0] = type & 0xFF, b[1] = type >> 8, b[2] = len & 0xFF, b[3] = static_cast<unsigned char>(len >> 8);
    b[4] = row & 0xFF, b[5] = (row >> 8) & 0xFF, b[6] = col & 0xFF, b[7] = (col >> 8) & 0xFF;
    b[8] = xf_index & 0xFF, b[9] = static_cast<unsigned char>(xf_index >> 8);
    std::memcpy(b + 10, value, n);
    out.append(reinterpret_cast<const char*>(b), 4 + len);
}
void put_cell_u32(std::string& out, uint16_t type, uint32_t row, uint32_t col, uint16_t xf_index, uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    put_cell(out, type, row, col, xf_index, b, 4);
}

// Only whole numbers in the signed 30-bit range become RK: the value is shifted left two bits with
// bit 1 set. For example, 5.0 gives (5<<2)|2 = 22, and -1.0 gives 0xFFFFFFFE. 0.5, 1e9, NaN and
// infinities fail a test and are written as NUMBER.
bool fits_rk(double v, uint32_t& rk) {
    if (v == std::floor(v) && v >= -536870912.0 && v <= 536870911.0) {
        rk = (static_cast<uint32_t>(static_cast<int32_t>(v)) << 2) | 2;
        return true;
    }
    return false;
}

bool sheet_name_ok(const std::u16string& n) {
    // The length counts UTF-16 units, so a character outside the BMP uses two of the 31.
    if (n.empty() || n.size() > 31 || n.front() == u'\'' || n.back() == u'\'') return false;
    for (char16_t c : n)
        if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']' || c < 0x20)
            return false;
    return true;
}

// The shared-string table as SST and CONTINUE records, with its EXTSST index. base is the stream position
// where the records start.
void put_sst(std::string& out, uint32_t refs, const std::vector<SstEntry>& old_entries,
             const std::vector<std::u16string>& added) {
    const size_t total = old_entries.size() + added.size();
    // Strings per EXTSST bucket: at least 8, and enough to need at most 128 buckets. For example,
    // 10000 strings give (10000+127)/128 = 79 per bucket.
    const size_t per_bucket = std::max<size_t>(8, (total + 127) / 128);
    std::string ext;
    rec::put16(ext, static_cast<uint32_t>(per_bucket));

    std::string buf;
    // The first record is SST, carrying the reference count and the unique count. flush switches
    // every later record to CONTINUE.
    uint16_t type = rec::kSst;
    rec::put32(buf, refs);
    rec::put32(buf, static_cast<uint32_t>(total));
    auto flush = [&] {
        rec::put_record(out, type, buf);
        type = rec::kContinue;
        buf.clear();
    };
    auto room = [&] { return rec::kMaxPayload - buf.size(); };
    auto put_entry = [&](size_t i, const std::u16string& chars, const std::string& runs, const std::string& extra) {
        bool wide = std::any_of(chars.begin(), chars.end(), [](char16_t c) { return c > 0xFF; });
        size_t w = wide ? 2 : 1;
        size_t header = 3 + (runs.empty() ? 0 : 2) + (extra.empty() ? 0 : 4);
        // An entry's header and its first character are never split across records, so a new
        // record starts when both do not fit.
        if (room() < header + (chars.empty() ? 0 : w)) flush();
        if (i % per_bucket == 0) {
            // For each bucket's first string, EXTSST records its absolute position in the stream
            // and its offset within the current record, header included. Both are valid because
            // out holds the stream from its start.
            rec::put32(ext, static_cast<uint32_t>(out.size() + 4 + buf.size()));
            rec::put16(ext, static_cast<uint32_t>(4 + buf.size()));
            rec::put16(ext, 0);
        }
        rec::put16(buf, static_cast<uint32_t>(chars.size()));
        // Option byte: bit 0 for two-byte characters, bit 3 when a run count follows, bit 2 when
        // an extended-data length follows.
        buf.push_back(static_cast<char>((wide ? 1 : 0) | (runs.empty() ? 0 : 8) | (extra.empty() ? 0 : 4)));
        if (!runs.empty()) rec::put16(buf, static_cast<uint32_t>(runs.size() / 4));
        if (!extra.empty()) rec::put32(buf, static_cast<uint32_t>(extra.size()));
        size_t at = 0;
        while (at < chars.size()) {
            // Characters are split at record boundaries, and k is zero when not even one fits. For
            // example, with 3 bytes left and wide text, 1 character goes in and the next pass
            // flushes.
            size_t k = std::min(chars.size() - at, room() / w);
            if (k == 0) {
                flush();
                buf.push_back(static_cast<char>(wide ? 1 : 0));  // a continued text repeats its option byte
                continue;
            }
            for (size_t j = 0; j < k; ++j) {
                if (wide)
                    rec::put16(buf, chars[at + j]);
                else
                    buf.push_back(static_cast<char>(chars[at + j]));
            }
            at += k;
        }
        // Each formatting run takes 4 bytes and is never split across records.
        for (size_t r = 0; r < runs.size(); r += 4) {
            if (room() < 4) flush();
            buf.append(runs, r, 4);
        }
        // The extended block may be split at any byte.
        for (size_t e = 0; e < extra.size();) {
            if (room() == 0) flush();
            size_t k = std::min(room(), extra.size() - e);
            buf.append(extra, e, k);
            e += k;
        }
    };
    // Old strings keep indices 0..n-1 and new ones follow, matching the ids string_index handed
    // out.
    for (size_t i = 0; i < old_entries.size(); ++i)
        put_entry(i, old_entries[i].chars, old_entries[i].runs, old_entries[i].ext);
    static const std::string none;
    for (size_t i = 0; i < added.size(); ++i) put_entry(old_entries.size() + i, added[i], none, none);
    flush();
    // The new EXTSST follows the SST. The old EXTSST and its CONTINUE records are dropped by
    // put_globals.
    rec::put_record(out, rec::kExtSst, ext);
}

}  // namespace

SheetWriter::SheetWriter(std::string path, std::string sheet_name, std::vector<engine::Column> columns)
    : path_(std::move(path)), sheet_name_(std::move(sheet_name)), columns_(std::move(columns)) {
    if (columns_.size() > kMaxCols)
        throw Error("表有 " + std::to_string(columns_.size()) +
                    " 列，超过了 Excel 97-2003 工作表最多 256 列的限制，无法导出");
    if (columns_.empty()) throw Error("没有可导出的列");
    std::u16string name16 = tarnelo::text::utf8_to_utf16(sheet_name_);
    if (!sheet_name_ok(name16))
        throw Error("“" + sheet_name_ + "”不能作为 Excel 工作表名（最多 31 个字符，不能含 : \\ / ? * [ ]）");
    if (fs::exists(path_)) {
        // Held until the new workbook is in place: a second writer must not add its sheet to the old one.
        lock_ = std::make_unique<fs::ReplaceLock>(path_);
        if (!lock_->ok()) throw Error("Excel 文件正由另一个操作写入，请稍后再试：" + path_);
        auto wb = Workbook::open(path_);  // throws for encrypted and broken files
        if (wb->biff() < 8) throw Error("已有的工作簿是 Excel 5.0/95 格式，不能在其中添加工作表：" + path_);
        // Dates in the new sheet are converted for the existing workbook's date system.
        date1904_ = wb->date1904();
        // Names are compared case-folded, so "Sheet1" and "SHEET1" collide.
        for (const auto& s : wb->sheets())
            if (tarnelo::text::fold_case(tarnelo::text::utf8_to_utf16(s.name)) == tarnelo::text::fold_case(name16))
                throw Error("工作簿中已有名为“" + s.name + "”的工作表");
        // The whole compound file is kept, so that commit can write it back with only the Workbook
        // stream replaced.
        old_file_ = std::make_unique<OleFile>(read_ole(path_));
        OleNode* node = old_file_->find("Workbook");
        if (!node) throw Error("已有的工作簿无法识别，不能在其中添加工作表：" + path_);
        old_stream_ = node->data;
        auto globals = global_records(old_stream_);
        uint16_t xfs = 0;
        // Starting at 163 gives fmt_base_ 164 when there are no FORMAT records, the same as its
        // default.
        int max_fmt = 163;
        std::vector<std::string_view> sst;
        bool in_sst = false;
        for (const auto& r : globals) {
            // The SST payload and the CONTINUE records right after it are collected in order for
            // parse_sst. Any other record ends the run.
            if (in_sst && r.type == rec::kContinue) {
                sst.push_back(r.data);
                continue;
            }
            in_sst = r.type == rec::kSst;
            if (in_sst) sst.push_back(r.data);
            if (r.type == rec::kXf) ++xfs;
            if (r.type == rec::kFormat && r.data.size() >= 2) max_fmt = std::max<int>(max_fmt, rec::get16(ub(r.data)));
        }
        // Three FORMATs and three XFs are added, so room is needed for them. For example, 3998
        // existing XFs give 4001 and are refused.
        if (xfs + 3 > 4000 || max_fmt + 3 > 0xFFFF) throw Error("已有的工作簿格式过多，不能在其中添加工作表");
        // The added XFs follow the last existing one, so the first of them has an index equal to
        // the existing XF count.
        xf_base_ = xfs;
        fmt_base_ = static_cast<uint16_t>(max_fmt + 1);
        if (!sst.empty()) {
            old_strings_ = parse_sst(sst);
            // The SST's first word is the total reference count. It is kept so that the rewritten
            // SST adds the new sheet's references to it.
            old_refs_ = rec::get32(reinterpret_cast<const unsigned char*>(sst[0].data()));
        }
    }
    // The header row: the column names as text.
    for (size_t c = 0; c < columns_.size(); ++c)
        put_cell_u32(cells_, rec::kLabelSst, 0, static_cast<uint32_t>(c), 15, string_index(columns_[c].name));
    rows_ = 1;
}

uint32_t SheetWriter::string_index(const std::string& utf8) {
    // Every call counts a reference, repeats included. A new text gets the next id after the old
    // table's strings, so old ids stay valid. For example, with 100 old strings the first new text
    // gets 100, and the same text later returns 100 again.
    ++refs_;
    auto it = string_ids_.find(utf8);
    if (it != string_ids_.end()) return it->second;
    std::u16string s = tarnelo::text::utf8_to_utf16(utf8);
    // The limit is counted in UTF-16 units.
    if (s.size() > kMaxTextChars) throw Error("有文本超过 Excel 单元格最多 32767 个字符的限制，无法导出");
    uint32_t id = static_cast<uint32_t>(old_strings_.size() + new_strings_.size());
    new_strings_.push_back(std::move(s));
    string_ids_.emplace(utf8, id);
    return id;
}

void SheetWriter::put_number(uint32_t row, uint32_t col, uint16_t xf_index, double v) {
    uint32_t rk;
    if (fits_rk(v, rk)) {
        put_cell_u32(cells_, rec::kRk, row, col, xf_index, rk);
    } else {
        std::string d;
        rec::put_f64(d, v);
        put_cell(cells_, rec::kNumber, row, col, xf_index, d.data(), 8);
    }
}

void SheetWriter::write_row(const std::vector<Value>& row) {
    if (committed_) throw Error("工作表已写完");
    // When fewer than 32 bytes per column remain, the capacity at least doubles, starting from 1
    // MiB. A NUMBER cell takes 18 bytes, so a row rarely triggers more than one growth.
    if (cells_.capacity() - cells_.size() < 32 * columns_.size())
        cells_.reserve(std::max<size_t>(cells_.capacity() * 2, 1 << 20));
    // rows_ includes the header, so the last data row has index 65535.
    if (rows_ >= kMaxRows) throw Error("表的行数超过了 Excel 97-2003 工作表最多 65536 行（含表头）的限制，无法导出");
    const uint32_t r = rows_;
    // Values beyond the column count are ignored, and a short row leaves the rest of its cells
    // blank.
    for (size_t c = 0; c < columns_.size() && c < row.size(); ++c) {
        const Value& v = row[c];
        const JetType type = columns_[c].type;
        // Nulls and binary values produce no cell at all; neither does empty text, just below.
        if (engine::is_null(v) || std::holds_alternative<engine::Blob>(v)) continue;
        if (const auto* s = std::get_if<std::string>(&v)) {
            if (s->empty()) continue;
            // Decimal text that parses completely is stored as a number. For example, "12.50"
            // becomes 12.5, while "12.50 kg" stays a text cell.
            if (type == JetType::Decimal) {
                char* end = nullptr;
                double d = std::strtod(s->c_str(), &end);
                if (end && *end == '\0') {
                    put_number(r, static_cast<uint32_t>(c), 15, d);
                    continue;
                }
            }
            put_cell_u32(cells_, rec::kLabelSst, r, static_cast<uint32_t>(c), 15, string_index(*s));
            continue;
        }
        double num = std::holds_alternative<std::int64_t>(v) ? static_cast<double>(std::get<std::int64_t>(v))
                                                             : std::get<double>(v);
        // Any nonzero value is stored as 1, and zero as 0.
        if (type == JetType::Bit) {
            const unsigned char b[2] = {static_cast<unsigned char>(num != 0 ? 1 : 0), 0};
            put_cell(cells_, rec::kBoolErr, r, static_cast<uint32_t>(c), 15, b, 2);
        } else if (type == JetType::DateTime) {
            // A whole-day value uses the date XF (xf_base_), and one with a time part uses the
            // date-and-time XF (xf_base_+1).
            bool whole = num == std::floor(num);
            put_number(r, static_cast<uint32_t>(c), static_cast<uint16_t>(xf_base_ + (whole ? 0 : 1)),
                       sheet::excel_from_jet(num, date1904_));
        } else if (type == JetType::Currency) {
            // The money XF is the third added one, xf_base_+2.
            put_number(r, static_cast<uint32_t>(c), static_cast<uint16_t>(xf_base_ + 2), num);
        } else {
            put_number(r, static_cast<uint32_t>(c), 15, num);
        }
    }
    ++rows_;
}

namespace {

// Our formats and cell formats: date, date and time, money.
struct OurFormats {
    std::vector<RawRec> formats, xfs;
};

OurFormats our_formats(uint16_t fmt_base) {
    OurFormats out;
    const char16_t* codes[] = {u"yyyy\\-mm\\-dd", u"yyyy\\-mm\\-dd\\ hh:mm:ss",
                               u"\"\u00A5\"#,##0.00;\\-\"\u00A5\"#,##0.00"};
    // Format i gets index fmt_base+i, and XF i points at it. This matches the order xf_base_+0/1/2
    // that write_row uses.
    for (int i = 0; i < 3; ++i) {
        std::string d;
        rec::put16(d, static_cast<uint32_t>(fmt_base + i));
        d += long_unicode(codes[i]);
        out.formats.push_back({rec::kFormat, d});
        out.xfs.push_back({rec::kXf, xf(0, static_cast<uint16_t>(fmt_base + i), false, 0x04)});
    }
    return out;
}

}  // namespace

std::vector<size_t> SheetWriter::put_globals(std::string& out, uint16_t sheet_count) {
    std::vector<RawRec> globals = old_file_ ? global_records(old_stream_) : empty_globals();
    // Ours go after the workbook's own so that no index in it moves.
    const OurFormats ours = our_formats(fmt_base_);
    std::string sheet_rec_name = short_unicode(tarnelo::text::utf8_to_utf16(sheet_name_));

    // The positions of the first and last XF and of the last BOUNDSHEET decide where the added
    // records are inserted.
    size_t first_xf = globals.size(), last_xf = 0, last_bound = 0;
    bool has_bound = false, has_sst = false;
    for (size_t i = 0; i < globals.size(); ++i) {
        if (globals[i].type == rec::kXf) first_xf = std::min(first_xf, i), last_xf = i;
        if (globals[i].type == rec::kBoundSheet) last_bound = i, has_bound = true;
        if (globals[i].type == rec::kSst) has_sst = true;
    }

    std::vector<size_t> bound_pos;  // where each BOUNDSHEET's offset stands in out
    auto put_bound = [&](std::string data) {
        // Records where this record's 4-byte stream offset sits, right after the header, so it can
        // be patched once the sheet positions are known.
        bound_pos.push_back(out.size() + 4);
        rec::put_record(out, rec::kBoundSheet, data);
    };
    auto put_new_bound = [&] {
        // Four bytes of offset are filled in later, two more bytes are zero, and then comes the
        // name.
        std::string d(6, '\0');
        d += sheet_rec_name;
        put_bound(d);
    };
    auto put_strings = [&] { put_sst(out, old_refs_ + refs_, old_strings_, new_strings_); };
    // skip_continue drops the CONTINUE records of an old SST or EXTSST, because put_sst writes its
    // own.
    bool skip_continue = false;
    for (size_t i = 0; i < globals.size(); ++i) {
        const RawRec& r = globals[i];
        if (r.type == rec::kContinue && skip_continue) continue;
        skip_continue = false;
        // The added FORMAT records go just before the first XF.
        if (i == first_xf)
            for (const auto& f : ours.formats) rec::put_record(out, f.type, f.data);
        if (r.type == rec::kEof) {
            // Globals without a BOUNDSHEET or without an SST get them here, just before the EOF.
            if (!has_bound) put_new_bound();
            if (!has_sst) put_strings();
            rec::put_record(out, rec::kEof, {});
            break;
        }
        if (r.type == rec::kBoundSheet) {
            put_bound(r.data);
        } else if (r.type == rec::kSst) {
            // When no BOUNDSHEET exists at all, the new one is placed before the string table.
            // has_bound then keeps a second one from being added at EOF.
            if (!has_bound) {
                put_new_bound();
                has_bound = true;
            }
            put_strings();
            skip_continue = true;
        } else if (r.type == rec::kExtSst) {
            skip_continue = true;
        } else if (r.type == rec::kSupBook && r.data.size() == 4 && rec::get16(ub(r.data) + 2) == 0x0401) {
            std::string d = r.data;
            rec::set16(d, 0, sheet_count);  // the workbook's own sheets, counted
            rec::put_record(out, r.type, d);
        } else {
            rec::put_record(out, r.type, r.data);
        }
        // The added XFs follow the last existing XF, so they get indices xfs..xfs+2, as the
        // constructor computed.
        if (i == last_xf)
            for (const auto& x : ours.xfs) rec::put_record(out, x.type, x.data);
        // The new BOUNDSHEET follows the last old one, so its position comes last in bound_pos, as
        // build_stream expects.
        if (has_bound && i == last_bound && r.type == rec::kBoundSheet) put_new_bound();
    }
    return bound_pos;
}

void SheetWriter::put_old_sheets(std::string& out, const std::vector<SheetEntry>& old_sheets,
                                 const std::vector<size_t>& bound_pos) const {
    std::vector<uint32_t> sorted;
    for (const auto& s : old_sheets) sorted.push_back(s.offset);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < old_sheets.size(); ++i) {
        uint32_t begin = old_sheets[i].offset;
        // Each slice ends where the next sheet in stream order begins, or at the stream end for
        // the last one. This also holds when BOUNDSHEET order differs from stream order.
        auto next = std::upper_bound(sorted.begin(), sorted.end(), begin);
        size_t end = next == sorted.end() ? old_stream_.size() : *next;
        // bound_pos[i] is paired with old_sheets[i], so sheets() must list the sheets in
        // BOUNDSHEET order.
        rec::set32(out, bound_pos[i], static_cast<uint32_t>(out.size()));
        // For example, a sheet at 12000 in the old stream written at 12500 gets delta +500. delta
        // may also be negative.
        int64_t delta = static_cast<int64_t>(out.size()) - begin;
        out += moved_substream(old_stream_.substr(begin, end - begin), delta);
    }
}

void SheetWriter::put_new_sheet(std::string& out, bool only_sheet) const {
    rec::put_record(out, rec::kBof, bof(0x0010));
    std::string dim;
    // First row 0, row limit rows_ (one past the last row), first column 0, column limit equal to
    // the column count, then a zero word.
    rec::put32(dim, 0);
    rec::put32(dim, rows_);
    rec::put16(dim, 0);
    rec::put16(dim, static_cast<uint32_t>(columns_.size()));
    rec::put16(dim, 0);
    rec::put_record(out, rec::kDimensions, dim);
    out += cells_;
    std::string w2;
    rec::put16(w2, only_sheet ? 0x06B6 : 0x00B6);  // the only sheet is the selected one
    for (int i = 0; i < 2; ++i) rec::put16(w2, 0);
    rec::put16(w2, 0x40);
    for (int i = 0; i < 5; ++i) rec::put16(w2, 0);
    rec::put_record(out, rec::kWindow2, w2);
    rec::put_record(out, rec::kEof, {});
}

std::string SheetWriter::build_stream() {
    std::vector<SheetEntry> old_sheets;
    // The old sheet list, with each sheet's stream offset, is read again from the kept stream.
    if (old_file_) old_sheets = Workbook(old_stream_).sheets();
    std::string out;
    out.reserve(old_stream_.size() + cells_.size() + 64 * (new_strings_.size() + 64) + 4096);
    // The count passed on includes the new sheet.
    const std::vector<size_t> bound_pos = put_globals(out, static_cast<uint16_t>(old_sheets.size() + 1));
    // The old sheets as they were, each moved to its new place, then the new one.
    put_old_sheets(out, old_sheets, bound_pos);
    // The new sheet's BOUNDSHEET, last in bound_pos, gets the position right after the old sheets.
    rec::set32(out, bound_pos.back(), static_cast<uint32_t>(out.size()));
    put_new_sheet(out, old_sheets.empty());
    // Excel wants a workbook stream of at least 4096 bytes, out of the compound file's small-block area.
    if (out.size() < 4096) out.resize(4096, '\0');
    return out;
}

void SheetWriter::commit() {
    if (committed_) return;
    OleFile file;
    // replace decides whether out.commit may overwrite a file that already exists.
    const bool replace = old_file_ != nullptr;
    // build_stream below only tests old_file_ against null and reads old_stream_, so moving the
    // compound file out first does not affect it.
    if (old_file_) file = std::move(*old_file_);
    file.root.storage = true;
    std::string stream = build_stream();
    // An existing Workbook node gets the new data. A new file gets the node as the root's first
    // child.
    if (OleNode* node = file.find("Workbook")) {
        node->data = std::move(stream);
    } else {
        OleNode n;
        n.name = "Workbook";
        n.data = std::move(stream);
        file.root.children.insert(file.root.children.begin(), std::move(n));
    }
    fs::AtomicFile out(path_);
    if (!out.ok()) throw Error("无法在 Excel 文件所在的文件夹中写出文件：" + path_ + "（" + out.opened().why() + "）");
    // Into the temporary file itself: the library would otherwise make a hidden file of its own beside it.
    write_ole(out.stream(), file, path_);
    // The check runs after the write, so a replacement made during it is still caught before the
    // temporary file is moved in.
    if (lock_ && !lock_->still_current())
        throw Error("Excel 文件在写入期间被其他程序替换，未能写入工作表“" + sheet_name_ + "”：" + path_);
    // A new workbook never replaces one that appeared meanwhile.
    if (const fs::Result r = out.commit(replace); !r) {
        if (r.code() == EEXIST)
            throw Error("Excel 文件在写入期间由另一个操作建立，未能写入工作表“" + sheet_name_ + "”：" + path_);
        throw Error("无法写出 Excel 文件：" + path_ + "（" + r.why() + "）");
    }
    // Set only on success, after which write_row refuses rows and a further commit does nothing.
    committed_ = true;
}

}  // namespace tarnelo::isam::xls
