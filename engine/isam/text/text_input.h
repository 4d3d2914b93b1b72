// A text file decoded to UTF-8 chunk by chunk, and the records it holds.
#pragma once

#include <cstdio>
#include <iconv.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/isam/text/text_format.h"

namespace tarnelo::isam::text {

class Utf8Input {
public:
    Utf8Input(const std::string& path, Charset charset, const std::string& code_page);
    ~Utf8Input();
    Utf8Input(const Utf8Input&) = delete;
    Utf8Input& operator=(const Utf8Input&) = delete;

    // The decoded bytes not yet consumed; refill() adds more (false at the end of the file).
    const char* cur() const { return buf_.data() + pos_; }
    const char* end() const { return buf_.data() + buf_.size(); }
    void advance(size_t n) { pos_ += n; }
    bool refill();
    int get() {
        if (pos_ < buf_.size()) return static_cast<unsigned char>(buf_[pos_++]);
        return refill() ? static_cast<unsigned char>(buf_[pos_++]) : -1;
    }
    int peek() {
        if (pos_ < buf_.size()) return static_cast<unsigned char>(buf_[pos_]);
        return refill() ? static_cast<unsigned char>(buf_[pos_]) : -1;
    }
    // Whether the next bytes are `s` (the rest of a multi-byte delimiter); consumes them when they are.
    bool take(const std::string& s);
    const std::string& encoding() const { return encoding_; }

private:
    bool read_chunk(std::string& raw);
    std::string path_;
    FILE* file_ = nullptr;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    std::string encoding_;
    std::unique_ptr<char[]> chunk_;
    std::string pending_;  // undecoded bytes of a character split between chunks
    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
};

// One record: fields[0..count), quoted[i] when the field was written between quotes (an empty quoted field is
// an empty text, an empty unquoted one is Null).
struct Record {
    std::vector<std::string> fields;
    std::vector<char> quoted;
    size_t count = 0;
    long long line = 0;  // 1-based line where the record starts
};

// The most fields a record may hold: Jet's text driver reads a table of at most 255 columns.
inline constexpr size_t kMaxTextColumns = 255;

class RecordParser {
public:
    RecordParser(const std::string& path, const TextFormat& format);
    // False at the end of the file. Throws Error on a quote left open at the end, a field beyond the size limit,
    // or a record of more fields than kMaxTextColumns.
    bool next(Record& r);
    // Keeps only the first `keep` fields of a record and reads past the others (columns declared in schema.ini:
    // what lies beyond them is not read, so a record may hold any number of fields).
    void keep_fields(size_t keep) { keep_ = keep; }
    // "文本文件“a.csv”" for messages.
    const std::string& label() const { return label_; }
    // The encoding the file is read in (decided once, so that a second reader can skip the scan).
    const std::string& encoding() const { return in_.encoding(); }

private:
    bool next_line(Record& r);
    bool next_delimited(Record& r);
    std::string& field(Record& r);
    std::string label_;
    Utf8Input in_;
    size_t keep_ = 0;      // 0: every field, up to kMaxTextColumns
    std::string skipped_;  // the text of a field read past
    std::string delim_;
    bool quotes_;
    bool line_mode_;
    long long line_ = 1;
};

}  // namespace tarnelo::isam::text
