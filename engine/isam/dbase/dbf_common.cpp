/*
 * Converter wraps one iconv direction between two encodings. When both names are the same it
 * copies the text, and only checks that it is valid UTF-8 when that name is UTF-8. Otherwise
 * convert produces the whole text or returns false, never a partial or altered result. An
 * unsupported pair throws from the constructor.
 */
#include "engine/isam/dbase/dbf_common.h"

#include <cerrno>
#include <dirent.h>

#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/text/ascii.h"

namespace tarnelo::isam::dbase {

Converter::Converter(const std::string& from, const std::string& to) {
    // No iconv handle is opened here; convert takes the copy path when cd_ is the error value.
    if (from == to) {
        check_utf8_ = from == "UTF-8";
        return;
    }
    cd_ = iconv_open(to.c_str(), from.c_str());
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw Error("不支持的字符集：" + from + " → " + to);
}

Converter::~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

bool Converter::convert(std::string_view in, std::string& out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        if (check_utf8_ && !tarnelo::text::is_valid_utf8(in)) return false;
        out.assign(in);
        return true;
    }
    // Resets the shift state left by any earlier call.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Starts at 4 bytes out per byte in plus slack; E2BIG doubles the buffer and keeps the bytes
    // already written.
    out.resize(in.size() * 4 + 8);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    while (src_left > 0) {
        size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
        if (r == static_cast<size_t>(-1)) {
            // An invalid or incomplete input sequence fails the whole value.
            if (errno != E2BIG) return false;
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dst_left = out.size() - used;
            continue;
        }
        if (r > 0) return false;  // a character replaced: refuse rather than change the text
    }
    // Flushes any closing shift sequence before the result is trimmed to the bytes written.
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.resize(static_cast<size_t>(dst - out.data()));
    return true;
}

}  // namespace tarnelo::isam::dbase
