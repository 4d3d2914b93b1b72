/*
 * Assembles the template workbook as a list of package parts, each an XML body with the standard
 * declaration put in front. Most bodies are fixed strings; the worksheet and the theme are built
 * at call time by sheet_xml and theme_xml. The parts refer to one another by path and id: the
 * content types cover every part, the root relationships point at the workbook and the two
 * property parts, and the workbook's relationships point at its sheet, styles, theme and shared
 * strings. A part added or renamed has to change in each of these places, or the package's
 * references no longer resolve.
 */
#include "resources/xlsx/template_parts.h"

#include <string>

namespace tarnelo::resources {

namespace {

// Put in front of every body by xlsx_template_parts, so none of the constants below carries its
// own declaration.
const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// This covers every part that xlsx_template_parts returns, except [Content_Types].xml itself. The
// two .rels files fall under the Default for their extension, and the seven others each have an
// Override whose PartName is their path with a leading slash.
const char* const kContentTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
    R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
    R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
    R"(</Types>)";

// rId1 marks xl/workbook.xml as the package's main document. The ids are labels that only have to
// be unique within this file; their order means nothing.
const char* const kRootRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// Names the same single sheet as kWorkbook. The i4 value 1 in HeadingPairs equals the size of the
// TitlesOfParts vector, which lists that one sheet.
const char* const kApp =
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
    R"(<Application>Tarnelo</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>)"
    R"(<HeadingPairs><vt:vector size="2" baseType="variant"><vt:variant><vt:lpstr>工作表</vt:lpstr></vt:variant>)"
    R"(<vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>)"
    R"(<TitlesOfParts><vt:vector size="1" baseType="lpstr"><vt:lpstr>结果见表二</vt:lpstr></vt:vector></TitlesOfParts>)"
    R"(<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>)"
    R"(<AppVersion>12.0000</AppVersion></Properties>)";

// The created and modified stamps are fixed, so the template's bytes do not depend on when it was
// written.
const char* const kCore =
    R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
    R"(<dcterms:created xsi:type="dcterms:W3CDTF">2009-06-08T00:00:00Z</dcterms:created>)"
    R"(<dcterms:modified xsi:type="dcterms:W3CDTF">2009-06-08T00:00:00Z</dcterms:modified>)"
    R"(</cp:coreProperties>)";

// The sheet's r:id rId1 resolves through kWorkbookRels to worksheets/sheet1.xml. Its name is the
// one carried in kApp.
const char* const kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<fileVersion appName="xl" lastEdited="4" lowestEdited="4" rupBuild="4505"/>)"
    R"(<workbookPr defaultThemeVersion="124226"/>)"
    R"(<bookViews><workbookView xWindow="0" yWindow="0" windowWidth="19200" windowHeight="11640"/></bookViews>)"
    R"(<sheets><sheet name="结果见表二" sheetId="1" r:id="rId1"/></sheets>)"
    R"(<calcPr calcId="124519"/></workbook>)";

// Targets are relative to xl/, so styles.xml means xl/styles.xml. rId1 has to stay the worksheet,
// because kWorkbook refers to it by that id.
const char* const kWorkbookRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";

// Font 0: the sheet's normal 宋体; font 1: the same in the theme's light colour (white) for the accent style.
// Fill 2: a solid fill of accent 1. Cell style xf 1 is the built-in "强调文字颜色 1" (Accent1, id 29).
const char* const kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="2">)"
    R"(<font><sz val="11"/><color theme="1"/><name val="宋体"/><family val="2"/><charset val="134"/><scheme val="minor"/></font>)"
    R"(<font><sz val="11"/><color theme="0"/><name val="宋体"/><family val="2"/><charset val="134"/><scheme val="minor"/></font>)"
    R"(</fonts>)"
    R"(<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor theme="4"/><bgColor indexed="64"/></patternFill></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"><alignment vertical="center"/></xf>)"
    R"(<xf numFmtId="0" fontId="1" fillId="2" borderId="0" applyNumberFormat="0" applyBorder="0" applyAlignment="0" applyProtection="0"><alignment vertical="center"/></xf></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"><alignment vertical="center"/></xf>)"
    R"(<xf numFmtId="0" fontId="1" fillId="2" borderId="0" xfId="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf></cellXfs>)"
    R"(<cellStyles count="2"><cellStyle name="常规" xfId="0" builtinId="0"/><cellStyle name="强调文字颜色 1" xfId="1" builtinId="29"/></cellStyles>)"
    R"(<dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium9" defaultPivotStyle="PivotStyleLight16"/>)"
    R"(</styleSheet>)";

// The one shared string has index 0, which cell A1 in sheet_xml uses through t="s" and the value
// 0. count and uniqueCount are both 1 because no other cell holds a string.
const char* const kSharedStrings =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1">)"
    R"(<si><t>结果请见表二</t><phoneticPr fontId="1" type="noConversion"/></si></sst>)";

