/*
 * Maps Jet column types to SQLite declared types and back, gives their ADO type codes and defined
 * sizes, classifies types, and quotes names and texts for SQL built as strings. Every declared
 * type that sqlite_column_decl writes begins with a name found in jet_type_from_decl's table, so a
 * column's Jet type and size can be read back from its declaration. Declarations not in that table
 * are guessed by SQLite's affinity rules. The quoting functions keep a NUL from cutting a
 * statement short, since SQLite stops reading at the first NUL.
 */
#include "engine/sql/types.h"

#include <cctype>
#include <cstdlib>

#include "engine/functions/jet_functions.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

std::string sqlite_column_decl(JetType type, int size) {
    const std::string collate = std::string(" COLLATE ") + functions::kTextCollation;
    switch (type) {
    case JetType::Text: return "JET_TEXT(" + std::to_string(size) + ")" + collate;
    case JetType::Memo: return "JET_MEMO_TEXT" + collate;
    case JetType::Long: return "JET_LONG_INT";
    case JetType::Integer: return "JET_SHORT_INT";
    case JetType::Byte: return "JET_BYTE_INT";
    case JetType::Single: return "JET_SINGLE_REAL";
    case JetType::Double: return "JET_DOUBLE_REAL";
    case JetType::Currency: return "JET_CURRENCY_REAL";
    case JetType::DateTime: return "JET_DATETIME_REAL";
    case JetType::Bit: return "JET_BIT_INT";
    case JetType::Binary: return "JET_BINARY_BLOB(" + std::to_string(size) + ")";
    case JetType::LongBinary: return "JET_LONGBINARY_BLOB";
    case JetType::AutoNumber: return "JET_COUNTER_INT";
    case JetType::Guid: return "JET_GUID_TEXT" + collate;
    case JetType::Decimal: return "JET_DECIMAL_NUMERIC";
    }
    // Reached only for a value outside the enum's listed cases.
    return "JET_TEXT(255)" + collate;
}

bool jet_type_from_decl(const std::string& decl_in, JetType& type, int& size) {
    std::string d;
    // Upper-cased once so every prefix and affinity match below ignores case.
    d = text::ascii_upper(std::string(decl_in));
    auto arg = [&](int def) {
        auto p = d.find('(');
        // Reads the number after the first '('; atoi gives 0 when no digits follow.
        return p == std::string::npos ? def : std::atoi(d.c_str() + p + 1);
    };
    struct M {
        const char* prefix;
        JetType t;
        int size;
    };
    static const M m[] = {
        {"JET_TEXT", JetType::Text, -1},
        {"JET_MEMO_TEXT", JetType::Memo, 0},
        {"JET_LONG_INT", JetType::Long, 4},
        {"JET_SHORT_INT", JetType::Integer, 2},
        {"JET_BYTE_INT", JetType::Byte, 1},
        {"JET_SINGLE_REAL", JetType::Single, 4},
        {"JET_DOUBLE_REAL", JetType::Double, 8},
        {"JET_CURRENCY_REAL", JetType::Currency, 8},
        {"JET_DATETIME_REAL", JetType::DateTime, 8},
        {"JET_BIT_INT", JetType::Bit, 2},
        {"JET_BINARY_BLOB", JetType::Binary, -1},
        {"JET_LONGBINARY_BLOB", JetType::LongBinary, 0},
        {"JET_COUNTER_INT", JetType::AutoNumber, 4},
        {"JET_ROWID_COUNTER", JetType::AutoNumber, 4},
        {"JET_GUID_TEXT", JetType::Guid, 16},
        {"JET_DECIMAL_NUMERIC", JetType::Decimal, 19},
    };
    // The head is the text up to the first '(' or blank, so "JET_TEXT(50) COLLATE ..." gives
    // "JET_TEXT". The comparison is exact, so a longer name does not match a prefix.
    std::string head = d.substr(0, d.find_first_of("( "));
    for (auto& e : m)
        if (head == e.prefix) {
            type = e.t;
            // A table size of -1 means the size comes from the parentheses, or from the default
            // when there are none. "jet_text(50)" gives Text 50; "JET_BINARY_BLOB" alone gives
            // Binary 510.
            size = e.size >= 0 ? e.size : arg(e.t == JetType::Text ? 255 : 510);
            return true;
        }
    // A table made by other means: guess from SQLite's affinity rules.
    if (d.find("INT") != std::string::npos) {
        type = JetType::Long;
        size = 4;
    } else if (d.find("CHAR") != std::string::npos || d.find("CLOB") != std::string::npos ||
               d.find("TEXT") != std::string::npos) {
        type = JetType::Memo;
        size = 0;
    } else if (d.find("BLOB") != std::string::npos || d.empty()) {
        type = JetType::LongBinary;
        size = 0;
    } else {
        type = JetType::Double;
        size = 8;
    }
    return false;
}

