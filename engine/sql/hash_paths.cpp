// The statements that run through hash tables instead of SQLite's index walks and sorts (hash_keys.h):
//   x [NOT] IN (SELECT t.c FROM t [WHERE x = t.c])  one scan of t into a set of keys, one probe per outer row
//   x [NOT] IN ('a', 'b', ...) of a long list       the literals' keys in a set
//   SELECT DISTINCT over a whole working table     one scan, each row's hash against the first rows' hashes
// Each gives the same rows, in the same order, as the statement SQLite runs without it; TARNELO_NO_FAST_PATHS
// set in the environment turns them off (for the tests that compare both and for the benches). The decisions are
// the fast paths' (fast_paths.h); the tables are the statement's, made through its context and gone with it.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "engine/sql/fast_paths.h"
#include "engine/sql/hash_keys.h"
#include "platform/text/ascii.h"
#include "engine/sql/sqlite_util.h"

namespace tarnelo::engine::sql {

namespace {

constexpr const char* kKeyInFunction = "tarnelo_key_in";
constexpr const char* kFirstRowFunction = "tarnelo_first_row";


// The keys an IN tests against, with what SQL's three-valued IN needs beside them.
struct InSet {
    KeySet keys;
    bool texts = false;       // every probe is keyed as its text under Jet's collation (a list of text literals)
    bool collated = false;    // texts compare by Jet's collation
    bool correlated = false;  // x IN (SELECT c ... WHERE x = c): Null and the set's Nulls never meet
    bool has_null = false;
    long long rows = 0;
};

// Whole-row DISTINCT over one table: the row keys of its first rows, read back by row id on equal hashes.
struct DistinctRows {
    sqlite3* db = nullptr;
    std::vector<bool> collated;  // per column
    std::unique_ptr<Stmt> row_by_id;
    std::unique_ptr<FirstRows> first;
};

// One side of an equi-join: each row's key hash beside its id, so that a probe finds the rows whose keys may be
// equal; the join's own condition then tells the equal ones.
struct JoinSide {
    std::vector<std::uint64_t> slots;  // tag << 32 | row, 0 for empty
    size_t count = 0;
    void reserve(size_t n) {
        size_t c = 1024;
        while (c * 5 < n * 8) c *= 2;
        if (slots.empty()) slots.assign(c, 0);
    }
    void add(std::uint64_t hash, std::uint32_t row) {
        if ((count + 1) * 8 > slots.size() * 5) {
            std::vector<std::uint64_t> old = std::move(slots);
            slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
            for (std::uint64_t s : old)
                if (s) place(s);
        }
        place((hash >> 32) << 32 | row);
        ++count;
    }
    void place(std::uint64_t s) {
        const size_t mask = slots.size() - 1;
        size_t i = static_cast<size_t>(s >> 32) & mask;
        while (slots[i]) i = (i + 1) & mask;
        slots[i] = s;
    }
    // The rows whose hash has the tag of `hash`, in row order.
    void rows(std::uint64_t hash, std::vector<std::uint32_t>& out) const {
        out.clear();
        if (slots.empty()) return;
        const std::uint64_t tag = hash >> 32;
        const size_t mask = slots.size() - 1;
        for (size_t i = static_cast<size_t>(tag) & mask; slots[i]; i = (i + 1) & mask)
            if ((slots[i] >> 32) == tag) out.push_back(static_cast<std::uint32_t>(slots[i]));
        std::sort(out.begin(), out.end());
    }
};

void put_varint(std::string& out, size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (n & 0x7f)));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

void append_row_key(sqlite3_value** values, const std::vector<bool>& collated, std::string& out) {
    thread_local std::string one;
    for (size_t i = 0; i < collated.size(); ++i) {
        if (sqlite3_value_type(values[i]) == SQLITE_NULL) {
            out.push_back('\0');  // Nulls are alike in DISTINCT
            continue;
        }
        // Each value's key behind its length, so that the keys of two rows are equal only column by column.
        one.clear();
        append_value_key(values[i], collated[i], one);
        put_varint(out, one.size());
        out.append(one);
    }
}

void earlier_row_key(void* context, std::uint32_t row, std::string& out) {
    auto& d = *static_cast<DistinctRows*>(context);
    Stmt& st = *d.row_by_id;
    st.rewind();
    sqlite3_bind_int64(st.get(), 1, row);
    if (!st.step()) throw Error("内部错误：找不到先前的行。");
    std::vector<sqlite3_value*> values(d.collated.size());
    for (size_t i = 0; i < values.size(); ++i) values[i] = sqlite3_column_value(st.get(), static_cast<int>(i));
    append_row_key(values.data(), d.collated, out);
    st.rewind();
}

}  // namespace

