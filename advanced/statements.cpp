/*
 * Builds the Jet SQL of the advanced runs as text. The query joins the distinct loaded tables in a
 * chain of left joins on each table's kTempIdColumn row number, so row k of one table meets row k
 * of the next. The index and column statements add and drop that number around a run. The update
 * and the delete list only the changed table plus the tables that names_table finds in their set
 * list or where text. Backup and restore copy each table to and from its kBackupPrefix name with
 * SELECT INTO.
 */
#include "advanced/statements.h"

#include "engine/sql/quoting.h"
#include "platform/text/ascii.h"
#include "platform/ui/list_box.h"
#include "workspace/paths.h"

#include <algorithm>

namespace tarnelo::advanced {

namespace sql = engine::sql;

namespace {

// The temp id column of a table, as the join and the index name it.
std::string temp_id_of(const std::string& table) { return sql::bracketed(table) + "." + kTempIdColumn; }

}  // namespace

// Keeps the first occurrence of each name in order, comparing exactly: {A,B,A} gives {A,B}.
std::vector<std::string> build_distinct_table_list(const std::vector<std::string>& temp_names) {
    std::vector<std::string> out;
    for (const auto& n : temp_names)
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    return out;
}

std::vector<std::string> build_distinct_table_list(const ui::ListBox& temp_list) {
    return build_distinct_table_list(temp_list.items());
}

std::string joined_table_list(const std::vector<std::string>& tables) {
    std::string s;
    for (size_t i = 0; i < tables.size(); ++i) s += (i ? "," : "") + sql::statement_name(tables[i]);
    return s;
}

std::string query_select_list(const std::vector<std::string>& result_items) {
    std::string s;
    for (size_t i = 0; i < result_items.size(); ++i) {
        // The column part is lowered in ASCII only before quoting, while the table part is always
        // bracketed.
        const std::string column = tarnelo::text::ascii_lower(workspace::qualified_column_part(result_items[i]));
        s += (i ? "," : "") + sql::bracketed(workspace::qualified_table_part(result_items[i])) + "." +
             sql::statement_name(column);
    }
    return s;
}

std::string join_text(const std::vector<std::string>& tables) {
    if (tables.empty()) return {};
    if (tables.size() == 1) return sql::statement_name(tables[0]);
    // Trace for {A,B,C}: the text starts with "((" and then A. Each " left join X on prev-id =
    // X-id)" then closes one parenthesis. Each table is joined to the one before it, not to the
    // first.
    std::string s(tables.size() - 1, '(');
    s += sql::statement_name(tables[0]) + " ";
    for (size_t i = 1; i < tables.size(); ++i)
        s += " left join " + sql::statement_name(tables[i]) + " on " + temp_id_of(tables[i - 1]) + " = " +
             temp_id_of(tables[i]) + ")";
    return s;
}

std::string query_statement(const std::string& select_list, const std::string& join, const std::string& where) {
    return "select " + select_list + " into " + kQueryResultTable + " from " + join + where;
}

std::string add_temp_id_statement(const std::string& table) {
    // An identity from 1 in steps of 1 numbers each table's rows. The index statements take the
    // table's position, giving idx1, idx2 and so on, and dropping must use the same position.
    return "alter table " + sql::statement_name(table) + " add " + kTempIdColumn + " int identity(1,1)";
}

std::string create_temp_id_index_statement(const std::string& table, int position) {
    return "create index idx" + std::to_string(position) + " on " + sql::statement_name(table) + "(" + kTempIdColumn +
           ")";
}

std::string drop_temp_id_index_statement(const std::string& table, int position) {
    return "DROP INDEX idx" + std::to_string(position) + " ON " + sql::statement_name(table);
}

std::string drop_temp_id_column_statement(const std::string& table) {
    return "alter table " + sql::statement_name(table) + " drop column " + kTempIdColumn;
}

// The cells are joined with nothing between them. Example: rows ("T","a","=","1") and
// (",","b","=","2") give "a=1,b=2".
std::string build_set_list(const std::vector<ValueRow>& rows) {
    std::string s;
    for (size_t i = 0; i < rows.size(); ++i) {
        // row 1's first cell names the table to export, not a part of the list
        if (i) s += rows[i].table_or_comma;
        s += rows[i].column + rows[i].equals + rows[i].value;
    }
    return s;
}

std::string update_statement(const std::string& joined_tables, const std::string& set_list, const std::string& where) {
    return "update " + joined_tables + " set " + set_list + where;
}

namespace {

bool is_name_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c >= 0x80;
}

bool same_name(const std::string& a, const std::string& b) { return tarnelo::text::ascii_iequals(a, b); }

}  // namespace

