// Fuzz entry for the text reader: the first byte picks a format (or the schema.ini parser), the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/isam/text/text_driver.h"
#include "platform/fs/fs.h"

using namespace tarnelo::isam;

namespace {
const std::string& scratch_file() {
    static const std::string path = [] {
        std::string t = "/tmp/fuzz_isam_text_XXXXXX";
        int fd = ::mkstemp(t.data());
        if (fd >= 0) ::close(fd);
        return t;
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 7 == 6) {  // the rest is a schema.ini
        try {
            text::parse_schema_section(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "a.txt");
        } catch (const Error&) {}
        return 0;
    }
    text::TextFormat f;
    switch (data[0] % 7) {
    case 0: break;  // header line, comma, guessed types
    case 1:
        f.header = false;
        f.line_schema = true;
        f.columns = {{"text1", JetType::Text, 255}};
        break;
    case 2:
        f.delimiter = ";";
        f.header = false;
        f.max_scan_rows = 0;
        break;
    case 3: f.charset = text::Charset::Utf16; break;
    case 4:
        f.header = false;
        f.columns = {{"a", JetType::Long}, {"b", JetType::Double}, {"c", JetType::DateTime}, {"d", JetType::Bit}};
        break;
    case 5:
        f.delimiter = "，";
        f.charset = text::Charset::Named;
        f.code_page = "GB18030";
        break;
    }
    const std::string& path = scratch_file();
    tarnelo::fs::write_file(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        auto r = text::open_text_file(path, f);
        std::vector<Value> row;
        while (r->next(row)) {}
    } catch (const Error&) {}
    return 0;
}
