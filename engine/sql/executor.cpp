// A statement's run: its savepoint, dispatch by kind, and the pipeline of a select (executor.h).
#include "engine/sql/executor.h"

#include <variant>

#include "engine/sql/sqlite_util.h"

namespace tarnelo::engine::sql {

namespace {

// Overloaded merges the lambdas given to it into one visitor whose call operators are all of
// theirs, so std::visit can pick the lambda that matches the active alternative; the deduction
// guide below lets the braced list deduce F.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

TSelect Executor::translate_select(const Select& s) {
    BoundStatement bound = bind_and_read(s);
    return Translator(catalog_, ctx_, bound).select_sql(s, nullptr);
}

// Only a select ... into may reach here: a select without INTO throws an internal error instead of
// being run.
long long Executor::dispatch(const Statement& st) {
    return std::visit(Overloaded{
                          [&](const std::unique_ptr<Select>& s) -> long long {
                              if (!s->into) throw Error("内部错误：查询应以记录集打开。");
                              return run_select_into(*s);
                          },
                          [&](const CreateTable& s) { return run_create_table(s); },
                          [&](const CreateIndex& s) { return run_create_index(s); },
                          [&](const DropIndex& s) { return run_drop_index(s); },
                          [&](const DropTable& s) { return run_drop_table(s); },
                          [&](const AlterTable& s) { return run_alter(s); },
                          [&](const Insert& s) { return run_insert(s); },
                          [&](const Update& s) { return run_update(s); },
                          [&](const Delete& s) { return run_delete(s); },
                      },
                      st);
}

// The savepoint makes the statement all or nothing: any failure in dispatch undoes every change it
// made, including its temporary tables.
long long Executor::run(const Statement& st) {
    exec_sql(db_, "SAVEPOINT tarnelo_statement");
    try {
        long long n = dispatch(st);
        // Temporaries are dropped before RELEASE, so their removal is part of the statement's own
        // savepoint.
        ctx_.drop_temps();
        exec_sql(db_, "RELEASE tarnelo_statement");
        return n;
    } catch (...) {
        // The temporary tables and indexes are undone with the rest of the statement.
        ctx_.forget_temps();
        // ROLLBACK TO leaves the savepoint open, so RELEASE follows to remove it. The result is
        // ignored so that the original exception is the one rethrown.
        sqlite3_exec(db_, "ROLLBACK TO tarnelo_statement; RELEASE tarnelo_statement", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace tarnelo::engine::sql
