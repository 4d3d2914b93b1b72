/*
 * Tests the dBASE driver as both a writer and a reader. Tables written through create_target and
 * commit are checked twice: once by Python's dbfread, run through python(), and once by reading
 * them back with open_source. Other tests build .dbf and .dbt files byte by byte with Python's
 * struct and read them with our reader. The rest cover the code-page rules, errors on damaged
 * files and the connect keyword. Every test works in its own TempDir, so files from one test never
 * meet another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>

#include "engine/isam/dbase/dbase_driver.h"
#include "platform/fs/fs.h"
#include "tests/support/driver_rows.h"
#include "tests/support/temp_dir.h"

using namespace tarnelo;
using namespace tarnelo::isam;
using engine::JetType;
using V = engine::Value;

namespace {

using tarnelo::test::TempDir;

// The result of read_file is ignored, so a missing file yields an empty string.
std::string get(const std::string& path) {
    std::string s;
    fs::read_file(path, s);
    return s;
}

// The prefixes show which type came back: a Long stored in dBASE reads back as "d:-2147483647",
// while a Bit reads back as "i:-1".
std::string show(const V& v) {
    if (engine::is_null(v)) return "∅";
    if (auto i = std::get_if<std::int64_t>(&v)) return "i:" + std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "d:%.17g", *d);
        return buf;
    }
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return "blob";
}

using tarnelo::test::read_rows;
using tarnelo::test::ref;
using tarnelo::test::Rows;

// Runs the program in a fresh temp folder with stdout and stderr both sent to out. A nonzero exit
// fails the test but still returns the output.
std::string python(const std::string& program) {
    TempDir d;
    fs::write_file(d.file("p.py"), program);
    std::string cmd = "/usr/bin/python3 '" + d.file("p.py") + "' > '" + d.file("out") + "' 2>&1";
    int rc = std::system(cmd.c_str());
    std::string out = get(d.file("out"));
    EXPECT_EQ(rc, 0) << out;
    return out;
}

// Each 长文本 adds 9 UTF-8 bytes, so the length rounds up to a multiple of 9: long_text(1000) is 1008
// bytes.
std::string long_text(size_t n) {
    std::string s;
    while (s.size() < n) s += "长文本";
    return s;
}

// The last two names share their first 10 characters, and the expected header shows them cut to
// abcdefghij and abcdefgh_1.
std::vector<engine::Column> sample_columns() {
    return {{"名称", JetType::Text, 10},     {"备注", JetType::Memo},     {"n", JetType::Long},
            {"x", JetType::Double},          {"d", JetType::DateTime},    {"ok", JetType::Bit},
            {"money", JetType::Currency},    {"big", JetType::Text, 255}, {"abcdefghijk1", JetType::Integer},
            {"abcdefghijk2", JetType::Byte}, {"when", JetType::DateTime}};
}

// The rows hold range ends (-2147483647, -32768 and 255), the day serial 1899-12-30, and a row of
// Nulls only.
std::vector<std::vector<V>> sample_rows() {
    return {
        {V{std::string("中文名称很长的十个字")}, V{long_text(1000)}, V{std::int64_t{-2147483647}}, V{1.25},
         V{engine::date_serial(2009, 6, 8)}, V{std::int64_t{-1}}, V{12.3456}, V{long_text(300)},
         V{std::int64_t{-32768}}, V{std::int64_t{255}}, V{engine::date_serial(2021, 1, 2, 3, 4, 5)}},
        {V{std::string("b")}, V{std::string("短")}, V{std::int64_t{7}}, V{0.1}, V{engine::date_serial(1899, 12, 30)},
         V{std::int64_t{0}}, V{-0.5}, V{std::string("x")}, V{std::int64_t{1}}, V{std::int64_t{0}},
         V{engine::date_serial(2021, 1, 2)}},
        {V{}, V{}, V{}, V{}, V{}, V{}, V{}, V{}, V{}, V{}, V{}},
    };
}

void write_sample(Driver& driver, const std::string& folder, const std::string& object) {
    auto w = driver.create_target(ref("DBASE III", folder, object), sample_columns());
    for (const auto& r : sample_rows()) w->write(r);
    w->commit();
}

TEST(isam_dbase_Target, DbfreadReadsWhatWeWrite) {
    TempDir d;
    auto driver = dbase::make_dbase_driver();
    write_sample(*driver, d.path(), "out.dbf");
    // The memo columns add a .dbt file, and the code page goes into a .cpg file.
    EXPECT_EQ(d.entries(), (std::vector<std::string>{"out.cpg", "out.dbf", "out.dbt"}));
    // dbfread decodes with the encoding named in the .cpg, where 936 is mapped to gbk. The strict
    // setting makes any undecodable byte fail the run.
    std::string out = python(
        "import dbfread, json\n"
        "enc = open('" +
        d.file("out.cpg") +
        "').read().strip()\n"
        "enc = {'936': 'gbk'}.get(enc, enc)\n"
        "t = dbfread.DBF('" +
        d.file("out.dbf") +
        "', encoding=enc, char_decode_errors='strict')\n"
        "print(json.dumps([(f.name, f.type, f.length, f.decimal_count) for f in t.fields], ensure_ascii=False))\n"
        "for r in t:\n"
        "    print(json.dumps([str(v) if v is not None else None for v in r.values()], ensure_ascii=False))\n");
    std::vector<std::string> lines;
    for (size_t p = 0; p < out.size();) {
        size_t nl = out.find('\n', p);
        lines.push_back(out.substr(p, nl - p));
        p = nl + 1;
    }
    // The output is one header line plus one line per row.
    ASSERT_EQ(lines.size(), 4u) << out;
    // 十 Chinese characters take 30 bytes in UTF-8: the field widens rather than cutting the text.
    EXPECT_EQ(lines[0],
              "[[\"名称\", \"C\", 30, 0], [\"备注\", \"M\", 10, 0], [\"n\", \"N\", 11, 0], [\"x\", \"N\", 4, 2], "
              "[\"d\", \"D\", 8, 0], [\"ok\", \"L\", 1, 0], [\"money\", \"N\", 20, 4], [\"big\", \"M\", 10, 0], "
              "[\"abcdefghij\", \"N\", 6, 0], [\"abcdefgh_1\", \"N\", 3, 0], [\"when\", \"C\", 19, 0]]");
    EXPECT_EQ(lines[1], "[\"中文名称很长的十个字\", \"" + long_text(1000) +
                            "\", \"-2147483647\", \"1.25\", \"2009-06-08\", "
                            "\"True\", \"12.3456\", \"" +
                            long_text(300) + "\", \"-32768\", \"255\", \"2021/1/2 3:04:05\"]");
    EXPECT_EQ(
        lines[2],
        "[\"b\", \"短\", \"7\", \"0.1\", \"1899-12-30\", \"False\", \"-0.5\", \"x\", \"1\", \"0\", \"2021/1/2\"]");
    // The C fields come back as "" and all other fields as None.
    EXPECT_EQ(lines[3], "[\"\", null, null, null, null, null, null, null, null, null, \"\"]");
}

TEST(isam_dbase_Target, RoundTripThroughOurReader) {
    TempDir d;
    auto driver = dbase::make_dbase_driver();
    write_sample(*driver, d.path(), "rt.dbf");
    // A different case in both the keyword and the file name still finds rt.dbf.
    auto r = driver->open_source(ref("dBASE III", d.path(), "RT.DBF"));
    const auto& cols = r->columns();
    ASSERT_EQ(cols.size(), 11u);
    EXPECT_EQ(cols[0].type, JetType::Text);
    EXPECT_EQ(cols[1].type, JetType::Memo);
    EXPECT_EQ(cols[4].type, JetType::DateTime);
    EXPECT_EQ(cols[5].type, JetType::Bit);
    Rows rows = read_rows(*r, show);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "中文名称很长的十个字");
    EXPECT_EQ(rows[0][1], long_text(1000));
    EXPECT_EQ(rows[0][2], "d:-2147483647");
    EXPECT_EQ(rows[0][3], "d:1.25");
    EXPECT_EQ(rows[0][4], show(V{engine::date_serial(2009, 6, 8)}));
    EXPECT_EQ(rows[0][5], "i:-1");
    // The double 0.1 survives the decimal text field bit for bit.
    EXPECT_EQ(rows[1][3], "d:0.10000000000000001");
    EXPECT_EQ(rows[1][5], "i:0");
    EXPECT_EQ(rows[2], (std::vector<std::string>(11, "∅")));
}

// A numeric field is at most 20 characters wide: a column that mixes a 21-digit number, 15-digit integers
// and fractions keeps every value, those that the field's decimals would round in exponent form.
TEST(isam_dbase_Target, NumbersTooFineForTheFieldKeepTheirDigits) {
    TempDir d;
    auto driver = dbase::make_dbase_driver();
    const std::vector<double> values = {123456789012345, 3.14159265358979, 0.001, -0.5, 12.5, 1e20, 0};
    {
        auto w = driver->create_target(ref("DBASE III", d.path(), "n.dbf"), {{"x", JetType::Double}});
        for (double v : values) w->write({V{v}});
        w->commit();
    }
    EXPECT_EQ(python("import dbfread\n"
                     "print([float(r['x']) for r in dbfread.DBF('" +
                     d.file("n.dbf") + "')])\n"),
              "[123456789012345.0, 3.14159265358979, 0.001, -0.5, 12.5, 1e+20, 0.0]\n");
    auto r = driver->open_source(ref("dBASE III", d.path(), "n.dbf"));
    Rows rows = read_rows(*r, show);
    ASSERT_EQ(rows.size(), values.size());
    // Each value must read back with the same 17-digit text as the value written.
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(rows[i][0], show(V{values[i]})) << i;
}

TEST(isam_dbase_Target, ExistingFileAndUncommittedWriter) {
    TempDir d;
    auto driver = dbase::make_dbase_driver();
    write_sample(*driver, d.path(), "a.dbf");
    // Creating a target over an existing a.dbf throws.
    EXPECT_THROW(driver->create_target(ref("dBASE III", d.path(), "a.dbf"), sample_columns()), engine::Error);
    {
        auto w = driver->create_target(ref("DBASE III", d.path(), "b.dbf"), sample_columns());
        w->write(sample_rows()[0]);
    }
    EXPECT_EQ(d.entries(), (std::vector<std::string>{"a.cpg", "a.dbf", "a.dbt"}));
}

// A table written by an independent writer (Python's struct, following the file layout): GBK text marked by the
// language byte, a dBASE III memo, a deleted record, every field type.
TEST(isam_dbase_Source, ReadsIndependentlyWrittenFile) {
    TempDir d;
    // The file has a 32-byte header, 32 bytes per field, a 0x0D terminator and 48-byte records (1
    // + 10 + 8 + 10 + 8 + 1 + 10). Byte 29 is set to 0x4D, which the next test maps to code page
    // 936. NOTE in the first record points at memo block 1, whose text ends with two 0x1A bytes.
    python(
        "import struct\n"
        "fields = [('NAME', 'C', 10, 0), ('QTY', 'N', 8, 2), ('RATE', 'F', 10, 3), ('DAY', 'D', 8, 0),\n"
        "          ('FLAG', 'L', 1, 0), ('NOTE', 'M', 10, 0)]\n"
        "recs = [(b' ', ['中文'.encode('gbk'), b'12.50', b'-0.125', b'20090608', b'T', b'1']),\n"
        "        (b'*', [b'gone', b'1', b'1', b'20000101', b'F', b'']),\n"
        "        (b' ', [b'', b'', b'', b'', b'?', b''])]\n"
        "rlen = 1 + sum(f[2] for f in fields)\n"
        "h = struct.pack('<BBBBIHH20x', 0x83, 124, 1, 2, len(recs), 32 + 32 * len(fields) + 1, rlen)\n"
        "h = h[:29] + bytes([0x4D]) + h[30:]\n"
        "for n, t, l, dc in fields:\n"
        "    h += n.encode().ljust(11, b'\\0') + t.encode() + b'\\0' * 4 + bytes([l, dc]) + b'\\0' * 14\n"
        "h += b'\\r'\n"
        "body = b''\n"
        "for flag, vals in recs:\n"
        "    body += flag\n"
        "    for (n, t, l, dc), v in zip(fields, vals):\n"
        "        body += v.ljust(l) if t in 'CL' else v.rjust(l)\n"
        "open('" +
        d.file("ind.dbf") +
        "', 'wb').write(h + body + b'\\x1a')\n"
        "memo = struct.pack('<I', 2).ljust(512, b'\\0') + ('备注\\r\\n第二行'.encode('gbk') + b'\\x1a\\x1a').ljust(512, b'\\0')\n"
        "open('" +
        d.file("IND.DBT") + "', 'wb').write(memo)\n");
    auto r = dbase::make_dbase_driver()->open_source(ref("dBASE III", d.path(), "ind.dbf"));
    std::string names;
    for (const auto& c : r->columns()) names += c.name + ",";
    EXPECT_EQ(names, "NAME,QTY,RATE,DAY,FLAG,NOTE,");
    Rows rows = read_rows(*r, show);
    // The '*' record is skipped. Blank numbers and dates, the '?' logical and the empty memo
    // pointer all read as Null.
    EXPECT_EQ(rows,
              (Rows{{"中文", "d:12.5", "d:-0.125", show(V{engine::date_serial(2009, 6, 8)}), "i:-1", "备注\r\n第二行"},
                    {"∅", "∅", "∅", "∅", "∅", "∅"}}));
}

TEST(isam_dbase_Source, CodePageFromCpgThenLanguageByteThenTextRule) {
    // The trailing CR LF is ignored, and an unknown mark gives an empty name.
    EXPECT_EQ(dbase::encoding_of_cpg("936\r\n"), "GB18030");
    EXPECT_EQ(dbase::encoding_of_cpg("UTF-8"), "UTF-8");
    EXPECT_EQ(dbase::encoding_of_cpg("ANSI 1252"), "CP1252");
    EXPECT_EQ(dbase::encoding_of_cpg("nonsense"), "");
    EXPECT_EQ(dbase::code_page_of_language_id(0x4D), 936);
    EXPECT_EQ(dbase::code_page_of_language_id(0x57), 1252);
    // 936 maps back to 0x7A, not 0x4D, so the two mappings are not inverses for every byte.
    EXPECT_EQ(dbase::language_id_of_code_page(936), 0x7A);

    // No language byte, no .cpg: GBK bytes that are not UTF-8 read as GB18030.
    TempDir d;
    // The header has a zero language byte, length 65 (32 + 32 + 1) and 5-byte records: a flag plus
    // one 4-byte C field holding 中文 in GBK.
    python(
        "import struct\n"
        "h = struct.pack('<BBBBIHH20x', 0x03, 124, 1, 2, 1, 65, 5)\n"
        "h += b'T'.ljust(11, b'\\0') + b'C' + b'\\0' * 4 + bytes([4, 0]) + b'\\0' * 14 + b'\\r'\n"
        "open('" +
        d.file("g.dbf") + "', 'wb').write(h + b' ' + '中文'.encode('gbk') + b'\\x1a')\n");
    auto driver = dbase::make_dbase_driver();
    EXPECT_EQ(read_rows(*driver->open_source(ref("dBASE III", d.path(), "g.dbf")), show), (Rows{{"中文"}}));
    fs::write_file(d.file("g.cpg"), "UTF-8");  // a wrong mark is an error, not a silent change of text
    EXPECT_THROW(read_rows(*driver->open_source(ref("dBASE III", d.path(), "g.dbf")), show), engine::Error);
}

TEST(isam_dbase_Source, DamagedFilesGiveErrors) {
    TempDir d;
    auto driver = dbase::make_dbase_driver();
    write_sample(*driver, d.path(), "ok.dbf");
    const std::string good = get(d.file("ok.dbf"));
    // Writes the bytes as bad.dbf beside a copy of the good memo, then reads every row so any
    // error surfaces.
    auto read_all = [&](const std::string& bytes) {
        fs::write_file(d.file("bad.dbf"), bytes);
        fs::copy_file(d.file("ok.dbt"), d.file("bad.dbt"));
        auto r = driver->open_source(ref("dBASE III", d.path(), "bad.dbf"));
        std::vector<V> row;
        while (r->next(row)) {}
    };
    EXPECT_THROW(read_all(good.substr(0, good.size() - 40)), engine::Error) << "truncated records";
    EXPECT_THROW(read_all(good.substr(0, 100)), engine::Error) << "truncated header";
    EXPECT_THROW(read_all(""), engine::Error);
    EXPECT_THROW(read_all(std::string(600, '\x7F')), engine::Error) << "garbage";
    std::string no_terminator = good;
    // This is the byte after the 11 field descriptors, where the header terminator belongs.
    no_terminator[32 + 32 * 11] = 'X';
    EXPECT_THROW(read_all(no_terminator), engine::Error);
    std::string bad_type = good;
    // This is the type byte of the first descriptor, after its 11-byte name.
    bad_type[32 + 11] = 'Q';
    EXPECT_THROW(read_all(bad_type), engine::Error);
    std::string bad_number = good;
    size_t header = 32 + 32 * 11 + 1;
    // 385 header bytes, plus 1 flag byte, plus 30 for 名称 and 10 for 备注, gives the first byte of n;
    // +5 lands inside its 11 bytes.
    bad_number[header + 1 + 30 + 10 + 5] = 'z';  // inside field n of the first record
    EXPECT_THROW(read_all(bad_number), engine::Error);
    // Without ok.dbt, reading ok.dbf must fail.
    fs::remove_file(d.file("ok.dbt"));
    EXPECT_THROW(read_rows(*driver->open_source(ref("dBASE III", d.path(), "ok.dbf")), show), engine::Error)
        << "memo missing";
}

TEST(isam_dbase_Driver, KeywordInAnyCase) {
    auto driver = dbase::make_dbase_driver();
    // The keyword is matched in any case; a Text keyword is refused.
    EXPECT_TRUE(driver->accepts(parse_connect("dBASE III;DATABASE=/x")));
    EXPECT_TRUE(driver->accepts(parse_connect("DBASE III;DATABASE=/x")));
    EXPECT_FALSE(driver->accepts(parse_connect("Text;DATABASE=/x")));
}

}  // namespace
