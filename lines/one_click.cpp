/*
 * Handlers of the one-click page: each picks files in the shared text-file dialog, times its work
 * on the monotonic clock and ends in one message box. The A-based operations pick A and delete its
 * older result in a_first, then ask for B in run_on_a. B minus A instead makes B the queried file,
 * so its older result and its new one lie beside B.
 */
#include "lines/one_click.h"

#include <optional>

#include "app/main_window.h"
#include "lines/line_files.h"
#include "lines/line_set.h"
#include "lines/messages.h"
#include "platform/clock/clock.h"
#include "platform/fs/fs.h"

namespace tarnelo::lines {

namespace {

namespace ctl = app::ctl;

constexpr const char* kTailBesideA = "毫秒，请在A表所在目录查收结果！";

// The text-file dialog under the title; the chosen path, or nothing when cancelled.
std::optional<std::string> choose_text_file(app::MainWindow& w, const char* title) {
    ui::CommonDialog& dialog = *w.get(ctl::简易通用对话框);
    dialog.set_title(title);
    // On a cancel, nothing is returned, and each caller then returns without running anything or
    // showing a message.
    if (!dialog.show()) return std::nullopt;
    return dialog.file_name();
}

void delete_older_result(const std::string& queried, const char* suffix) {
    const std::string older = line_set_result_path(queried, suffix);
    // Only a file that exists is removed; every caller runs this before its clock starts, so the
    // removal is not counted in the reported time.
    if (fs::exists(older)) fs::remove_file(older);
}

// An operation whose queried file is A and whose list file is B.
struct FileOperation {
    LineSetForm form;
    const char* suffix;
    bool merge;
};
// kCommon keeps A's lines found in B and kAMinusB those not in B; kMerge selects the same lines as
// kAMinusB, then merge appends B's whole text to them.
constexpr FileOperation kCommon{LineSetForm::In, "取相同", false};
constexpr FileOperation kAMinusB{LineSetForm::NotIn, "A中不含B", false};
constexpr FileOperation kMerge{LineSetForm::NotIn, "合并AB", true};

void run_on_a(app::MainWindow& w, const std::string& a, const FileOperation& op) {
    const auto b = choose_text_file(w, "请选择要打开的B表");
    if (!b) return;
    // Timing starts only after B is chosen, so time spent in the dialog is not reported.
    const auto start = clock::tick_count_ms();
    std::string error;
    // A is the queried file and B the list file.
    const bool ok = run_line_operation({a, *b, op.form, op.suffix}, op.merge, &error);
    show_outcome(ok, clock::tick_count_ms() - start, kTailBesideA, error);
}

// The older result beside A goes before B is asked for.
void a_first(app::MainWindow& w, const FileOperation& op, void (*worker)(app::MainWindow&, const std::string&)) {
    const auto a = choose_text_file(w, "请选择要打开的A表");
    if (!a) return;
    delete_older_result(*a, op.suffix);
    worker(w, *a);
}

// 去半角引号 and 去首尾空格及空行: the picked file rewritten in place.
void clean_picked_file(app::MainWindow& w, bool (*clean)(const std::string&, std::string*)) {
    const auto f = choose_text_file(w, "请选择要打开的表");
    if (!f) return;
    const auto start = clock::tick_count_ms();
    std::string error;
    const bool ok = clean(*f, &error);
    show_outcome(ok, clock::tick_count_ms() - start, "毫秒，请重新打开该表查看！", error);
}

}  // namespace

void on_简易去重复_clicked(app::MainWindow& w) {
    const auto f = choose_text_file(w, "请选择欲去重复的txt文件");
    if (!f) return;
    delete_older_result(*f, "去重复");
    const auto start = clock::tick_count_ms();
    std::string error;
    const bool ok = dedupe_text_file_lines(*f, &error);
    show_outcome(ok, clock::tick_count_ms() - start, "毫秒，请在原文本所在目录查收结果！", error);
}

void on_简易取交集_clicked(app::MainWindow& w) { a_first(w, kCommon, file_lines_common); }
void on_简易取A中不含B数_clicked(app::MainWindow& w) { a_first(w, kAMinusB, file_lines_a_minus_b); }
void on_简易合并AB_clicked(app::MainWindow& w) { a_first(w, kMerge, file_lines_merge_ab); }

void on_简易取B中不含A数_clicked(app::MainWindow& w) {
    const auto a = choose_text_file(w, "请选择要打开的A表");
    if (!a) return;
    // Unlike the other A-based buttons, nothing is deleted here; file_lines_b_minus_a deletes the
    // older result beside B once B is chosen.
    file_lines_b_minus_a(w, *a);
}

void file_lines_common(app::MainWindow& w, const std::string& a) { run_on_a(w, a, kCommon); }
void file_lines_a_minus_b(app::MainWindow& w, const std::string& a) { run_on_a(w, a, kAMinusB); }
void file_lines_merge_ab(app::MainWindow& w, const std::string& a) { run_on_a(w, a, kMerge); }

// B is the queried file: the line schema, the connection and the result all go into B's folder.
void file_lines_b_minus_a(app::MainWindow& w, const std::string& a) {
    const auto b = choose_text_file(w, "请选择要打开的B表");
    if (!b) return;
    delete_older_result(*b, "B中不含A");
    const auto start = clock::tick_count_ms();
    std::string error;
    // B is queried and A is the list, so the result keeps B's lines that are absent from A.
    const bool ok = run_line_operation({*b, a, LineSetForm::NotIn, "B中不含A"}, false, &error);
    show_outcome(ok, clock::tick_count_ms() - start, "毫秒，请在B表所在目录查收结果！", error);
}

void on_简易去引号_clicked(app::MainWindow& w) { clean_picked_file(w, strip_double_quotes_in_file); }
void on_简易去首尾空及空行_clicked(app::MainWindow& w) { clean_picked_file(w, clean_text_file); }

}  // namespace tarnelo::lines
