// Fuzz entry for the text reader: the first byte picks a format (or the schema.ini parser), the rest is the file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/isam/text/text_driver.h"
#include "fuzz/scratch_files.h"

using namespace tarnelo::isam;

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
    const auto file = tarnelo::fuzz::scratch_file_with(
        std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), "fuzz_text");
    if (!file) return 0;
    try {
        auto r = text::open_text_file(file->path(), f);
        std::vector<Value> row;
        while (r->next(row)) {}
    } catch (const Error&) {}
    return 0;
}
