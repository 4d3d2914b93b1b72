// Reading .dbf files: the header, the field descriptors, the records in file order (deleted ones skipped),
// memo texts from the .dbt file.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/isam/dbase/dbase_driver.h"
#include "engine/isam/dbase/dbf_common.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace tarnelo::isam::dbase {

namespace {

// Reads a dBASE table as rows of engine values. The DbfSource constructor checks the 32-byte
// header against the file size and parses the field descriptors up to the 0x0D terminator. It
// opens the .dbt memo file when any field has type M, picks a code page, builds the column list
// and rewinds to the first record. next then walks records by index through a buffer of about 1
// MiB, skips those flagged '*', and turns each field into a Value. Text and memos are decoded
// through one shared Converter, and memo texts are capped at kMaxMemo bytes (64 MiB).
constexpr size_t kMaxMemo = 64u << 20;

// One parsed field descriptor. Its name is filled only after the code page is chosen; until then
// the raw name bytes wait in the constructor's raw_names.
struct Field {
    std::string name;
    char type;
    unsigned length;
    unsigned decimals;
    unsigned offset;  // in the record, after the deletion flag
};

// Closes the stream when a File is destroyed, so each throw in the constructor releases the
// handles already opened.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Splits at the last slash, then splits the name at its last dot. Returns the folder, "." when
// there is no slash, and stores the stem. Example: "data/town.v1.dbf" gives "data" and "town.v1";
// "a.b/town" gives stem "town", because the dot is searched only in the name.
std::string folder_and_stem(const std::string& path, std::string& stem) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    stem = dot == std::string::npos ? name : name.substr(0, dot);
    return folder;
}

class DbfSource : public RowReader {
public:
    explicit DbfSource(const std::string& path) : path_(path) {
        file_.reset(std::fopen(path.c_str(), "rb"));
        if (!file_) throw Error("无法打开 dBASE 文件：" + path);
        const std::int64_t size = fs::file_size(path);
        unsigned char h[32];
        // 33 is the smallest size that holds the fixed header plus the terminator byte.
        if (size < 33 || std::fread(h, 1, 32, file_.get()) != 32) bad("文件太短");
        version_ = h[0];
        records_ = get32(h + 4);
        header_len_ = get16(h + 8);
        record_len_ = get16(h + 10);
        // A record needs at least 2 bytes: the deletion flag and one byte of field.
        if (header_len_ < 33 || static_cast<std::int64_t>(header_len_) > size || record_len_ < 2) bad("文件头无效");
        // Example: a 97-byte header and 10 records of 50 bytes need at least 597 bytes. The sum is
        // done in 64 bits, so a large record count cannot wrap.
        if (static_cast<std::int64_t>(header_len_) + static_cast<std::int64_t>(records_) * record_len_ > size)
            bad("文件不完整，记录数与文件大小不符");

        // The rest of the header is 32-byte descriptors and then 0x0D. The read continues at
        // offset 32, where the header read left the position.
        std::string head(header_len_ - 32, '\0');
        if (std::fread(head.data(), 1, head.size(), file_.get()) != head.size()) bad("文件头不完整");
        std::vector<std::string> raw_names;
        unsigned offset = 0;
        size_t p = 0;
        bool terminated = false;
        // A trailing piece shorter than 32 bytes ends the loop without the terminator, and it is
        // rejected below.
        while (p < head.size()) {
            if (static_cast<unsigned char>(head[p]) == 0x0D) {
                terminated = true;
                break;
            }
            if (p + 32 > head.size()) break;
            const auto* d = reinterpret_cast<const unsigned char*>(head.data() + p);
            Field f;
            size_t n = 0;
            while (n < 11 && d[n]) ++n;
            // A name ends at its first zero byte or after 11 bytes. It stays raw bytes until the
            // encoding is known.
            raw_names.emplace_back(reinterpret_cast<const char*>(d), n);
            f.type = static_cast<char>(d[11]);
            f.length = d[16];
            f.decimals = d[17];
            // Offsets are the running sum of the lengths, so fields are taken as packed in
            // descriptor order.
            f.offset = offset;
            if (f.length == 0) bad("字段长度为 0");
            if (f.type != 'C' && f.type != 'N' && f.type != 'F' && f.type != 'D' && f.type != 'L' && f.type != 'M')
                throw Error("不支持的 dBASE 字段类型“" + std::string(1, f.type) + "”：" + path_);
            if (f.type == 'D' && f.length != 8) bad("日期字段的长度不是 8");
            offset += f.length;
            fields_.push_back(f);
            p += 32;
        }
        if (!terminated || fields_.empty()) bad("字段说明无效");
        // The +1 is the deletion flag. Bytes beyond the last field are allowed and ignored.
        if (offset + 1 > record_len_) bad("记录长度与字段不符");

        for (const auto& f : fields_)
            if (f.type == 'M') has_memo_ = true;
        // The memo file must be open before choose_encoding, whose UTF-8 test may read memo texts.
        if (has_memo_) open_memo();

        // Chosen after all descriptors are parsed, because the fallback test scans every record's
        // C and M fields.
        choose_encoding();
        Converter names(encoding_, "UTF-8");
        for (size_t i = 0; i < fields_.size(); ++i) {
            auto& f = fields_[i];
            if (!names.convert(raw_names[i], f.name)) bad("字段名含有无法识别的字符");
            Column c;
            c.name = jet_column_name(f.name);
            switch (f.type) {
            case 'C':
                c.type = JetType::Text;
                // The text size is the field's width in bytes of the code page.
                c.size = static_cast<int>(f.length);
                break;
            case 'N':
            // N and F both map to Double, whatever their decimals.
            case 'F': c.type = JetType::Double; break;
            case 'D': c.type = JetType::DateTime; break;
            case 'L': c.type = JetType::Bit; break;
            case 'M': c.type = JetType::Memo; break;
            }
            columns_.push_back(c);
        }
        // decode reuses conv_ for every text value. choose_encoding moved the file position, so
        // seek_records puts it back at the first record and resets index_.
        conv_ = std::make_unique<Converter>(encoding_, "UTF-8");
        seek_records();
    }

