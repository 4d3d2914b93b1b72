/*
 * Fills and changes the structure view of the quick, query, update and delete pages. A
 * double-click on one of a page's three parallel lists goes through pick_table, which lines the
 * lists up on one index and refills the column-name list and structure grid from the working
 * database. An edit in the grid's type column gets the type drop-down; a click on the name column
 * refuses the edit and hands the qualified column to the page's result list or update grid. The
 * change button runs one ALTER COLUMN per row and reads the grid back. Each database pass opens
 * its own connection, chosen by the open dialog's file name, inside a progress window.
 */
#include "workspace/structure.h"

#include "app/main_window.h"
#include "app/shell.h"
#include "engine/ado/ado.h"
#include "engine/sql/quoting.h"
#include "platform/regex/regex.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/prompter.h"
#include "workspace/pages.h"
#include "workspace/working_database.h"

#include <QFontMetrics>

#include <algorithm>

namespace tarnelo::workspace {

namespace ctl = app::ctl;

namespace ado = engine::ado;
namespace sql = engine::sql;

namespace {

// Twips to pixels at 96 dpi.
int twips(int t) { return t / 15; }

// Every size shows whole (a memo's is 536870910): the size column grows to its widest text and takes the room
// from the type column, which keeps enough for its longest type name and the drop-down's arrow.
void fit_size_column(ui::Grid& grid) {
    // Measures with the grid's own font so the widths match the drawn text.
    const QFontMetrics m(grid.font());
    constexpr int kPadding = 10;
    // Starting from the current width means the size column only ever grows here.
    int need = grid.column_width(2);
    for (int r = 0; r < grid.row_count(); ++r)
        need = std::max(need, m.horizontalAdvance(QString::fromStdString(grid.cell_text(r, 2))) + kPadding);
    // Nothing to widen leaves both columns untouched.
    const int extra = need - grid.column_width(2);
    if (extra <= 0) return;
    // "单精度型数字" is one of the two six-character names, the longest in the drop-down; two paddings
    // and 16 pixels for the arrow are added.
    const int type_need = m.horizontalAdvance(QStringLiteral("单精度型数字")) + 2 * kPadding + 16;
    // The type column gives up exactly the extra width unless its floor stops it; then the two
    // columns together grow. With type 146 and size 53 pixels and a need of 90, extra is 37, so
    // type becomes max(type_need, 109).
    grid.set_column_width(1, std::max(type_need, grid.column_width(1) - extra));
    grid.set_column_width(2, need);
}

// One bracketed class with every character escaped, so a single match anywhere in the text counts.
const char kSpecialClass[] = "[\\(\\)\\*\\&\\^\\%\\$\\#\\@\\!\\~\\`\\-\\+\\=\\|\\\\\\{\\}\\:\\;\\'\\\"\\<\\>\\?\\/]";

}  // namespace

std::string ado_type_name(int code) { return ado::type_name(code); }

std::string sql_type_of(const std::string& t) {
    // Maps the drop-down's names to the type words of ALTER COLUMN; "OLE 对象" and an empty cell
    // both fall through to "Binary".
    if (t == "文本") return "varchar";
    if (t == "备注") return "text";
    if (t == "长整型数字") return "Long";
    if (t == "整型数字") return "Short";
    if (t == "单精度型数字") return "Single";
    if (t == "双精度型数字") return "Double";
    if (t == "字节型数字") return "Byte";
    if (t == "日期/时间") return "Time";
    if (t == "货币") return "Currency";
    if (t == "是/否") return "bit";
    return "Binary";
}

int has_special_chars(std::string_view text) {
    // Compiled once, on the first call.
    static const regex::Regex re(kSpecialClass);
    return re.contains(text) ? 1 : 0;
}

std::vector<std::string> work_table_field_names(const std::string& table, const std::string& deciding_file_name) {
    std::vector<std::string> names;
    ado::Connection con;
    // A fresh connection per call; a failed open or an unknown table leaves the result empty.
    con.open(work_connection_string_for(deciding_file_name));
    ado::Recordset rs;
    if (con.is_open() && rs.open(con, table, ado::Source::Table))
        for (int i = 0; i < rs.field_count(); ++i) names.push_back(rs.field(i).name);
    // Both are closed whether or not they opened.
    rs.close();
    con.close();
    return names;
}

void fill_column_name_list(const std::string& table, ui::ListBox& list, const ui::CommonDialog& dialog) {
    ui::load_progress_window();
    // Cleared first, so a table that cannot be read leaves the list empty.
    list.clear_items();
    for (const auto& n : work_table_field_names(table, dialog.file_name())) list.add_item(n);
    ui::destroy_progress_window();
}

void fill_structure_grid(const std::string& table, const ui::CommonDialog& dialog, ui::Grid& grid) {
    // Widths are reset on every fill before fit_size_column widens: 1800, 2200 and 800 twips give
    // 120, 146 and 53 pixels.
    grid.set_column_width(0, twips(1800));
    grid.set_column_width(1, twips(2200));
    grid.set_column_width(2, twips(800));
    grid.set_cell_text(0, 0, "列名称");
    grid.set_cell_text(0, 1, "数据类型");
    grid.set_cell_text(0, 2, "字节长度");
    ui::load_progress_window();
    // Names are joined with no separator, since only the special-character test reads them.
    std::string names;
    {
        ado::Connection con;
        con.open(work_connection_string_for(dialog.file_name()));
        ado::Recordset rs;
        bool opened = con.is_open() && rs.open(con, table, ado::Source::Table);
        // A failed open gives a grid with only the caption row.
        int n = opened ? rs.field_count() : 0;
        // One row per field plus row 0 for the captions, so field k-1 lands in row k.
        grid.set_row_count(n + 1);
        for (int k = 1; k <= n; ++k) {
            const ado::Field& f = rs.field(k - 1);
            grid.set_cell_text(k, 0, f.name);
            grid.set_cell_text(k, 1, ado_type_name(f.type));
            grid.set_cell_text(k, 2, std::to_string(f.defined_size));
            names += f.name;
        }
        rs.close();
        con.close();
    }
    fit_size_column(grid);
    ui::destroy_progress_window();
    // Tested only after the grid is filled and the progress window is gone.
    if (has_special_chars(names) == 1) {
        ui::message_box("你读入的表头中含有特殊符号，请先行处理后，再重新操作。");
        app::reset_workspace();
    }
}

void apply_structure_changes(ui::Grid& grid, ui::ListBox& temp_list, ui::ListBox& opened_list) {
    ui::load_progress_window();
    // With no window there is no deciding file name, and the grid is not read back afterwards.
    app::MainWindow* w = app::MainWindow::instance();
    ui::CommonDialog* open_dialog = w ? w->get(ctl::通用对话框7) : nullptr;
    const std::string deciding = open_dialog ? open_dialog->file_name() : std::string();
    // The lists are parallel, so the opened list's index picks the temp table's name.
    const std::string t = temp_list.item_text(opened_list.current_index());
    // A change the database refuses leaves the column as it was; the user is told which value stood in the way.
    std::string refused;
    {
        ado::Connection con;
        con.open(work_connection_string_for(deciding));
        // Row 0 holds the captions; every data row gets a statement, changed or not.
        for (int r = 1; r < grid.row_count(); ++r) {
            const std::string name = grid.cell_text(r, 0);
            const std::string type = grid.cell_text(r, 1);
            // A failure is recorded only while the connection is open, so a connection that never
            // opened reports nothing.
            if (!con.execute("ALTER TABLE " + sql::statement_name(t) + " ALTER COLUMN " + sql::statement_name(name) +
                             " " + sql_type_of(type)) &&
                con.is_open())
                refused += (refused.empty() ? "" : "\n") + std::string("列“") + name + "”没有改为“" +
                           (type.empty() ? std::string("OLE 对象") : type) + "”：" + con.last_error();
        }
        con.close();
    }
    // Reading the grid back shows refused columns with their old types.
    if (open_dialog) fill_structure_grid(t, *open_dialog, grid);
    ui::destroy_progress_window();
    if (!refused.empty()) ui::message_box(refused);
}

namespace {

// A double-click on one of the page's three parallel lists makes its entry the current table.
void pick_table(app::MainWindow& w, Page page, const Control<ui::ListBox>& clicked) {
    const PageControls& p = page_controls(page);
    ui::ListBox* lists[3] = {w.get(p.opened_list), w.get(p.status_list), w.get(p.temp_list)};
    // The clicked list's index is the one the other two lists are moved to.
    int i = w.get(clicked)->current_index();
    ui::ListBox* temp = w.get(p.temp_list);
    ui::CommonDialog* dialog = w.get(ctl::通用对话框7);
    // The column list is filled from temp entry i before the lists are lined up.
    fill_column_name_list(temp->item_text(i), *w.get(p.column_list), *dialog);
    for (ui::ListBox* l : lists)
        if (l != w.get(clicked)) l->set_current_index(i);
    // After the loop the opened list's current index is i, so the grid shows the same table as the
    // column list.
    fill_structure_grid(temp->item_text(w.get(p.opened_list)->current_index()), *dialog, *w.get(p.structure_grid));
}

void structure_edit_begin(app::MainWindow& w, Page page, int row, int column, bool& refuse) {
    const PageControls& p = page_controls(page);
    ui::Grid* grid = w.get(p.structure_grid);
    // The type column is the only one left editable; refuse stays as the caller passed it.
    if (column == 1) {
        grid->set_column_dropdown(1, kStructureTypeDropdown);
        return;
    }
    refuse = true;
    // Column 0 refuses the edit and passes the qualified column on; any other column is simply
    // refused.
    if (column != 0) return;
    const std::string t = w.get(p.temp_list)->item_text(w.get(p.opened_list)->current_index());
    const std::string n = grid->cell_text(row, 0);
    switch (page) {
    case Page::Quick: w.get(ctl::列表框2)->add_item(t + "." + n); break;
    case Page::Query: w.get(ctl::列表框10)->add_item(t + "." + n); break;
    case Page::Update: {
        ui::Grid* values = w.get(ctl::超级表格5);
        // The update page writes the bracketed name into the value grid's current cell, unlike the
        // plain "table.column" of the result lists.
        values->set_cell_text(values->current_row(), values->current_column(), sql::qualified_name(t, n));
        break;
    }
    case Page::Delete: break;
    }
}

void change_structure(app::MainWindow& w, Page page) {
    const PageControls& p = page_controls(page);
    // Uses the page's own grid and lists, so the four buttons differ only in the page.
    apply_structure_changes(*w.get(p.structure_grid), *w.get(p.temp_list), *w.get(p.opened_list));
}

}  // namespace

// Three handlers per page: its opened list, status list and hidden temp list.
void on_列表框1_double_clicked(app::MainWindow& w) { pick_table(w, Page::Quick, ctl::列表框1); }
void on_列表框4_double_clicked(app::MainWindow& w) { pick_table(w, Page::Quick, ctl::列表框4); }
void on_隐藏列表框3_double_clicked(app::MainWindow& w) { pick_table(w, Page::Quick, ctl::隐藏列表框3); }
void on_列表框8_double_clicked(app::MainWindow& w) { pick_table(w, Page::Query, ctl::列表框8); }
void on_列表框11_double_clicked(app::MainWindow& w) { pick_table(w, Page::Query, ctl::列表框11); }
void on_隐藏列表框_double_clicked(app::MainWindow& w) { pick_table(w, Page::Query, ctl::隐藏列表框); }
void on_列表框12_double_clicked(app::MainWindow& w) { pick_table(w, Page::Update, ctl::列表框12); }
void on_列表框15_double_clicked(app::MainWindow& w) { pick_table(w, Page::Update, ctl::列表框15); }
void on_隐藏列表框1_double_clicked(app::MainWindow& w) { pick_table(w, Page::Update, ctl::隐藏列表框1); }
void on_列表框13_double_clicked(app::MainWindow& w) { pick_table(w, Page::Delete, ctl::列表框13); }
void on_列表框18_double_clicked(app::MainWindow& w) { pick_table(w, Page::Delete, ctl::列表框18); }
void on_隐藏列表框2_double_clicked(app::MainWindow& w) { pick_table(w, Page::Delete, ctl::隐藏列表框2); }

// Row and column come from the grid; refuse is set through structure_edit_begin.
void on_超级表格9_cell_edit_begin(app::MainWindow& w, int r, int c, bool& refuse) {
    structure_edit_begin(w, Page::Quick, r, c, refuse);
}
void on_超级表格1_cell_edit_begin(app::MainWindow& w, int r, int c, bool& refuse) {
    structure_edit_begin(w, Page::Query, r, c, refuse);
}
void on_超级表格3_cell_edit_begin(app::MainWindow& w, int r, int c, bool& refuse) {
    structure_edit_begin(w, Page::Update, r, c, refuse);
}
void on_超级表格6_cell_edit_begin(app::MainWindow& w, int r, int c, bool& refuse) {
    structure_edit_begin(w, Page::Delete, r, c, refuse);
}

// The change buttons of the quick, query, update and delete pages.
void on_按钮3_clicked(app::MainWindow& w) { change_structure(w, Page::Quick); }
void on_按钮15_clicked(app::MainWindow& w) { change_structure(w, Page::Query); }
void on_按钮17_clicked(app::MainWindow& w) { change_structure(w, Page::Update); }
void on_按钮21_clicked(app::MainWindow& w) { change_structure(w, Page::Delete); }

}  // namespace tarnelo::workspace
