#!/usr/bin/python3
"""Writes a small Jet 3 or Jet 4 database for the Access reader's tests.

usage: make_jet.py 3|4 OUT.mdb [latin]

The file holds the catalog MSysObjects and two user tables ("AllTypes" with a column of every Jet type, and
"第二表"), plus catalog entries the table list must skip: a system table, a query, a linked table. Memo values
are stored inline, on one long-value row and on a chain of two. mdbtools' tools read the file as the
independent check of what this writer made; the reader under test is compared with them.

A Jet 3 file keeps its text in the code page named in its header: 936 (GBK) here, or with "latin" 1252, where
the names and texts are German ("Umsätze" for the second table).
"""
import struct
import sys

ver = int(sys.argv[1])
out = sys.argv[2]
LATIN = len(sys.argv) > 3 and sys.argv[3] == "latin"
JET4 = ver == 4
PG = 4096 if JET4 else 2048
TEXT_CHARSET = "cp1252" if LATIN else "gb18030"  # Jet 3 text: the ANSI code page of the writing machine
CODE_PAGE = 1252 if LATIN else 936
GERMAN = {"是否": "Ja", "字节": "Byte", "整型": "Ganzzahl", "长整型": "Lang", "货币": "Währung", "单精度": "Einfach",
          "双精度": "Doppelt", "日期": "Datum", "编号": "Nummer", "小数": "Dezimal", "文本": "Text", "备注": "Notiz",
          "对象": "Objekt", "二进制": "Binär", "第二表": "Umsätze", "中文 text": "Grüße text",
          "备注 memo\r\nline 2": "Größe memo\r\nline 2"}


def tr(s):
    return GERMAN.get(s, s) if LATIN else s