    const std::vector<Column>& columns() const override { return columns_; }

    // index_ is the next record to read. Deleted records are skipped inside the loop, so one call
    // returns at most one live row. row is resized to the field count and overwritten.
    bool next(std::vector<Value>& row) override {
        for (;;) {
            if (index_ >= records_) return false;
            const unsigned char* rec = record(index_++);
            // A '*' in the first byte marks a deleted record.
            if (rec[0] == '*') continue;
            row.resize(fields_.size());
            // The +1 skips the deletion flag.
            for (size_t i = 0; i < fields_.size(); ++i) row[i] = value(fields_[i], rec + 1 + fields_[i].offset);
            return true;
        }
    }

private:
    // Every structural error goes through here, so its message names the file.
    [[noreturn]] void bad(const std::string& why) const { throw Error("dBASE 文件已损坏（" + why + "）：" + path_); }

    // The .dbt is looked up by stem in the table's folder; an empty result means there is no
    // match. Memo blocks are 512 bytes unless the memo header overrides them.
    void open_memo() {
        std::string stem;
        std::string folder = folder_and_stem(path_, stem);
        std::string name = find_in_folder(folder, stem + ".dbt");
        if (name.empty()) throw Error("找不到 dBASE 备注文件：" + folder + "/" + stem + ".dbt");
        std::string memo_path = folder + "/" + name;
        memo_.reset(std::fopen(memo_path.c_str(), "rb"));
        if (!memo_) throw Error("无法打开 dBASE 备注文件：" + memo_path);
        memo_size_ = fs::file_size(memo_path);
        block_size_ = 512;
        if (version_ == 0x8B) {  // dBASE IV keeps its block size in the memo header
            unsigned char mh[22];
            // A short memo header, or a size below 32, keeps 512.
            if (std::fread(mh, 1, sizeof mh, memo_.get()) == sizeof mh && get16(mh + 20) >= 32)
                block_size_ = get16(mh + 20);
        }
    }

    // The code page: a .cpg file beside the table, else the language byte, else the text rule (valid UTF-8 or
    // GB18030) applied to every text of the file.
    void choose_encoding() {
        std::string stem;
        std::string folder = folder_and_stem(path_, stem);
        std::string cpg = find_in_folder(folder, stem + ".cpg");
        if (!cpg.empty()) {
            std::string text;
            // A .cpg of 100 bytes or more is ignored. An unrecognised one leaves encoding_ empty
            // and falls through to the language byte.
            if (fs::read_file(folder + "/" + cpg, text) && text.size() < 100) encoding_ = encoding_of_cpg(text);
            if (!encoding_.empty()) return;
        }
        unsigned char id = 0;
        // Byte 29 of the table header is the language id; 0 from code_page_of_language_id means
        // unknown.
        std::fseek(file_.get(), 29, SEEK_SET);
        if (std::fread(&id, 1, 1, file_.get()) == 1)
            if (int cp = code_page_of_language_id(id)) {
                encoding_ = tarnelo::text::code_page_name(cp);
                return;
            }
        // GB18030 is used as soon as any text or memo is not valid UTF-8.
        encoding_ = all_texts_utf8() ? "UTF-8" : "GB18030";
    }

