// A comma-separated target file, written under a temporary name beside it and put in place at commit.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "engine/isam/text/text_driver.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace tarnelo::isam::text {

namespace {

// Buffered text is encoded and written once it reaches 1 << 20 = 1,048,576 bytes, which keeps
// memory bounded for large tables while each write stays large.
constexpr size_t kFlushAt = 1 << 20;

// Appends s between double quotes, its own double quotes doubled.
void append_quoted(std::string& out, std::string_view s) {
    out += '"';
    // Each pass copies up to and including the next quote and then adds a second one; for a"b, q =
    // 1 copies a" and adds ", leaving b, so the result is "a""b".
    for (size_t q; (q = s.find('"')) != std::string_view::npos; s.remove_prefix(q + 1)) {
        out.append(s.data(), q + 1);
        out += '"';
    }
    out += s;
    out += '"';
}

// Values in columns of these types are quoted; values in other columns are written bare.
bool is_text_type(JetType t) {
    return t == JetType::Text || t == JetType::Memo || t == JetType::Guid || t == JetType::Binary ||
           t == JetType::LongBinary;
}

class TextTarget : public RowWriter {
public:
    TextTarget(const std::string& path, const std::vector<Column>& columns, bool header)
        : path_(path), columns_(columns), encoding_(tarnelo::text::system_code_page()) {
        // An existing target is refused before anything is created, so it is never touched; commit
        // checks again because the file may appear while rows are written.
        if (fs::exists(path_)) throw Error("文件已存在：" + path_);
        file_ = std::make_unique<fs::AtomicFile>(path_);
        if (!file_->ok())
            throw Error("无法在文件夹中创建文件：" + fs::folder_of(path_) + "（" + file_->opened().why() + "）");
        // The header goes into the buffer like any row, so it is encoded and written by the first
        // flush.
        if (header) {
            for (size_t i = 0; i < columns_.size(); ++i) {
                if (i) buf_ += ',';
                append_quoted(buf_, columns_[i].name);
            }
            buf_ += "\r\n";
        }
    }

    void write(const std::vector<Value>& row) override {
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (i) buf_ += ',';
            // A short row still gets its separating commas, so every line has columns_.size() - 1
            // commas.
            if (i >= row.size()) continue;
            const Value& v = row[i];
            const JetType t = columns_[i].type;
            // Whether a string is quoted depends on the column type, not on the value.
            if (auto s = std::get_if<std::string>(&v)) {
                if (is_text_type(t))
                    append_quoted(buf_, *s);
                else
                    buf_ += *s;  // Decimal digits
            } else if (auto n = std::get_if<std::int64_t>(&v)) {
                // An integer in a date column is converted to double and written as date text.
                if (t == JetType::DateTime)
                    buf_ += engine::date_time_text(static_cast<double>(*n));
                else
                    buf_ += std::to_string(*n);
            } else if (auto d = std::get_if<double>(&v)) {
                if (t == JetType::DateTime)
                    buf_ += engine::date_time_text(*d);
                else if (is_text_type(t))
                    append_quoted(buf_, format_number(*d));
                else
                    buf_ += format_number(*d);
            } else if (auto b = std::get_if<engine::Blob>(&v)) {
                // Blobs are quoted whatever the column type.
                append_quoted(buf_, engine::blob_text(*b));
            }
        }
        buf_ += "\r\n";
        // Flushing only after a whole row means an encoding conversion never sees half a
        // character.
        if (buf_.size() >= kFlushAt) flush();
    }

    void commit() override {
        // A second commit does nothing.
        if (committed_) return;
        // Rows still in the buffer must reach the file before it is put in place.
        flush();
        // The target must not have appeared meanwhile: the file is put in place without replacing one.
        if (const fs::Result r = file_->commit(false); !r) {
            if (r.code() == EEXIST) throw Error("文件已存在：" + path_);
            throw Error("写入文件失败：" + path_ + "（" + r.why() + "）");
        }
        committed_ = true;
    }

private:
    void flush() {
        if (buf_.empty()) return;
        std::string bytes;
        // For a UTF-8 system code page, the buffer is written as it stands without conversion.
        if (encoding_ != "UTF-8") {
            try {
                bytes = tarnelo::text::from_utf8(buf_, encoding_);
            } catch (const tarnelo::text::ConversionError&) {
                throw Error("有字符无法用系统字符集 " + encoding_ + " 写入文件：" + path_);
            }
        }
        const fs::Result r = file_->write(encoding_ == "UTF-8" ? std::string_view(buf_) : std::string_view(bytes));
        // The buffer is emptied before a failed write throws.
        buf_.clear();  // its room is kept for the next rows
        if (!r) throw Error("写入文件失败：" + path_ + "（" + r.why() + "）");
    }

    std::string path_;
    std::vector<Column> columns_;
    std::string encoding_;
    std::string buf_;
    std::unique_ptr<fs::AtomicFile> file_;
    bool committed_ = false;
};

}  // namespace

// Delegates to engine::number_text.
std::string format_number(double v) { return engine::number_text(v); }

std::unique_ptr<RowWriter> create_text_file(const std::string& path, const std::vector<Column>& columns, bool header) {
    return std::make_unique<TextTarget>(path, columns, header);
}

}  // namespace tarnelo::isam::text