// The sets and tables of the running statement, found by their number from the SQL functions.
struct HashPaths {
    std::vector<std::unique_ptr<InSet>> sets;
    std::vector<std::unique_ptr<DistinctRows>> distinct;
    std::vector<std::unique_ptr<JoinSide>> joins;
    std::string key;  // room for the probe's key
    void clear() {
        sets.clear();
        distinct.clear();
        joins.clear();
    }
};

namespace {

void key_in_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto& paths = *static_cast<HashPaths*>(sqlite3_user_data(ctx));
    const auto id = static_cast<size_t>(sqlite3_value_int64(argv[0]));
    if (id >= paths.sets.size()) return sqlite3_result_error(ctx, "内部错误：集合不存在。", -1);
    const InSet& s = *paths.sets[id];
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        // Null IN (no rows) is False; Null IN (rows) is Null. Correlated on x = c, the sub-select has no rows.
        if (s.correlated || s.rows == 0) return sqlite3_result_int(ctx, 0);
        return sqlite3_result_null(ctx);
    }
    paths.key.clear();
    if (s.texts) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        append_text_key(std::string_view(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(argv[1]))), paths.key);
    } else {
        append_value_key(argv[1], s.collated, paths.key);
    }
    if (s.keys.contains(paths.key)) return sqlite3_result_int(ctx, 1);
    if (s.has_null && !s.correlated) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, 0);
}

void first_row_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto& paths = *static_cast<HashPaths*>(sqlite3_user_data(ctx));
    const auto id = static_cast<size_t>(sqlite3_value_int64(argv[0]));
    if (id >= paths.distinct.size() || static_cast<size_t>(argc - 2) != paths.distinct[id]->collated.size())
        return sqlite3_result_error(ctx, "内部错误：集合不存在。", -1);
    DistinctRows& d = *paths.distinct[id];
    paths.key.clear();
    append_row_key(argv + 2, d.collated, paths.key);
    try {
        sqlite3_result_int(ctx, d.first->first(static_cast<std::uint32_t>(sqlite3_value_int64(argv[1])), paths.key));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// Whether the row ids of a table, its min and max as `range` gives them, fit the 32 bits a hash slot keeps
// (an empty table's do).
bool row_ids_fit(Stmt& range) {
    if (!range.step() || sqlite3_column_type(range.get(), 0) == SQLITE_NULL) return true;
    return range.integer(0) >= 1 && range.integer(1) < 0xffffffffLL;
}

bool plain_text(JetType t) { return t == JetType::Text || t == JetType::Memo; }

// A column named table.column, both parts given.
bool qualified_column(const Expr& e) { return e.kind == ExprKind::Column && !e.table.empty(); }

bool same_column(const Expr& a, const Expr& b) {
    return qualified_column(a) && qualified_column(b) && text::ascii_iequals(a.table, b.table) && text::ascii_iequals(a.text, b.text);
}

}  // namespace