    // Scans every live record through the record buffer and stops at the first C field or memo
    // that is not valid UTF-8. Afterwards the position lies somewhere in the records, which is why
    // the constructor calls seek_records again.
    bool all_texts_utf8() {
        seek_records();
        for (std::uint32_t i = 0; i < records_; ++i) {
            const unsigned char* rec = record(i);
            if (rec[0] == '*') continue;
            for (const auto& f : fields_) {
                const char* p = reinterpret_cast<const char*>(rec + 1 + f.offset);
                // The whole field is tested, padding included; spaces and zero bytes are valid
                // UTF-8.
                if (f.type == 'C' && !tarnelo::text::is_valid_utf8(std::string_view(p, f.length))) return false;
                if (f.type == 'M') {
                    std::string raw;
                    if (memo_bytes(std::string_view(p, f.length), raw) && !tarnelo::text::is_valid_utf8(raw))
                        return false;
                }
            }
        }
        return true;
    }

    // Emptying the buffer makes the next record() call seek to header_len_ and refill.
    void seek_records() {
        if (std::fseek(file_.get(), static_cast<long>(header_len_), SEEK_SET) != 0) bad("无法定位记录");
        buf_.clear();
        buf_first_ = 0;
        index_ = 0;
    }

    // Records are read in blocks, so that memory stays flat and reading stays sequential.
    const unsigned char* record(std::uint32_t i) {
        // About 1 MiB per block: 100-byte records give 10485 per block. A record longer than 1 MiB
        // still gets one record per block.
        const std::uint32_t per_block = std::max<std::uint32_t>(1, (1u << 20) / record_len_);
        if (buf_.empty() || i < buf_first_ || i >= buf_first_ + buf_.size() / record_len_) {
            // Only a jump seeks. The record right after the buffer is read from the current
            // position, which is where the last fread stopped.
            if (i != buf_first_ + buf_.size() / record_len_ || buf_.empty()) {
                std::fseek(file_.get(), static_cast<long>(header_len_ + static_cast<std::uint64_t>(i) * record_len_),
                           SEEK_SET);
            }
            // Never reads past records_, so the last block is shorter. Example: with 25000 records
            // and 10485 per block, a refill at 20970 reads 4030 records.
            std::uint32_t n = std::min(per_block, records_ - i);
            buf_.resize(static_cast<size_t>(n) * record_len_);
            // The constructor's size check makes a short read mean the file shrank or changed.
            if (std::fread(buf_.data(), 1, buf_.size(), file_.get()) != buf_.size()) bad("记录不完整");
            buf_first_ = i;
        }
        return reinterpret_cast<const unsigned char*>(buf_.data()) + static_cast<size_t>(i - buf_first_) * record_len_;
    }

    // The raw bytes of a memo named by a record's block number; false for a memo field without a memo.
    bool memo_bytes(std::string_view field, std::string& out) {
        // The field holds the block number in decimal, padded with spaces or zero bytes.
        std::string_view t = tarnelo::text::trim(field, std::string_view(" \0", 2));
        if (t.empty()) return false;
        std::uint64_t block = 0;
        for (char c : t) {
            // block is checked before it grows, so it is at most 2^32 before a step and cannot
            // overflow 64 bits.
            if (c < '0' || c > '9' || block > 0xFFFFFFFFull) bad("备注块号无效");
            block = block * 10 + static_cast<unsigned>(c - '0');
        }
        // Block 0 is the memo header, so 0 means no memo.
        if (block == 0) return false;
        // Example: block 3 with 512-byte blocks starts at byte 1536.
        const std::uint64_t pos = block * block_size_;
        if (static_cast<std::int64_t>(pos) >= memo_size_) bad("备注块号超出备注文件");
        if (std::fseek(memo_.get(), static_cast<long>(pos), SEEK_SET) != 0) bad("无法定位备注");
        out.clear();
        unsigned char head[8];
        size_t got = std::fread(head, 1, 8, memo_.get());
        // The dBASE IV block header is FF FF 08 00 followed by a 32-bit length.
        if (got == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
            std::uint32_t len = get32(head + 4);  // dBASE IV: the length counts these eight bytes
            // A length below 8 is corrupt. The text must also fit inside the memo file and under
            // kMaxMemo.
            if (len < 8 || len - 8 > kMaxMemo || pos + len > static_cast<std::uint64_t>(memo_size_))
                bad("备注长度无效");
            out.resize(len - 8);
            if (std::fread(out.data(), 1, out.size(), memo_.get()) != out.size()) bad("备注不完整");
            return true;
        }
        // dBASE III: the text runs to the end-of-text mark 0x1A.
        out.assign(reinterpret_cast<const char*>(head), got);
        size_t scanned = 0;
        char chunk[4096];
        for (;;) {
            // Only the bytes appended since the last search are scanned, and the whole accumulated
            // text is searched, so a mark on a chunk boundary is still found.
            size_t end = out.find('\x1A', scanned);
            if (end != std::string::npos) {
                out.resize(end);
                return true;
            }
            scanned = out.size();
            size_t n = std::fread(chunk, 1, sizeof chunk, memo_.get());
            // End of file without 0x1A keeps everything read.
            if (n == 0) return true;
            out.append(chunk, n);
            if (out.size() > kMaxMemo) bad("备注过长");
        }
    }

