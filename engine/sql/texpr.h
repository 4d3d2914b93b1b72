// What the translator makes of an expression: its SQLite text and its Jet type, with Jet's rules for mixing
// types (operands of arithmetic, of &, of comparisons) and the text comparisons every key takes.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/engine.h"
#include "engine/sql/types.h"

namespace tarnelo::engine::sql {

// An SQLite real literal that stays real ("2.0", not "2").
std::string real_literal(double d);

// What an operand is, for Jet's rules on mixing types.
enum class Cls { Null, Text, Num, Date, Bool, Bin };
Cls cls_of(JetType t);

// A translated expression: its SQLite text and its Jet type.
struct TExpr {
    std::string sql;
    Cls cls = Cls::Null;
    JetType type = JetType::Text;
    int size = 255;
    bool cond = false;    // sql gives 1/0/NULL rather than a Jet value
    bool column = false;  // a plain column reference
    // Of SimilarKey over a column of a working-database table: the table and the expression an index takes.
    std::string index_table, index_expr;
    std::string qualifier;  // of a column reference: the source's name
    std::string name;       // of a column reference
};

TExpr typed(std::string sql, JetType t, int size = 0);
TExpr null_expr(JetType t = JetType::Text);
// A condition (1/0/NULL), typed Yes/No.
TExpr as_cond(std::string sql);
// The expression as a Jet value (True is -1) and as an SQLite condition.
std::string value_sql(const TExpr& e);
std::string cond_sql(const TExpr& e);
// Operand of arithmetic: text read as a number; binary refused.
std::string numeric_operand(const TExpr& e);
// Operand of &: the text Jet gives the value.
std::string text_operand(const TExpr& e);
TExpr number_literal(const std::string& text);
// Numeric types from narrow to wide: Byte 1, Yes/No and Integer 2, Long 3, Currency 4, Single 5, Double 6.
int numeric_rank(JetType t);
// The type of + - * over two operands.
JetType arith_type(const TExpr& a, const TExpr& b);

[[noreturn]] void type_mismatch();
// Two operands of a comparison: text against a number is Jet's type mismatch; a text literal against a date is
// read as a date.
void check_comparable(TExpr& a, TExpr& b, const Expr& ea, const Expr& eb);

// Text comparison rules, attached in one place (texpr.cpp). Every comparison of two operands (=, <, Between,
// In, a join's ON) takes compare_collation; every key that rows are grouped or made distinct by (DISTINCT,
// GROUP BY, UNION), every Min / Max argument and every item of a select list (so that a sub-select hands its
// computed texts on with their comparison) is written by key_sql; every ORDER BY key (also TOP's ties) by
// sort_key_sql. A plain text column compares by the collation it is declared with (types.cpp), Jet's
// (functions::kTextCollation).
std::string compare_collation(const TExpr& a, const TExpr& b);
std::string key_sql(const TExpr& e);
std::string sort_key_sql(const TExpr& e);

const ColumnInfo* find_column(const std::vector<ColumnInfo>& cols, const std::string& name);
// Whether "rowid" names SQLite's row id in a table of these columns (no column takes one of its names).
bool rowid_usable(const std::vector<ColumnInfo>& cols);

}  // namespace tarnelo::engine::sql