namespace {

// tarnelo_matches(side, value): the rows of a join side whose keys may equal the value's, as a table-valued
// function; rid is each row's id.
constexpr const char* kMatchesModule = "tarnelo_matches";

struct MatchesTable : sqlite3_vtab {
    HashPaths* paths = nullptr;
};

struct MatchesCursor : sqlite3_vtab_cursor {
    std::vector<std::uint32_t> rows;
    size_t at = 0;
    std::string key;
};

int matches_connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(rid INTEGER, side HIDDEN, value HIDDEN)");
    if (rc != SQLITE_OK) return rc;
    auto* t = new MatchesTable();
    t->paths = static_cast<HashPaths*>(aux);
    *out = t;
    return SQLITE_OK;
}

int matches_disconnect(sqlite3_vtab* vt) {
    delete static_cast<MatchesTable*>(vt);
    return SQLITE_OK;
}

int matches_best_index(sqlite3_vtab*, sqlite3_index_info* info) {
    int side = -1, value = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (c.iColumn == 1) side = c.usable ? i : -2;
        if (c.iColumn == 2) value = c.usable ? i : -2;
    }
    if (side < 0 || value < 0) return SQLITE_CONSTRAINT;
    info->aConstraintUsage[side].argvIndex = 1;
    info->aConstraintUsage[side].omit = 1;
    info->aConstraintUsage[value].argvIndex = 2;
    info->aConstraintUsage[value].omit = 1;
    info->estimatedCost = 2;
    info->estimatedRows = 2;
    return SQLITE_OK;
}

int matches_open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new MatchesCursor();
    return SQLITE_OK;
}

int matches_close(sqlite3_vtab_cursor* c) {
    delete static_cast<MatchesCursor*>(c);
    return SQLITE_OK;
}

int matches_filter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
    auto& c = *static_cast<MatchesCursor*>(cur);
    const HashPaths& paths = *static_cast<MatchesTable*>(cur->pVtab)->paths;
    c.rows.clear();
    c.at = 0;
    if (argc != 2) return SQLITE_ERROR;
    const auto side = static_cast<size_t>(sqlite3_value_int64(argv[0]));
    if (side >= paths.joins.size()) return SQLITE_ERROR;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return SQLITE_OK;  // Null equals nothing
    c.key.clear();
    append_value_key(argv[1], true, c.key);
    paths.joins[side]->rows(hash_bytes(c.key), c.rows);
    return SQLITE_OK;
}

int matches_next(sqlite3_vtab_cursor* cur) {
    ++static_cast<MatchesCursor*>(cur)->at;
    return SQLITE_OK;
}

int matches_eof(sqlite3_vtab_cursor* cur) {
    auto& c = *static_cast<MatchesCursor*>(cur);
    return c.at >= c.rows.size();
}

int matches_column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
    auto& c = *static_cast<MatchesCursor*>(cur);
    if (col == 0) sqlite3_result_int64(ctx, c.rows[c.at]);
    return SQLITE_OK;
}

int matches_rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
    *id = static_cast<sqlite3_int64>(static_cast<MatchesCursor*>(cur)->at);
    return SQLITE_OK;
}

sqlite3_module matches_module() {
    sqlite3_module m{};
    m.iVersion = 0;
    m.xCreate = nullptr;  // eponymous only: used as a table-valued function
    m.xConnect = matches_connect;
    m.xBestIndex = matches_best_index;
    m.xDisconnect = matches_disconnect;
    m.xDestroy = matches_disconnect;
    m.xOpen = matches_open;
    m.xClose = matches_close;
    m.xFilter = matches_filter;
    m.xNext = matches_next;
    m.xEof = matches_eof;
    m.xColumn = matches_column;
    m.xRowid = matches_rowid;
    return m;
}

const sqlite3_module kMatches = matches_module();

}  // namespace

bool hash_paths_on() { return std::getenv("TARNELO_NO_FAST_PATHS") == nullptr; }

size_t hash_paths_made(const HashPaths& paths) {
    return paths.sets.size() + paths.distinct.size() + paths.joins.size();
}

