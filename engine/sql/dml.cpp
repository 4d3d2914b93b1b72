// Data manipulation: insert, update (also over several tables), delete (also from a join) and select ... into,
// into a working-database table or an external database. Values stored into a column take its Jet type.
#include <algorithm>
#include <set>

#include "engine/isam/driver.h"
#include "engine/sql/executor.h"
#include "engine/sql/external_reader.h"
#include "engine/sql/row_pipeline.h"
#include "engine/sql/sqlite_util.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

// Translates the select and takes ctx_.deferred_rows out of the context. An external target, or
// any target while folder_ is set, is written through an ISAM driver; otherwise a working-database
// table is made.
long long Executor::run_select_into(const Select& s) {
    const Target& tg = *s.into;
    TSelect q = translate_select(s);
    // Bound as a plain copy (fast_paths.h): the external rows were kept for the new table.
    auto rows = std::move(ctx_.deferred_rows);
    if (tg.external || folder_) {
        // With folder_ set, even a plain name resolves to a file in that folder through
        // folder_ref.
        isam::ExternalRef ref = tg.external ? tg.ext : folder_ref(*folder_, tg.name);
        std::vector<Column> cols;
        for (auto& c : q.cols) {
            Column k;
            k.name = c.name;
            k.type = c.type;
            k.size = c.size;
            cols.push_back(k);
        }
        // The driver is chosen by the reference's connect string.
        auto driver = isam::find_driver(ref.connect);
        Stmt st(db_, q.sql);
        // The target is formatted and written on a worker thread while the statement gives its rows.
        BackgroundWriter writer(driver->create_target(ref, cols));
        long long n = 0;
        while (st.step()) {
            // Each row from the writer is sized to the column count before the statement's values
            // are read into it. commit follows the last row, and the count of rows read is
            // returned.
            std::vector<Value>& row = writer.next_row();
            row.resize(cols.size());
            for (size_t i = 0; i < cols.size(); ++i) st.column_into((int)i, row[i]);
            ++n;
        }
        writer.commit();
        return n;
    }
    // The table's columns take the select's output types and sizes.
    catalog_.check_new_table_name(tg.name);
    Catalog::check_column_names(q.cols);
    exec_sql(db_, Catalog::create_table_sql(tg.name, q.cols));
    catalog_.add(tg.name);
    // Deferred rows are inserted directly instead of running q.sql again; the count is what
    // insert_rows returns.
    if (rows) return insert_rows(db_, std::move(rows), "main." + quote_ident(tg.name), q.cols.size());
    exec_sql(db_, "INSERT INTO main." + quote_ident(tg.name) + " " + q.sql);
    return changes();
}

// Gives the SQL to store v in column c. The value stays raw when it already fits and goes through
// tarnelo_convert otherwise. It fits when the types match (Text and Binary excepted), for Text
// into Text no longer than the column, any text type into Memo, integers or Single into Double,
// narrower integers into Long, and integers into AutoNumber. Text(100) into Text(50) is converted.
// The last tarnelo_convert argument is DateTime for a Date-class value, -1 otherwise.
std::string stored(const TExpr& v, const ColumnInfo& c) {
    if (v.cls == Cls::Null) return "NULL";
    std::string s = value_sql(v);
    auto integral = [](JetType t) {
        return t == JetType::Long || t == JetType::Integer || t == JetType::Byte || t == JetType::AutoNumber;
    };
    JetType vt = v.cond ? JetType::Bit : v.type;
    bool same = vt == c.type && c.type != JetType::Text && c.type != JetType::Binary;
    if (c.type == JetType::Text && vt == JetType::Text && v.size <= c.size) same = true;
    if (c.type == JetType::Memo && is_text_type(vt)) same = true;
    if (c.type == JetType::Double && (integral(vt) || vt == JetType::Single)) same = true;
    if (c.type == JetType::Long && (vt == JetType::Integer || vt == JetType::Byte || vt == JetType::AutoNumber))
        same = true;
    if (c.type == JetType::AutoNumber && integral(vt)) same = true;
    if (same) return s;
    return "tarnelo_convert(" + s + ", " + std::to_string((int)c.type) + ", " + std::to_string(c.size) + ", " +
           std::to_string(v.cls == Cls::Date ? (int)JetType::DateTime : -1) + ")";
}

