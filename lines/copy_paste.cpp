#include "lines/copy_paste.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/main_window.h"
#include "lines/line_files.h"
#include "lines/line_set.h"
#include "lines/messages.h"
#include "platform/clock/clock.h"
#include "platform/fs/data_folder.h"
#include "platform/fs/fs.h"

namespace tarnelo::lines {

namespace {

namespace ctl = app::ctl;

constexpr const char* kSuffix = "结果";
constexpr const char* kTail = "毫秒";

// The program's own files live in the data folder (the program's folder until one is named).
std::string scratch(const char* name) { return fs::data_folder() + "/" + name; }

bool write_scratch(const std::string& path, const std::string& text, std::string& error) {
    if (write_system_text_file(path, text)) return true;
    error = "无法写入文件：" + path;
    return false;
}

// A file's text (empty when it is missing or unreadable); the file is deleted.
std::string take_text(const std::string& path) {
    auto t = read_line_file(path);
    fs::remove_file(path);
    return t ? t->utf8 : std::string();
}

struct PasteOperation {
    LineSetForm form;
    bool a_queried;  // 表A's file is the queried one, 表B's the list; otherwise the other way round
    bool merge;
};

void paste_line_operation(app::MainWindow& w, const PasteOperation& op) {
    const std::string a = scratch("简易临时A.txt"), b = scratch("简易临时B.txt");
    std::string error;
    bool ok = write_scratch(a, w.get(ctl::t_编辑框1)->text(), error) &&
              write_scratch(b, w.get(ctl::t_编辑框2)->text(), error);
    const std::string& queried = op.a_queried ? a : b;
    const std::string result = line_set_result_path(queried, kSuffix);
    fs::remove_file(result);  // one left by a run that never ended would make the statement fail
    const auto start = clock::tick_count_ms();
    if (ok) ok = run_line_operation({queried, op.a_queried ? b : a, op.form, kSuffix}, op.merge, &error);
    fs::remove_file(a);
    fs::remove_file(b);
    const std::string r = take_text(result);
    w.get(ctl::t_编辑框3)->set_text(ok ? r : std::string());
    show_outcome(ok, clock::tick_count_ms() - start, kTail, error);
}

// 表A through a cleaning routine; a failure leaves the box as it was.
void paste_clean(app::MainWindow& w, bool (*clean)(const std::string&, std::string*)) {
    const auto start = clock::tick_count_ms();
    ui::TextBox& box = *w.get(ctl::t_编辑框1);
    const std::string a = scratch("简易临时A.txt");
    std::string error;
    const bool ok = write_scratch(a, box.text(), error) && clean(a, &error);
    const std::string r = take_text(a);
    if (ok) box.set_text(r);
    show_outcome(ok, clock::tick_count_ms() - start, kTail, error);
}

// The box's own characters; the clipboard's lines are broken by LF.
void copy_to_clipboard(const ui::TextBox& box) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(box.text()).replace(QStringLiteral("\r\n"), "\n"));
}

}  // namespace

void dedupe_edit_box_lines(ui::TextBox& box) {
    const std::string file = scratch("简易临时.txt");
    const std::string result = line_set_result_path(file, "去重复");
    std::string error;
    bool ok = write_scratch(file, box.text(), error);
    fs::remove_file(result);
    const auto start = clock::tick_count_ms();
    if (ok) ok = dedupe_text_file_lines(file, &error);
    fs::remove_file(file);
    const std::string r = take_text(result);
    if (ok) box.set_text(r);  // a failure leaves the box's own text in place
    show_outcome(ok, clock::tick_count_ms() - start, kTail, error);
}

void paste_lines_a_minus_b(app::MainWindow& w) { paste_line_operation(w, {LineSetForm::NotIn, true, false}); }
void paste_lines_b_minus_a(app::MainWindow& w) { paste_line_operation(w, {LineSetForm::NotIn, false, false}); }
void paste_lines_common(app::MainWindow& w) { paste_line_operation(w, {LineSetForm::In, true, false}); }
void paste_lines_merge_ab(app::MainWindow& w) { paste_line_operation(w, {LineSetForm::NotIn, true, true}); }

void on_t_剔除表A重复行_clicked(app::MainWindow& w) { dedupe_edit_box_lines(*w.get(ctl::t_编辑框1)); }
void on_t_剔除表B重复行_clicked(app::MainWindow& w) { dedupe_edit_box_lines(*w.get(ctl::t_编辑框2)); }
void on_t_剔除结果表重复行_clicked(app::MainWindow& w) { dedupe_edit_box_lines(*w.get(ctl::t_编辑框3)); }
void on_t_取A减交集_clicked(app::MainWindow& w) { paste_lines_a_minus_b(w); }
void on_t_取B减交集_clicked(app::MainWindow& w) { paste_lines_b_minus_a(w); }
void on_t_取交集_clicked(app::MainWindow& w) { paste_lines_common(w); }
void on_t_取并集_clicked(app::MainWindow& w) { paste_lines_merge_ab(w); }
void on_t_去首尾空格及空行_clicked(app::MainWindow& w) { paste_clean(w, clean_text_file); }
void on_t_去半角引号_clicked(app::MainWindow& w) { paste_clean(w, strip_double_quotes_in_file); }
void on_复制表A_clicked(app::MainWindow& w) { copy_to_clipboard(*w.get(ctl::t_编辑框1)); }
void on_复制表B_clicked(app::MainWindow& w) { copy_to_clipboard(*w.get(ctl::t_编辑框2)); }
void on_复制结果表_clicked(app::MainWindow& w) { copy_to_clipboard(*w.get(ctl::t_编辑框3)); }

void on_t_清空AB表_clicked(app::MainWindow& w) {
    w.get(ctl::t_编辑框1)->set_text({});
    w.get(ctl::t_编辑框2)->set_text({});
}

}  // namespace tarnelo::lines
