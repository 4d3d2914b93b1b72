#include "workspace/read_source.h"

#include "app/main_window.h"
#include "engine/ado/ado.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/prompter.h"
#include "workspace/pages.h"
#include "workspace/paths.h"
#include "workspace/structure.h"
#include "workspace/working_database.h"

#include <QLineEdit>
#include <QTabWidget>

#include <cstdlib>

namespace tarnelo::workspace {

namespace ctl = app::ctl;

namespace ado = engine::ado;

namespace {

// An Access table name stands bare after "]."; the listing's CR LF is only trailing white space there. A name
// that would not end where it should (a blank inside it, a comma, a parenthesis, a semicolon) is bracketed,
// so that the name read from the source file names the table and nothing else.
std::string access_table_name(const std::string& listed) {
    std::string name = listed;
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == ' ')) name.pop_back();
    for (char c : name)
        if (c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')' || c == ';' || c == '[') return "[" + name + "]";
    return listed;
}

// The integer a typed text gives: leading digits after an optional sign, 0 for no number.
int count_of(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return std::atoi(text.c_str() + i);
}

void read_data(app::MainWindow& w, Page page) {
    const PageControls& p = page_controls(page);
    load_source_table(w, *w.get(p.table_combo), *w.get(p.opened_list), *w.get(p.column_list),
                      *w.get(p.count_box), *w.get(p.delimiter_box), *w.get(p.temp_list),
                      *w.get(p.structure_grid));
    w.get(p.read_button)->setEnabled(false);
}

}  // namespace

void on_按钮4_clicked(app::MainWindow& w) { read_data(w, Page::Quick); }
void on_按钮14_clicked(app::MainWindow& w) { read_data(w, Page::Query); }
void on_按钮18_clicked(app::MainWindow& w) { read_data(w, Page::Update); }
void on_按钮22_clicked(app::MainWindow& w) { read_data(w, Page::Delete); }

void load_source_table(app::MainWindow& w, ui::ComboBox& table_combo, ui::ListBox& opened_list,
                       ui::ListBox& column_list, QLineEdit& count_box, QLineEdit& delimiter_box,
                       ui::ListBox& temp_list, ui::Grid& structure_grid) {
    ui::CommonDialog* dialog = w.get(ctl::通用对话框7);
    const std::string ext = path_extension_lower(dialog->file_name());
    const std::string file_number = std::to_string(opened_list.current_index() + 1);
    std::string t;
    if (ext == "xls" || ext == "xlsx" || ext == "mdb") {
        if (table_combo.current_index() < 0) {
            ui::message_box("还没有在下拉菜单中选择表名");
            return;
        }
        t = file_number + "_" + std::to_string(table_combo.current_index() + 1);
        import_table_by_select_into(w, t, &table_combo, ext, *dialog);
    } else if (ext == "csv" || ext == "txt") {
        t = file_number + "_1";
        import_text_file(t, count_box.text().toStdString(), *dialog, delimiter_box);
    } else if (ext == "dbf") {
        t = file_number + "_1";
        import_table_by_select_into(w, t, nullptr, "dbf", *dialog);
    } else {
        return;
    }
    fill_column_name_list(t, column_list, *dialog);
    temp_list.add_item(t);
    const int i = opened_list.current_index();
    temp_list.set_current_index(i);
    fill_structure_grid(temp_list.item_text(i), *dialog, structure_grid);
}

std::string import_statement(const std::string& t, const std::string& type, const std::string& path,
                             const std::string& table, bool header) {
    const std::string head = "SELECT * INTO " + t + " FROM ";
    if (type == "xlsx")
        return head + (header ? "[Excel 12.0;DATABASE=" : "[Excel 12.0;HDR=NO;IMEX=1;DATABASE=") + path + "].[" + table + "$] ";
    if (type == "xls")
        return head + (header ? "[Excel 8.0;DATABASE=" : "[Excel 8.0;HDR=NO;IMEX=1;DATABASE=") + path + "].[" + table + "$] ";
    if (type == "mdb") return head + "[;DATABASE=" + path + "]." + access_table_name(table);
    if (type == "dbf") return head + "[dBASE III;DATABASE=" + path_folder_no_slash(path) + "]." + path_file_name(path);
    return {};
}

