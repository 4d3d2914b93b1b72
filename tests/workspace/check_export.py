# Reads an exported file with an independent reader and prints its rows, one per line, cells joined by "|".
# Usage: check_export.py <file> [sheet]
import sys, os
path = sys.argv[1]
ext = os.path.splitext(path)[1].lower()
def show(rows):
    for r in rows: print("|".join("" if v is None else (str(int(v)) if isinstance(v, float) and v == int(v) else str(v)) for v in r))
if ext == ".xlsx":
    import openpyxl
    wb = openpyxl.load_workbook(path)
    print("sheets:" + ",".join(wb.sheetnames))
    show(wb[sys.argv[2]].iter_rows(values_only=True))
elif ext == ".xls":
    import xlrd
    b = xlrd.open_workbook(path)
    print("sheets:" + ",".join(b.sheet_names()))
    s = b.sheet_by_name(sys.argv[2])
    show(s.row_values(i) for i in range(s.nrows))
elif ext in (".csv", ".txt"):
    import csv
    with open(path, encoding="utf-8-sig", newline="") as f: show(csv.reader(f))
elif ext == ".dbf":
    import dbfread
    try:
        t = dbfread.DBF(path, load=True)
    except UnicodeDecodeError:
        t = dbfread.DBF(path, encoding="utf-8", load=True)
    print("|".join(t.field_names))
    show(list(r.values()) for r in t)
elif ext == ".mdb":
    import subprocess
    print("tables:" + ",".join(subprocess.check_output(["mdb-tables", "-1", path]).decode().split()))
    out = subprocess.check_output(["mdb-export", "-Q", "-d", "|", path, sys.argv[2]]).decode()
    sys.stdout.write(out)