std::shared_ptr<HashPaths> make_hash_paths(sqlite3* db) {
    auto paths = std::make_shared<HashPaths>();
    sqlite3_create_function_v2(db, kKeyInFunction, 2, SQLITE_UTF8, paths.get(), key_in_function, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, kFirstRowFunction, -1, SQLITE_UTF8, paths.get(), first_row_function, nullptr,
                               nullptr, nullptr);
    sqlite3_create_module_v2(db, kMatchesModule, &kMatches, paths.get(), nullptr);
    return paths;
}

void clear_hash_paths(HashPaths& paths) { paths.clear(); }

bool may_take_hash_path(const Select& s, const Scope* parent, const StatementContext& ctx) {
    if (!hash_paths_on() || !ctx.hash_paths || parent || !s.where ||
        !s.group_by.empty() || s.having || s.distinct || !s.order_by.empty() || s.top >= 0 || !s.unions.empty())
        return false;
    for (auto& t : s.from)
        if (t->kind != TableRef::Named) return false;
    const Expr& w = *s.where;
    if (s.from.size() == 2)
        return w.kind == ExprKind::Binary && w.text == "=" && w.args.size() == 2 && qualified_column(*w.args[0]) &&
               qualified_column(*w.args[1]);
    return s.from.size() == 1 && w.kind == ExprKind::InSelect && w.sub && w.sub->from.size() == 1 &&
           w.sub->from[0]->kind == TableRef::Named;
}

std::optional<TExpr> hashed_in_list(const Expr& e, const TExpr& a, StatementContext& ctx) {
    if (!hash_paths_on() || !ctx.hash_paths) return std::nullopt;
    HashPaths* hash_paths = ctx.hash_paths;
    auto s = std::make_unique<InSet>();
    s->texts = true;
    s->keys.reserve(e.literals.size());
    std::string key;
    for (size_t i = 0; i < e.literals.size(); ++i) {
        key.clear();
        append_text_key(e.literals.item(i), key);
        s->keys.insert(key);
    }
    s->rows = static_cast<long long>(e.literals.size());
    const size_t id = hash_paths->sets.size();
    hash_paths->sets.push_back(std::move(s));
    const std::string probe = std::string(kKeyInFunction) + "(" + std::to_string(id) + ", " + value_sql(a) + ")";
    return as_cond(e.negated ? "(NOT " + probe + ")" : "(" + probe + ")");
}

std::optional<TExpr> hashed_in_select(const Expr& e, const TExpr& a, const Scope& sc, const Catalog& catalog,
                                      StatementContext& ctx) {
    if (!hash_paths_on() || !ctx.hash_paths) return std::nullopt;
    HashPaths* hash_paths = ctx.hash_paths;
    sqlite3* db = ctx.db;
    const Select& q = *e.sub;
    if (!a.column || !plain_text(a.type) || q.items.size() != 1 || !q.items[0].expr || q.from.size() != 1 ||
        q.from[0]->kind != TableRef::Named || !q.group_by.empty() || q.having || !q.unions.empty() || q.top >= 0 ||
        q.into)
        return std::nullopt;
    const TableRef& t = *q.from[0];
    const std::string inner_name = t.alias.empty() ? t.name : t.alias;
    const Expr& item = *q.items[0].expr;
    if (!qualified_column(item) || !text::ascii_iequals(item.table, inner_name) || !catalog.table_exists(t.name)) return std::nullopt;
    // The sub-select's table takes no name of the outer query's, so its names are its own.
    for (const Scope* o = &sc; o; o = o->parent)
        for (auto& src : o->sources)
            if (text::ascii_iequals(inner_name, src.alias)) return std::nullopt;
    // Its WHERE, if any, is x = c itself: x the outer value, c the selected column.
    bool correlated = false;
    if (q.where) {
        const Expr& w = *q.where;
        if (w.kind != ExprKind::Binary || w.text != "=" || w.args.size() != 2) return std::nullopt;
        const Expr& outer = *e.args[0];
        const bool forward = same_column(*w.args[0], outer) && same_column(*w.args[1], item);
        const bool backward = same_column(*w.args[1], outer) && same_column(*w.args[0], item);
        if (!qualified_column(outer) || text::ascii_iequals(outer.table, inner_name) || !(forward || backward))
            return std::nullopt;
        correlated = true;
    }
    std::string counter;
    const auto cols = catalog.columns_of(t.name, &counter);
    const ColumnInfo* c = find_column(cols, item.text);
    if (!c || !plain_text(c->type)) return std::nullopt;
    Source src;
    src.ref = "main." + quote_ident(catalog.stored_name(t.name));
    src.rowid_counter = counter;

    auto s = std::make_unique<InSet>();
    s->collated = true;
    s->correlated = correlated;
    {
        Stmt last(db, "SELECT max(rowid) FROM " + src.ref);  // about the rows' count, at no cost
        if (last.step() && last.integer(0) > 0 && last.integer(0) < (1LL << 30)) s->keys.reserve(last.integer(0));
    }
    Stmt scan(db, "SELECT " + column_sql(src, *c) + " FROM " + src.ref);
    std::string key;
    while (scan.step()) {
        ++s->rows;
        sqlite3_value* v = sqlite3_column_value(scan.get(), 0);
        if (sqlite3_value_type(v) == SQLITE_NULL) {
            s->has_null = true;
            continue;
        }
        key.clear();
        append_value_key(v, true, key);
        s->keys.insert(key);
    }
    const size_t id = hash_paths->sets.size();
    hash_paths->sets.push_back(std::move(s));
    const std::string probe = std::string(kKeyInFunction) + "(" + std::to_string(id) + ", " + value_sql(a) + ")";
    return as_cond(e.negated ? "(NOT " + probe + ")" : "(" + probe + ")");
}

