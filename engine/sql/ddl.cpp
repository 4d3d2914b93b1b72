// Data definition: create and drop tables and indexes, alter table add / drop / alter column.
#include <cassert>

#include "engine/sql/executor.h"
#include "engine/sql/fast_paths.h"
#include "engine/sql/sqlite_util.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

// Table and column names are checked before any SQL runs. The table is then made, recorded in the
// catalog, and given its primary key index.
long long Executor::run_create_table(const CreateTable& ct) {
    catalog_.check_new_table_name(ct.table);
    std::vector<ColumnInfo> cols;
    // Builds ColumnInfo from the parsed definitions, so the same checks and declaration helpers
    // serve create, alter and select ... into.
    for (auto& c : ct.columns) cols.push_back({c.name, c.type.type, c.type.size});
    Catalog::check_column_names(cols);
    std::string sql = "CREATE TABLE main." + quote_ident(ct.table) + " (";
    for (size_t i = 0; i < ct.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += quote_ident(cols[i].name) + " " + sqlite_column_decl(cols[i].type, cols[i].size);
        // Primary-key columns are declared NOT NULL even when the statement does not say so.
        if (ct.columns[i].not_null || ct.columns[i].primary_key) sql += " NOT NULL";
    }
    exec_sql(db_, sql + ")");
    // The entry is added only after the CREATE succeeds, so a failed create leaves nothing in the
    // catalog.
    catalog_.add(ct.table);
    std::vector<std::string> pk;
    for (auto& c : ct.columns)
        if (c.primary_key) pk.push_back(c.name);
    // However many columns are marked primary key, they form one unique index named PrimaryKey, in
    // declaration order.
    if (!pk.empty()) {
        CreateIndex ci;
        ci.unique = true;
        ci.name = "PrimaryKey";
        ci.table = ct.table;
        ci.columns = pk;
        run_create_index(ci);
    }
    return 0;
}

// columns_of throws for an unknown table. A Jet name already used on this table is refused
// case-blind. The SQLite index is named table + kEngineMark + Jet name, such as Orders + mark +
// ByDate.
long long Executor::run_create_index(const CreateIndex& ci) {
    std::string counter;
    auto cols = catalog_.columns_of(ci.table, &counter);
    std::string table = catalog_.stored_name(ci.table);
    for (auto& ix : catalog_.indexes_of(table))
        if (text::ascii_iequals(ix.jet_name, ci.name)) throw Error("索引“" + ci.name + "”已存在。");
    std::string sql = std::string("CREATE ") + (ci.unique ? "UNIQUE " : "") + "INDEX main." +
                      quote_ident(table + kEngineMark + ci.name) + " ON " + quote_ident(table) + " (";
    for (size_t i = 0; i < ci.columns.size(); ++i) {
        const ColumnInfo* c = find_column(cols, ci.columns[i]);
        // Column names go into the SQL as stored (c->name), not as the statement spelled them.
        if (!c) throw Error("在表“" + table + "”中找不到字段“" + ci.columns[i] + "”。");
        // Memo and LongBinary columns cannot be indexed.
        if (c->type == JetType::Memo || c->type == JetType::LongBinary)
            throw Error("不能在备注或 OLE 对象字段“" + c->name + "”上建立索引。");
        if (i) sql += ", ";
        sql += quote_ident(c->name);
    }
    sql += ")";
    // A row-id autonumber stores nothing while the row id is its value, and queries read the row id: its
    // index holds the rows that store it, none until it is stored (and then every row).
    bool partial = false;
    // A key containing the row-id autonumber makes the index partial over rows where that column
    // is not NULL.
    for (auto& n : ci.columns)
        if (!counter.empty() && text::ascii_iequals(n, counter)) {
            sql += " WHERE " + quote_ident(counter) + " IS NOT NULL";
            partial = true;
            break;
        }
    // An index that checks nothing is built when a statement first needs it.
    exec_sql(db_, ci.unique || partial || !hash_paths_on() ? sql : pending_index_sql(sql));
    return 0;
}

// Finds the index by Jet name, case-blind among the table's indexes, and drops it by its SQLite
// name; throws when none matches.
long long Executor::run_drop_index(const DropIndex& di) {
    catalog_.require_table(di.table);
    for (auto& ix : catalog_.indexes_of(catalog_.stored_name(di.table)))
        if (text::ascii_iequals(ix.jet_name, di.name)) {
            exec_sql(db_, "DROP INDEX main." + quote_ident(ix.sqlite_name));
            return 0;
        }
    throw Error("在表“" + di.table + "”中没有名为“" + di.name + "”的索引。");
}

