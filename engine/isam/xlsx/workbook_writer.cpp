/*
 * Adds one worksheet to an .xlsx workbook, either a new package built from the blank parts below
 * or an existing one whose XML parts are read and edited as text. SheetWriter streams rows as
 * cells into a scratch file through a buffer, starting with a header row of column names. commit
 * then picks a free worksheet part name and splices entries into the workbook, its relationships,
 * the content types, the styles and the app properties. It then writes the whole package through
 * an atomic file. For an existing file, a replace lock taken in the constructor is held until
 * commit, and every write after a successful commit throws.
 */
#include "engine/isam/xlsx/workbook_writer.h"
#include "engine/isam/sheet/excel_date.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <set>

#include "engine/isam/xlsx/package.h"
#include "engine/isam/xlsx/workbook_reader.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace tarnelo::isam::xlsx {

namespace {

// Sheet limits checked by the writer; the header row counts as row 1, so at most 1048576 rows
// including the header are written.
constexpr long kMaxRows = 1048576;
constexpr size_t kMaxColumns = 16384;
constexpr size_t kMaxCellChars = 32767;

const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Relationship type and content type given to the added worksheet part.
const char* const kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char* const kWorksheetContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// Cell styles the writer adds after the workbook's own: date, date with time, currency.
enum StyleSlot { kDate, kDateTime, kCurrency };
// The order must match StyleSlot, because cell() adds a slot to first_style_; built-in format ids
// are used, so no numFmts entry is needed.
const char* const kAddedXfs[] = {
    R"(<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)",
    R"(<xf numFmtId="22" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)",
    R"(<xf numFmtId="7" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)",
};

// Returns the escaped copy of s for use inside attribute values and element text.
std::string xml_text(std::string_view s) {
    std::string out;
    append_xml_text(out, s);
    return out;
}

// The last path component, for messages: "a/b.xlsx" gives "b.xlsx", and a path with no slash is
// returned whole.
std::string file_label(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The blank parts of a new workbook; the worksheet's own content-type override is added at commit.
const std::string kBlankContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
    R"(</Types>)";

// Written only for a new workbook; an existing package keeps its own root relationships.
const std::string kBlankRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
    R"(</Relationships>)";

// Holds an empty sheets element that add_sheet_entry fills.
const std::string kBlankWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<workbookPr/><bookViews><workbookView/></bookViews><sheets></sheets></workbook>)";

// Also used, cut before its first Relationship, as an empty relationship list for an existing
// workbook that has none.
const std::string kBlankWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// Has exactly one cellXfs entry, so add_cell_styles on it returns 1, which matches the default
// first_style_.
const std::string kBlankStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="宋体"/><family val="2"/><charset val="134"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// The worksheet count starts at 0 and the title vector is empty, so add_app_title raises them to 1
// and adds the sheet's name.
const std::string kBlankApp =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
    R"(<Application>Tarnelo</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>)"
    R"(<HeadingPairs><vt:vector size="2" baseType="variant"><vt:variant><vt:lpstr>工作表</vt:lpstr></vt:variant>)"
    R"(<vt:variant><vt:i4>0</vt:i4></vt:variant></vt:vector></HeadingPairs>)"
    R"(<TitlesOfParts><vt:vector size="0" baseType="lpstr"></vt:vector></TitlesOfParts>)"
    R"(<AppVersion>12.0000</AppVersion></Properties>)";

// Thrown when a part lacks the element an edit needs, so nothing is written.
[[noreturn]] void bad_part(const std::string& path, const std::string& part) {
    throw Error("工作簿“" + file_label(path) + "”的 " + part + " 无法修改，不能在其中添加工作表");
}

// Position of the closing tag `</prefix:name>`, with the prefix it uses.
bool find_close(const std::string& xml, const std::string& name, size_t& pos, std::string& prefix) {
    // Only the first match counts; the captured prefix keeps its colon, e.g. "x:" for </x:sheets>,
    // and is empty for an unprefixed tag.
    std::regex re("</([A-Za-z_][\\w.-]*:)?" + name + "\\s*>");
    std::smatch m;
    if (!std::regex_search(xml, m, re)) return false;
    pos = static_cast<size_t>(m.position(0));
    prefix = m[1].str();
    return true;
}

// Returns the largest value of the first capture group over all matches, or 0 when none match, so
// callers adding 1 start at 1.
long max_number_after(const std::string& xml, const std::string& pattern) {
    std::regex re(pattern);
    long best = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it) {
        long v = std::atol((*it)[1].str().c_str());
        if (v > best) best = v;
    }
    return best;
}

