/*
 * Maps dBASE language driver bytes to Windows code pages and back, and turns a .cpg file's text
 * into an encoding name. Both lookups are linear scans; the reverse lookup checks kPreferred
 * first, then takes the first kIds entry for the code page. An unknown input gives 0 or an empty
 * string.
 */
#include <algorithm>
#include <cctype>

#include "engine/isam/dbase/dbase_driver.h"
#include "platform/text/text.h"

namespace tarnelo::isam::dbase {

namespace {
struct LanguageId {
    unsigned char id;
    int code_page;
};
// The language driver bytes in use; the first entry of a code page is the one written.
constexpr LanguageId kIds[] = {
    {0x01, 437}, {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},  {0x0B, 437},
    {0x0D, 437}, {0x0E, 850},  {0x0F, 437},  {0x10, 850},   {0x11, 437},  {0x12, 850},  {0x13, 932},  {0x14, 850},
    {0x15, 437}, {0x16, 850},  {0x17, 865},  {0x18, 437},   {0x19, 437},  {0x1A, 850},  {0x1B, 437},  {0x1C, 863},
    {0x1D, 850}, {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},
    {0x40, 852}, {0x4D, 936},  {0x4E, 949},  {0x4F, 950},   {0x50, 874},  {0x57, 1252}, {0x58, 1252}, {0x59, 1252},
    {0x64, 852}, {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x6A, 737},  {0x6B, 857},  {0x6C, 863},  {0x78, 950},
    {0x79, 949}, {0x7A, 936},  {0x7B, 932},  {0x7C, 874},   {0x7D, 1255}, {0x7E, 1256}, {0x86, 737},  {0x87, 852},
    {0x88, 857}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253}, {0xCC, 1257},
};
// Written for a code page with several bytes: the Windows-era byte.
constexpr LanguageId kPreferred[] = {{0x7A, 936}, {0x03, 1252}, {0x78, 950}, {0x79, 949}, {0x7B, 932}};
}  // namespace

// Returns the code page of the first entry with this byte.
int code_page_of_language_id(unsigned char id) {
    for (const auto& e : kIds)
        if (e.id == id) return e.code_page;
    return 0;
}

// Example: 936 gives 0x7A from kPreferred, though 0x4D comes first in kIds; 850 gives 0x02, its
// first kIds entry.
unsigned char language_id_of_code_page(int code_page) {
    for (const auto& e : kPreferred)
        if (e.code_page == code_page) return e.id;
    for (const auto& e : kIds)
        if (e.code_page == code_page) return e.id;
    return 0;
}

// Normalizes first: removes all whitespace, upper-cases, then drops an ANSI or OEM prefix and a CP
// in front of a digit. " cp 1252 " becomes "1252"; "OEM 866" becomes "866".
std::string encoding_of_cpg(const std::string& text) {
    std::string s;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.rfind("ANSI", 0) == 0) s = s.substr(4);
    if (s.rfind("OEM", 0) == 0) s = s.substr(3);
    if (s.rfind("CP", 0) == 0 && s.size() > 2 && std::isdigit(static_cast<unsigned char>(s[2]))) s = s.substr(2);
    if (s.empty()) return {};
    if (s == "UTF-8" || s == "UTF8" || s == "65001") return "UTF-8";
    if (s == "GBK" || s == "GB2312" || s == "GB18030" || s == "936") return "GB18030";
    // At most five digits, so std::stoi cannot overflow.
    if (s.size() <= 5 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return tarnelo::text::code_page_name(std::stoi(s));
    if (s == "BIG5") return "BIG5";
    if (s == "SHIFT_JIS" || s == "SJIS") return "SHIFT_JIS";
    // An ISO name is returned upper-cased but otherwise as written.
    if (s.rfind("ISO-8859-", 0) == 0 || s.rfind("ISO8859-", 0) == 0) return s;
    return {};
}

}  // namespace tarnelo::isam::dbase
