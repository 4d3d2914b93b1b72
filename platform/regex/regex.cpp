#include "platform/regex/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <utility>

namespace tarnelo::regex {

// Two compilations of one pattern: `code` for valid UTF-8, the common case; `lenient` for text that is not,
// used only after `code` refused the text. PCRE2_MATCH_INVALID_UTF alone would make every global replacement
// of an empty match ("^", "$") take time with the square of the text's length.
struct Regex::Code {
    pcre2_code* code = nullptr;
    pcre2_code* lenient = nullptr;
    bool jit = false;  // code is JIT-compiled
};

namespace {

pcre2_code* compile(std::string_view pattern, uint32_t utf_options, int& err, PCRE2_SIZE& offset, bool* jit = nullptr) {
    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    // CR LF, CR and LF all end a line; "^" never matches between the CR and the LF of one break.
    pcre2_set_newline(ctx, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_MULTILINE | utf_options, &err, &offset, ctx);
    pcre2_compile_context_free(ctx);
    // Falls back to the interpreter when JIT is missing.
    const bool compiled = code && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    if (jit) *jit = compiled;
    return code;
}

bool utf_error(int rc) { return rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21; }

}  // namespace

Regex::Regex(std::string_view pattern) {
    int err = 0;
    PCRE2_SIZE offset = 0;
    bool jit = false;
    pcre2_code* code = compile(pattern, PCRE2_UTF, err, offset, &jit);
    if (!code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(err, buf, sizeof buf);
        error_ = reinterpret_cast<const char*>(buf);
        error_ += " (offset " + std::to_string(offset) + ")";
        return;
    }
    code_ = new Code{code, compile(pattern, PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, err, offset), jit};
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
    // The global replacement as pcre2_substitute makes it, one match after the other, each call to the matcher
    // without a new check of the whole text: after an empty match the next one may not be empty at the same
    // place, else the scan moves on by one character (a CR LF counts as one).
    auto run = [&](pcre2_code* code, bool jit, std::string& out) -> int {
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        const size_t n = text.size();
        size_t copied = 0, from = 0;
        uint32_t options = 0, check = 0;
        int rc = 0;
        for (;;) {
            // The JIT matcher checks nothing and takes no anchoring: for the calls after a checked first one.
            rc = jit && check && options == 0 ? pcre2_jit_match(code, subject, n, from, 0, md, nullptr)
                                              : pcre2_match(code, subject, n, from, options | check, md, nullptr);
            check = PCRE2_NO_UTF_CHECK;  // the text was checked by the first call
            if (rc == PCRE2_ERROR_NOMATCH) {
                if (options == 0) break;
                // No other match at the place of an empty one: on by one character.
                size_t next = from + 1;
                if (text[from] == '\r' && next < n && text[next] == '\n')
                    ++next;
                else
                    while (next < n && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
                if (next > n) break;
                from = next;
                options = 0;
                continue;
            }
            if (rc < 0) break;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            const size_t start = ov[0], end = std::max(ov[0], ov[1]);
            out.append(text.data() + copied, start - copied);
            out.append(replacement);
            copied = end;
            from = end;
            options = start == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
            if (start == end && end == n) break;
        }
        pcre2_match_data_free(md);
        if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH) out.append(text.data() + copied, n - copied);
        return rc;
    };
    std::string out;
    // Room for a replacement that adds a little to every line, so that the text is seldom moved.
    out.reserve(text.size() + text.size() / 8 + 64);
    int rc = run(code_->code, code_->jit, out);
    if (utf_error(rc) && code_->lenient) {
        out.clear();
        rc = run(code_->lenient, false, out);
    }
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) return std::string(text);
    return out;
}

}  // namespace tarnelo::regex
