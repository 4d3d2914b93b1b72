# Writes workbooks that open but break while they are read, with independent writers (xlwt, openpyxl) and a
# byte patch. Usage: make_broken_sources.py <folder>
#   好链.xls  - a sound workbook with sheet 数据
#   坏链.xls  - the same, its allocation table ending the Workbook stream's chain after three of its sectors
#   外链.xlsx - the workbook lists sheet 数据, whose relationship points outside the package
import os, struct, sys, zipfile

out = sys.argv[1]

import xlwt
book = xlwt.Workbook(encoding="utf-8")
sh = book.add_sheet("数据")
for r in range(200):
    for c in range(5):
        sh.write(r, c, "v%d_%d" % (r, c))
book.save(os.path.join(out, "好链.xls"))
d = bytearray(open(os.path.join(out, "好链.xls"), "rb").read())
shift = struct.unpack_from("<H", d, 30)[0]
first_fat = struct.unpack_from("<I", d, 76)[0]
dir_start = struct.unpack_from("<I", d, 48)[0]
sector = lambda n: 512 + (n << shift)
entry = sector(dir_start) + 128  # the entry after the root: the Workbook stream
assert d[entry:entry + 16].decode("utf-16le").startswith("Workbook")
start = struct.unpack_from("<I", d, entry + 116)[0]
# the chain ends at its third sector, the stream's size claims many more
link = start
for _ in range(2):
    link = struct.unpack_from("<I", d, sector(first_fat) + 4 * link)[0]
assert struct.unpack_from("<I", d, entry + 120)[0] > 8 << shift
struct.pack_into("<I", d, sector(first_fat) + 4 * link, 0xFFFFFFFE)
open(os.path.join(out, "坏链.xls"), "wb").write(bytes(d))

import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "数据"
ws.append(["编号", "名称"])
ws.append([1, "甲"])
good = os.path.join(out, "外链源.xlsx")
wb.save(good)
with zipfile.ZipFile(good) as zin, zipfile.ZipFile(os.path.join(out, "外链.xlsx"), "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == "xl/_rels/workbook.xml.rels":
            text = data.decode("utf-8")
            assert "worksheets/sheet1.xml" in text
            data = text.replace("worksheets/sheet1.xml", "../../外部/sheet1.xml").encode("utf-8")
        zout.writestr(item, data)
os.remove(good)