// Inserts VALUES rows one statement each, or a select in one statement. Values are converted to
// each target column's type, and an unlisted AutoNumber gets the next number.
long long Executor::run_insert(const Insert& ins) {
    if (ins.target.external) throw Error("不能向外部数据库表追加记录。");
    std::string rowid_counter;
    auto cols = catalog_.columns_of(ins.target.name, &rowid_counter);
    if (!rowid_counter.empty()) {
        // Values given for a row-id autonumber are stored; one that is not given is the new row's id.
        bool given = ins.columns.empty();
        for (auto& n : ins.columns) given = given || text::ascii_iequals(n, rowid_counter);
        if (given) {
            // The rebuild replaced the table, so the columns are read again before targets takes
            // pointers into cols.
            store_rowid_counter(ins.target.name);
            cols = catalog_.columns_of(ins.target.name, &rowid_counter);
        }
    }
    std::string table = catalog_.stored_name(ins.target.name);
    std::vector<const ColumnInfo*> targets;
    // targets holds pointers into cols, so cols must not change from here on.
    if (ins.columns.empty()) {
        for (auto& c : cols) targets.push_back(&c);
    } else {
        for (auto& n : ins.columns) {
            const ColumnInfo* c = find_column(cols, n);
            if (!c) throw Error("INSERT INTO 语句包含未知字段名“" + n + "”。");
            // Duplicates are found by pointer, so two spellings of one column clash.
            for (auto* t : targets)
                if (t == c) throw Error("字段“" + n + "”在 INSERT INTO 中出现了两次。");
            targets.push_back(c);
        }
    }
    // An AutoNumber that is not listed and is not the row-id autonumber is filled by the engine;
    // the last such column found is the one used.
    const ColumnInfo* counter = nullptr;
    for (auto& c : cols)
        if (c.type == JetType::AutoNumber && std::find(targets.begin(), targets.end(), &c) == targets.end() &&
            !text::ascii_iequals(c.name, rowid_counter))
            counter = &c;
    std::string head = "INSERT INTO main." + quote_ident(table) + " (";
    for (size_t i = 0; i < targets.size(); ++i) head += (i ? ", " : "") + quote_ident(targets[i]->name);
    if (counter) head += (targets.empty() ? "" : ", ") + quote_ident(counter->name);
    head += ") ";
    // For VALUES each row is its own statement, so each reads max again and adds 1. For a select,
    // max is read once and row_number added, so max 7 with three rows gives 8, 9, 10, and an empty
    // table gives 1, 2, 3.
    std::string next_id =
        counter ? "(SELECT coalesce(max(" + quote_ident(counter->name) + "), 0) FROM main." + quote_ident(table) + ")"
                : "";
    BoundStatement bound = bind_and_read(ins);
    Translator tr(catalog_, ctx_, bound);
    Scope sc;
    long long n = 0;
    if (!ins.select) {
        for (auto& row : ins.rows) {
            // The count is checked row by row, so rows before a mismatched row are already
            // inserted.
            if (row.size() != targets.size()) throw Error("INSERT INTO 语句中值的个数与字段的个数不同。");
            std::string sql = head + "VALUES (";
            for (size_t i = 0; i < row.size(); ++i) {
                if (i) sql += ", ";
                sql += stored(tr.expr(*row[i], sc), *targets[i]);
            }
            if (counter) sql += (row.empty() ? "" : ", ") + next_id + " + 1";
            exec_sql(db_, sql + ")");
            n += changes();
        }
        return n;
    }
    // The select's column count must equal the target count.
    TSelect q = tr.select_sql(*ins.select, nullptr);
    if (q.cols.size() != targets.size()) throw Error("INSERT INTO 语句中值的个数与字段的个数不同。");
    std::string sel = "SELECT ";
    for (size_t i = 0; i < targets.size(); ++i) {
        if (i) sel += ", ";
        // Each selected column is typed as its output so stored can convert it to its target
        // column.
        TExpr v = typed("q." + quote_ident(q.cols[i].name), q.cols[i].type, q.cols[i].size);
        sel += stored(v, *targets[i]);
    }
    if (counter) sel += (targets.empty() ? "" : ", ") + next_id + " + row_number() OVER ()";
    exec_sql(db_, head + sel + " FROM (" + q.sql + ") AS q");
    return changes();
}

