// One row in the file's layout: fixed area, variable fields with their offset table, null mask.
#include "engine/isam/jet4/field_values.h"

#include "platform/text/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarnelo::isam::jet4::format {

using engine::Error;

namespace {

// The bytes of a fixed field at p, for a value that is not null; Yes/No columns live in the null mask instead.
void put_fixed_field(const Col& c, const Value& v, std::uint8_t* p) {
    switch (c.type) {
    case kByte: {
        const auto x = to_int(v, c.name);
        check_range(x, 0, 255, c.name);
        p[0] = static_cast<std::uint8_t>(x);
        break;
    }
    case kInt: {
        const auto x = to_int(v, c.name);
        check_range(x, -32768, 32767, c.name);
        put16(p, static_cast<std::uint16_t>(x));
        break;
    }
    case kLong: {
        const auto x = to_int(v, c.name);
        check_range(x, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), c.name);
        put32(p, static_cast<std::uint32_t>(x));
        break;
    }
    case kMoney: {
        const double d = to_double(v, c.name) * 10000.0;
        if (!(d >= -9.223372036854775808e18 && d < 9.223372036854775808e18))
            throw Error("字段“" + c.name + "”的值超出了货币的范围");
        const std::int64_t x = std::llround(d);
        for (int k = 0; k < 8; ++k) p[k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(x) >> (8 * k));
        break;
    }
    case kFloat: {
        const float x = static_cast<float>(to_double(v, c.name));
        std::memcpy(p, &x, 4);
        break;
    }
    case kDouble:
    case kDateTime: {
        const double x = to_double(v, c.name);
        std::memcpy(p, &x, 8);
        break;
    }
    case kGuid: {
        const Bytes g = guid_bytes(to_text(v), c.name);
        std::memcpy(p, g.data(), 16);
        break;
    }
    case kNumeric: {
        const Bytes d = decimal_bytes(to_text(v), c.misc >> 8, c.name);
        std::memcpy(p, d.data(), 17);
        break;
    }
    default:
        if (c.len) {
            const Bytes b = to_bytes(v);
            std::memcpy(p, b.data(), std::min<std::size_t>(b.size(), c.len));
        }
        break;
    }
}

// The bytes of a variable field for a value that is not null: the text itself, or for a memo or OLE value the
// long-value field that points into lv. An empty memo or OLE value takes no bytes.
Bytes variable_field(const Col& c, const Value& v, LongValueStore* lv) {
    Bytes data;
    switch (c.type) {
    case kText: {
        const std::u16string s = tarnelo::text::utf8_to_utf16(to_text(v));
        if (s.size() * 2 > c.len)
            throw Error("字段“" + c.name + "”的文本长度超过了字段大小（" + std::to_string(c.len / 2) + "）");
        data = encode_text(s, c.ext_flags & 0x01);
        break;
    }
    case kMemo: {
        const std::u16string s = tarnelo::text::utf8_to_utf16(to_text(v));
        if (s.empty()) break;  // an empty memo keeps no long-value field
        const Bytes text = encode_text(s, (c.ext_flags & 0x01) && s.size() <= 1024);
        if (!lv) throw Error("备注字段缺少存储位置");
        data = lv->store(text);
        break;
    }
    case kOle: {
        if (!lv) throw Error("OLE 字段缺少存储位置");
        data = to_bytes(v);
        if (!data.empty()) data = lv->store(data);
        break;
    }
    default: {
        data = to_bytes(v);
        if (data.size() > c.len)
            throw Error("字段“" + c.name + "”的二进制值长度超过了字段大小（" + std::to_string(c.len) + "）");
        break;
    }
    }
    return data;
}

// Behind the variable data: where the data ends, the start of each slot from the last to the first, the number
// of slots.
void put_offset_table(Bytes& out, const std::vector<std::uint16_t>& offsets, std::uint16_t num_var) {
    std::uint8_t b2[2];
    put16(b2, static_cast<std::uint16_t>(out.size()));
    out.insert(out.end(), b2, b2 + 2);
    for (std::size_t k = offsets.size(); k-- > 0;) {
        put16(b2, offsets[k]);
        out.insert(out.end(), b2, b2 + 2);
    }
    put16(b2, num_var);
    out.insert(out.end(), b2, b2 + 2);
}

}  // namespace

Bytes encode_row(const TableDef& t, const std::vector<Value>& row, std::vector<LongValueStore*>& lv) {
    if (row.size() != t.cols.size()) throw Error("写入 Access 表的值个数与字段个数不符");
    const std::uint16_t ncols = std::max<std::uint16_t>(t.max_cols, static_cast<std::uint16_t>(t.cols.size()));
    Bytes out(2 + t.fixed_size, 0);
    put16(out.data(), ncols);
    std::vector<std::uint8_t> mask((ncols + 7) / 8, 0);
    auto set_bit = [&](std::uint16_t n) { mask[n / 8] |= static_cast<std::uint8_t>(1 << (n % 8)); };
    std::vector<std::pair<std::uint16_t, const Value*>> vars;
    for (std::size_t i = 0; i < t.cols.size(); ++i) {
        const Col& c = t.cols[i];
        const Value& v = row[i];
        if (c.type == kBool) {
            if (!engine::is_null(v) && to_int(v, c.name) != 0) set_bit(c.num);
            continue;
        }
        if (!c.fixed()) {
            vars.emplace_back(static_cast<std::uint16_t>(i), &v);
            continue;
        }
        if (engine::is_null(v)) continue;
        put_fixed_field(c, v, out.data() + 2 + c.fixed_off);
        set_bit(c.num);
    }
    // Variable columns in slot order; a null one takes no bytes.
    std::sort(vars.begin(), vars.end(),
              [&](const auto& a, const auto& b) { return t.cols[a.first].var_index < t.cols[b.first].var_index; });
    std::vector<std::uint16_t> offsets(t.num_var, 0);
    std::size_t next_slot = 0;
    for (const auto& [i, vp] : vars) {
        const Col& c = t.cols[i];
        while (next_slot <= c.var_index && next_slot < offsets.size())
            offsets[next_slot++] = static_cast<std::uint16_t>(out.size());
        if (engine::is_null(*vp)) continue;
        const Bytes data = variable_field(c, *vp, c.long_value() ? lv[i] : nullptr);
        out.insert(out.end(), data.begin(), data.end());
        set_bit(c.num);
    }
    if (t.num_var > 0) {
        while (next_slot < offsets.size()) offsets[next_slot++] = static_cast<std::uint16_t>(out.size());
        put_offset_table(out, offsets, t.num_var);
    }
    out.insert(out.end(), mask.begin(), mask.end());
    if (out.size() > 4000) throw Error("记录太大，超出了 Access 每条记录 4000 字节的限制");
    return out;
}

}  // namespace tarnelo::isam::jet4::format
