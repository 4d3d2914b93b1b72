// Writing .dbf files. Rows are first spooled to an anonymous file, so that field widths fit the data (a text too
// long for a character field becomes a memo, numbers get the decimals they need) without holding rows in memory;
// commit writes the table, its memo file and its code-page mark under temporary names and puts them in place.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <unistd.h>

#include "engine/isam/dbase/dbase_driver.h"
#include "engine/isam/dbase/dbf_common.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/text/ascii.h"

namespace tarnelo::isam::dbase {

namespace {

// Writes rows as a dBASE table in the system code page. DbfTarget's constructor sets up a Plan for
// each column and picks unique field names. write converts each value into a tagged entry in a
// temporary spool file, while the Plan records the widest text and the digit counts seen. commit
// fixes each field's type and width in choose_fields, then reads the spool back in the same order
// to write the .dbf and any .dbt through MemoFile. It writes a .cpg and moves the files into
// place, table first. kMaxChar and kMaxNumeric cap character and numeric widths.
constexpr unsigned kMaxChar = 254;
constexpr unsigned kMaxNumeric = 20;

// Groups engine types by how their values are spooled and which field types they can become.
enum class Kind { Text, Integer, Real, Date, Logical };

// Anything not numeric, date or bit, including memo, GUID and binary, is handled as text.
Kind kind_of(JetType t) {
    switch (t) {
    case JetType::Long:
    case JetType::Integer:
    case JetType::Byte:
    case JetType::AutoNumber: return Kind::Integer;
    case JetType::Single:
    case JetType::Double:
    case JetType::Currency:
    case JetType::Decimal: return Kind::Real;
    case JetType::DateTime: return Kind::Date;
    case JetType::Bit: return Kind::Logical;
    default: return Kind::Text;
    }
}

// One per column, in column order. write fills the observed part and choose_fields the chosen
// part.
struct Plan {
    Kind kind;
    JetType jet;
    int declared_size;
    // Seen in the rows:
    size_t max_bytes = 0;
    // Digits before and after the point across all real values; a minus sign counts among the
    // integer digits.
    int max_int = 0, max_dec = 0;
    // any_time is set by a date serial with a fraction, which turns the column into text.
    bool any_value = false, any_time = false;
    // Chosen at commit:
    char type = 'C';
    unsigned width = 1, decimals = 0;
};

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A number in at most `width` characters with `decimals` decimals, or in exponent form when it does not fit or
// when the decimals would round it: a column of huge and finely divided numbers has no fixed layout for both.
std::string numeric_text(double v, unsigned width, unsigned decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(decimals), v);
    std::string s = buf;
    bool rounded = false;
    // rounded compares the fixed text with the value as number_text writes it. Example: 0.123456
    // with 2 decimals reads back as 0.12, which differs, so the exponent form is tried.
    if (std::isfinite(v)) rounded = std::strtod(buf, nullptr) != std::strtod(engine::number_text(v).c_str(), nullptr);
    // The precision falls from 15 until the exponent form fits. If none fits, the precision-0 text
    // is returned and field_text rejects it as too wide.
    for (int prec = 15; (s.size() > width || rounded) && prec >= 0; --prec) {
        rounded = false;
        std::snprintf(buf, sizeof buf, "%.*E", prec, v);
        s = buf;
    }
    // The number is right-aligned within the width.
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

// The memo file as the table's records are written: block 0 holds the next free block, each memo takes whole
// 512-byte blocks and ends with two 0x1A.
class MemoFile {
public:
    // Block 0 is reserved and filled in later by finish, so the stream must start at offset 0.
    explicit MemoFile(std::FILE* f) : f_(f) {
        std::string block0(512, '\0');
        if (std::fwrite(block0.data(), 1, 512, f_) != 512) throw Error("写入备注文件失败");
    }