// Scans text as SQL tokens and tells whether the table stands there as a name of its own,
// comparing in ASCII case-insensitively. Quoted texts are skipped, and a name right after "." or
// "!" counts as a member. Example: in "[T].price > 5", table "T" gives true, while table "price"
// gives false because it follows ".".
bool names_table(const std::string& text, const std::string& table) {
    if (table.empty()) return false;
    const size_t n = text.size();
    // the last character before a name that is not a blank: "." or "!" make it a member of what stands before
    char before = 0;
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            // a quoted text; a doubled quote stands for one inside it
            ++i;
            while (i < n) {
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            // Because before becomes the quote character, a name right after a quoted text still
            // counts.
            before = c;
            continue;
        }
        std::string name;
        if (c == '[') {
            // "]]" inside brackets stands for one ']'
            ++i;
            while (i < n) {
                if (text[i] == ']') {
                    if (i + 1 < n && text[i + 1] == ']') {
                        name += ']';
                        i += 2;
                        continue;
                    }
                    break;
                }
                name += text[i++];
            }
            ++i;
        } else if (is_name_byte(static_cast<unsigned char>(c))) {
            while (i < n && is_name_byte(static_cast<unsigned char>(text[i]))) name += text[i++];
        } else {
            // Blanks do not change before, so in "T . x" the x is still treated as a member.
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') before = c;
            ++i;
            continue;
        }
        if (before != '.' && before != '!' && same_name(name, table)) return true;
        // Sets a neutral mark, so the next name counts unless a "." or "!" comes between the two
        // names.
        before = 'a';
    }
    return false;
}

std::vector<std::string> named_tables(const std::vector<std::string>& tables, const std::string& anchor,
                                      const std::string& text) {
    std::vector<std::string> out;
    // An anchor that is not loaded goes first, and a loaded anchor keeps its own place. Example:
    // tables {A,B,C}, anchor B and text "[C].x > 1" give {B,C}.
    if (!anchor.empty() && std::find(tables.begin(), tables.end(), anchor) == tables.end()) out.push_back(anchor);
    for (const auto& t : tables)
        if (t == anchor || names_table(text, t)) out.push_back(t);
    return out;
}

std::string update_table_list(const std::vector<std::string>& tables, const std::string& row1_table,
                              const std::string& set_list, const std::string& where) {
    // The space keeps a name ending the set list apart from one starting the where text.
    return joined_table_list(named_tables(tables, row1_table, set_list + " " + where));
}

std::string delete_from_list(const std::string& target, const std::vector<std::string>& tables,
                             const std::string& where) {
    return joined_table_list(named_tables(tables, target, where));
}

std::string delete_statement(const std::string& target, const std::string& from_list, const std::string& where) {
    // Removes only the target's rows through "target.*", while the from list may join in other
    // tables that the where text names.
    return "delete " + sql::statement_name(target) + ".* from " + from_list + where;
}

// rebuild_work_tables looks for this name to decide whether a table has a copy.
std::string backup_table_name(const std::string& table) { return kBackupPrefix + table; }

std::string backup_statement(const std::string& table) {
    return "SELECT * INTO " + sql::statement_name(backup_table_name(table)) + " FROM " + sql::statement_name(table);
}

std::string restore_statement(const std::string& table) {
    return "SELECT * INTO " + sql::statement_name(table) + " FROM " + sql::statement_name(backup_table_name(table));
}

}  // namespace tarnelo::advanced
