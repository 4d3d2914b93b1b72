#include "engine/sql/source_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <thread>

#include "engine/functions/jet_functions.h"
#include "engine/sql/sqlite_util.h"
#include "engine/sql/types.h"

namespace tarnelo::engine::sql {

namespace {

constexpr const char* kModule = "tarnelo_source";

// The sources of one connection by table name: a table that SQLite disconnects (a schema reset) and connects
// again finds its source here.
struct Module {
    std::map<std::string, std::shared_ptr<SourceTable>> tables;
};

// The source create_source_table hands to the xCreate that its statement calls.
thread_local std::shared_ptr<SourceTable> pending_source;

struct Table : sqlite3_vtab {
    Module* module = nullptr;
    std::string name;
    std::shared_ptr<SourceTable> source;
};

constexpr size_t kBlockRows = 1024;

struct Cursor : sqlite3_vtab_cursor {
    std::unique_ptr<isam::RowReader> reader;
    // Streamed: a block of rows, the current one at `at`. Sorted: every row, the current one order[at].
    isam::TextCells cells;
    std::vector<unsigned> order;
    bool sorted = false;
    size_t at = 0;
    sqlite3_int64 first_rowid = 1;  // of the block's first row
    bool eof = true;

    size_t row() const { return sorted ? order[at] : at; }
};

Table& table_of(sqlite3_vtab_cursor* c) { return *static_cast<Table*>(c->pVtab); }

int fail(sqlite3_vtab* vt, const char* why) {
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", why);
    return SQLITE_ERROR;
}

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    auto* m = static_cast<Module*>(aux);
    if (argc < 3) return SQLITE_ERROR;
    const std::string name = argv[2];
    auto it = m->tables.find(name);
    if (it == m->tables.end()) {
        *err = sqlite3_mprintf("外部表“%s”已不可用。", name.c_str());
        return SQLITE_ERROR;
    }
    std::string decl = "CREATE TABLE x (";
    for (size_t i = 0; i < it->second->columns.size(); ++i) {
        const Column& c = it->second->columns[i];
        if (i) decl += ", ";
        decl += quote_ident(c.name) + " " + sqlite_column_decl(c.type, c.size);
    }
    int rc = sqlite3_declare_vtab(db, (decl + ")").c_str());
    if (rc != SQLITE_OK) return rc;
    auto* t = new Table();
    t->module = m;
    t->name = name;
    t->source = it->second;
    *out = t;
    return SQLITE_OK;
}

int create(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    if (argc < 3 || !pending_source) return SQLITE_ERROR;
    static_cast<Module*>(aux)->tables[argv[2]] = std::move(pending_source);
    return connect(db, aux, argc, argv, out, err);
}

int disconnect(sqlite3_vtab* vt) {
    delete static_cast<Table*>(vt);
    return SQLITE_OK;
}

int destroy(sqlite3_vtab* vt) {
    auto* t = static_cast<Table*>(vt);
    t->module->tables.erase(t->name);
    delete t;
    return SQLITE_OK;
}

int best_index(sqlite3_vtab* vt, sqlite3_index_info* info) {
    const auto& cols = static_cast<Table*>(vt)->source->columns;
    info->estimatedCost = 1e6;
    info->estimatedRows = 1000000;
    // Rows grouped by one text column (GROUP BY, not an ORDER BY, which wants its own order of ties): given
    // sorted by its key.
    if (info->nOrderBy == 1 && sqlite3_vtab_distinct(info) == 1) {
        const int c = info->aOrderBy[0].iColumn;
        if (c >= 0 && static_cast<size_t>(c) < cols.size() && !info->aOrderBy[0].desc &&
            (cols[c].type == JetType::Text || cols[c].type == JetType::Memo)) {
            info->orderByConsumed = 1;
            info->idxNum = c + 1;
        }
    }
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new Cursor();
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* c) {
    delete static_cast<Cursor*>(c);
    return SQLITE_OK;
}

// A row to sort: the first bytes of its text key, big-endian, so that most comparisons take two numbers.
struct SortEntry {
    std::uint64_t head[2];
    unsigned row;
};

SortEntry sort_entry(std::string_view text, unsigned row, std::string& key) {
    key.clear();
    functions::jet_text_key(text, key);
    SortEntry e{{0, 0}, row};
    for (size_t i = 0; i < 16 && i < key.size(); ++i)
        e.head[i / 8] |= std::uint64_t(static_cast<unsigned char>(key[i])) << (56 - 8 * (i % 8));
    return e;
}

// The rows in the order of the texts of column `by`: Null first, as SQLite orders it; rows of one text keep the
// source's order.
std::vector<unsigned> sorted_order(const isam::TextCells& cells, size_t by) {
    const size_t n = cells.rows(), columns = cells.columns;
    std::vector<unsigned> order;
    order.reserve(n);
    for (size_t r = 0; r < n; ++r)
        if (cells.null[r * columns + by]) order.push_back(static_cast<unsigned>(r));
    std::vector<SortEntry> entries(n - order.size());
    const size_t parts = n < (1u << 16) ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    // The entries of the rows that are not Null, in row order, made part by part side by side.
    {
        std::vector<size_t> first(parts + 1, 0);  // per part: its first entry
        for (size_t i = 0; i < parts; ++i) {
            size_t texts = 0;
            for (size_t r = n * i / parts; r < n * (i + 1) / parts; ++r) texts += !cells.null[r * columns + by];
            first[i + 1] = first[i] + texts;
        }
        auto make = [&](size_t i) {
            std::string key;
            size_t e = first[i];
            for (size_t r = n * i / parts; r < n * (i + 1) / parts; ++r) {
                const size_t k = r * columns + by;
                if (!cells.null[k]) entries[e++] = sort_entry(cells.cell(k), static_cast<unsigned>(r), key);
            }
        };
        std::vector<std::thread> workers;
        for (size_t i = 1; i < parts; ++i) workers.emplace_back(make, i);
        make(0);
        for (auto& w : workers) w.join();
    }
    // Keys that share their first 16 bytes (a key shorter than that ends in zeros, as a text may) are told
    // apart by the texts themselves, whose order is the keys' order.
    auto less = [&](const SortEntry& a, const SortEntry& b) {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        return functions::compare_jet_text(cells.cell(a.row * columns + by), cells.cell(b.row * columns + by)) < 0;
    };
    // Parts sorted side by side, then merged two by two; each merge takes the earlier part's rows first.
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= parts; ++i) bounds.push_back(entries.size() * i / parts);
    {
        std::vector<std::thread> workers;
        for (size_t i = 1; i < parts; ++i)
            workers.emplace_back(
                [&, i] { std::stable_sort(entries.begin() + bounds[i], entries.begin() + bounds[i + 1], less); });
        std::stable_sort(entries.begin(), entries.begin() + bounds[1], less);
        for (auto& w : workers) w.join();
    }
    std::vector<SortEntry> merged(parts > 1 ? entries.size() : 0);
    for (size_t width = 1; width < parts; width *= 2) {
        std::vector<std::thread> workers;
        for (size_t i = 0; i < parts; i += 2 * width) {
            const size_t lo = bounds[i], mid = bounds[std::min(i + width, parts)],
                         hi = bounds[std::min(i + 2 * width, parts)];
            workers.emplace_back([&, lo, mid, hi] {
                std::merge(entries.begin() + lo, entries.begin() + mid, entries.begin() + mid, entries.begin() + hi,
                           merged.begin() + lo, less);
            });
        }
        for (auto& w : workers) w.join();
        entries.swap(merged);
    }
    for (const SortEntry& e : entries) order.push_back(e.row);
    return order;
}