// Adds a <sheet> entry to workbook.xml; returns nothing, throws on a part it cannot read.
void add_sheet_entry(std::string& wb, const std::string& name, const std::string& rid, const std::string& path) {
    size_t pos;
    std::string prefix;
    if (!find_close(wb, "sheets", pos, prefix)) bad_part(path, "workbook.xml");
    // One above the highest sheetId, e.g. ids 1, 2 and 5 give 6; the entry goes just before
    // </sheets>, so the sheet comes last in the workbook's order.
    long id = max_number_after(wb, "\\bsheetId\\s*=\\s*\"(\\d+)\"") + 1;
    // The relationships prefix is declared on the entry itself: the workbook's own declaration may sit on
    // another element (openpyxl puts it on each <sheet>).
    std::string rel_prefix = "r";
    std::string decl = std::string(" xmlns:r=\"") + kRelNs + "\"";
    // The sheet element reuses the prefix of the closing sheets tag, so it lands in the same
    // namespace as its siblings.
    std::string entry = "<" + prefix + "sheet name=\"" + xml_text(name) + "\" sheetId=\"" + std::to_string(id) + "\" " +
                        rel_prefix + ":id=\"" + rid + "\"" + decl + "/>";
    wb.insert(pos, entry);
}

// Adds a relationship; returns its id.
std::string add_relationship(std::string& rels, const std::string& type, const std::string& target,
                             const std::string& path, const std::string& part) {
    size_t pos;
    std::string prefix;
    if (!find_close(rels, "Relationships", pos, prefix)) bad_part(path, part);
    // Starts one above the highest rIdN and then skips any id already found quoted anywhere in the
    // part: with rId1 and rId3 present it tries rId4.
    long n = max_number_after(rels, "\\bId\\s*=\\s*\"rId(\\d+)\"") + 1;
    std::string id;
    for (;; ++n) {
        id = "rId" + std::to_string(n);
        if (rels.find("\"" + id + "\"") == std::string::npos) break;
    }
    rels.insert(pos, "<" + prefix + "Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" +
                         xml_text(target) + "\"/>");
    return id;
}

// PartName gets a leading slash, because the part names held here are package-relative and have
// none.
void add_override(std::string& types, const std::string& part_name, const std::string& content_type,
                  const std::string& path) {
    size_t pos;
    std::string prefix;
    if (!find_close(types, "Types", pos, prefix)) bad_part(path, "[Content_Types].xml");
    types.insert(pos, "<" + prefix + "Override PartName=\"/" + xml_text(part_name) + "\" ContentType=\"" +
                          content_type + "\"/>");
}