// Drops by stored name, then removes that exact name from the catalog; SQLite drops the table's
// indexes with it.
long long Executor::run_drop_table(const DropTable& dt) {
    catalog_.require_table(dt.table);
    std::string t = catalog_.stored_name(dt.table);
    exec_sql(db_, "DROP TABLE main." + quote_ident(t));
    catalog_.remove(t);
    return 0;
}

// True when the row ids are exactly 1 through count: min is 1 and max equals count. An empty table
// gives count 0, min 1 and max 0, so it is true. Ids 1, 2, 4 give count 3 and max 4, so it is
// false.
bool Executor::numbered_by_rowid(const std::string& table) {
    Stmt st(db_, "SELECT count(*), coalesce(min(rowid), 1), coalesce(max(rowid), 0) FROM main." + quote_ident(table));
    st.step();
    return st.integer(1) == 1 && st.integer(2) == st.integer(0);
}

void Executor::number_rows(const std::string& table, const std::string& col) {
    // Rows numbered 1, 2, 3 ... in row order. Without gaps in the row ids that is the row id itself.
    Stmt st(db_, "SELECT count(*), coalesce(min(rowid), 1), coalesce(max(rowid), 0) FROM main." + quote_ident(table));
    st.step();
    long long n = st.integer(0), lo = st.integer(1), hi = st.integer(2);
    // Contiguous ids have a span equal to the count. Ids 5, 6, 7 give n=3, lo=5 and hi=7, so col =
    // rowid - 4 yields 1, 2, 3. An empty table gives a span of 0, and the update touches no rows.
    if (hi - lo + 1 == n) {
        exec_sql(db_, "UPDATE main." + quote_ident(table) + " SET " + quote_ident(col) + " = rowid - " +
                          std::to_string(lo - 1));
        return;
    }
    // With gaps, row_number over rowid order numbers the rows, joined back by rowid through
    // SQLite's UPDATE ... FROM.
    exec_sql(db_, "UPDATE main." + quote_ident(table) + " SET " + quote_ident(col) +
                      " = r.n FROM (SELECT rowid AS rid, row_number() OVER (ORDER BY rowid) AS n FROM main." +
                      quote_ident(table) + ") AS r WHERE " + quote_ident(table) + ".rowid = r.rid");
}

// Copies the table into _tarnelo_rebuild with new columns, where sel[i] is the SQL giving column
// i, in rowid order. It then drops the original, renames the copy to the original name and replays
// each saved index's SQL. The indexes are read before the drop because dropping deletes them. The
// catalog entry needs no change because the name stays.
void Executor::rebuild_table(const std::string& table, const std::vector<ColumnInfo>& cols,
                             const std::vector<std::string>& sel) {
    assert(cols.size() == sel.size());
    std::string list;
    for (auto& e : sel) list += (list.empty() ? "" : ", ") + e;
    auto idx = catalog_.indexes_of(table);
    std::string tmp = "_tarnelo_rebuild";
    // Clears any copy left by an earlier rebuild that did not finish. If the INSERT fails, for
    // example on a conversion, the original table is not yet dropped.
    exec_sql(db_, "DROP TABLE IF EXISTS main." + quote_ident(tmp));
    exec_sql(db_, Catalog::create_table_sql(tmp, cols));
    exec_sql(db_, "INSERT INTO main." + quote_ident(tmp) + " SELECT " + list + " FROM main." + quote_ident(table) +
                      " ORDER BY rowid");
    exec_sql(db_, "DROP TABLE main." + quote_ident(table));
    exec_sql(db_, "ALTER TABLE main." + quote_ident(tmp) + " RENAME TO " + quote_ident(table));
    for (auto& ix : idx) exec_sql(db_, ix.sql);
}

// Makes a row-id autonumber stored. The rebuild redeclares the column from its Jet type and fills
// it with each row's id. A table without one is left alone.
void Executor::store_rowid_counter(const std::string& name) {
    std::string counter;
    auto cols = catalog_.columns_of(name, &counter);
    if (counter.empty()) return;
    std::vector<std::string> sel;
    for (auto& c : cols) sel.push_back(text::ascii_iequals(c.name, counter) ? "rowid" : quote_ident(c.name));
    rebuild_table(catalog_.stored_name(name), cols, sel);
}

