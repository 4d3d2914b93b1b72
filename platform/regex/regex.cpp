#include "platform/regex/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

namespace tarnelo::regex {

// Two compilations of one pattern: `code` for valid UTF-8, the common case; `lenient` for text that is not,
// used only after `code` refused the text. PCRE2_MATCH_INVALID_UTF alone would make every global replacement
// of an empty match ("^", "$") take time with the square of the text's length.
struct Regex::Code {
    pcre2_code* code = nullptr;
    pcre2_code* lenient = nullptr;
};

namespace {

pcre2_code* compile(std::string_view pattern, uint32_t utf_options, int& err, PCRE2_SIZE& offset) {
    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    // CR LF, CR and LF all end a line; "^" never matches between the CR and the LF of one break.
    pcre2_set_newline(ctx, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_MULTILINE | utf_options, &err, &offset, ctx);
    pcre2_compile_context_free(ctx);
    if (code) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is missing
    return code;
}

bool utf_error(int rc) { return rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21; }

}  // namespace

Regex::Regex(std::string_view pattern) {
    int err = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = compile(pattern, PCRE2_UTF, err, offset);
    if (!code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(err, buf, sizeof buf);
        error_ = reinterpret_cast<const char*>(buf);
        error_ += " (offset " + std::to_string(offset) + ")";
        return;
    }
    code_ = new Code{code, compile(pattern, PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, err, offset)};
}

Regex::~Regex() {
    if (code_) {
        pcre2_code_free(code_->code);
        pcre2_code_free(code_->lenient);
        delete code_;
    }
}

Regex::Regex(Regex&& other) noexcept : code_(std::exchange(other.code_, nullptr)), error_(std::move(other.error_)) {}

Regex& Regex::operator=(Regex&& other) noexcept {
    if (this != &other) {
        this->~Regex();
        code_ = std::exchange(other.code_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool Regex::contains(std::string_view text) const {
    if (!code_) return false;
    auto match = [&](pcre2_code* code) {
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
        pcre2_match_data_free(md);
        return rc;
    };
    int rc = match(code_->code);
    if (utf_error(rc) && code_->lenient) rc = match(code_->lenient);
    return rc >= 0;
}

std::string Regex::replace_all(std::string_view text, std::string_view replacement) const {
    if (!code_) return std::string(text);
    pcre2_code* code = code_->code;
    const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    // Room for a replacement that adds a little to every line, so that one pass does in the common case.
    std::string out(text.size() + text.size() / 8 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE out_len = out.size();
        int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, options, nullptr,
                                  nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                                  reinterpret_cast<PCRE2_UCHAR*>(out.data()), &out_len);
        if (rc >= 0) {
            out.resize(out_len);
            return out;
        }
        if (utf_error(rc) && code == code_->code && code_->lenient) {
            code = code_->lenient;
            --attempt;
            continue;
        }
        if (rc != PCRE2_ERROR_NOMEMORY) break;
        out.assign(out_len + 1, '\0');  // out_len now holds the length needed
    }
    return std::string(text);
}

}  // namespace tarnelo::regex
