#include "workspace/read_source.h"

#include "app/main_window.h"
#include "engine/ado/ado.h"
#include "engine/isam/text/text_driver.h"
#include "engine/isam/text/text_input.h"
#include "engine/sql/quoting.h"
#include "platform/fs/data_folder.h"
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

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>

namespace tarnelo::workspace {

namespace ctl = app::ctl;

namespace ado = engine::ado;
namespace sql = engine::sql;

namespace {

// An Access table or a dBASE file stands bare after "]."; a name that would not stand bare there is bracketed,
// so that the name read from the source names the table or file and nothing else (blanks at its end included).
std::string object_after_dot(const std::string& listed) {
    std::string name = listed;
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.pop_back();
    return sql::external_object(name);
}

// The source kinds a page reads, for the message on any other file.
constexpr const char* kKindsRead = "只能读入 .dbf、.xls、.xlsx、.csv、.txt 和 .mdb 文件。";

// A text source that holds nothing but a byte-order mark, blanks and line ends.
bool text_file_is_empty(const std::string& path) {
    constexpr size_t kLook = 65536;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;  // the read reports a file it cannot open
    std::string head(kLook + 1, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.size() > kLook) return false;
    size_t i = 0;
    for (const char* bom : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
        if (head.compare(0, std::char_traits<char>::length(bom), bom) == 0) {
            i = std::char_traits<char>::length(bom);
            break;
        }
    for (; i < head.size(); ++i)
        if (head[i] != ' ' && head[i] != '\t' && head[i] != '\r' && head[i] != '\n' && head[i] != '\0') return false;
    return true;
}

// A record wider than the text driver reads: the count is not told, only that it is more.
constexpr size_t kWiderThanRead = isam::text::kMaxTextColumns + 1;

// The widest record of a text source as the schema just written reads it, counted on a thread of its own beside
// the read; kWiderThanRead for a record of more fields than any read takes, 0 when it cannot be told.
std::future<size_t> widest_text_record(const std::string& folder, const std::string& name) {
    try {
        const isam::text::TextFormat format =
            isam::text::resolve_format(folder, name, isam::parse_connect("Text;FMT=Delimited"));
        const std::string path = folder + name;
        return std::async(std::launch::async, [format, path]() -> size_t {
            try {
                return isam::text::widest_record(path, format);
            } catch (const std::exception&) {}
            // The count stops at a record wider than any read takes. Counted again only up to that width: a file
            // that then goes through, with a record that wide, was stopped by nothing but its width.
            try {
                isam::text::RecordParser parser(path, format);
                parser.keep_fields(isam::text::kMaxTextColumns);
                isam::text::Record r;
                size_t widest = 0;
                while (parser.next(r)) widest = std::max(widest, r.count);
                return widest == isam::text::kMaxTextColumns ? kWiderThanRead : 0;
            } catch (const std::exception&) { return 0; }
        });
    } catch (const std::exception&) {
        std::promise<size_t> none;
        none.set_value(0);
        return none.get_future();
    }
}

// The integer a typed text gives: leading digits after an optional sign, 0 for no number.
int count_of(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return std::atoi(text.c_str() + i);
}

void read_data(app::MainWindow& w, Page page) {
    const PageControls& p = page_controls(page);
    ui::ListBox& opened = *w.get(p.opened_list);
    ui::ListBox& status = *w.get(p.status_list);
    ui::ListBox& temp = *w.get(p.temp_list);
    const bool registered =
        load_source_table(w, *w.get(p.table_combo), opened, *w.get(p.column_list), *w.get(p.count_box),
                          *w.get(p.delimiter_box), temp, *w.get(p.structure_grid));
    // A read that registered nothing takes back the file entries of the opens it leaves unread, so that
    // the next open and read keep the three lists in step.
    if (!registered)
        for (ui::ListBox* files : {&opened, &status})
            while (files->item_count() > temp.item_count()) files->remove_item(files->item_count() - 1);
    w.get(p.read_button)->setEnabled(false);
}

}  // namespace

void on_按钮4_clicked(app::MainWindow& w) { read_data(w, Page::Quick); }
void on_按钮14_clicked(app::MainWindow& w) { read_data(w, Page::Query); }
void on_按钮18_clicked(app::MainWindow& w) { read_data(w, Page::Update); }
void on_按钮22_clicked(app::MainWindow& w) { read_data(w, Page::Delete); }

bool load_source_table(app::MainWindow& w, ui::ComboBox& table_combo, ui::ListBox& opened_list,
                       ui::ListBox& column_list, QLineEdit& count_box, QLineEdit& delimiter_box, ui::ListBox& temp_list,
                       ui::Grid& structure_grid) {
    ui::CommonDialog* dialog = w.get(ctl::通用对话框7);
    const std::string ext = path_extension_lower(dialog->file_name());
    const std::string file_number = std::to_string(opened_list.current_index() + 1);
    std::string t;
    if (ext == "xls" || ext == "xlsx" || ext == "mdb") {
        // An empty drop-down while this page's chosen file is the one to read: its open found no sheet or table
        // and said why. An empty one otherwise (emptied by the reset, which empties the file list too, or the
        // file opened on another page) means only that no table is chosen here.
        const std::string name = path_file_name(dialog->file_name());
        if (table_combo.item_count() == 0 && opened_list.current_text() == name) {
            ui::message_box("“" + name + "”中没有列出可读入的表，请检查文件后重新打开。");
            return false;
        }
        if (table_combo.current_index() < 0) {
            ui::message_box("还没有在下拉菜单中选择表名");
            return false;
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
        if (!dialog->file_name().empty())
            ui::message_box("不能读入“" + path_file_name(dialog->file_name()) + "”：" + kKindsRead);
        return false;
    }
    fill_column_name_list(t, column_list, *dialog);
    temp_list.add_item(t);
    const int i = opened_list.current_index();
    temp_list.set_current_index(i);
    fill_structure_grid(temp_list.item_text(i), *dialog, structure_grid);
    return true;
}

std::string unknown_source_message(const std::string& file_name) {
    return "不能打开“" + path_file_name(file_name) + "”：" + kKindsRead;
}

std::string import_statement(const std::string& t, const std::string& type, const std::string& path,
                             const std::string& table, bool header) {
    const std::string head = "SELECT * INTO " + t + " FROM ";
    const char* hdr = header ? ";" : ";HDR=NO;IMEX=1;";
    if (type == "xlsx")
        return head + sql::external_database(std::string("Excel 12.0") + hdr, path) + "." +
               sql::bracketed(table + "$") + " ";
    if (type == "xls")
        return head + sql::external_database(std::string("Excel 8.0") + hdr, path) + "." + sql::bracketed(table + "$") +
               " ";
    // The Access table carries the CR LF that ends its name in the statement.
    if (type == "mdb") return head + sql::external_database(";", path) + "." + object_after_dot(table) + "\r\n";
    if (type == "dbf")
        return head + sql::external_database("dBASE III;", path_folder_no_slash(path)) + "." +
               object_after_dot(path_file_name(path));
    return {};
}

std::string text_import_statement(const std::string& t, const std::string& folder, const std::string& name) {
    return "SELECT * INTO " + t + " FROM " + sql::external_database("Text;FMT=Delimited;", folder) + "." +
           sql::bracketed(name);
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
    if (!ok) ui::message_box(read_failure_text(con.last_error()));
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
    if (extension == "csv" || column_count == "1")
        s += "Format=CSVDelimited\r\n";
    else
        s += "Format=Delimited(" + delimiter + ")\r\n";
    const int n = count_of(column_count);
    for (int i = 1; i <= n; ++i) s += "Col" + std::to_string(i) + "=F" + std::to_string(i) + " text\r\n";
    return s;
}

bool write_text_import_schema(const std::string& file_name, const std::string& column_count, const std::string& folder,
                              const std::string& extension, const QLineEdit& delimiter_box,
                              std::unique_ptr<fs::KeptFile>& kept) {
    const std::string path = folder + "schema.ini";
    kept.reset();
    if (fs::exists(path)) {
        // The user's own schema.ini stays on disk, in the data folder, until it is back in its place; the file
        // is replaced whole and keeps its mode.
        kept = std::make_unique<fs::KeptFile>(path);
        if (!kept->ok()) {
            kept.reset();
            ui::message_box("不能先为“" + path + "”保存一份副本，为了不丢失它，没有读入数据。请检查用户数据文件夹“" +
                            fs::data_folder() + "”是否可写");
            return false;
        }
    }
    const std::string text =
        text_import_schema_text(file_name, column_count, extension, delimiter_box.text().toStdString());
    std::string bytes = text;
    const std::string cp = text::system_code_page();
    if (cp != "UTF-8") bytes = text::from_utf8(text, cp);
    // The copy goes back only over what the program itself wrote there.
    if (kept && !kept->will_write(bytes)) {
        kept.reset();
        ui::message_box("不能先为“" + path + "”保存一份副本，为了不丢失它，没有读入数据。请检查用户数据文件夹“" +
                        fs::data_folder() + "”是否可写");
        return false;
    }
    if (!fs::write_file_atomic(path, bytes, fs::AtomicFile::Mode::KeepExisting)) {
        ui::message_box(
            "写出临时配置文件失败！请检查是否同目录下有schema.ini文件，如果有，请删除后重新清除数据，再进行操作");
        // The file was not changed (a read-only folder): its copy is not needed.
        if (kept) kept->put_back();
        kept.reset();
    }
    return true;
}

std::string read_failure_text(const std::string& error) {
    return error.empty() ? std::string("读入失败！") : "读入失败！\n" + error;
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
    if (text_file_is_empty(path)) {
        ui::message_box("“" + name + "”是空文件，没有可读入的数据。");
        return false;
    }
    std::unique_ptr<fs::KeptFile> kept;
    if (!write_text_import_schema(name, column_count, folder, ext, delimiter_box, kept)) return false;
    create_work_database_if_missing(false);
    ui::load_progress_window();
    ado::Connection con;
    const bool opened = con.open(work_connection_string(false));
    // The declared column count keeps the fields beyond it out of the table: tell the user how many there are.
    const int declared = count_of(column_count);
    std::future<size_t> widest_count =
        opened && declared > 0 ? widest_text_record(folder, name) : std::future<size_t>();
    const bool ok = opened && con.execute(text_import_statement(t, folder, name));
    const std::string error = con.last_error();
    const size_t counted = widest_count.valid() ? widest_count.get() : 0;
    const size_t widest = ok ? counted : 0;
    const fs::KeptFile::PutBack put_back = kept ? kept->put_back() : fs::KeptFile::PutBack{};
    ui::destroy_progress_window();
    if (!ok) ui::message_box(read_failure_text(error));
    if (!put_back) ui::message_box(fs::put_back_message(put_back));
    con.close();
    if (ok) compact_database(work_database_path(false));
    if (widest >= kWiderThanRead) {
        const std::string most = std::to_string(isam::text::kMaxTextColumns);
        ui::message_box("已读入前 " + std::to_string(declared) + " 列。“" + name + "”中最宽的一行有多于 " + most +
                        " 个字段，其余的没有读入；一次最多能读入 " + most + " 列" +
                        (declared < static_cast<int>(isam::text::kMaxTextColumns)
                             ? "，要读入前 " + most + " 列，请把“列数”设为 " + most + "，再重新打开文件并读入。"
                             : std::string("。")));
    } else if (widest > static_cast<size_t>(declared)) {
        ui::message_box("已读入前 " + std::to_string(declared) + " 列。“" + name + "”中最宽的一行有 " +
                        std::to_string(widest) + " 个字段，其余的没有读入；要全部读入，请把“列数”设为 " +
                        std::to_string(widest) + "，再重新打开文件并读入。");
    }
    return ok;
}

}  // namespace tarnelo::workspace