// Appends the writer's cell styles to cellXfs; returns the index of the first one.
long add_cell_styles(std::string& styles, const std::string& path) {
    // Group 1 is the element prefix and group 2 the attributes; a self-closing cellXfs is rejected
    // below, since nothing can be inserted into it.
    std::smatch open;
    if (!std::regex_search(styles, open, std::regex("<([A-Za-z_][\\w.-]*:)?cellXfs\\b([^>]*)>")))
        bad_part(path, "styles.xml");
    // Copied out now: the match points into `styles`, which the inserts below reallocate.
    const std::string prefix = open[1].str();
    const std::string tag = open[0].str();
    const size_t tag_pos = static_cast<size_t>(open.position(0));
    if (!open[2].str().empty() && open[2].str().back() == '/') bad_part(path, "styles.xml");
    size_t body = tag_pos + tag.size();
    size_t close = styles.find("</" + prefix + "cellXfs", body);
    if (close == std::string::npos) bad_part(path, "styles.xml");
    std::string inside = styles.substr(body, close - body);
    std::regex xf_re("<" + prefix + "xf[\\s/>]");
    // Counts the xf elements actually present rather than trusting the count attribute; the
    // character class after "xf" keeps longer tag names from matching.
    long count = std::distance(std::sregex_iterator(inside.begin(), inside.end(), xf_re), std::sregex_iterator());
    std::string added;
    for (const char* xf : kAddedXfs) {
        std::string x = xf;
        // Puts the prefix right after '<', so the added entries match a styles part whose elements
        // are prefixed.
        if (!prefix.empty()) x.insert(1, prefix);
        added += x;
    }
    // The insert comes after the opening tag, so tag_pos stays valid for the replace below.
    styles.insert(close, added);
    // Keep the count attribute true.
    std::string new_tag =
        std::regex_replace(tag, std::regex("\\bcount\\s*=\\s*\"\\d*\""), "count=\"" + std::to_string(count + 3) + "\"");
    styles.replace(tag_pos, tag.size(), new_tag);
    return count;
}

// Adds the sheet's title to docProps/app.xml (the worksheet count of HeadingPairs and TitlesOfParts).
// Leaves a part of another shape as it is: it only describes the workbook.
void add_app_title(std::string& app, const std::string& name) {
    // If HeadingPairs is missing, the inner find starts at npos and also yields npos, which the
    // check below catches.
    size_t hp = app.find("<vt:vector", app.find("HeadingPairs"));
    size_t hp_end = app.find("</HeadingPairs>");
    size_t tp = app.find("TitlesOfParts");
    // The edits below go from the back to the front, so they need HeadingPairs before TitlesOfParts.
    if (hp == std::string::npos || hp_end == std::string::npos || tp == std::string::npos || hp > hp_end || hp_end > tp)
        return;
    // Walk the pairs: label, count.
    long before = 0;
    // count_pos and count_end bound the digits of the worksheet pair's count, which is rewritten
    // last.
    size_t count_pos = std::string::npos, count_end = 0;
    long count_val = 0;
    size_t p = hp;
    // Each pair is a label followed by its count. before sums the counts of the pairs ahead of the
    // worksheet pair, because TitlesOfParts lists titles in pair order.
    while (true) {
        size_t l = app.find("<vt:lpstr>", p);
        if (l == std::string::npos || l > hp_end) break;
        size_t le = app.find("</vt:lpstr>", l);
        size_t i = app.find("<vt:i4>", le);
        size_t ie = app.find("</vt:i4>", i);
        if (le == std::string::npos || i == std::string::npos || ie == std::string::npos || ie > hp_end) return;
        // The offsets 10 and 7 skip the opening lpstr and i4 tags to reach their text.
        std::string label = app.substr(l + 10, le - l - 10);
        long n = std::atol(app.substr(i + 7, ie - i - 7).c_str());
        // The worksheet pair is found by its label, in either of the two label texts compared;
        // e.g. pairs (other, 1) then (worksheets, 2) give before = 1 and count_val = 2.
        if (label == "工作表" || label == "Worksheets") {
            count_pos = i + 7;
            count_end = ie;
            count_val = n;
            break;
        }
        before += n;
        p = ie;
    }
    // Without a worksheet pair the part is left unchanged.
    if (count_pos == std::string::npos) return;
    size_t vec = app.find("<vt:vector", tp);
    if (vec == std::string::npos) return;
    size_t vec_open_end = app.find('>', vec);
    size_t vec_close = app.find("</vt:vector>", vec);
    if (vec_open_end == std::string::npos || vec_close == std::string::npos) return;
    // Insert after the last title of the worksheets.
    size_t at = vec_open_end + 1;
    // Skips before + count_val titles, 3 in the example above, so the name goes right after the
    // last worksheet title; 11 is the length of the closing lpstr tag.
    for (long k = 0; k < before + count_val; ++k) {
        size_t e = app.find("</vt:lpstr>", at);
        if (e == std::string::npos || e > vec_close) return;
        at = e + 11;
    }
    std::string open_tag = app.substr(vec, vec_open_end - vec + 1);
    std::smatch m;
    if (!std::regex_search(open_tag, m, std::regex("size=\"(\\d+)\""))) return;
    long size = std::atol(m[1].str().c_str());
    // Edit from the back so earlier positions stay valid.
    app.insert(at, "<vt:lpstr>" + xml_text(name) + "</vt:lpstr>");
    std::string new_open =
        std::regex_replace(open_tag, std::regex("size=\"\\d+\""), "size=\"" + std::to_string(size + 1) + "\"");
    app.replace(vec, open_tag.size(), new_open);
    app.replace(count_pos, count_end - count_pos, std::to_string(count_val + 1));
}

