/*
 * Handles the open buttons of the four table pages. After the shared open dialog 通用对话框7 returns a
 * file, the page's read button is enabled and the dialog's filter is narrowed to the mode the
 * chosen file implies. The file is then registered: its name goes into the page's opened and
 * status lists, and only the source options that fit its extension are shown. For workbooks and
 * Access databases the table drop-down is also refilled, with nothing selected. Pages are found
 * either by enum or by their tag text.
 */
#include "workspace/open_source.h"

#include "app/main_window.h"
#include "engine/isam/driver.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/prompter.h"
#include "workspace/pages.h"
#include "workspace/paths.h"
#include "workspace/read_source.h"
#include "workspace/working_database.h"

#include <QLabel>
#include <QLineEdit>

#include <vector>

namespace tarnelo::workspace {

namespace ctl = app::ctl;

namespace {

void open_file(app::MainWindow& w, Page page) {
    const PageControls& p = page_controls(page);
    ui::CommonDialog* dialog = w.get(ctl::通用对话框7);
    // A cancelled dialog changes nothing on the page.
    if (!dialog->show()) return;
    w.get(p.read_button)->setEnabled(true);
    // Set after the choice, for the next open: picking an .xlsx restricts later opens to .xlsx,
    // and any other pick restricts them to the five Jet formats.
    dialog->set_filter(path_extension_lower(dialog->file_name()) == "xlsx" ? kExcel2007Filter : kFiveFormatFilter);
    register_opened_file(w, *w.get(p.opened_list), *w.get(p.status_list), *w.get(p.table_combo), p.tag);
}

// The index that add_item returns selects the new entry, so both lists point at the latest file.
void add_and_select(ui::ListBox& list, const std::string& text) { list.set_current_index(list.add_item(text)); }

}  // namespace

void on_按钮5_clicked(app::MainWindow& w) { open_file(w, Page::Quick); }
void on_按钮13_clicked(app::MainWindow& w) { open_file(w, Page::Query); }
void on_按钮19_clicked(app::MainWindow& w) { open_file(w, Page::Update); }
void on_按钮23_clicked(app::MainWindow& w) { open_file(w, Page::Delete); }

void register_opened_file(app::MainWindow& w, ui::ListBox& opened_list, ui::ListBox& status_list,
                          ui::ComboBox& table_combo, const std::string& page_tag) {
    const std::string path = w.get(ctl::通用对话框7)->file_name();
    const std::string ext = path_extension_lower(path);
    const std::string name = path_file_name(path);
    if (ext == "xls" || ext == "xlsx" || ext == "mdb") {
        // .xls and .xlsx share the "xls" option set; .mdb has its own.
        show_source_options(w, ext == "mdb" ? "mdb" : "xls", page_tag);
        add_and_select(opened_list, name);
        add_and_select(status_list, name);
        table_combo.clear_items();
        if (ext == "mdb") {
            std::vector<std::string> tables;
            // After the message the loop below still runs over whatever tables holds.
            if (!list_access_tables(path, tables))
                ui::message_box("读不出“" + name + "”中的表：它可能已损坏、不完整，或不是 Access 数据库。");
            // The drop-down shows the names; the CR LF that ends one in the statement is added there.
            for (const auto& t : tables) table_combo.add_item(t);
        } else {
            list_excel_sheets(path, table_combo);
        }
        // The user picks the sheet or table; none is chosen for them.
        table_combo.set_current_index(-1);
    } else if (ext == "csv" || ext == "txt" || ext == "dbf") {
        // Text and dBASE sources are one table each, so the drop-down is left as it was.
        show_source_options(w, ext, page_tag);
        add_and_select(opened_list, name);
        add_and_select(status_list, name);
    } else {
        // A file of an unknown kind is added to no list.
        ui::message_box(unknown_source_message(path));
    }
}

void show_source_options(app::MainWindow& w, const std::string& type, const std::string& page_tag) {
    const PageControls* p = page_controls_by_tag(page_tag);
    // An unknown tag leaves the page untouched.
    if (!p) return;
    QWidget* table_label = w.get(p->table_label);
    QWidget* table_combo = w.get(p->table_combo);
    QWidget* count_label = w.get(p->count_label);
    QWidget* count_box = w.get(p->count_box);
    QWidget* delimiter_label = w.get(p->delimiter_label);
    QWidget* delimiter_box = w.get(p->delimiter_box);
    QWidget* header_box = w.get(p->header_box);
    // All seven options are hidden first, so switching kinds leaves none of the old ones visible.
    // "dbf" and any other type match no branch below and keep them all hidden.
    for (QWidget* c : {table_label, table_combo, count_label, count_box, delimiter_label, delimiter_box, header_box})
        c->hide();
    std::vector<QWidget*> shown;
    if (type == "xls")
        shown = {table_label, table_combo, header_box};
    else if (type == "mdb")
        shown = {table_label, table_combo};
    else if (type == "csv")
        shown = {count_label, count_box};
    else if (type == "txt")
        shown = {count_label, count_box, delimiter_label, delimiter_box};
    for (QWidget* c : shown) c->show();
}

void list_excel_sheets(const std::string& path, ui::ComboBox& table_combo) {
    ui::load_progress_window();
    std::vector<std::string> names;
    std::string failure;
    try {
        isam::ConnectInfo ci = isam::parse_connect(
            std::string(path_extension_lower(path) == "xlsx" ? "Excel 12.0" : "Excel 8.0") + ";DATABASE=" + path);
        names = isam::find_driver(ci)->list_tables(ci);
    } catch (const std::exception& e) {
        // An unreadable workbook lists nothing; the user is told why at once.
        failure = e.what();
    }
    for (const auto& n : names) {
        // An empty name is skipped before the trimming below indexes its last byte.
        if (n == "sheet1$_" || n == "sheet1$Print_Titles" || n.empty()) continue;
        // the last character, by characters: a name not ending in "$" may end in a Chinese one
        size_t cut = n.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut;
        table_combo.add_item(n.substr(0, cut));
    }
    ui::destroy_progress_window();
    // The failure message comes after the progress window is closed, and after any names read
    // before the failure were added.
    if (!failure.empty()) ui::message_box("读不出“" + path_file_name(path) + "”中的工作表：" + failure + "。");
}

}  // namespace tarnelo::workspace