bool import_table_by_select_into(app::MainWindow& w, const std::string& t, const ui::ComboBox* table_combo,
                                 const std::string& type, const ui::CommonDialog& open_dialog) {
    const bool ace = type == "xlsx";
    create_work_database_if_missing(ace);
    ado::Connection con;
    con.open(work_connection_string(ace));
    ui::load_progress_window();
    const std::string table = table_combo ? table_combo->current_text() : std::string();
    const bool header = type == "xls" || type == "xlsx" ? first_row_is_header(w) == 1 : true;
    const std::string sql = import_statement(t, type, open_dialog.file_name(), table, header);
    const bool ok = con.is_open() && con.execute(sql);
    ui::destroy_progress_window();
    if (!ok) ui::message_box("读入失败！");
    con.close();
    if (ok) compact_database(work_database_path(ace));
    return ok;
}

int first_row_is_header(app::MainWindow& w) {
    const int page = w.get(ctl::选择夹1)->currentIndex();
    QTabWidget* inner = w.get(ctl::高级选择夹1);
    if (page == 1 && inner->tabText(inner->currentIndex()) == QStringLiteral("快捷操作") &&
        !w.get(ctl::选择框1)->checked())
        return 0;
    if (page == 2 && !w.get(ctl::选择框3)->checked()) return 0;
    if (page == 3 && !w.get(ctl::选择框5)->checked()) return 0;
    if (page == 4 && !w.get(ctl::选择框7)->checked()) return 0;
    return 1;
}

std::string text_import_schema_text(const std::string& file_name, const std::string& column_count,
                                    const std::string& extension, const std::string& delimiter) {
    std::string s = "[" + file_name + "]\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\n";
    if (extension == "csv" || column_count == "1") s += "Format=CSVDelimited\r\n";
    else s += "Format=Delimited(" + delimiter + ")\r\n";
    const int n = count_of(column_count);
    for (int i = 1; i <= n; ++i) s += "Col" + std::to_string(i) + "=F" + std::to_string(i) + " text\r\n";
    return s;
}

void write_text_import_schema(const std::string& file_name, const std::string& column_count,
                              const std::string& folder, const std::string& extension,
                              const QLineEdit& delimiter_box, std::string& kept_aside, bool& has_kept) {
    const std::string path = folder + "schema.ini";
    has_kept = false;
    // Replaced in place, so that the user's file keeps its mode when it is put back.
    if (fs::exists(path)) has_kept = fs::read_file(path, kept_aside);
    const std::string text =
        text_import_schema_text(file_name, column_count, extension, delimiter_box.text().toStdString());
    std::string bytes = text;
    const std::string cp = text::system_code_page();
    if (cp != "UTF-8") bytes = text::from_utf8(text, cp);
    if (!fs::write_file_atomic(path, bytes, fs::AtomicFile::Mode::KeepExisting))
        ui::message_box("写出临时配置文件失败！请检查是否同目录下有schema.ini文件，如果有，请删除后重新清除数据，再进行操作");
}

bool import_text_file(const std::string& t, const std::string& column_count, const ui::CommonDialog& open_dialog,
                      const QLineEdit& delimiter_box) {
    const std::string path = open_dialog.file_name();
    if (path.empty()) return false;
    const std::string ext = path_extension_lower(path);
    if (delimiter_box.text().isEmpty() && ext == "txt" && column_count != "1") {
        ui::message_box("您还未在右上角编辑框中设置自定义分隔符符号");
        return false;
    }
    const std::string folder = path_folder(path);
    const std::string name = path_file_name(path);
    std::string kept;
    bool has_kept = false;
    write_text_import_schema(name, column_count, folder, ext, delimiter_box, kept, has_kept);
    create_work_database_if_missing(false);
    ui::load_progress_window();
    ado::Connection con;
    con.open(work_connection_string(false));
    const bool ok =
        con.is_open() && con.execute("SELECT * INTO " + t + " FROM [Text;FMT=Delimited;DATABASE=" + folder + "].[" + name + "]");
    if (has_kept) fs::write_file_atomic(folder + "schema.ini", kept, fs::AtomicFile::Mode::KeepExisting);
    ui::destroy_progress_window();
    if (!ok) ui::message_box("读入失败！");
    con.close();
    if (ok) compact_database(work_database_path(false));
    return ok;
}

}  // namespace tarnelo::workspace
