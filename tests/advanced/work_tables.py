# Prints the tables of a working database (an SQLite file) with Python's own sqlite3 module: per table a line
# "table NAME", its columns, its indexes and its rows ("|" between cells), tables in name order.
# Usage: work_tables.py <database>
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
names = [r[0] for r in con.execute("select name from sqlite_master where type='table' and name not like 'sqlite%' "
                                   "and name not like '\\_%' escape '\\' order by name")]
def cell(v):
    if v is None: return ""
    if isinstance(v, float) and v == int(v): return str(int(v))
    return str(v)
for n in names:
    q = '"' + n.replace('"', '""') + '"'
    print("table " + n)
    print("columns " + ",".join(r[1] for r in con.execute("pragma table_info(" + q + ")")))
    # the engine keeps an index under its table's name, a unit separator and the index's own name
    print("indexes " + ",".join(sorted(r[1].split("\x1f")[-1] for r in con.execute("pragma index_list(" + q + ")"))))
    for row in con.execute("select * from " + q + " order by rowid"):
        print("|".join(cell(v) for v in row))