// The next block of a streamed scan; false at the end.
bool next_block(Cursor& c) {
    c.first_rowid += static_cast<sqlite3_int64>(c.cells.rows());
    c.cells.clear();
    c.at = 0;
    return c.reader->next_texts(c.cells, kBlockRows) > 0;
}

int filter(sqlite3_vtab_cursor* vc, int idx, const char*, int, sqlite3_value**) {
    auto* c = static_cast<Cursor*>(vc);
    Table& t = table_of(vc);
    try {
        c->cells.clear();
        c->order.clear();
        c->at = 0;
        c->first_rowid = 1;
        c->reader = t.source->reader ? std::move(t.source->reader) : t.source->reopen();
        c->sorted = idx > 0;
        if (c->sorted) {
            while (c->reader->next_texts(c->cells, SIZE_MAX) > 0) {}
            c->reader.reset();  // the file is closed before the rows are given
            c->order = sorted_order(c->cells, static_cast<size_t>(idx - 1));
            c->eof = c->order.empty();
        } else {
            c->eof = c->reader->next_texts(c->cells, kBlockRows) == 0;
        }
    } catch (const std::exception& e) {
        c->eof = true;
        return fail(vc->pVtab, e.what());
    }
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* vc) {
    auto* c = static_cast<Cursor*>(vc);
    if (c->sorted) {
        c->eof = ++c->at >= c->order.size();
        return SQLITE_OK;
    }
    if (++c->at < c->cells.rows()) return SQLITE_OK;
    try {
        c->eof = !next_block(*c);
    } catch (const std::exception& e) {
        c->eof = true;
        return fail(vc->pVtab, e.what());
    }
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* vc) { return static_cast<Cursor*>(vc)->eof; }

int column(sqlite3_vtab_cursor* vc, sqlite3_context* ctx, int i) {
    auto* c = static_cast<Cursor*>(vc);
    const size_t k = c->row() * c->cells.columns + static_cast<size_t>(i);
    // A later scan of a file that changed meanwhile may give fewer columns than were declared.
    if (static_cast<size_t>(i) >= c->cells.columns || c->cells.null[k]) {
        sqlite3_result_null(ctx);
    } else {
        // Sorted rows stay where they are until the scan ends: SQLite may point at them instead of copying.
        const std::string_view v = c->cells.cell(k);
        sqlite3_result_text64(ctx, v.data(), v.size(), c->sorted ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* vc, sqlite3_int64* out) {
    auto* c = static_cast<Cursor*>(vc);
    *out = c->sorted ? static_cast<sqlite3_int64>(c->order[c->at]) + 1
                     : c->first_rowid + static_cast<sqlite3_int64>(c->at);
    return SQLITE_OK;
}

sqlite3_module source_module() {
    sqlite3_module m{};
    m.xCreate = create;
    m.xConnect = connect;
    m.xBestIndex = best_index;
    m.xDisconnect = disconnect;
    m.xDestroy = destroy;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

const sqlite3_module kSourceModule = source_module();

}  // namespace

void register_source_module(sqlite3* db) {
    sqlite3_create_module_v2(db, kModule, &kSourceModule, new Module(),
                             [](void* p) { delete static_cast<Module*>(p); });
}

void create_source_table(sqlite3* db, const std::string& name, SourceTable source) {
    pending_source = std::make_shared<SourceTable>(std::move(source));
    struct Clear {
        ~Clear() { pending_source.reset(); }
    } clear;
    exec_sql(db, "CREATE VIRTUAL TABLE temp." + quote_ident(name) + " USING " + kModule);
}

}  // namespace tarnelo::engine::sql