    // Writes a memo; returns its memo field: the number of its first block.
    std::string add(const std::string& text) {
        // Example: a 600-byte text plus two 0x1A makes 602 bytes, padded to 1024. It takes two
        // blocks, so the next memo starts two blocks later.
        block_ = text;
        block_ += "\x1A\x1A";
        block_.resize((block_.size() + 511) / 512 * 512, '\0');
        if (std::fwrite(block_.data(), 1, block_.size(), f_) != block_.size()) throw Error("写入备注文件失败");
        // The block number is right-aligned in ten characters, the width choose_fields gives memo
        // fields.
        std::string field = std::to_string(next_block_);
        field.insert(0, 10 - field.size(), ' ');
        next_block_ += static_cast<std::uint32_t>(block_.size() / 512);
        return field;
    }

    // Writes the next free block at offset 0 and 0x03 at byte 16; the rest of block 0 stays zero.
    // It must run after the last add.
    void finish() {
        unsigned char mh[17] = {};
        put32(mh, next_block_);
        mh[16] = 0x03;
        if (std::fseek(f_, 0, SEEK_SET) != 0 || std::fwrite(mh, 1, sizeof mh, f_) != sizeof mh || std::fflush(f_) != 0)
            throw Error("写入备注文件失败");
    }

private:
    std::FILE* f_;
    // Block 1 is the first block that holds text.
    std::uint32_t next_block_ = 1;
    std::string block_;
};

// A value as the writer spooled it: tag 0 null, 1 text (in the code page written), 2 real, 3 integer.
struct Spooled {
    unsigned char tag = 0;
    std::int64_t n = 0;
    double d = 0;
    std::string text;
};

class DbfTarget : public RowWriter {
public:
    // to_cp_ converts UTF-8 to the system code page for all texts and names. It needs encoding_ to
    // be set first, which the member order gives.
    DbfTarget(const std::string& path, const std::vector<Column>& columns)
        : path_(path), columns_(columns), encoding_(tarnelo::text::system_code_page()), to_cp_("UTF-8", encoding_) {
        // An existing target is refused here and again when the table is committed, since a file
        // can appear in between.
        if (fs::exists(path_)) throw Error("文件已存在：" + path_);
        if (columns_.empty()) throw Error("dBASE 文件至少需要一个字段");
        size_t slash = path_.rfind('/');
        folder_ = slash == std::string::npos ? "." : path_.substr(0, slash);
        std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
        size_t dot = name.rfind('.');
        stem_ = dot == std::string::npos ? name : name.substr(0, dot);
        if (!fs::is_directory(folder_)) throw Error("找不到文件夹：" + folder_);
        // declared_size is the column's size, used later as the smallest character width.
        for (const auto& c : columns_) plans_.push_back(Plan{kind_of(c.type), c.type, c.size});
        names_ = field_names();
        // A tmpfile is removed automatically when it is closed, so the spool needs no clean-up.
        spool_.reset(std::tmpfile());
        if (!spool_) throw Error("无法创建临时文件");
    }

    // Each row spools exactly one tagged value per column, in column order, and read_spooled
    // relies on that. Missing trailing values count as null.
    void write(const std::vector<Value>& row) override {
        for (size_t i = 0; i < plans_.size(); ++i) {
            Plan& p = plans_[i];
            const Value& v = i < row.size() ? row[i] : Value{};
            if (engine::is_null(v)) {
                put_tag(0);
                continue;
            }
            switch (p.kind) {
            case Kind::Text: {
                std::string text;
                // A value of any other alternative leaves text empty, and that is spooled as an
                // empty non-null text.
                if (auto s = std::get_if<std::string>(&v))
                    text = *s;
                else if (auto n = std::get_if<std::int64_t>(&v))
                    text = std::to_string(*n);
                else if (auto d = std::get_if<double>(&v))
                    text = engine::number_text(*d);
                else if (auto b = std::get_if<engine::Blob>(&v))
                    text = engine::blob_text(*b);
                put_text(p, text);
                break;
            }
            case Kind::Integer:
            case Kind::Logical: {
                std::int64_t n = 0;
                if (auto x = std::get_if<std::int64_t>(&v))
                    n = *x;
                else if (auto d = std::get_if<double>(&v))
                    n = static_cast<std::int64_t>(std::llround(*d));
                else if (auto s = std::get_if<std::string>(&v))
                    n = static_cast<std::int64_t>(std::strtoll(s->c_str(), nullptr, 10));
                // Any non-zero value becomes -1.
                if (p.kind == Kind::Logical) n = n ? -1 : 0;
                put_tag(3);
                put(&n, sizeof n);
                break;
            }
            case Kind::Real:
            case Kind::Date: {
                double d = 0;
                if (auto x = std::get_if<double>(&v))
                    d = *x;
                else if (auto n = std::get_if<std::int64_t>(&v))
                    d = static_cast<double>(*n);
                else if (auto s = std::get_if<std::string>(&v))
                    d = std::strtod(s->c_str(), nullptr);
                // No field form holds infinity or NaN, so they throw at write time.
                if (!std::isfinite(d)) throw Error("数值无法写入 dBASE 文件：" + columns_[i].name);
                if (p.kind == Kind::Date) {
                    // A date serial with a fraction carries a time of day.
                    if (d != std::trunc(d)) p.any_time = true;
                    p.any_value = true;
                } else {
                    see_number(p, d);
                }
                put_tag(2);
                put(&d, sizeof d);
                break;
            }
            }
        }
        ++rows_;
    }