int ado_type_code(JetType type) {
    switch (type) {
    case JetType::Text: return 202;
    case JetType::Memo: return 203;
    case JetType::Long:
    // Long and AutoNumber share one ADO code.
    case JetType::AutoNumber: return 3;
    case JetType::Integer: return 2;
    case JetType::Byte: return 17;
    case JetType::Single: return 4;
    case JetType::Double: return 5;
    case JetType::Currency: return 6;
    case JetType::DateTime: return 7;
    case JetType::Bit: return 11;
    case JetType::Binary: return 128;
    case JetType::LongBinary: return 205;
    case JetType::Guid: return 72;
    case JetType::Decimal: return 131;
    }
    return 202;
}

// Text and Binary report the size given; Memo and LongBinary report fixed large sizes; the other
// types report their fixed width in bytes.
long ado_defined_size(JetType type, int size) {
    switch (type) {
    case JetType::Text: return size;
    case JetType::Memo: return 536870910;
    case JetType::Long:
    case JetType::AutoNumber:
    case JetType::Single: return 4;
    case JetType::Integer:
    case JetType::Bit: return 2;
    case JetType::Byte: return 1;
    case JetType::Double:
    case JetType::Currency:
    case JetType::DateTime: return 8;
    case JetType::Binary: return size;
    case JetType::LongBinary: return 1073741823;
    case JetType::Guid: return 16;
    case JetType::Decimal: return 19;
    }
    return size;
}

// Guid counts as text here and Bit counts as numeric below.
bool is_text_type(JetType t) { return t == JetType::Text || t == JetType::Memo || t == JetType::Guid; }
bool is_numeric_type(JetType t) {
    switch (t) {
    case JetType::Long:
    case JetType::Integer:
    case JetType::Byte:
    case JetType::Single:
    case JetType::Double:
    case JetType::Currency:
    case JetType::AutoNumber:
    case JetType::Decimal:
    case JetType::Bit: return true;
    default: return false;
    }
}

std::string quote_ident(const std::string& name) {
    // SQLite reads a statement up to its first NUL; Jet names hold no control characters.
    if (name.find('\0') != std::string::npos)
        throw Error("名称“" + name.substr(0, name.find('\0')) + "…”中含有空字符（NUL），不能用作表名或字段名。");
    // Each embedded double quote is doubled, so a"b becomes "a""b".
    std::string s = "\"";
    for (char c : name) {
        if (c == '"')
            s += "\"\"";
        else
            s.push_back(c);
    }
    s += '"';
    return s;
}

std::string quote_text(const std::string& text) {
    std::string s;
    s.reserve(text.size() + 2);
    s.push_back('\'');
    for (char c : text) {
        if (c == '\'')
            s += "''";
        else if (c == '\0')
            s += "'||char(0)||'";  // SQLite reads a statement up to its first NUL
        else
            s.push_back(c);
    }
    s.push_back('\'');
    // Each NUL is spliced in as char(0) between literal pieces. The whole text is then wrapped in
    // parentheses so the || chain acts as one operand: "a\0b" becomes ('a'||char(0)||'b').
    if (text.find('\0') != std::string::npos) s = "(" + s + ")";
    return s;
}

}  // namespace tarnelo::engine::sql