void check_sheet_name(const std::string& name) {
    // The length is counted in UTF-8 characters, not bytes, and a name may not start or end with
    // an apostrophe.
    bool ok = !name.empty() && text::utf8_length(name) <= 31 && name.front() != '\'' && name.back() != '\'' &&
              name.find_first_of("[]:*?/\\") == std::string::npos;
    if (!ok) throw Error("“" + name + "”不能用作 Excel 工作表名（最多 31 个字符，不能含 [ ] : * ? / \\）");
}

// to_chars without a precision gives the shortest text that reads back as the same double, e.g.
// 0.1 gives "0.1".
std::string double_text(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Built with the column list, then fed rows with write, then finished with commit. Cells go
// straight to a scratch file, while the package's XML parts stay in memory until commit.
class SheetWriter : public RowWriter {
public:
    SheetWriter(const std::string& path, const std::string& name, const std::vector<Column>& columns)
        : path_(path), name_(name), columns_(columns) {
        // All input checks come before the lock and before any file is opened.
        check_sheet_name(name);
        if (columns.size() > kMaxColumns)
            throw Error("表有 " + std::to_string(columns.size()) + " 列，超过 Excel 工作表的 16384 列上限");
        if (columns.empty()) throw Error("没有可写出的列");
        // Decides between editing the file's parts and using the blank ones held in the fields
        // below.
        existing_ = fs::exists(path);
        if (existing_) {
            // Held until the new workbook is in place: a second writer must not add its sheet to the old one.
            lock_ = std::make_unique<fs::ReplaceLock>(path);
            if (!lock_->ok()) throw Error("工作簿“" + file_label(path) + "”正由另一个操作写入，请稍后再试");
            load_existing();
        } else
            first_style_ = add_cell_styles(styles_, path_);
        // Column references are worked out once; cells only append these letters and the row
        // number.
        for (size_t i = 0; i < columns.size(); ++i) letters_.push_back(column_letters(i));
        sheet_file_ = std::make_unique<fs::ScratchFile>("xlsx-sheet");
        // The stream is closed by commit or, if commit never ran, by the destructor.
        out_ = sheet_file_->release_stream();
        if (!out_) throw Error("不能在临时文件夹中写出临时文件");
        buf_ = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
               "\n<worksheet xmlns=\"" +
               std::string(kMainNs) + "\" xmlns:r=\"" + kRelNs + "\"><sheetData>";
        // The header row is row 1 and holds each column's name as a text cell.
        begin_row();
        for (size_t i = 0; i < columns.size(); ++i) text_cell(i, columns[i].name);
        end_row();
    }

    ~SheetWriter() override {
        if (out_) std::fclose(out_);
    }

    // Values past the column count are ignored, and a shorter row leaves the remaining cells
    // absent.
    void write(const std::vector<Value>& row) override {
        if (committed_) throw Error("工作表已写完");
        if (row_ >= kMaxRows) throw Error("表的行数超过 Excel 2007 工作表的 1048576 行上限，没有写出");
        begin_row();
        for (size_t i = 0; i < columns_.size() && i < row.size(); ++i) cell(i, row[i]);
        end_row();
        // Keeps the buffer near 1 MiB between writes to the scratch file.
        if (buf_.size() > (1 << 20)) flush();
    }

    void commit() override {
        if (committed_) return;
        buf_ += "</sheetData></worksheet>";
        flush();
        bool closed = std::fclose(out_) == 0;
        out_ = nullptr;
        if (!closed) throw Error("不能写出临时文件：" + sheet_file_->path());

        // The folder of the workbook part, e.g. "xl/" for "xl/workbook.xml"; the new sheet lives
        // in its worksheets subfolder.
        std::string wb_folder = workbook_part_.substr(0, workbook_part_.rfind('/') + 1);
        std::string sheet_part;
        // Takes the lowest n whose lower-cased part name is not taken: with sheet1 and sheet2
        // present this is sheet3, and in a new workbook sheet1.
        for (int n = 1;; ++n) {
            sheet_part = wb_folder + "worksheets/sheet" + std::to_string(n) + ".xml";
            if (!taken_parts_.count(tarnelo::text::ascii_lower(sheet_part))) break;
        }
        // The relationship target is relative to the workbook's folder, e.g.
        // "worksheets/sheet3.xml".
        std::string rid =
            add_relationship(wb_rels_, kWorksheetType, sheet_part.substr(wb_folder.size()), path_, "workbook.xml.rels");
        add_sheet_entry(workbook_, name_, rid, path_);
        add_override(content_types_, sheet_part, kWorksheetContent, path_);
        if (!app_.empty()) add_app_title(app_, name_);

        // The sheet part comes from the scratch file by path, and the edited parts from memory.
        // The existing file, when there is one, is passed as the source.
        std::vector<PartData> parts;
        parts.push_back({sheet_part, {}, sheet_file_->path()});
        parts.push_back({workbook_part_, workbook_, {}});
        parts.push_back({wb_rels_part_, wb_rels_, {}});
        parts.push_back({"[Content_Types].xml", content_types_, {}});
        parts.push_back({styles_part_, styles_, {}});
        if (!app_.empty()) parts.push_back({app_part_, app_, {}});
        if (!existing_) parts.push_back({"_rels/.rels", kBlankRootRels, {}});

        fs::AtomicFile package(path_);
        if (!package.ok()) throw Error("不能在工作簿所在的文件夹中写出文件：" + path_ + "（" + package.opened().why() + "）");
        write_package(package.temp_path(), existing_ ? path_ : std::string(), parts, false, path_);
        // Checked after the package is written but before it replaces the file, so a workbook
        // swapped in meanwhile is not overwritten.
        if (lock_ && !lock_->still_current())
            throw Error("工作簿“" + file_label(path_) + "”在写入期间被其他程序替换，未能写入工作表“" + name_ + "”");
        // A new workbook never replaces one that appeared meanwhile.
        if (const fs::Result r = package.commit(existing_); !r) {
            // EEXIST means a file appeared at the path of a new workbook while it was being
            // written.
            if (r.code() == EEXIST)
                throw Error("工作簿“" + file_label(path_) + "”在写入期间由另一个操作建立，未能写入工作表“" + name_ +
                            "”");
            throw Error("不能写出工作簿：" + path_ + "（" + r.why() + "）");
        }
        // Set only after success; a failed commit leaves the writer uncommitted.
        committed_ = true;
    }

private:
    void load_existing() {
        // find_sheet compares names without regard to ASCII case, so "Data" clashes with "DATA".
        Workbook wb(path_);  // throws a clear Error for a file that is no workbook
        date1904_ = wb.date1904();
        if (wb.find_sheet(name_)) throw Error("工作簿“" + file_label(path_) + "”中已有工作表“" + name_ + "”");
        const auto& pkg = wb.package();
        // Every existing part name joins the lower-cased set that commit searches for a free sheet
        // name.
        for (const auto& p : pkg.part_names()) taken_parts_.insert(tarnelo::text::ascii_lower(p));
        workbook_part_ = wb.workbook_part();
        workbook_ = pkg.read(workbook_part_);
        // The relationships part sits beside the workbook part, e.g. "xl/_rels/workbook.xml.rels".
        wb_rels_part_ = workbook_part_.substr(0, workbook_part_.rfind('/') + 1) + "_rels/" +
                        workbook_part_.substr(workbook_part_.rfind('/') + 1) + ".rels";
        if (!pkg.has("[Content_Types].xml")) bad_part(path_, "[Content_Types].xml");
        content_types_ = pkg.read("[Content_Types].xml");
        wb_rels_ = pkg.has(wb_rels_part_)
                       ? pkg.read(wb_rels_part_)
                       : kBlankWorkbookRels.substr(0, kBlankWorkbookRels.find("<Relationship ")) + "</Relationships>";
        // A workbook with no styles part gets a blank one, plus its relationship and content-type
        // override, so the added cell styles have a home.
        if (!wb.styles_part().empty()) {
            styles_part_ = wb.styles_part();
            styles_ = pkg.read(styles_part_);
        } else {
            std::string wb_folder = workbook_part_.substr(0, workbook_part_.rfind('/') + 1);
            styles_part_ = wb_folder + "tarnelo-styles.xml";
            styles_ = kBlankStyles;
            add_relationship(wb_rels_, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                             "tarnelo-styles.xml", path_, "workbook.xml.rels");
            add_override(content_types_, styles_part_,
                         "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml", path_);
        }
        // Clears the blank default, so a workbook without an app part gets none written.
        app_.clear();
        if (!wb.app_part().empty()) {
            app_part_ = wb.app_part();
            app_ = pkg.read(app_part_);
        }
        first_style_ = add_cell_styles(styles_, path_);
    }

    // Rows are numbered from 1, and the row text is kept for the cell references of the row.
    void begin_row() {
        ++row_;
        row_text_ = std::to_string(row_);
        buf_ += "<row r=\"" + row_text_ + "\">";
    }
    void end_row() { buf_ += "</row>"; }

    // A negative style leaves out the s attribute, and a null type leaves out t, which marks a
    // number cell.
    void open_cell(size_t col, const char* type, long style) {
        buf_ += "<c r=\"";
        buf_ += letters_[col];
        buf_ += row_text_;
        buf_ += '"';
        if (style >= 0) {
            buf_ += " s=\"";
            buf_ += std::to_string(style);
            buf_ += '"';
        }
        if (type) {
            buf_ += " t=\"";
            buf_ += type;
            buf_ += '"';
        }
        buf_ += '>';
    }

    void text_cell(size_t col, const std::string& s) {
        // The limit counts UTF-8 characters, and the message names the row and column.
        if (text::utf8_length(s) > kMaxCellChars)
            throw Error("第 " + std::to_string(row_) + " 行“" + columns_[col].name +
                        "”列的文本超过 Excel 单元格 32767 个字符的上限，没有写出");
        open_cell(col, "inlineStr", -1);
        // Leading or trailing whitespace needs xml:space="preserve" to survive reading. Text is
        // written inline, so no shared-string table is built.
        bool keep_space = !s.empty() && (std::isspace(static_cast<unsigned char>(s.front())) ||
                                         std::isspace(static_cast<unsigned char>(s.back())));
        buf_ += keep_space ? "<is><t xml:space=\"preserve\">" : "<is><t>";
        append_xml_text(buf_, s);
        buf_ += "</t></is></c>";
    }

    void number_cell(size_t col, double v, long style) {
        // A value element cannot hold NaN or infinities, so these become text cells.
        if (!std::isfinite(v)) {
            text_cell(col, std::isnan(v) ? "NaN" : (v > 0 ? "INF" : "-INF"));
            return;
        }
        open_cell(col, nullptr, style);
        buf_ += "<v>";
        buf_ += double_text(v);
        buf_ += "</v></c>";
    }

    void bool_cell(size_t col, bool b) {
        // Boolean cells hold 1 or 0 with type b.
        open_cell(col, "b", -1);
        buf_ += b ? "<v>1</v></c>" : "<v>0</v></c>";
    }

    // Chooses the cell kind from the column type and the value's kind. Integers in Bit columns
    // become booleans, and Currency values get the added currency style.
    void cell(size_t col, const Value& v) {
        JetType type = columns_[col].type;
        if (auto i = std::get_if<std::int64_t>(&v)) {
            if (type == JetType::Bit)
                bool_cell(col, *i != 0);
            else
                number_cell(col, static_cast<double>(*i), type == JetType::Currency ? first_style_ + kCurrency : -1);
        } else if (auto d = std::get_if<double>(&v)) {
            if (type == JetType::DateTime) {
                // Tested on the value before conversion: 45000.0 gets the date style and 45000.5
                // the date-with-time style.
                bool whole = *d == std::floor(*d);
                // A workbook in the 1904 date system counts its days from 1904-01-01.
                double serial = sheet::excel_from_jet(*d, date1904_);
                number_cell(col, serial, first_style_ + (whole ? kDate : kDateTime));
            } else if (type == JetType::Currency) {
                number_cell(col, *d, first_style_ + kCurrency);
            } else if (type == JetType::Bit) {
                bool_cell(col, *d != 0);
            } else {
                number_cell(col, *d, -1);
            }
        } else if (auto s = std::get_if<std::string>(&v)) {
            double num;
            // Only a Decimal string that parses whole becomes a number: "12.50" gives 12.5, while
            // "12.5x" stays text.
            if (type == JetType::Decimal) {
                auto res = std::from_chars(s->data(), s->data() + s->size(), num);
                if (res.ec == std::errc() && res.ptr == s->data() + s->size()) {
                    number_cell(col, num, -1);
                    return;
                }
            }
            if (!s->empty()) text_cell(col, *s);  // a cell cannot tell an empty text from none
        }
        // Null and binary values leave the cell empty: a sheet cell cannot hold bytes.
    }

    void flush() {
        // Writes the whole buffer or throws; the buffer is emptied only after a full write.
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size())
            throw Error("不能写出临时文件：" + sheet_file_->path());
        buf_.clear();
    }

    std::string path_, name_;
    std::vector<Column> columns_;
    std::vector<std::string> letters_;
    bool existing_ = false;
    bool committed_ = false;
    std::unique_ptr<fs::ReplaceLock> lock_;
    std::unique_ptr<fs::ScratchFile> sheet_file_;
    std::FILE* out_ = nullptr;
    std::string buf_;
    long row_ = 0;
    std::string row_text_;

    // Lower-cased names of the blank parts, so a new workbook's sheet part cannot take one of
    // them; load_existing adds the file's parts.
    std::set<std::string> taken_parts_ = {"xl/workbook.xml",     "xl/styles.xml",    "xl/_rels/workbook.xml.rels",
                                          "[content_types].xml", "docprops/app.xml", "_rels/.rels"};
    std::string workbook_part_ = "xl/workbook.xml";
    std::string wb_rels_part_ = "xl/_rels/workbook.xml.rels";
    std::string styles_part_ = "xl/styles.xml";
    std::string app_part_ = "docProps/app.xml";
    // The blank parts serve a new workbook and are replaced by load_existing for an existing one.
    std::string workbook_ = kBlankWorkbook, wb_rels_ = kBlankWorkbookRels, content_types_ = kBlankContentTypes;
    std::string styles_ = kBlankStyles, app_ = kBlankApp;
    // Index of the first added cell style, matching the single xf of the blank styles part.
    long first_style_ = 1;
    bool date1904_ = false;
};

}  // namespace

// A zero-based column index becomes its letters in bijective base 26: 0 gives A, 25 gives Z, 26
// gives AA, 701 gives ZZ and 16383 gives XFD.
std::string column_letters(size_t col) {
    std::string s;
    ++col;
    while (col > 0) {
        size_t rem = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + rem));
        col = (col - 1) / 26;
    }
    return s;
}

// Every check in the SheetWriter constructor runs here, so a bad name, column list or busy
// workbook throws before any row is written.
std::unique_ptr<RowWriter> create_sheet_writer(const std::string& path, const std::string& sheet_name,
                                               const std::vector<Column>& columns) {
    return std::make_unique<SheetWriter>(path, sheet_name, columns);
}

}  // namespace tarnelo::isam::xlsx