    // committed_ is set only at the end, so calls after a successful commit do nothing.
    void commit() override {
        if (committed_) return;
        // The flush makes every spooled byte visible to the rewind and reads in write_files.
        if (std::fflush(spool_.get()) != 0) throw Error("写入临时文件失败");
        choose_fields();
        // A memo file is created only when choose_fields picked M for some field.
        const bool memo = std::any_of(plans_.begin(), plans_.end(), [](const Plan& p) { return p.type == 'M'; });
        fs::AtomicFile dbf(path_), cpg(folder_ + "/" + stem_ + ".cpg");
        std::optional<fs::AtomicFile> dbt;
        if (memo) dbt.emplace(folder_ + "/" + stem_ + ".dbt");
        if (!dbf.ok() || !cpg.ok() || (dbt && !dbt->ok())) throw Error("无法在文件夹中创建文件：" + folder_);
        // All files are fully written under their temporary names before any of them is committed.
        write_files(dbf.stream(), dbt ? dbt->stream() : nullptr);
        if (const fs::Result r = cpg.write(cpg_text()); !r)
            throw Error("无法写入代码页文件：" + cpg.target() + "（" + r.why() + "）");

        // The table goes in place first and never over a file that appeared meanwhile.
        if (const fs::Result r = dbf.commit(false); !r) {
            // EEXIST means the path was taken after the constructor's check.
            if (r.code() == EEXIST) throw Error("文件已存在：" + path_);
            throw Error("无法创建文件：" + path_ + "（" + r.why() + "）");
        }
        // A default Result counts as success, so a table without memos goes straight on to the
        // .cpg.
        fs::Result r = dbt ? dbt->commit() : fs::Result();
        if (r) r = cpg.commit();
        // If the memo file or the .cpg cannot be placed, the table already in place is unlinked.
        if (!r) {
            ::unlink(path_.c_str());
            throw Error("无法创建 dBASE 备注或代码页文件：" + folder_ + "（" + r.why() + "）");
        }
        committed_ = true;
    }

private:
    // All spool I/O throws on a short transfer.
    void put(const void* p, size_t n) {
        if (std::fwrite(p, 1, n, spool_.get()) != n) throw Error("写入临时文件失败");
    }
    void put_tag(unsigned char t) { put(&t, 1); }
    void get(void* p, size_t n) {
        if (std::fread(p, 1, n, spool_.get()) != n) throw Error("读取临时文件失败");
    }

    // Text is converted at write time, so max_bytes measures the code-page bytes the field must
    // hold. The spool stores a 32-bit length, then the bytes.
    void put_text(Plan& p, const std::string& utf8) {
        std::string bytes;
        if (!to_cp_.convert(utf8, bytes))
            throw Error("有字符无法用系统字符集 " + encoding_ + " 写入 dBASE 文件：" + utf8);
        p.max_bytes = std::max(p.max_bytes, bytes.size());
        p.any_value = true;
        put_tag(1);
        std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
        put(&n, sizeof n);
        put(bytes.data(), bytes.size());
    }

