# Writes the source fixtures of the workspace tests with independent writers: openpyxl, xlwt, a plain
# dBASE III writer, and text files. Usage: make_fixtures.py <folder>
import os, struct, sys

out = sys.argv[1]
rows = [(1, "甲", 3.5), (2, "乙", 4.0), (3, "丙", 5.25)]

import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "数据"
ws.append(["编号", "名称", "金额"])
for r in rows: ws.append(list(r))
wb.create_sheet("其他").append(["x"])
wb.save(os.path.join(out, "源表.xlsx"))

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "坏表"
ws.append(["编号", "金#额"])
ws.append([1, 2])
wb.save(os.path.join(out, "special.xlsx"))

import xlwt
book = xlwt.Workbook(encoding="utf-8")
sh = book.add_sheet("数据")
for c, h in enumerate(["编号", "名称", "金额"]): sh.write(0, c, h)
for r, row in enumerate(rows, 1):
    for c, v in enumerate(row): sh.write(r, c, v)
book.add_sheet("其他").write(0, 0, "x")
book.save(os.path.join(out, "源表.xls"))

with open(os.path.join(out, "源表.csv"), "w", encoding="utf-8", newline="") as f:
    for r in rows: f.write("%d,%s,%s\r\n" % r)
with open(os.path.join(out, "源表.txt"), "w", encoding="utf-8", newline="") as f:
    for r in rows: f.write("%d;%s;%s\r\n" % r)

# dBASE III: header, field descriptors, records
fields = [("BH", "N", 5, 0), ("MC", "C", 10, 0), ("JE", "N", 8, 2)]
reclen = 1 + sum(f[2] for f in fields)
hdr = bytearray(struct.pack("<BBBBIHH20x", 3, 126, 1, 1, len(rows), 32 + 32 * len(fields) + 1, reclen))
hdr[29] = 0x7A  # language driver: GBK
desc = b"".join(struct.pack("<11sc4xBB14x", n.encode(), t.encode(), l, d) for n, t, l, d in fields)
recs = b""
for bh, mc, je in rows:
    recs += b" " + str(bh).rjust(5).encode() + mc.encode("gbk").ljust(10) + ("%.2f" % je).rjust(8).encode()
with open(os.path.join(out, "源表.dbf"), "wb") as f:
    f.write(bytes(hdr) + desc + b"\r" + recs + b"\x1a")
