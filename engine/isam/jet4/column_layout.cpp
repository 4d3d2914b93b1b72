// New columns laid out: type codes, flags, null-mask numbers, fixed offsets, variable slots.
#include "engine/isam/jet4/format.h"

#include <algorithm>

namespace tarnelo::isam::jet4::format {

using engine::Error;

// Exact, case-sensitive comparison. The first of any duplicate names wins, and -1 means the name
// is absent.
int TableDef::index_of(const std::string& name) const {
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Numbers the columns in order and packs each fixed column other than kBool into the fixed area
// one after the other; kBool takes no fixed bytes. Variable columns get var_index in order. For
// Long, Text, Bit and Double: Long sits at 0, Text gets var 0, Bit gets no offset and Double sits
// at 4, so fixed_size is 12.
void finish_layout(TableDef& t) {
    std::uint16_t fixed = 0, var = 0;
    for (std::size_t i = 0; i < t.cols.size(); ++i) {
        Col& c = t.cols[i];
        c.num = static_cast<std::uint16_t>(i);
        if (c.fixed()) {
            if (c.type != kBool) {
                c.fixed_off = fixed;
                fixed = static_cast<std::uint16_t>(fixed + c.len);
            }
        } else {
            c.var_index = var++;
        }
    }
    t.max_cols = static_cast<std::uint16_t>(t.cols.size());
    t.num_var = var;
    t.fixed_size = fixed;
}

// A column marked system gets kHidden, and its Text or Memo gets ext_flags 0 instead of 0x01.
// AutoNumber is a fixed Long with kAutoLong added.
Col make_col(const std::string& name, JetType jt, int size, bool system) {
    Col c;
    c.name = name;
    c.jt = jt;
    const std::uint8_t base = static_cast<std::uint8_t>(kUpdatable | (system ? kHidden : 0));
    auto fixed = [&](std::uint8_t type, std::uint16_t len) {
        c.type = type;
        c.len = len;
        c.flags = static_cast<std::uint8_t>(base | kFixed);
    };
    switch (jt) {
    case JetType::Text:
        c.type = kText;
        // The length is in bytes, two per character. A size of 0 or less means 255 characters;
        // size 50 gives 100 bytes, and size 300 is clamped to 510.
        c.len = static_cast<std::uint16_t>(2 * std::clamp(size <= 0 ? 255 : size, 1, 255));
        c.flags = base;
        c.ext_flags = system ? 0 : 0x01;
        break;
    case JetType::Memo:
        c.type = kMemo;
        c.flags = base;
        c.ext_flags = system ? 0 : 0x01;
        break;
    case JetType::Long: fixed(kLong, 4); break;
    case JetType::Integer: fixed(kInt, 2); break;
    case JetType::Byte: fixed(kByte, 1); break;
    case JetType::Single: fixed(kFloat, 4); break;
    case JetType::Double: fixed(kDouble, 8); break;
    case JetType::Currency: fixed(kMoney, 8); break;
    case JetType::DateTime: fixed(kDateTime, 8); break;
    case JetType::Bit: fixed(kBool, 1); break;
    case JetType::Binary:
        c.type = kBinary;
        // Binary lengths are plain bytes, clamped to 1..510.
        c.len = static_cast<std::uint16_t>(std::clamp(size <= 0 ? 255 : size, 1, 510));
        c.flags = base;
        break;
    case JetType::LongBinary:
        c.type = kOle;
        c.flags = base;
        break;
    case JetType::AutoNumber:
        fixed(kLong, 4);
        c.flags |= kAutoLong;
        break;
    case JetType::Guid: fixed(kGuid, 16); break;
    case JetType::Decimal: fixed(kNumeric, 17); break;
    }
    return c;
}

}  // namespace

// Checks the column count before the layout and the record size after it.
TableDef layout_columns(const std::vector<Column>& columns, bool system) {
    if (columns.empty()) throw Error("表中至少要有一个字段");
    if (columns.size() > 255) throw Error("表中的字段太多（最多 255 个）");
    TableDef t;
    t.system = system;
    int autonumbers = 0;
    for (const Column& in : columns) {
        Col c = make_col(in.name, in.type, in.size, system);
        if (in.type == JetType::Decimal) {
            // misc holds the precision in its low byte and the scale in its high byte. The
            // precision defaults to 18 and is clamped to 1..28, and the scale is clamped to
            // 0..precision: precision 10 with scale 2 gives 0x020A.
            const int precision = std::clamp(in.precision <= 0 ? 18 : in.precision, 1, 28);
            const int scale = std::clamp(in.scale, 0, precision);
            c.misc = static_cast<std::uint16_t>(precision | (scale << 8));
        }
        if (in.type == JetType::AutoNumber && ++autonumbers > 1) throw Error("一个表中只能有一个自动编号字段");
        t.cols.push_back(c);
    }
    finish_layout(t);
    // The 2 counts the column-count word that precedes the fixed area in a row, as read_rows also
    // assumes.
    if (2u + t.fixed_size > 2000) throw Error("表中的定长字段太多，记录超出了 Access 的大小限制");
    return t;
}

// Makes no count, duplicate or size checks. type_override takes in.size verbatim as the length,
// and variable clears kFixed so finish_layout gives the column a var_index.
TableDef layout_system_columns(const std::vector<SysColumn>& columns) {
    TableDef t;
    t.system = true;
    for (const SysColumn& in : columns) {
        Col c = make_col(in.name, in.jt, in.size, true);
        if (in.type_override) {
            c.type = in.type_override;
            c.len = static_cast<std::uint16_t>(in.size);
        }
        c.flags |= in.extra_flags;
        if (in.variable) c.flags &= static_cast<std::uint8_t>(~kFixed);
        t.cols.push_back(c);
    }
    finish_layout(t);
    return t;
}

}  // namespace tarnelo::isam::jet4::format