std::optional<std::string> hashed_distinct(const Select& s, const Scope& sc, const std::string& from,
                                           const std::vector<TExpr>& items, const std::vector<std::string>& names,
                                           const Catalog& catalog, StatementContext& ctx) {
    if (!hash_paths_on() || !ctx.hash_paths || !s.distinct || s.from.size() != 1 ||
        s.from[0]->kind != TableRef::Named || sc.sources.size() != 1 || sc.sources[0].table.empty() || s.where ||
        !s.group_by.empty() || s.having || !s.order_by.empty() || s.top >= 0 || !s.unions.empty() || items.empty())
        return std::nullopt;
    const Source& src = sc.sources[0];
    std::set<std::string> held;
    for (size_t i = 0; i < items.size(); ++i) {
        // Plain columns of the table: those of * carry no qualifier and are named as they are, the others name
        // the table.
        const TExpr& it = items[i];
        if (!it.column || (!it.qualifier.empty() && !text::ascii_iequals(it.qualifier, src.alias))) return std::nullopt;
        held.insert(text::ascii_lower(it.qualifier.empty() ? names[i] : it.name));
    }
    // An index that holds every column may give SQLite's DISTINCT its rows in the index's order; that stays.
    for (auto& ix : catalog.indexes_of(src.table)) {
        size_t n = 0;
        for (auto& c : ix.cols) n += held.count(text::ascii_lower(c));
        if (n == held.size()) return std::nullopt;
    }
    std::string plain;
    for (size_t i = 0; i < items.size(); ++i)
        plain += (i ? ", " : "") + value_sql(items[i]) + " AS " + quote_ident(names[i]);
    HashPaths* hash_paths = ctx.hash_paths;
    sqlite3* db = ctx.db;
    // Rows are remembered by their ids in 32 bits.
    size_t rows = 0;
    {
        Stmt range(db, "SELECT min(" + src.ref + ".rowid), max(" + src.ref + ".rowid) FROM " + from);
        if (!row_ids_fit(range)) return std::nullopt;
        rows = static_cast<size_t>(std::max<long long>(range.integer(1), 0));
    }
    auto d = std::make_unique<DistinctRows>();
    d->db = db;
    std::string values;
    for (auto& it : items) {
        // A column compares as it is declared: texts by Jet's collation.
        d->collated.push_back(is_text_type(it.type));
        values += ", " + value_sql(it);
    }
    d->row_by_id = std::make_unique<Stmt>(db, "SELECT " + values.substr(2) + " FROM " + from + " WHERE " + src.ref +
                                                  ".rowid = ?1");
    d->first = std::make_unique<FirstRows>(earlier_row_key, d.get());
    d->first->reserve(rows);
    const size_t id = hash_paths->distinct.size();
    hash_paths->distinct.push_back(std::move(d));
    // The rows in row order, each kept when it is the first of its values.
    return "SELECT " + plain + " FROM " + from + " WHERE " + kFirstRowFunction + "(" + std::to_string(id) + ", " +
           src.ref + ".rowid" + values + ") ORDER BY " + src.ref + ".rowid";
}

}  // namespace tarnelo::engine::sql