namespace {

// Collects the names of named tables, walking both sides of every join.
void named_tables(const TableRef& t, std::vector<std::string>& out) {
    if (t.kind == TableRef::Named) out.push_back(t.name);
    if (t.left) named_tables(*t.left, out);
    if (t.right) named_tables(*t.right, out);
}

}  // namespace

// Records each FROM item's SQL and the range [first, last) of sources it added to the scope.
Executor::FromItems Executor::from_items(Translator& tr, const std::vector<std::unique_ptr<TableRef>>& from,
                                         Scope& sc) {
    FromItems f;
    for (auto& t : from) {
        size_t first = sc.sources.size();
        f.sql.push_back(tr.table_ref(*t, sc));
        f.sources.emplace_back(first, sc.sources.size());
    }
    return f;
}

// A FROM item that is one named table the statement never referenced is not joined. It becomes
// EXISTS, which only asks that the table have rows and does not multiply the join. This is not
// done with folder_. kept receives the indices of the items that stay.
std::string Executor::join_named_items(const std::vector<std::unique_ptr<TableRef>>& from, const FromItems& f,
                                       const Scope& sc, std::string& where, std::vector<size_t>& kept) {
    std::string out;
    for (size_t i = 0; i < from.size(); ++i) {
        auto [first, last] = f.sources[i];
        bool unnamed = from[i]->kind == TableRef::Named && !folder_ && last == first + 1 && !sc.sources[first].used;
        if (unnamed) {
            where += std::string(where.empty() ? "" : " AND ") + "EXISTS (SELECT 1 FROM " + f.sql[i] + ")";
            continue;
        }
        out += (out.empty() ? "" : ", ") + f.sql[i];
        kept.push_back(i);
    }
    return out;
}

long long Executor::run_update(const Update& u) {
    if (!folder_) {
        // A row-id autonumber that the statement sets is stored first.
        std::vector<std::string> tables;
        for (auto& t : u.tables) named_tables(*t, tables);
        for (auto& t : tables) {
            // Names that are not tables of the working database are skipped.
            if (!catalog_.table_exists(t)) continue;
            const std::string counter = catalog_.rowid_counter(t);
            for (auto& a : u.sets)
                if (!counter.empty() && a.column->kind == ExprKind::Column &&
                    text::ascii_iequals(a.column->text, counter)) {
                    store_rowid_counter(t);
                    break;
                }
        }
    }
    BoundStatement bound = bind_and_read(u);
    Translator tr(catalog_, ctx_, bound);
    Scope sc;
    FromItems items = from_items(tr, u.tables, sc);
    struct Set {
        size_t src;
        const ColumnInfo* col;
        TExpr value;
    };
    std::vector<Set> sets;
    for (auto& a : u.sets) {
        auto [src, col] = tr.target_column(*a.column, sc);
        sets.push_back({src, col, tr.expr(*a.value, sc)});
    }
    // Translating the sets and where marks which sources are used; join_named_items reads those
    // marks, so it must run after all translation.
    std::string where = u.where ? cond_sql(tr.expr(*u.where, sc)) : "";
    if (!where.empty()) where = "(" + where + ")";
    std::vector<size_t> kept;
    std::string from = join_named_items(u.tables, items, sc, where, kept);
    // One kept named table is updated directly under its alias.
    bool single = kept.size() == 1 && u.tables[kept[0]]->kind == TableRef::Named;
    if (single) {
        const Source& s = sc.sources[items.sources[kept[0]].first];
        std::string sql = "UPDATE main." + quote_ident(s.table) + " AS " + s.ref + " SET ";
        for (size_t i = 0; i < sets.size(); ++i) {
            if (i) sql += ", ";
            sql += quote_ident(sets[i].col->name) + " = " + stored(sets[i].value, *sets[i].col);
        }
        if (!where.empty()) sql += " WHERE " + where;
        exec_sql(db_, sql);
        return changes();
    }
    // Several tables: the rows of the join that match, with the new values, are taken first; each
    // changed row of a table then takes the values of its last matching join row.
    std::set<size_t> targets;
    for (auto& s : sets) targets.insert(s.src);
    // A fresh temp table name, registered with the context.
    std::string tmp = ctx_.new_name("_tarnelo_update");
    std::string sel = "SELECT ";
    std::string order;
    for (size_t i = 0; i < sc.sources.size(); ++i) {
        if (i) {
            sel += ", ";
            order += ", ";
        }
        // a source tested by EXISTS is not in the join
        std::string r = sc.sources[i].table.empty() || !sc.sources[i].used ? "NULL" : sc.sources[i].ref + ".rowid";
        sel += r + " AS r" + std::to_string(i);
        order += "r" + std::to_string(i);
    }
    for (size_t i = 0; i < sets.size(); ++i)
        sel += ", " + stored(sets[i].value, *sets[i].col) + " AS v" + std::to_string(i);
    sel += " FROM " + from;
    if (!where.empty()) sel += " WHERE " + where;
    exec_sql(db_, "CREATE TEMP TABLE " + quote_ident(tmp) + " AS SELECT * FROM (" + sel + ") ORDER BY " + order);
    ctx_.add_temp(tmp);
    long long n = 0;
    for (size_t t : targets) {
        const Source& s = sc.sources[t];
        std::string r = "r" + std::to_string(t);
        std::string sql = "UPDATE main." + quote_ident(s.table) + " SET ";
        std::string cols = r;
        bool first = true;
        for (size_t i = 0; i < sets.size(); ++i) {
            if (sets[i].src != t) continue;
            if (!first) sql += ", ";
            first = false;
            sql += quote_ident(sets[i].col->name) + " = x.v" + std::to_string(i);
            cols += ", v" + std::to_string(i);
        }
        // Rows whose source rowid is NULL, such as an outer join's unmatched side, are left out.
        sql += " FROM (SELECT " + cols + " FROM temp." + quote_ident(tmp) +
               " WHERE rowid IN (SELECT max(rowid) FROM temp." + quote_ident(tmp) + " WHERE " + r +
               " IS NOT NULL GROUP BY " + r + ")) AS x WHERE " + quote_ident(s.table) + ".rowid = x." + r;
        exec_sql(db_, sql);
        // Changed rows are summed over the target tables, counted once per table.
        n += changes();
    }
    return n;
}

