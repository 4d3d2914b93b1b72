// The dialog windows of the single-table operations: the duplicate-by-column dialog and the four dialogs of
// merging with a count, merging with sums, the repeat-count filter and the length filter. Each is loaded
// modally by its button on the page "单表操作", fills its column lists when it is created, and starts its
// operation from "确定".
#pragma once

#include "app/controls.h"
#include "app/find_control.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::ui {
class ComboBox;
class ListBox;
}  // namespace tarnelo::ui

namespace tarnelo::quick {

// The five comparisons of the repeat-count and the length dialog, in this order.
inline constexpr const char* kComparisons[] = {">", "<", "=", ">=", "<="};

// The units of the single-table dialogs; each dialog holds some of them, under these names.
#define TARNELO_QUICK_DIALOG_UNITS(X) \
    X(标签1, QLabel)                  \
    X(标签2, QLabel)                  \
    X(标签3, QLabel)                  \
    X(标签4, QLabel)                  \
    X(列表框1, ui::ListBox)           \
    X(列表框2, ui::ListBox)           \
    X(组合框1, ui::ComboBox)          \
    X(编辑框1, QLineEdit)             \
    X(确定按钮, QPushButton)

namespace dlg {
#define TARNELO_DECLARE_UNIT(name, W) inline constexpr app::Control<W> name{#name, app::PageId::QuickDialog};
TARNELO_QUICK_DIALOG_UNITS(TARNELO_DECLARE_UNIT)
#undef TARNELO_DECLARE_UNIT
}  // namespace dlg

// A dialog window of the quick page; its units carry their names as objectName.
class QuickDialog : public QDialog {
    Q_OBJECT
public:
    QuickDialog(app::MainWindow& w, const char* name, const char* caption, int width, int height);
    app::MainWindow& main_window() const { return w_; }

    // The dialog's unit; aborts with its name when this dialog has none.
    template <class W>
    W* get(const app::Control<W>& c) const {
        return app::find_control(*this, c);
    }
    ui::ComboBox* combo() const;
    QLineEdit* edit() const;
    QPushButton* ok_button() const;

    // Room that a window manager's title bar takes beside the title: the icon and three buttons.
    static constexpr int kTitleBarRoom = 120;

    // Units of the dialog, placed at left, top with width x height (a dialog widened for its title keeps them
    // centred).
    QLabel* add_label(const app::Control<QLabel>& c, const QString& text, int x, int y, int width, int height);
    ui::ListBox* add_list(const app::Control<ui::ListBox>& c, int x, int y, int width, int height, bool several);
    ui::ComboBox* add_combo(int x, int y, int width, int height);
    QLineEdit* add_edit(int x, int y, int width, int height);
    QPushButton* add_ok(int x, int y, int width, int height);

private:
    app::MainWindow& w_;
    int shift_ = 0;
};

// The quick page's current table as the dialogs read it: the working table beside the status group's selected file.
std::string dialog_current_table(app::MainWindow& w);

// The chosen entries of a list, in list order.
std::vector<std::string> chosen_items(const ui::ListBox& list);

// Builders; each dialog fills its lists on creation (its created handler calls its filler).
std::unique_ptr<QuickDialog> make_dedupe_by_column_dialog(app::MainWindow& w);
std::unique_ptr<QuickDialog> make_group_count_dialog(app::MainWindow& w);
std::unique_ptr<QuickDialog> make_group_sum_dialog(app::MainWindow& w);
std::unique_ptr<QuickDialog> make_repeat_count_dialog(app::MainWindow& w);
std::unique_ptr<QuickDialog> make_length_condition_dialog(app::MainWindow& w);

void on_dedupe_by_column_dialog_created(QuickDialog& d);
void on_group_count_dialog_created(QuickDialog& d);
void on_group_sum_dialog_created(QuickDialog& d);
void on_repeat_count_dialog_created(QuickDialog& d);
void on_length_condition_dialog_created(QuickDialog& d);

void fill_dedupe_by_column_dialog_columns(QuickDialog& d);
void fill_group_count_dialog_columns(QuickDialog& d);
void fill_group_sum_dialog_columns(QuickDialog& d);
void fill_repeat_count_dialog_columns(QuickDialog& d);
void fill_length_condition_dialog_columns(QuickDialog& d);

// "确定" of each dialog.
void on_dedupe_by_column_dialog_确定按钮_clicked(QuickDialog& d);
void on_group_count_dialog_确定按钮_clicked(QuickDialog& d);
void on_group_sum_dialog_确定按钮_clicked(QuickDialog& d);
void on_repeat_count_dialog_确定按钮_clicked(QuickDialog& d);
void on_length_condition_dialog_确定按钮_clicked(QuickDialog& d);

// The buttons that open them, each behind the guard.
void on_快捷删除指定列重复按钮_clicked(app::MainWindow& w);
void on_快捷合并相同行统计笔数_clicked(app::MainWindow& w);
void on_快捷合并相同行值相加_clicked(app::MainWindow& w);
void on_选出某列重复指定条件次数的数据按钮_clicked(app::MainWindow& w);
void on_某列符合指定长度条件的数据按钮_clicked(app::MainWindow& w);

}  // namespace tarnelo::quick
