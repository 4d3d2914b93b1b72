// The read stage (external_reader.h).
#include "engine/sql/external_reader.h"

#include <algorithm>

#include "engine/sql/row_pipeline.h"
#include "engine/sql/source_table.h"
#include "engine/sql/sqlite_util.h"
#include "engine/sql/types.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

long long insert_rows(sqlite3* db, std::unique_ptr<isam::RowReader> reader, const std::string& table, size_t n) {
    // Rows go in several to a statement, which saves SQLite the start and end of one run per row.
    const size_t per_insert = std::max<size_t>(1, std::min<size_t>(64, 4096 / std::max<size_t>(n, 1)));
    auto insert_of = [&](size_t rows) {
        std::string one = "(";
        for (size_t i = 0; i < n; ++i) one += i ? ", ?" : "?";
        one += ")";
        std::string sql = "INSERT INTO " + table + " VALUES ";
        for (size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + one;
        return sql;
    };
    Stmt many(db, insert_of(per_insert));
    std::unique_ptr<Stmt> single;
    // The source is parsed on a worker thread while its rows are stored here.
    PrefetchReader source(std::move(reader));
    std::vector<std::vector<Value>> rows(per_insert);
    const Value null;
    long long count = 0;
    for (;;) {
        size_t got = 0;
        while (got < per_insert && source.next(rows[got])) ++got;
        if (got == per_insert) {
            for (size_t r = 0; r < got; ++r)
                for (size_t i = 0; i < n; ++i)
                    many.bind_view((int)(r * n + i + 1), i < rows[r].size() ? rows[r][i] : null);
            many.step();
            many.rewind();
        } else {
            if (got && !single) single = std::make_unique<Stmt>(db, insert_of(1));
            for (size_t r = 0; r < got; ++r) {
                for (size_t i = 0; i < n; ++i) single->bind_view((int)i + 1, i < rows[r].size() ? rows[r][i] : null);
                single->step();
                single->rewind();
            }
        }
        count += got;
        if (got < per_insert) break;
    }
    return count;
}

namespace {

// Opens one external source and makes its temporary table: a copy of its rows, the straight reader of a text
// file the statement scans once, or (for a make-table copy) an empty table while the rows wait in the context.
void read_external(BoundTable& b, StatementContext& ctx) {
    sqlite3* db = ctx.db;
    const isam::ExternalRef& ref = b.ref;
    auto driver = isam::find_driver(ref.connect);
    auto reader = driver->open_source(ref);
    const auto& cols = reader->columns();
    if (cols.empty()) throw Error("外部表“" + ref.object + "”中没有列。");
    // A Jet table holds at most 255 fields, and each name once.
    if (cols.size() > 255)
        throw Error("外部表“" + ref.object + "”有 " + std::to_string(cols.size()) +
                    " 列，超过了 255 列：Jet 的表最多 255 个字段（" + ref.connect.database() + "）。");
    for (size_t i = 0; i < cols.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (text::ascii_iequals(cols[i].name, cols[k].name))
                throw Error("外部表“" + ref.object + "”中有两列都名为“" + cols[i].name + "”（" +
                            ref.connect.database() + "）。");
    const std::string tname = ctx.new_name("_tarnelo_ext");
    b.cols.clear();
    for (auto& c : cols) b.cols.push_back({c.name, c.type, c.size});
    // A text file scanned once is read straight by the statement; a text column of it gives texts only, as
    // the copy would hold them.
    const bool straight = b.read == BoundTable::Read::ScanOnce && driver->name() == "text" &&
                          std::all_of(cols.begin(), cols.end(), [](const Column& c) {
                              return c.type == JetType::Text || c.type == JetType::Memo;
                          });
    if (straight) {
        std::vector<Column> declared = cols;
        create_source_table(
            db, tname, {std::move(declared), std::move(reader), [driver, ref] { return driver->open_source(ref); }});
        ctx.add_temp(tname);
    } else {
        std::string create = "CREATE TEMP TABLE " + quote_ident(tname) + " (";
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) create += ", ";
            create += quote_ident(cols[i].name) + " " + sqlite_column_decl(cols[i].type, cols[i].size);
        }
        exec_sql(db, create + ")");
        ctx.add_temp(tname);
        if (b.read == BoundTable::Read::IntoTarget && !ctx.deferred_rows)
            ctx.deferred_rows = std::move(reader);
        else
            insert_rows(db, std::move(reader), "temp." + quote_ident(tname), b.cols.size());
    }
    b.temp = tname;
}

}  // namespace

void read_externals(BoundStatement& bound, StatementContext& ctx) {
    for (const TableRef* t : bound.externals) read_external(bound.tables.at(t), ctx);
}

}  // namespace tarnelo::engine::sql