// The target is the only source, or the source whose alias matches; with several matches the last
// wins.
long long Executor::run_delete(const Delete& d) {
    BoundStatement bound = bind_and_read(d);
    Translator tr(catalog_, ctx_, bound);
    Scope sc;
    FromItems items = from_items(tr, d.from, sc);
    size_t target = SIZE_MAX;
    if (d.target.empty()) {
        if (sc.sources.size() != 1) throw Error("请指定包含要删除记录的表。");
        target = 0;
    } else {
        for (size_t i = 0; i < sc.sources.size(); ++i)
            if (text::ascii_iequals(sc.sources[i].alias, d.target)) target = i;
        if (target == SIZE_MAX) throw Error("请指定包含要删除记录的表：“" + d.target + "”不在 FROM 子句中。");
    }
    const Source& s = sc.sources[target];
    if (s.table.empty()) throw Error("不能从指定的表中删除。");
    // Marking the target used keeps it joined even when nothing else names it; join_named_items
    // reads this mark.
    s.used = true;
    std::string where = d.where ? cond_sql(tr.expr(*d.where, sc)) : "";
    if (!where.empty()) where = "(" + where + ")";
    std::vector<size_t> kept;
    std::string from = join_named_items(d.from, items, sc, where, kept);
    // One kept named table is deleted directly under its alias. Otherwise the target's rows are
    // deleted by rowid from the join.
    if (kept.size() == 1 && d.from[kept[0]]->kind == TableRef::Named) {
        std::string sql = "DELETE FROM main." + quote_ident(s.table) + " AS " + s.ref;
        if (!where.empty()) sql += " WHERE " + where;
        exec_sql(db_, sql);
        return changes();
    }
    std::string sql = "DELETE FROM main." + quote_ident(s.table) + " WHERE rowid IN (SELECT " + s.ref + ".rowid FROM " +
                      from + (where.empty() ? "" : " WHERE " + where) + ")";
    exec_sql(db_, sql);
    return changes();
}

}  // namespace tarnelo::engine::sql