// Every cell of rows 1 to 4 and columns A to E gets style 1, the accent xf of kStyles, so the
// whole merged block is filled. Only A1 holds a value. For r = 1 and c = 'A' the loops write <c
// r="A1" s="1" t="s"><v>0</v></c>; any other cell, e.g. C3, is the empty <c r="C3" s="1"/>.
std::string sheet_xml() {
    std::string rows;
    for (int r = 1; r <= 4; ++r) {
        std::string n = std::to_string(r);
        // spans="1:5" means columns 1 to 5, A to E, the same range the inner loop walks.
        rows += "<row r=\"" + n + "\" spans=\"1:5\">";
        for (char c = 'A'; c <= 'E'; ++c) {
            rows += std::string("<c r=\"") + c + n + "\" s=\"1\"";
            rows += (r == 1 && c == 'A') ? " t=\"s\"><v>0</v></c>" : "/>";
        }
        rows += "</row>";
    }
    // dimension, selection and the one mergeCell all name A1:E4, the block the loops fill.
    // Changing the loops without these leaves cells outside the merge, or a merge over cells that
    // are not written.
    return std::string(
               R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
               R"(<dimension ref="A1:E4"/>)"
               R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"><selection sqref="A1:E4"/></sheetView></sheetViews>)"
               R"(<sheetFormatPr defaultRowHeight="13.5"/><sheetData>)") +
           rows +
           R"(</sheetData><mergeCells count="1"><mergeCell ref="A1:E4"/></mergeCells>)"
           R"(<phoneticPr fontId="1" type="noConversion"/>)"
           R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
}

// The Office theme of Excel 2007: its colours, with 宋体 for simplified Chinese text.
std::string theme_xml() {
    // Wraps one fixed colour in the element named by tag: srgb("accent1", v) gives
    // <a:accent1><a:srgbClr val="v"/></a:accent1>.
    auto srgb = [](const char* tag, const char* rgb) {
        return std::string("<a:") + tag + "><a:srgbClr val=\"" + rgb + "\"/></a:" + tag + ">";
    };
    // dk1 and lt1 follow the system's window colours instead of fixed values. The elements keep
    // the sequence that DrawingML's clrScheme requires: dk1, lt1, dk2, lt2, accent1 to accent6,
    // hlink, folHlink.
    std::string colors = R"(<a:clrScheme name="Office"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
                         R"(<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)" +
                         srgb("dk2", "1F497D") + srgb("lt2", "EEECE1") + srgb("accent1", "4F81BD") +
                         srgb("accent2", "C0504D") + srgb("accent3", "9BBB59") + srgb("accent4", "8064A2") +
                         srgb("accent5", "4BACC6") + srgb("accent6", "F79646") + srgb("hlink", "0000FF") +
                         srgb("folHlink", "800080") + "</a:clrScheme>";
    // Gives a major or minor font a Latin typeface and empty east-Asian and complex-script
    // typefaces, with 宋体 named for the Hans script.
    auto font = [](const char* tag, const char* latin) {
        return std::string("<a:") + tag + "><a:latin typeface=\"" + latin +
               "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/><a:font script=\"Hans\" typeface=\"宋体\"/></a:" + tag +
               ">";
    };
    std::string fonts = "<a:fontScheme name=\"Office\">" + font("majorFont", "Cambria") + font("minorFont", "Calibri") +
                        "</a:fontScheme>";
    // Every fill, line and background style below uses the placeholder colour phClr, so each one
    // takes the colour that the style is applied with.
    const std::string phs = R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)";
    std::string line =
        R"(<a:ln w="9525" cap="flat" cmpd="sng" algn="ctr">)" + phs + R"(<a:prstDash val="solid"/></a:ln>)";
    // Each of the four lists holds three entries, the number the theme's format scheme requires
    // per list.
    std::string fmt = "<a:fmtScheme name=\"Office\"><a:fillStyleLst>" + phs + phs + phs + "</a:fillStyleLst>" +
                      "<a:lnStyleLst>" + line + line + line + "</a:lnStyleLst>" +
                      "<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/>"
                      "</a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>" +
                      "<a:bgFillStyleLst>" + phs + phs + phs + "</a:bgFillStyleLst></a:fmtScheme>";
    // The object defaults and the list of extra colour schemes stay empty. Only the colours, fonts
    // and formats are given.
    return R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme"><a:themeElements>)" +
           colors + fonts + fmt + "</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
}

}  // namespace

// part pairs a path inside the package, written without a leading slash, with its body behind
// kHead, and leaves the third field empty in every part. The paths have to match the PartName
// entries of kContentTypes and the targets of the two relationship parts.
std::vector<isam::xlsx::PartData> xlsx_template_parts() {
    auto part = [](const char* name, const std::string& body) { return isam::xlsx::PartData{name, kHead + body, {}}; };
    return {
        part("[Content_Types].xml", kContentTypes),
        part("_rels/.rels", kRootRels),
        part("docProps/app.xml", kApp),
        part("docProps/core.xml", kCore),
        part("xl/workbook.xml", kWorkbook),
        part("xl/_rels/workbook.xml.rels", kWorkbookRels),
        part("xl/theme/theme1.xml", theme_xml()),
        part("xl/styles.xml", kStyles),
        part("xl/sharedStrings.xml", kSharedStrings),
        part("xl/worksheets/sheet1.xml", sheet_xml()),
    };
}

}  // namespace tarnelo::resources