namespace tarnelo::engine::sql {

std::optional<std::string> hashed_join(const Select& s, const Scope& sc, const std::string& where,
                                       StatementContext& ctx) {
    if (!hash_paths_on() || !ctx.hash_paths || s.from.size() != 2 || sc.sources.size() != 2 ||
        !s.where || !s.group_by.empty() || s.having || s.distinct)
        return std::nullopt;
    for (auto& t : s.from)
        if (t->kind != TableRef::Named) return std::nullopt;
    const Expr& w = *s.where;
    if (w.kind != ExprKind::Binary || w.text != "=" || w.args.size() != 2 || !qualified_column(*w.args[0]) ||
        !qualified_column(*w.args[1]))
        return std::nullopt;
    const Source& outer = sc.sources[0];
    const Source& inner = sc.sources[1];
    if (outer.table.empty() || inner.table.empty()) return std::nullopt;
    HashPaths* hash_paths = ctx.hash_paths;
    sqlite3* db = ctx.db;
    // The equality names a text column of each table.
    const Expr* x = w.args[0].get();
    const Expr* y = w.args[1].get();
    if (text::ascii_iequals(x->table, inner.alias)) std::swap(x, y);
    if (!text::ascii_iequals(x->table, outer.alias) || !text::ascii_iequals(y->table, inner.alias)) return std::nullopt;
    const ColumnInfo* cx = find_column(outer.cols, x->text);
    const ColumnInfo* cy = find_column(inner.cols, y->text);
    if (!cx || !cy || !plain_text(cx->type) || !plain_text(cy->type)) return std::nullopt;
    auto side = std::make_unique<JoinSide>();
    {
        Stmt range(db, "SELECT min(rowid), max(rowid) FROM main." + quote_ident(inner.table));
        if (!row_ids_fit(range)) return std::nullopt;
        side->reserve(static_cast<size_t>(range.integer(1)));
    }
    // The second table's keys hashed in one scan; the first table scanned in row order, each row's matches
    // found through the hashes and fetched by their ids, in row order, as the index of the second table gives them.
    {
        Stmt scan(db, "SELECT rowid, " + column_sql(inner, *cy) + " FROM main." + quote_ident(inner.table) + " AS " +
                          inner.ref);
        std::string key;
        while (scan.step()) {
            sqlite3_value* v = sqlite3_column_value(scan.get(), 1);
            if (sqlite3_value_type(v) == SQLITE_NULL) continue;
            key.clear();
            append_value_key(v, true, key);
            side->add(hash_bytes(key), static_cast<std::uint32_t>(scan.integer(0)));
        }
    }
    const size_t id = hash_paths->joins.size();
    hash_paths->joins.push_back(std::move(side));
    const std::string m = quote_ident("\x1fmatches");
    return " FROM main." + quote_ident(outer.table) + " AS " + outer.ref + " CROSS JOIN " + kMatchesModule + "(" +
           std::to_string(id) + ", " + column_sql(outer, *cx) + ") AS " + m + " CROSS JOIN main." +
           quote_ident(inner.table) + " AS " + inner.ref + " WHERE " + inner.ref + ".rowid = " + m + ".rid AND " +
           where;
}

}  // namespace tarnelo::engine::sql
