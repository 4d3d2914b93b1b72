// The parsed form of a Jet SQL statement.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/value.h"
#include "engine/isam/driver.h"

namespace tarnelo::engine::sql {

struct Select;

enum class ExprKind {
    Null,
    True,
    False,
    Number,
    String,
    Date,
    Column,    // table (may be empty) . name
    Star,      // the * of Count(*)
    Unary,     // op: "-", "+", "not"
    Binary,    // op: + - * / \ mod ^ & = <> < > <= >= and or xor eqv imp
    Like,      // args: value, pattern; negated
    Between,   // args: value, low, high; negated
    InList,    // args[0] value, args[1..] items, then literals; negated
    InSelect,  // args[0] value, sub; negated
    IsNull,    // args[0]; negated
    Exists,    // sub; negated
    Subquery,  // scalar sub
    Call,      // name(args)
};

// The literal items of an In list, packed: line operations build lists of a million items.
struct LiteralList {
    std::string text;            // the items' texts one after another
    std::vector<size_t> end;     // where each item's text ends
    std::vector<ExprKind> kind;  // String, Number or Date
    size_t size() const { return end.size(); }
    std::string_view item(size_t i) const {
        size_t b = i ? end[i - 1] : 0;
        return std::string_view(text).substr(b, end[i] - b);
    }
    void add(ExprKind k, std::string_view t) {
        text.append(t);
        end.push_back(text.size());
        kind.push_back(k);
    }
};

struct Expr {
    ExprKind kind;
    std::string text;   // literal text, operator, function name or column name
    std::string table;  // Column: qualifier
    bool negated = false;
    double date = 0;  // Date: serial
    size_t pos = 0;
    int height = 1;  // depth of the tree below, for the nesting limit
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Select> sub;
    LiteralList literals;  // InList
    explicit Expr(ExprKind k) : kind(k) {}
};
using ExprPtr = std::unique_ptr<Expr>;

enum class JoinType { Cross, Inner, Left, Right };

struct TableRef {
    enum Kind { Named, External, Subquery, Join } kind = Named;
    std::string name;       // Named
    isam::ExternalRef ext;  // External
    std::string alias;
    std::unique_ptr<Select> sub;  // Subquery
    JoinType join = JoinType::Cross;
    std::unique_ptr<TableRef> left, right;  // Join
    ExprPtr on;
};

struct SelectItem {
    ExprPtr expr;            // null for * and t.*
    std::string star_table;  // t of t.*; empty for *
    std::string alias;
};

struct Target {
    bool external = false;
    std::string name;
    isam::ExternalRef ext;
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
};

// A select after UNION [ALL].
struct UnionPart {
    bool all = false;
    std::unique_ptr<Select> select;
};

struct Select {
    bool distinct = false;
    long long top = -1;
    bool top_percent = false;  // TOP n PERCENT
    std::vector<SelectItem> items;
    std::optional<Target> into;
    std::vector<std::unique_ptr<TableRef>> from;  // comma-separated items
    ExprPtr where;
    std::vector<ExprPtr> group_by;
    ExprPtr having;
    std::vector<UnionPart> unions;  // with them, order_by orders the whole union
    std::vector<OrderItem> order_by;
};

struct TypeSpec {
    JetType type = JetType::Text;
    int size = 255;
};

struct ColumnDef {
    std::string name;
    TypeSpec type;
    bool not_null = false;
    bool primary_key = false;
};

struct CreateTable {
    std::string table;
    std::vector<ColumnDef> columns;
};
struct CreateIndex {
    bool unique = false;
    std::string name, table;
    std::vector<std::string> columns;
};
struct DropIndex {
    std::string name, table;
};
struct DropTable {
    std::string table;
};
struct AlterTable {
    enum Action { Add, Drop, Alter } action = Add;
    std::string table;
    ColumnDef column;  // Drop: name only
};
struct Insert {
    Target target;
    std::vector<std::string> columns;
    std::vector<std::vector<ExprPtr>> rows;  // VALUES
    std::unique_ptr<Select> select;
};
struct Assignment {
    ExprPtr column;
    ExprPtr value;
};
struct Update {
    std::vector<std::unique_ptr<TableRef>> tables;
    std::vector<Assignment> sets;
    ExprPtr where;
};
struct Delete {
    std::string target;  // table of "t.*"; empty when none was named
    std::vector<std::unique_ptr<TableRef>> from;
    ExprPtr where;
};

using Statement = std::variant<std::unique_ptr<Select>, CreateTable, CreateIndex, DropIndex, DropTable, AlterTable,
                               Insert, Update, Delete>;

}  // namespace tarnelo::engine::sql