    // Records the digit counts of a value's fixed notation. Example: 12.5 gives 2 and 1. One
    // third, after the 15-digit round trip, is 0.333333333333333 and gives 15 decimals instead of
    // its long binary expansion.
    static void see_number(Plan& p, double d) {
        // the decimals the number shows with its 15 significant digits, not those of its binary artefacts
        if (std::isfinite(d)) d = std::strtod(engine::number_text(d).c_str(), nullptr);
        // 1100 bytes hold the fixed form of any finite double, whose integer part can have about
        // 309 digits.
        char buf[1100];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        std::string_view s(buf, static_cast<size_t>(end - buf));
        size_t dot = s.find('.');
        int int_len = static_cast<int>(dot == std::string_view::npos ? s.size() : dot);
        int dec_len = dot == std::string_view::npos ? 0 : static_cast<int>(s.size() - dot - 1);
        p.max_int = std::max(p.max_int, int_len);
        p.max_dec = std::max(p.max_dec, dec_len);
        p.any_value = true;
    }

    // Names cut to ten bytes of the code page written, at a character's end, and kept unique.
    std::vector<std::string> field_names() {
        std::vector<std::string> out;
        std::set<std::string> taken;
        // cut grows a UTF-8 prefix one character at a time, the lead byte giving the character's
        // length. It converts each prefix and keeps the longest whose converted size fits limit.
        auto cut = [&](const std::string& utf8, size_t limit) {
            std::string best;
            size_t i = 0;
            while (i < utf8.size()) {
                size_t len = 1;
                unsigned char c = static_cast<unsigned char>(utf8[i]);
                if (c >= 0xF0)
                    len = 4;
                else if (c >= 0xE0)
                    len = 3;
                else if (c >= 0xC0)
                    len = 2;
                std::string next;
                if (!to_cp_.convert(utf8.substr(0, i + len), next))
                    throw Error("字段名无法用系统字符集 " + encoding_ + " 写入：" + utf8);
                // Example: in GBK a Chinese character takes two bytes, so a ten-byte limit keeps
                // five characters.
                if (next.size() > limit) break;
                best = next;
                i += len;
            }
            return best;
        };
        for (size_t i = 0; i < columns_.size(); ++i) {
            std::string name = cut(columns_[i].name, 10);
            // A name of which nothing fits becomes F followed by the 1-based column number.
            if (name.empty()) name = "F" + std::to_string(i + 1);
            // Uniqueness ignores ASCII case. A clash retries with suffix _1, _2 and so on, with
            // the name cut shorter to make room. Example: two columns named Population both cut to
            // Population, and the second becomes Populati_1.
            for (int k = 1; taken.count(tarnelo::text::ascii_lower(name)); ++k) {
                std::string suffix = "_" + std::to_string(k);
                name = cut(columns_[i].name, 10 - suffix.size());
                if (name.empty()) name = "F";
                name += suffix;
            }
            taken.insert(tarnelo::text::ascii_lower(name));
            out.push_back(name);
        }
        return out;
    }

