#!/usr/bin/python3
"""Writes the sources of the advanced pages' trials with other programs' writers: names.xlsx (openpyxl),
names.xls (xlwt), names.csv (a UTF-8 BOM, CR LF, quoted fields holding commas, quotes and line breaks) and
names.dbf (dBASE III, written field by field here, as dbfread only reads). Every file holds the same list:
codes with leading zeros and of 15 digits, Chinese names, a name with a quote and one with a trailing blank,
full-width letters, amounts, dates, a text over 255 characters, blanks and empty cells.

usage: make_sources.py FOLDER
"""
import datetime
import os
import struct
import sys

folder = sys.argv[1]
HEADER = ("编号", "姓名", "金额", "日期", "备注")
ROWS = [
    ("000123", "O'Brien", 12.5, datetime.datetime(2009, 6, 8), "a,b"),
    ("123456789012345", "张三", 288, datetime.datetime(2009, 6, 9), None),
    ("007", "李四 ", -3, datetime.datetime(2006, 2, 1), "长" * 300),
    ("ＡＢＣ", "Ball", 0, None, None),
    ("abc", "Bell", 100, datetime.datetime(2010, 1, 1), "中文"),
    ("b1d", "bill", 50, datetime.datetime(2006, 3, 1), "1#3"),
]


def xlsx(path):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "名单"
    ws.append(HEADER)
    for r in ROWS:
        ws.append(r)
    wb.create_sheet("空表")
    wb.save(path)


def xls(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("名单")
    dates = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for j, v in enumerate(HEADER):
        sheet.write(0, j, v)
    for i, r in enumerate(ROWS, 1):
        for j, v in enumerate(r):
            if v is None:
                continue
            if isinstance(v, datetime.datetime):
                sheet.write(i, j, v, dates)
            else:
                sheet.write(i, j, v)
    book.add_sheet("空表")
    book.save(path)


def csv(path):
    lines = ['000123,"O\'Brien, Pat",12.5,2009-06-08,"line 1\r\nline 2"',
             '123456789012345,张三,288,2009-06-09,',
             '007,"李四 ",-3,2006-02-01,"say ""hi"""',
             'ＡＢＣ,Ball,0,,']
    with open(path, "wb") as f:
        f.write(b"\xef\xbb\xbf" + "".join(l + "\r\n" for l in lines).encode("utf-8"))


def dbf(path):
    # dBASE III: character fields in GBK, a numeric and a date field; a blank field is all blanks.
    fields = [("BH", "C", 15, 0), ("XM", "C", 10, 0), ("JE", "N", 10, 2), ("RQ", "D", 8, 0)]
    recs = []
    for code, name, amount, day, _ in ROWS:
        cells = [code.encode("gbk").ljust(15), name.encode("gbk").ljust(10),
                 ("%10.2f" % amount).encode(), (day.strftime("%Y%m%d") if day else "").encode().ljust(8)]
        recs.append(b" " + b"".join(cells))
    reclen = 1 + sum(f[2] for f in fields)
    hlen = 32 + 32 * len(fields) + 1
    with open(path, "wb") as f:
        f.write(struct.pack("<BBBBIHH20x", 3, 126, 1, 1, len(recs), hlen, reclen))
        for name, kind, size, dec in fields:
            f.write(struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), size, dec))
        f.write(b"\r")
        for r in recs:
            f.write(r)
        f.write(b"\x1a")


xlsx(os.path.join(folder, "names.xlsx"))
xls(os.path.join(folder, "names.xls"))
csv(os.path.join(folder, "names.csv"))
dbf(os.path.join(folder, "names.dbf"))
