/*
 * Writes XLSX and CSV files whose unpacked size or shape is extreme, into a given folder.
 * write_zip builds the ZIP archive by hand with zlib. Each piece of a part is deflated once into a
 * self-contained segment, and that segment is written as many times as the piece repeats, so a
 * part of gigabytes costs only its compressed bytes. CRCs are combined rather than computed over
 * the full data. write_book wraps sheet and shared-string pieces in a one-sheet workbook, bombs
 * lists the cases, write_bomb makes one by name, and Bomb::source gives the bracketed source text
 * that opens it.
 */
#include "bombs.h"

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tarnelo::bombs {

namespace {

// Little-endian, as ZIP stores its integers.
void put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Raw deflate of `bytes` ended by a full flush: byte-aligned, referring to nothing before it, so that copies of
// it may follow each other in one stream.
std::string deflate_segment(const std::string& bytes, bool final) {
    z_stream z{};
    // windowBits -15 gives raw deflate with no zlib header or trailer, the form ZIP method 8
    // stores.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // Sized so one deflate call takes all the input. Input left over or an unexpected return code
    // throws.
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_FULL_FLUSH resets the dictionary and byte-aligns the output. Only the final empty segment,
    // made with Z_FINISH, marks the last block, so any number of segments followed by it form one
    // valid stream.
    int rc = deflate(&z, final ? Z_FINISH : Z_FULL_FLUSH);
    if (rc != (final ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw std::runtime_error("deflate");
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

struct Entry {
    std::string name;
    std::uint32_t crc = 0, compressed = 0, size = 0, offset = 0;
};

}  // namespace

void write_zip(const std::string& path, const std::vector<ZipPart>& parts) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::vector<Entry> entries;
    std::uint64_t at = 0;
    auto write = [&](const std::string& b) {
        if (std::fwrite(b.data(), 1, b.size(), f) != b.size()) throw std::runtime_error("write " + path);
        at += b.size();
    };
    for (const ZipPart& part : parts) {
        Entry e;
        e.name = part.name;
        e.offset = static_cast<std::uint32_t>(at);
        std::uint64_t size = 0, compressed = 0;
        uLong crc = crc32(0, nullptr, 0);
        std::vector<std::pair<std::string, std::uint64_t>> segments;
        for (const Piece& p : part.pieces) {
            // The check sum of the piece repeated, by doubling.
            uLong one = crc32(0, reinterpret_cast<const Bytef*>(p.bytes.data()), static_cast<uInt>(p.bytes.size()));
            uLong run = crc32(0, nullptr, 0);
            std::uint64_t run_len = 0;
            uLong pow = one;
            std::uint64_t pow_len = p.bytes.size();
            // CRC of the piece repeated by binary powers: pow holds the CRC of 2^i copies and is
            // added to run when bit i of repeat is set. Repeat 5 (binary 101) adds 1 copy, then 4,
            // giving run_len = 5 × length. Only about log2(repeat) combine calls are needed.
            for (std::uint64_t k = p.repeat; k; k >>= 1) {
                if (k & 1) {
                    run = crc32_combine64(run, pow, static_cast<z_off64_t>(pow_len));
                    run_len += pow_len;
                }
                pow = crc32_combine64(pow, pow, static_cast<z_off64_t>(pow_len));
                pow_len *= 2;
            }
            crc = crc32_combine64(crc, run, static_cast<z_off64_t>(run_len));
            size += run_len;
            std::string seg = deflate_segment(p.bytes, false);
            // Counted once per repeat because the segment is written that many times.
            compressed += seg.size() * p.repeat;
            segments.emplace_back(std::move(seg), p.repeat);
        }
        const std::string last = deflate_segment("", true);
        compressed += last.size();
        // No Zip64 fields are written, so sizes must fit 32 bits; 0xFFFFFFFF itself is reserved in
        // ZIP for Zip64.
        if (size >= 0xFFFFFFFFull || compressed >= 0xFFFFFFFFull) throw std::runtime_error("part too large");
        e.crc = static_cast<std::uint32_t>(crc);
        e.size = static_cast<std::uint32_t>(size);
        e.compressed = static_cast<std::uint32_t>(compressed);
        std::string head;
        // Local file header: signature, version 20, no flags, method 8 (deflate), fixed time and
        // date fields, CRC, sizes, name length and no extra field, then the name.
        put32(head, 0x04034b50);
        put16(head, 20);
        put16(head, 0);
        put16(head, 8);
        put16(head, 0);
        put16(head, 0x3AC8);  // 2009-06-08
        put32(head, e.crc);
        put32(head, e.compressed);
        put32(head, e.size);
        put16(head, static_cast<unsigned>(e.name.size()));
        put16(head, 0);
        head += e.name;
        write(head);
        // Segments are written back to back in piece order, each repeat times, and the final
        // segment closes the stream.
        for (const auto& [seg, repeat] : segments)
            for (std::uint64_t k = 0; k < repeat; ++k) write(seg);
        write(last);
        entries.push_back(std::move(e));
    }
    // The central directory starts where the last part ended.
    const std::uint64_t dir_at = at;
    std::string dir;
    for (const Entry& e : entries) {
        // Central directory entry: the local header fields plus version made by, comment length,
        // disk number, attributes and the local header's offset.
        put32(dir, 0x02014b50);
        put16(dir, 20);
        put16(dir, 20);
        put16(dir, 0);
        put16(dir, 8);
        put16(dir, 0);
        put16(dir, 0x3AC8);
        put32(dir, e.crc);
        put32(dir, e.compressed);
        put32(dir, e.size);
        put16(dir, static_cast<unsigned>(e.name.size()));
        put16(dir, 0);
        put16(dir, 0);
        put16(dir, 0);
        put16(dir, 0);
        put32(dir, 0);
        put32(dir, e.offset);
        dir += e.name;
    }
    std::string end;
    // End of central directory: disk numbers 0, the entry count twice, directory size and offset,
    // and no comment.
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<unsigned>(entries.size()));
    put16(end, static_cast<unsigned>(entries.size()));
    put32(end, static_cast<std::uint32_t>(dir.size()));
    put32(end, static_cast<std::uint32_t>(dir_at));
    put16(end, 0);
    write(dir);
    write(end);
    if (std::fclose(f) != 0) throw std::runtime_error("close " + path);
}

namespace {

const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
    "</Types>";
const char* kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
const char* kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
const char* kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const char* kSheetTail = "</sheetData></worksheet>";

// A workbook of one sheet, "Sheet1", whose sheet and shared strings are the pieces given.
void write_book(const std::string& path, std::vector<Piece> sheet, std::vector<Piece> shared = {}) {
    sheet.insert(sheet.begin(), Piece{kSheetHead});
    sheet.push_back(Piece{kSheetTail});
    // An empty shared list still yields an sst part with its head and tail.
    if (shared.empty()) shared.push_back(Piece{""});
    shared.insert(shared.begin(), Piece{"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"});
    shared.push_back(Piece{"</sst>"});
    write_zip(path, {{"[Content_Types].xml", {{kContentTypes}}},
                     {"_rels/.rels", {{kRootRels}}},
                     {"xl/workbook.xml", {{kWorkbook}}},
                     {"xl/_rels/workbook.xml.rels", {{kWorkbookRels}}},
                     {"xl/worksheets/sheet1.xml", std::move(sheet)},
                     {"xl/sharedStrings.xml", std::move(shared)}});
}

constexpr std::uint64_t kMB = 1u << 20;

// `unit` repeated to about `bytes`, as whole units in chunks of about a megabyte.
std::vector<Piece> repeated(const std::string& unit, std::uint64_t bytes) {
    // per_chunk is how many whole units fit in about a megabyte, at least one. The chunk repeats
    // units / per_chunk times, and the remainder units go into one last piece. "<a>" over 30 MB
    // gives per_chunk 349525 and units 10485760. That is 30 chunks and 10 units left over.
    const std::uint64_t per_chunk = std::max<std::uint64_t>(1, kMB / unit.size());
    std::string chunk;
    for (std::uint64_t i = 0; i < per_chunk; ++i) chunk += unit;
    // A byte count below one unit's size still yields one unit.
    const std::uint64_t units = std::max<std::uint64_t>(1, bytes / unit.size());
    std::vector<Piece> out{{chunk, units / per_chunk}};
    std::string rest;
    for (std::uint64_t i = 0; i < units % per_chunk; ++i) rest += unit;
    if (!rest.empty()) out.push_back({rest});
    return out;
}

std::vector<Piece> join(std::vector<Piece> a, const std::vector<Piece>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Built once on the first call and shared by every later caller.
const std::vector<Bomb>& bombs() {
    static const std::vector<Bomb> all = {
        {"far_cell.xlsx", "one cell at BXX1048576", "BXX1048576", 0},
        {"last_row.xlsx", "one cell at IU1048576 (the 255th column)", "", 1048576},
        {"trailing_rows.xlsx", "one value, then rows without values up to row 1048576", "", 1},
        {"attribute_64mb.xlsx", "an attribute of 64 MB", "MB 的标记", 0},
        {"attribute_1gb.xlsx", "an attribute of 1 GB", "MB 的标记", 0},
        {"nested.xlsx", "10 million nested elements", "嵌套", 0},
        {"shared_strings.xlsx", "2 GB of shared strings (120 million items)", "压缩炸弹", 0},
        {"cell_3gb.xlsx", "one cell of 3 GB", "32767", 0},
        {"commas.csv", "a line of 100 MB of commas", "255", 0},
        {"declared/commas.csv", "the same line, one column declared in schema.ini", "", 1},
    };
    return all;
}

std::string Bomb::source(const std::string& folder) const {
    // ".xlsx" names open Sheet1 of the workbook with no header row. Other names open as delimited
    // text. A name with a subfolder uses that subfolder as DATABASE and omits HDR=NO, leaving the
    // header setting to the schema.ini written there. "declared/commas.csv" gives
    // DATABASE=<folder>/declared/ and the table [commas.csv].
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".xlsx") == 0)
        return "[Excel 12.0;HDR=NO;IMEX=1;DATABASE=" + folder + "/" + name + "].[Sheet1$]";
    const auto slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? folder + "/" : folder + "/" + name.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    return std::string("[Text;") + (slash == std::string::npos ? "HDR=NO;" : "") + "FMT=Delimited;DATABASE=" + dir +
           "].[" + file + "]";
}

namespace {

void write_commas(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const std::string chunk(kMB, ',');
    // 100 chunks of 1 MB of commas, then one newline: a single line of 104857600 commas.
    for (int i = 0; i < 100; ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fputs("\n", f);
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void write_bomb(const Bomb& bomb, const std::string& folder) {
    const std::string path = folder + "/" + bomb.name;
    const std::string& n = bomb.name;
    if (n == "far_cell.xlsx") {
        write_book(path, {{"<row r=\"1048576\"><c r=\"BXX1048576\"><v>1</v></c></row>"}});
    } else if (n == "last_row.xlsx") {
        write_book(path, {{"<row r=\"1048576\"><c r=\"IU1048576\"><v>1</v></c></row>"}});
    } else if (n == "trailing_rows.xlsx") {
        // Each empty row unit is 25 bytes, so 1048574 × 25 bytes gives 1048574 rows without a row
        // number. They sit between row 1 and the closing row 1048576.
        write_book(path, join({{"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}},
                              join(repeated("<row><c s=\"0\"/><c/></row>", 1048574 * 25), {{"<row r=\"1048576\"/>"}})));
    } else if (n == "attribute_64mb.xlsx" || n == "attribute_1gb.xlsx") {
        // The attribute x of cell A1 holds 64 MB or 1024 MB of 'a'.
        const std::uint64_t size = n == "attribute_64mb.xlsx" ? 64 * kMB : 1024 * kMB;
        write_book(path,
                   join({{"<row r=\"1\"><c r=\"A1\" x=\""}}, join(repeated("a", size), {{"\"><v>1</v></c></row>"}})));
    } else if (n == "nested.xlsx") {
        // 30 MB of three-byte "<a>" and 40 MB of four-byte "</a>" both come to 10485760 tags, so
        // every element is closed.
        write_book(path, join(repeated("<a>", 30 * kMB), repeated("</a>", 40 * kMB)));
    } else if (n == "shared_strings.xlsx") {
        // Cell A1 points at shared item 0. Each 17-byte item over 2048 MB gives about 126 million
        // items.
        write_book(path, {{"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}},
                   repeated("<si><t>a</t></si>", 2048 * kMB));
    } else if (n == "cell_3gb.xlsx") {
        // One inline string of 3221225472 bytes: below the 0xFFFFFFFF size limit, so write_zip
        // accepts it.
        write_book(path, join({{"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"}},
                              join(repeated("a", 3072 * kMB), {{"</t></is></c></row>"}})));
    } else if (n == "commas.csv") {
        write_commas(path);
    } else if (n == "declared/commas.csv") {
        // The same line where schema.ini declares one column, as an import writes it.
        const std::string dir = folder + "/declared";
        ::mkdir(dir.c_str(), 0700);
        write_commas(path);
        std::FILE* ini = std::fopen((dir + "/schema.ini").c_str(), "wb");
        if (!ini) throw std::runtime_error("cannot write schema.ini");
        // Declares the file as headerless CSV with a single text column, F1.
        std::fputs(
            "[commas.csv]\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\nFormat=CSVDelimited\r\nCol1=F1 text\r\n", ini);
        std::fclose(ini);
    } else {
        // A name missing from this chain throws.
        throw std::runtime_error("no bomb " + n);
    }
}

void write_bombs(const std::string& folder) {
    // Writes every case in list order; the first exception stops the rest.
    for (const Bomb& b : bombs()) write_bomb(b, folder);
}

}  // namespace tarnelo::bombs
