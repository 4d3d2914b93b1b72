// Indexes built when a statement first needs them. An index made by CREATE INDEX stands in the schema at once,
// with its name, table and columns, but as a partial index of no rows ("WHERE 0", made by one scan without a
// sort); it is built whole before the first statement that reads its table the plain way. The statements that
// run through hash tables never read an index, so the compare page's indexes cost nothing there.
#include "engine/sql/fast_paths.h"
#include "engine/sql/sqlite_util.h"

namespace tarnelo::engine::sql {

namespace {

constexpr const char* kPendingMark = " WHERE 0";

bool pending(const std::string& sql) {
    const std::string mark = kPendingMark;
    return sql.size() > mark.size() && sql.compare(sql.size() - mark.size(), mark.size(), mark) == 0;
}

}  // namespace

std::string pending_index_sql(const std::string& create_index) {
    return create_index + kPendingMark;
}

void build_pending_indexes(sqlite3* db, const Catalog& catalog, const std::string& table) {
    auto indexes = catalog.indexes_of(table);
    size_t first = 0;
    while (first < indexes.size() && !pending(indexes[first].sql)) ++first;
    if (first == indexes.size()) return;
    // Every index from the first pending one on is made again in its order, so that they keep the order in
    // which they were created. Should that fail, they stay as they were: the statement runs without them.
    exec_sql(db, "SAVEPOINT tarnelo_index");
    try {
        for (size_t i = first; i < indexes.size(); ++i)
            exec_sql(db, "DROP INDEX main." + quote_ident(indexes[i].sqlite_name));
        for (size_t i = first; i < indexes.size(); ++i) {
            const std::string& sql = indexes[i].sql;
            exec_sql(db, pending(sql) ? sql.substr(0, sql.size() - std::string(kPendingMark).size()) : sql);
        }
    } catch (const Error&) {
        sqlite3_exec(db, "ROLLBACK TO tarnelo_index", nullptr, nullptr, nullptr);
    }
    exec_sql(db, "RELEASE tarnelo_index");
}

}  // namespace tarnelo::engine::sql