BOOL, BYTE, INT, LONG, MONEY, FLOAT, DOUBLE, DATETIME, BINARY, TEXT, OLE, MEMO, REPID, NUMERIC = (
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16)
FIXED_SIZE = {BOOL: 0, BYTE: 1, INT: 2, LONG: 4, MONEY: 8, FLOAT: 4, DOUBLE: 8, DATETIME: 8, REPID: 16, NUMERIC: 17}


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    i = j = 0
    res = bytearray()
    for b in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        res.append(b ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(res)


def text_bytes(s, compress=True):
    if not JET4:
        return s.encode(TEXT_CHARSET)
    if compress and s and all(0 < ord(c) < 0x100 for c in s):
        return b"\xff\xfe" + s.encode("latin-1")
    return s.encode("utf-16-le")


def name_bytes(s):
    b = s.encode("utf-16-le") if JET4 else s.encode(TEXT_CHARSET)
    return (struct.pack("<H", len(b)) if JET4 else struct.pack("<B", len(b))) + b


class Col:
    def __init__(self, name, typ, size=None, prec=0, scale=0):
        self.name, self.typ, self.prec, self.scale = tr(name), typ, prec, scale
        self.fixed = typ in FIXED_SIZE
        if self.fixed:
            self.size = FIXED_SIZE[typ]
        elif typ == TEXT:
            self.size = size * (2 if JET4 else 1)
        elif typ == BINARY:
            self.size = size
        else:
            self.size = 0


class Table:
    def __init__(self, name, cols):
        self.name, self.cols = tr(name), cols
        off = 0
        var = 0
        for i, c in enumerate(cols):
            c.num = i
            if c.fixed:
                c.fixed_offset = off
                c.var_num = 0
                off += c.size
            else:
                c.fixed_offset = 0
                c.var_num = var
                var += 1
        self.fixed_len = off
        self.num_var = var
        self.rows = []


def encode(c, v, lval):
    """Bytes of a non-null value; lval(bytes) stores a long value and gives its 12-byte header."""
    t = c.typ
    if t == BYTE:
        return struct.pack("<B", v)
    if t == INT:
        return struct.pack("<h", v)
    if t == LONG:
        return struct.pack("<i", v)
    if t == MONEY:
        return struct.pack("<q", round(v * 10000))
    if t == FLOAT:
        return struct.pack("<f", v)
    if t in (DOUBLE, DATETIME):
        return struct.pack("<d", v)
    if t == REPID:
        return v
    if t == NUMERIC:
        neg, unscaled = v
        b = bytes([0x80 if neg else 0])
        for w in range(3, -1, -1):
            b += struct.pack("<I", (unscaled >> (32 * w)) & 0xFFFFFFFF)
        return b
    if t == TEXT:
        return text_bytes(tr(v))
    if t == BINARY:
        return v
    if t in (MEMO, OLE):
        data = text_bytes(tr(v)) if t == MEMO else v
        return lval(data)
    raise ValueError(t)


def pack_row(table, values, lval):
    n = len(table.cols)
    fixed = bytearray(table.fixed_len)
    var_data = []
    mask = bytearray((n + 7) // 8)
    for c, v in zip(table.cols, values):
        present = (bool(v) if c.typ == BOOL else v is not None)
        if present:
            mask[c.num // 8] |= 1 << (c.num % 8)
        if c.typ == BOOL:
            continue
        b = encode(c, v, lval) if v is not None else b""
        if c.fixed:
            fixed[c.fixed_offset:c.fixed_offset + len(b)] = b
        else:
            var_data.append(b)
    head = struct.pack("<H", n) if JET4 else struct.pack("<B", n)
    body = bytearray(head + fixed)
    offsets = []
    for b in var_data:
        offsets.append(len(body))
        body += b
    eod = len(body)
    w = "<H" if JET4 else "<B"
    tail = struct.pack(w, eod)
    for o in reversed(offsets):
        tail += struct.pack(w, o)
    tail += struct.pack(w, table.num_var)
    row = bytes(body + tail + mask)
    if not JET4:
        assert len(row) < 256, "Jet 3 rows here stay below 256 bytes (no jump table)"
    return row


def data_page(owner, rows):
    p = bytearray(PG)
    p[0], p[1] = 1, 1
    struct.pack_into("<I", p, 4, owner)
    rco = 0x0C if JET4 else 0x08
    struct.pack_into("<H", p, rco, len(rows))
    end = PG
    for i, r in enumerate(rows):
        start = end - len(r)
        assert start > rco + 2 + 2 * len(rows)
        p[start:end] = r
        struct.pack_into("<H", p, rco + 2 + 2 * i, start)
        end = start
    struct.pack_into("<H", p, 2, end - (rco + 2 + 2 * len(rows)))
    return p


def tdef_page(table, usage_pgrow, free_pgrow, nrows):
    p = bytearray(PG)
    p[0], p[1] = 2, 1
    if JET4:
        struct.pack_into("<I", p, 16, nrows)
        p[40] = 0x4E
        struct.pack_into("<H", p, 41, len(table.cols))
        struct.pack_into("<H", p, 43, table.num_var)
        struct.pack_into("<H", p, 45, len(table.cols))
        struct.pack_into("<I", p, 47, 0)
        struct.pack_into("<I", p, 51, 0)
        struct.pack_into("<I", p, 55, usage_pgrow)
        struct.pack_into("<I", p, 59, free_pgrow)
        pos = 63
    else:
        struct.pack_into("<I", p, 12, nrows)
        p[20] = 0x4E
        struct.pack_into("<H", p, 21, len(table.cols))
        struct.pack_into("<H", p, 23, table.num_var)
        struct.pack_into("<H", p, 25, len(table.cols))
        struct.pack_into("<I", p, 27, 0)
        struct.pack_into("<I", p, 31, 0)
        struct.pack_into("<I", p, 35, usage_pgrow)
        struct.pack_into("<I", p, 39, free_pgrow)
        pos = 43
    for c in table.cols:
        e = bytearray(25 if JET4 else 18)
        e[0] = c.typ
        flags = 0x03 if c.fixed else 0x02
        if JET4:
            struct.pack_into("<HHH", e, 5, c.num, c.var_num, c.num)
            e[11], e[12] = c.prec, c.scale
            e[15] = flags
            struct.pack_into("<HH", e, 21, c.fixed_offset, c.size)
        else:
            struct.pack_into("<HHH", e, 1, c.num, c.var_num, c.num)
            e[9], e[10] = c.prec, c.scale
            e[13] = flags
            struct.pack_into("<HH", e, 14, c.fixed_offset, c.size)
        p[pos:pos + len(e)] = e
        pos += len(e)
    for c in table.cols:
        nb = name_bytes(c.name)
        p[pos:pos + len(nb)] = nb
        pos += len(nb)
    struct.pack_into("<I", p, 8, pos)
    return p


def usage_map(page):
    bitmap = bytearray(page // 8 + 1)
    bitmap[page // 8] |= 1 << (page % 8)
    return b"\x00" + struct.pack("<I", 0) + bytes(bitmap)


# Page plan: 0 header, 1 maps and long values, 2/3 catalog, 4/5 AllTypes, 6/7 second table.
lval_rows = []  # rows of page 1


def add_lval_row(data):
    lval_rows.append(data)
    return (1 << 8) | (len(lval_rows) - 1)


def lval_inline(data):
    return struct.pack("<III", len(data) | 0x80000000, 0, 0) + data


def lval_single(data):
    return struct.pack("<III", len(data) | 0x40000000, add_lval_row(data), 0)


def lval_chain(data):
    half = len(data) // 2
    second = add_lval_row(struct.pack("<I", 0) + data[half:])
    first = add_lval_row(struct.pack("<I", second) + data[:half])
    return struct.pack("<III", len(data), first, 0)


catalog = Table("MSysObjects", [Col("Id", LONG), Col("ParentId", LONG), Col("Name", TEXT, 128),
                                Col("Type", INT), Col("Flags", LONG), Col("LvProp", OLE)])
alltypes = Table("AllTypes", [
    Col("是否", BOOL), Col("字节", BYTE), Col("整型", INT), Col("长整型", LONG), Col("货币", MONEY),
    Col("单精度", FLOAT), Col("双精度", DOUBLE), Col("日期", DATETIME), Col("编号", REPID),
    Col("小数", NUMERIC, prec=10, scale=3), Col("文本", TEXT, 40), Col("备注", MEMO), Col("对象", OLE),
    Col("二进制", BINARY, 8)])
second = Table("第二表", [Col("a", LONG), Col("b", TEXT, 10)])

guid = bytes([0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF])
long_memo = "长" * 300 if JET4 else "x" * 900
chain_memo = "链" * 500 + "end" if JET4 else "y" * 700 + "end"
rows = [
    # mode for memo and OLE: inline unless given
    ([True, 200, -12345, 2000000000, 1234.5678, 3.25, -1.5e100, 39972.5734953704, guid, (True, 1234567),
      "中文 text", "备注 memo\r\nline 2", bytes([0, 1, 2, 0xFF]), bytes([0xDE, 0xAD, 0xBE, 0xEF])], "inline"),
    ([False, None, None, None, None, None, None, None, None, None, None, None, None, None], "inline"),
    ([True, 0, 32767, -2147483648, -0.0001, -1e-3, 0.1, 2.0, bytes(16), (False, 5), "", "", b"", b""], "inline"),
    ([False, 255, -32768, 7, 922337203685477.5807 if False else 99999.9999, 1e30, 1e-300, 2958465.99998843,
      guid[::-1], (False, 9999999999), "x" * 40, long_memo, bytes(range(100)), bytes(8)], "single"),
    ([True, 1, 1, 1, 1.0, 1.0, 1.0, 1.0, guid, (True, 1), "\"quoted\", comma", chain_memo, b"\x00", b"\x01"],
     "chain"),
]

all_rows = []
for values, mode in rows:
    store = {"inline": lval_inline, "single": lval_single, "chain": lval_chain}[mode]

    def lval(data, store=store):
        return store(data) if data else lval_inline(data)
    all_rows.append(pack_row(alltypes, values, lval))
second_rows = [pack_row(second, [i, "行%d" % i if JET4 else "r%d" % i], lval_inline) for i in (1, 2, 3)]

maps = {}
for t, data_pg in ((catalog, 3), (alltypes, 5), (second, 7)):
    maps[t.name] = (add_lval_row(usage_map(data_pg)), add_lval_row(usage_map(data_pg)))
maps["第二表"] = maps[second.name]

# Catalog rows: the order here is the file's order the table list keeps.
cat_entries = [
    (2, "MSysObjects", 1, 0x80000000),
    (4, "AllTypes", 1, 0),
    (6, "MSysHidden", 1, 0x80000000),
    (6, "USysFlagged", 1, 0x00000002),
    (0, "Query1", 5, 0),
    (6, "Linked", 6, 0),
    (6, "第二表", 1, 0),
]
cat_rows = [pack_row(catalog, [pg, 0x0F000001, tr(name), typ, flags - (1 << 32) if flags >= 1 << 31 else flags, None],
                     lval_inline) for pg, name, typ, flags in cat_entries]

header = bytearray(PG)
header[0:4] = b"\x00\x01\x00\x00"
header[4:20] = b"Standard Jet DB\x00"
struct.pack_into("<I", header, 0x14, 1 if JET4 else 0)
plain = bytearray(128 if JET4 else 126)
struct.pack_into("<H", plain, 0x3C - 0x18, 1252 if JET4 else CODE_PAGE)
struct.pack_into("<H", plain, (0x6E if JET4 else 0x3A) - 0x18, 1033 if JET4 else (1031 if LATIN else 2052))
header[0x18:0x18 + len(plain)] = rc4(bytes([0xC7, 0xDA, 0x39, 0x6B]), bytes(plain))

pages = [header, data_page(0, lval_rows),
         tdef_page(catalog, *maps["MSysObjects"], len(cat_rows)), data_page(2, cat_rows),
         tdef_page(alltypes, *maps["AllTypes"], len(all_rows)), data_page(4, all_rows),
         tdef_page(second, *maps["第二表"], len(second_rows)), data_page(6, second_rows)]
with open(out, "wb") as f:
    for p in pages:
        assert len(p) == PG
        f.write(p)