    // Turns each plan's observations into a field type, width and decimals. It runs at commit,
    // after all rows are spooled.
    void choose_fields() {
        for (auto& p : plans_) {
            switch (p.kind) {
            case Kind::Text:
                // Text longer than 254 code-page bytes, and every memo column, becomes M, holding
                // a ten-character block number.
                if (p.jet == JetType::Memo || p.max_bytes > kMaxChar) {
                    p.type = 'M';
                    p.width = 10;
                } else {
                    // The width is the larger of the declared width and the longest value. The
                    // declared width is 38 for GUID, the size clamped to 1 to 254 for Text, and 1
                    // otherwise.
                    unsigned declared = p.jet == JetType::Guid ? 38u
                                        : p.jet == JetType::Text
                                            ? static_cast<unsigned>(std::clamp(p.declared_size, 1, 254))
                                            : 1u;
                    p.type = 'C';
                    p.width = std::max<unsigned>(declared, static_cast<unsigned>(p.max_bytes));
                }
                break;
            case Kind::Integer:
                p.type = 'N';
                // Fixed widths by type; a value with more characters throws in field_text.
                p.width = p.jet == JetType::Integer ? 6 : p.jet == JetType::Byte ? 3 : 11;
                break;
            case Kind::Logical:
                p.type = 'L';
                p.width = 1;
                break;
            case Kind::Date:
                // A date field has no time of day: a column holding times keeps them as text.
                p.type = p.any_time ? 'C' : 'D';
                // The date-time text is padded or cut to 19 characters when the record is built.
                p.width = p.any_time ? 19 : 8;
                break;
            case Kind::Real:
                p.type = 'N';
                // Currency always gets 4 decimals in 20 characters.
                if (p.jet == JetType::Currency) {
                    p.width = 20;
                    p.decimals = 4;
                } else if (!p.any_value) {
                    p.width = 20;
                    p.decimals = 5;
                } else {
                    // Decimals give way first when the digits exceed 20. Example: max_int 12 and
                    // max_dec 10 need 23, so dec drops to 20 - 1 - 12 = 7 and the width is 20.
                    // With max_int 25, dec becomes 0 and intl is capped at 20, so such values
                    // print in exponent form.
                    int dec = std::min(p.max_dec, 15);
                    int intl = std::max(p.max_int, 1);
                    if (intl + (dec ? dec + 1 : 0) > static_cast<int>(kMaxNumeric))
                        dec = std::max(0, static_cast<int>(kMaxNumeric) - 1 - intl);
                    if (dec == 0 && intl + 1 > static_cast<int>(kMaxNumeric)) intl = kMaxNumeric;
                    p.decimals = static_cast<unsigned>(dec);
                    p.width = std::min<unsigned>(kMaxNumeric, static_cast<unsigned>(intl + (dec ? dec + 1 : 0)));
                }
                break;
            }
        }
    }

    // Maps the iconv name to a Windows code page number, or 0 when unknown; "CP1252" gives 1252.
    int code_page_number() const {
        if (encoding_ == "UTF-8") return 65001;
        if (encoding_ == "GB18030" || encoding_ == "GBK") return 936;
        if (encoding_.rfind("CP", 0) == 0) return std::atoi(encoding_.c_str() + 2);
        if (encoding_ == "BIG5") return 950;
        if (encoding_ == "SHIFT_JIS") return 932;
        return 0;
    }

    // The .cpg holds "UTF-8", a code page number, or failing both the encoding name.
    std::string cpg_text() const {
        int cp = code_page_number();
        if (cp == 65001) return "UTF-8";
        return cp ? std::to_string(cp) : encoding_;
    }

    // The table's header: version, day of the last change, record count and length, one descriptor a field.
    std::string table_header(size_t header_len, unsigned record_len, bool memo) {
        std::string head(header_len, '\0');
        auto* h = reinterpret_cast<unsigned char*>(head.data());
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        h[0] = memo ? 0x83 : 0x03;
        // tm_year counts from 1900, so the byte is years since 1900, modulo 256.
        h[1] = static_cast<unsigned char>(tm.tm_year % 256);
        h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
        h[3] = static_cast<unsigned char>(tm.tm_mday);
        put32(h + 4, static_cast<std::uint32_t>(rows_));
        put16(h + 8, static_cast<std::uint32_t>(header_len));
        put16(h + 10, record_len);
        h[29] = language_id_of_code_page(code_page_number());
        for (size_t i = 0; i < plans_.size(); ++i) {
            unsigned char* d = h + 32 + 32 * i;
            // field_names keeps names to at most ten bytes, so byte 10 stays zero as the
            // terminator.
            std::memcpy(d, names_[i].data(), std::min<size_t>(names_[i].size(), 10));
            d[11] = static_cast<unsigned char>(plans_[i].type);
            d[16] = static_cast<unsigned char>(plans_[i].width);
            d[17] = static_cast<unsigned char>(plans_[i].decimals);
        }
        // The header length leaves exactly one byte after the descriptors, for 0x0D.
        h[header_len - 1] = 0x0D;
        return head;
    }

    // Reads one value in the layout that put_tag, put_text and put wrote. The fields are cleared
    // first, so nothing carries over from the previous value.
    void read_spooled(Spooled& v) {
        get(&v.tag, 1);
        v.n = 0;
        v.d = 0;
        v.text.clear();
        if (v.tag == 1) {
            std::uint32_t len;
            get(&len, sizeof len);
            v.text.resize(len);
            if (len) get(v.text.data(), len);
        } else if (v.tag == 2) {
            get(&v.d, sizeof v.d);
        } else if (v.tag == 3) {
            get(&v.n, sizeof v.n);
        }
    }