// Normally renames the column to a hidden name, so the values stay in place without a rewrite. The
// new name is kEngineMark + dropped + (hidden + 1), so with two hidden columns already present it
// is dropped3 after the mark.
void Executor::drop_column(const std::string& table, const std::string& column) {
    Stmt info(db_, "SELECT name, \"notnull\" FROM pragma_table_info(?1, 'main')");
    info.bind_text(1, table);
    int hidden = 0;
    bool not_null = false;
    while (info.step()) {
        if (hidden_column(info.text(0)))
            ++hidden;
        else if (text::ascii_iequals(info.text(0), column))
            not_null = info.integer(1) != 0;
    }
    // A column that must hold a value would refuse the rows added later; many hidden columns are rewritten away
    // with it at once.
    constexpr int kMostHidden = 32;
    // A rebuild keeps only the visible columns, since columns_of skips hidden ones, so every
    // hidden column goes with it. The row-id autonumber is filled from rowid so its numbers
    // survive as stored values.
    if (not_null || hidden >= kMostHidden) {
        std::string counter;
        std::vector<ColumnInfo> keep;
        std::vector<std::string> sel;
        for (auto& c : catalog_.columns_of(table, &counter))
            if (!text::ascii_iequals(c.name, column)) {
                keep.push_back(c);
                sel.push_back(text::ascii_iequals(c.name, counter) ? "rowid" : quote_ident(c.name));
            }
        rebuild_table(table, keep, sel);
        return;
    }
    exec_sql(db_, "ALTER TABLE main." + quote_ident(table) + " RENAME COLUMN " + quote_ident(column) + " TO " +
                      quote_ident(std::string(1, kEngineMark) + "dropped" + std::to_string(hidden + 1)));
}

// Reads the columns and stored name first; every action uses them.
long long Executor::run_alter(const AlterTable& a) {
    std::string counter;
    auto cols = catalog_.columns_of(a.table, &counter);
    std::string table = catalog_.stored_name(a.table);
    const ColumnInfo* existing = find_column(cols, a.column.name);
    if (a.action == AlterTable::Add) {
        if (existing) throw Error("字段“" + a.column.name + "”已存在于表“" + table + "”中。");
        Catalog::check_column_names({{a.column.name, a.column.type.type, a.column.type.size}});
        // A table may have only one AutoNumber, whether stored or read from the row id.
        const bool autonumber = a.column.type.type == JetType::AutoNumber;
        if (autonumber)
            for (auto& c : cols)
                if (c.type == JetType::AutoNumber) throw Error("一个表只能有一个自动编号字段。");
        std::string decl = sqlite_column_decl(a.column.type.type, a.column.type.size);
        // Rows whose ids are 1, 2, 3 ... are numbered by them; nothing is written.
        const bool by_rowid = autonumber && rowid_usable(cols) && numbered_by_rowid(table);
        if (by_rowid) decl = kRowidCounterDecl;
        exec_sql(db_,
                 "ALTER TABLE main." + quote_ident(table) + " ADD COLUMN " + quote_ident(a.column.name) + " " + decl);
        if (autonumber && !by_rowid) number_rows(table, a.column.name);
        return 0;
    }
    // Drop and alter both need the column to exist.
    if (!existing) throw Error("在表“" + table + "”中找不到字段“" + a.column.name + "”。");
    if (a.action == AlterTable::Drop) {
        // A column in any index, matched case-blind, cannot be dropped, and neither can a table's
        // only column.
        for (auto& ix : catalog_.indexes_of(table))
            for (auto& c : ix.cols)
                if (text::ascii_iequals(c, existing->name))
                    throw Error("不能删除字段“" + existing->name + "”：它是索引“" + ix.jet_name + "”的一部分。");
        if (cols.size() == 1) throw Error("不能删除表中唯一的字段“" + existing->name + "”。");
        drop_column(table, existing->name);
        return 0;
    }
    // Alter column: the table is rebuilt with the values converted; one value that does not convert
    // fails the statement and leaves the table as it was.
    JetType to = a.column.type.type;
    int size = a.column.type.size;
    // An AutoNumber target becomes Long, so existing values are converted and never renumbered.
    if (to == JetType::AutoNumber) to = JetType::Long;
    // An unchanged type needs no rebuild; size counts only for Text and Binary. Long to Long with
    // another size does nothing, while Text(50) to Text(100) rebuilds.
    if (existing->type == to && (existing->size == size || !(to == JetType::Text || to == JetType::Binary))) return 0;
    std::vector<ColumnInfo> ncols = cols;
    std::vector<std::string> sel;
    for (size_t i = 0; i < cols.size(); ++i) {
        const std::string value = text::ascii_iequals(cols[i].name, counter) ? "rowid" : quote_ident(cols[i].name);
        if (text::ascii_iequals(cols[i].name, existing->name)) {
            ncols[i].type = to;
            ncols[i].size = size;
            // tarnelo_convert takes the target type, the size and the source type as integers. The
            // row-id autonumber is read through rowid.
            sel.push_back("tarnelo_convert(" + value + ", " + std::to_string((int)to) + ", " + std::to_string(size) +
                          ", " + std::to_string((int)cols[i].type) + ")");
        } else {
            sel.push_back(value);
        }
    }
    rebuild_table(table, ncols, sel);
    return 0;
}

}  // namespace tarnelo::engine::sql