    // index_ already points past the current record, so it reads as the record's 1-based number in
    // the message.
    std::string decode(std::string_view bytes) {
        std::string out;
        if (!conv_->convert(bytes, out))
            throw Error("dBASE 文件第 " + std::to_string(index_) + " 条记录含有不能按字符集 " + encoding_ +
                        " 读取的文本：" + path_);
        return out;
    }

    Value value(const Field& f, const unsigned char* p) {
        std::string_view raw(reinterpret_cast<const char*>(p), f.length);
        switch (f.type) {
        case 'C': {
            std::string_view t = raw;
            while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
            if (t.empty()) return std::monostate{};
            return decode(t);
        }
        case 'N':
        case 'F': {
            std::string_view t = tarnelo::text::trim(raw, std::string_view(" \0", 2));
            // A field of only asterisks counts as no value.
            if (t.empty() || t.find_first_not_of('*') == std::string_view::npos) return std::monostate{};
            // from_chars rejects a leading '+', so the sign is removed first.
            if (t.front() == '+') t.remove_prefix(1);
            double d;
            auto [q, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
            // The whole trimmed text must parse to a finite number, so "1.5x" and "1e999" both
            // throw.
            if (ec != std::errc() || q != t.data() + t.size() || !std::isfinite(d))
                throw Error("dBASE 文件第 " + std::to_string(index_) + " 条记录的字段 " + f.name + " 不是数字：" +
                            path_);
            return d;
        }
        case 'D': {
            std::string_view t = tarnelo::text::trim(raw, std::string_view(" \0", 2));
            // Blanks or "00000000" mean an empty date.
            if (t.empty() || t == "00000000") return std::monostate{};
            int y = 0, m = 0, d = 0;
            bool digits = t.size() == 8;
            for (size_t i = 0; digits && i < 8; ++i) digits = t[i] >= '0' && t[i] <= '9';
            if (digits) {
                y = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
                m = (t[4] - '0') * 10 + (t[5] - '0');
                d = (t[6] - '0') * 10 + (t[7] - '0');
            }
            // The check is coarse: day 31 passes for any month and goes to date_serial as given.
            // Years below 100 are rejected.
            if (!digits || y < 100 || m < 1 || m > 12 || d < 1 || d > 31)
                throw Error("dBASE 文件第 " + std::to_string(index_) + " 条记录的字段 " + f.name + " 不是日期：" +
                            path_);
            // Digits are read by position: "12340506" gives year 1234, month 5, day 6.
            return engine::date_serial(y, m, d);
        }
        case 'L': {
            // True is -1 and false is 0, as the writer stores them; '?', a blank and a zero byte
            // are null.
            switch (raw[0]) {
            case 'T':
            case 't':
            case 'Y':
            case 'y': return std::int64_t{-1};
            case 'F':
            case 'f':
            case 'N':
            case 'n': return std::int64_t{0};
            case '?':
            case ' ':
            case '\0': return std::monostate{};
            default:
                throw Error("dBASE 文件第 " + std::to_string(index_) + " 条记录的字段 " + f.name + " 不是逻辑值：" +
                            path_);
            }
        }
        case 'M': {
            std::string bytes;
            // A zero block or an empty memo is null.
            if (!memo_bytes(raw, bytes) || bytes.empty()) return std::monostate{};
            return decode(bytes);
        }
        }
        // Every type the constructor accepts returns above.
        return std::monostate{};
    }

    std::string path_;
    // memo_ stays empty unless some field has type M.
    File file_, memo_;
    unsigned char version_ = 0;
    std::uint32_t records_ = 0;
    unsigned header_len_ = 0, record_len_ = 0;
    std::vector<Field> fields_;
    std::vector<Column> columns_;
    bool has_memo_ = false;
    std::int64_t memo_size_ = 0;
    unsigned block_size_ = 512;
    std::string encoding_;
    std::unique_ptr<Converter> conv_;
    // buf_ holds whole records, beginning with record buf_first_.
    std::string buf_;
    std::uint32_t buf_first_ = 0;
    std::uint32_t index_ = 0;
};

}  // namespace

// Any error in the header, the descriptors, the memo file or the encoding test throws from here.
std::unique_ptr<RowReader> open_dbf(const std::string& path) { return std::make_unique<DbfSource>(path); }

}  // namespace tarnelo::isam::dbase