    // A value that is not null in its field's form, before the field is padded to its width; a memo's text goes
    // to the memo file.
    std::string field_text(const Plan& p, const Spooled& v, MemoFile* memo) {
        std::string field;
        switch (p.type) {
        case 'C':
            if (p.kind == Kind::Date)
                to_cp_.convert(engine::date_time_text(v.d), field);
            else
                field = v.text;
            break;
        case 'M':
            // An empty text gets no memo and leaves the field blank.
            if (!v.text.empty()) field = memo->add(v.text);
            break;
        case 'N':
            // Integers print in plain decimal. A result wider than the field throws below.
            field = p.kind == Kind::Integer ? std::to_string(v.n) : numeric_text(v.d, p.width, p.decimals);
            if (field.size() < p.width) field.insert(0, p.width - field.size(), ' ');
            if (field.size() > p.width) throw Error("数值超出 dBASE 字段的宽度：" + field);
            break;
        case 'D': {
            auto t = engine::civil_from_serial(v.d);
            char buf[16];
            // With any_time false the serials are whole days, written as YYYYMMDD.
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
            field = buf;
            break;
        }
        case 'L': field = v.n ? "T" : "F"; break;
        }
        return field;
    }

    // dbt is null when no field is a memo.
    void write_files(std::FILE* dbf, std::FILE* dbt) {
        // 1 for the deletion flag.
        unsigned record_len = 1;
        for (const auto& p : plans_) record_len += p.width;
        // One 32-byte descriptor per field, plus the 0x0D terminator.
        const size_t header_len = 32 + 32 * plans_.size() + 1;
        if (header_len > 0xFFFF || record_len > 0xFFFF) throw Error("字段太多，无法写入 dBASE 文件");
        if (rows_ > 0xFFFFFFFFull) throw Error("记录太多，无法写入 dBASE 文件");

        std::optional<MemoFile> memo;
        if (dbt) memo.emplace(dbt);
        const std::string head = table_header(header_len, record_len, dbt != nullptr);
        if (std::fwrite(head.data(), 1, head.size(), dbf) != head.size()) throw Error("写入文件失败：" + path_);

        std::rewind(spool_.get());
        std::string rec;
        Spooled v;
        for (std::uint64_t r = 0; r < rows_; ++r) {
            // Each record starts with a space, the mark of a live record.
            rec.assign(1, ' ');
            for (auto& p : plans_) {
                read_spooled(v);
                std::string field;
                // A null becomes blanks, except in a logical field, where it becomes '?', which
                // the reader reads as null.
                if (v.tag != 0)
                    field = field_text(p, v, memo ? &*memo : nullptr);
                else if (p.type == 'L')
                    field = "?";
                // Short fields are padded with spaces, and longer ones are cut to the width.
                field.resize(p.width, ' ');
                rec += field;
            }
            if (std::fwrite(rec.data(), 1, rec.size(), dbf) != rec.size()) throw Error("写入文件失败：" + path_);
        }
        // 0x1A marks the end of the records.
        const char eof = 0x1A;
        if (std::fwrite(&eof, 1, 1, dbf) != 1 || std::fflush(dbf) != 0) throw Error("写入文件失败：" + path_);
        // Memo block 0 is written last, once the next free block is known.
        if (memo) memo->finish();
    }

    std::string path_, folder_, stem_;
    std::vector<Column> columns_;
    std::string encoding_;
    Converter to_cp_;
    std::vector<Plan> plans_;
    std::vector<std::string> names_;
    File spool_;
    std::uint64_t rows_ = 0;
    bool committed_ = false;
};

}  // namespace

// Construction refuses an existing path and an empty column list. Nothing is written at path until
// commit.
std::unique_ptr<RowWriter> create_dbf(const std::string& path, const std::vector<Column>& columns) {
    return std::make_unique<DbfTarget>(path, columns);
}

}  // namespace tarnelo::isam::dbase
