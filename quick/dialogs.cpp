/*
 * Builds the five single-table dialogs of the quick page and wires their buttons. QuickDialog
 * gives each unit the objectName of its dlg control, so get() and the combo, edit and ok_button
 * lookups can find units by name later; every position moves right by shift_ when the window had
 * to be widened for its title. Each make_ function adds its units, binds 确定 to its handler and
 * then runs the created handler, which fills the column lists from the current table's fields. The
 * 确定 handlers gather the choices and close the dialog only when the operation they call returns
 * true.
 */
#include "quick/dialogs.h"

#include "app/main_window.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/label_fit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/prompter.h"
#include "quick/dedupe.h"
#include "quick/operations.h"
#include "quick/run.h"
#include "workspace/structure.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarnelo::quick {

namespace ctl = app::ctl;

QuickDialog::QuickDialog(app::MainWindow& w, const char* name, const char* caption, int width, int height)
    : QDialog(&w), w_(w) {
    setObjectName(QString::fromUtf8(name));
    setWindowTitle(QString::fromUtf8(caption));
    // A dialog narrower than its title would have the title cut short: it is widened, its units stay centred.
    const int title_width = QFontMetrics(font()).horizontalAdvance(windowTitle()) + kTitleBarRoom;
    if (title_width > width) {
        shift_ = (title_width - width) / 2;
        width = title_width;
    }
    setFixedSize(width, height);
}

namespace {

template <class W>
QString unit_name(const app::Control<W>& c) {
    // The name is copied by its size, so it need not end in a null character.
    return QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
}

}  // namespace

ui::ComboBox* QuickDialog::combo() const { return get(dlg::组合框1); }
QLineEdit* QuickDialog::edit() const { return get(dlg::编辑框1); }
QPushButton* QuickDialog::ok_button() const { return get(dlg::确定按钮); }

QLabel* QuickDialog::add_label(const app::Control<QLabel>& c, const QString& text, int x, int y, int width,
                               int height) {
    auto* l = new QLabel(this);
    l->setObjectName(unit_name(c));
    l->setGeometry(x + shift_, y, width, height);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::fit_label_text(*l, text);
    return l;
}

ui::ListBox* QuickDialog::add_list(const app::Control<ui::ListBox>& c, int x, int y, int width, int height,
                                   bool several) {
    auto* l = new ui::ListBox(this);
    l->setObjectName(unit_name(c));
    l->setGeometry(x + shift_, y, width, height);
    if (several) l->setSelectionMode(QAbstractItemView::MultiSelection);
    return l;
}

ui::ComboBox* QuickDialog::add_combo(int x, int y, int width, int height) {
    auto* c = new ui::ComboBox(this);
    c->setObjectName(unit_name(dlg::组合框1));
    c->setGeometry(x + shift_, y, width, height);
    for (const char* item : kComparisons) c->add_item(item);
    // Index -1 leaves no comparison chosen until the user picks one; the operations reject any
    // text that is not one of kComparisons.
    c->set_current_index(-1);
    return c;
}

QLineEdit* QuickDialog::add_edit(int x, int y, int width, int height) {
    auto* e = new QLineEdit(this);
    e->setObjectName(unit_name(dlg::编辑框1));
    e->setGeometry(x + shift_, y, width, height);
    return e;
}

QPushButton* QuickDialog::add_ok(int x, int y, int width, int height) {
    auto* b = new QPushButton(QStringLiteral("确定"), this);
    b->setObjectName(unit_name(dlg::确定按钮));
    b->setGeometry(x + shift_, y, width, height);
    // Not auto-default, so pressing Enter in the dialog does not press 确定 by itself.
    b->setAutoDefault(false);
    return b;
}

std::string dialog_current_table(app::MainWindow& w) {
    // Unlike removal_current_table, this takes the entry of the working-table list at the index of
    // the selected file, not the working-table list's own current text.
    return w.get(ctl::quick_status.temp_tables)->item_text(w.get(ctl::quick_status.files)->current_index());
}

std::vector<std::string> chosen_items(const ui::ListBox& list) {
    std::vector<std::string> out;
    // Selection decides, not the current item; in a multi-selection list the order is the list's,
    // not the order of clicking.
    for (int i = 0; i < list.item_count(); ++i)
        if (list.item(i)->isSelected()) out.push_back(list.item_text(i));
    return out;
}

namespace {

using OkHandler = void (*)(QuickDialog&);

void bind_ok(QuickDialog& d, OkHandler h) {
    // The dialog is the connection's context, so the connection ends with the dialog and the
    // captured reference is not used after the dialog is gone.
    QObject::connect(d.ok_button(), &QPushButton::clicked, &d, [&d, h] { h(d); });
}

void fill_from_current_table(QuickDialog& d, const app::Control<ui::ListBox>& list) {
    app::MainWindow& w = d.main_window();
    // The column names come from the table in the open dialog's file; each list is filled on its
    // own.
    workspace::fill_column_name_list(dialog_current_table(w), *d.get(list), *w.get(ctl::file_dialogs.open));
}

// The buttons of the single-table dialogs: guard, then the dialog, modal, made afresh each time.
void open_dialog(app::MainWindow& w, std::unique_ptr<QuickDialog> (*make)(app::MainWindow&)) {
    if (refused_by_guard(w)) return;
    // The unique_ptr destroys the dialog when this returns after the modal run, so each opening
    // starts with freshly filled lists.
    std::unique_ptr<QuickDialog> d = make(w);
    ui::run_modal(*d);
}

}  // namespace

// The units are added before bind_ok and the created handler because both reach them through get,
// which aborts on a missing unit.
std::unique_ptr<QuickDialog> make_dedupe_by_column_dialog(app::MainWindow& w) {
    auto d = std::make_unique<QuickDialog>(w, "dedupe_by_column_dialog", "删除指定列重复，保留首条", 229, 282);
    d->add_label(dlg::标签1, QStringLiteral("请选择你指定的列"), 63, 7, 104, 24);
    d->add_list(dlg::列表框1, 24, 35, 168, 168, false);
    d->add_ok(72, 210, 80, 32);
    bind_ok(*d, on_dedupe_by_column_dialog_确定按钮_clicked);
    on_dedupe_by_column_dialog_created(*d);
    return d;
}

std::unique_ptr<QuickDialog> make_group_count_dialog(app::MainWindow& w) {
    auto d = std::make_unique<QuickDialog>(w, "group_count_dialog", "分类汇总，统计笔数", 183, 269);
    d->add_label(dlg::标签1, QStringLiteral("请指定要合并相同行的列"), 19, 8, 133, 24);
    // Several grouping columns may be chosen here, unlike the single column of the duplicate
    // dialog.
    d->add_list(dlg::列表框1, 19, 40, 128, 152, true);
    d->add_ok(64, 201, 80, 32);
    bind_ok(*d, on_group_count_dialog_确定按钮_clicked);
    on_group_count_dialog_created(*d);
    return d;
}

std::unique_ptr<QuickDialog> make_group_sum_dialog(app::MainWindow& w) {
    auto d = std::make_unique<QuickDialog>(w, "group_sum_dialog", "分类汇总", 292, 255);
    d->add_label(dlg::标签1, QStringLiteral("请指定要合并相同行的列"), 5, 0, 133, 24);
    d->add_list(dlg::列表框1, 7, 24, 128, 152, true);
    d->add_label(dlg::标签2, QStringLiteral("请指定要相加的列"), 165, 0, 104, 24);
    d->add_list(dlg::列表框2, 147, 24, 128, 152, true);
    d->add_ok(184, 185, 80, 32);
    bind_ok(*d, on_group_sum_dialog_确定按钮_clicked);
    on_group_sum_dialog_created(*d);
    return d;
}

std::unique_ptr<QuickDialog> make_repeat_count_dialog(app::MainWindow& w) {
    auto d = std::make_unique<QuickDialog>(w, "repeat_count_dialog", "设置某列重复指定条件次数窗口", 434, 244);
    d->add_label(dlg::标签1, QStringLiteral("1.选中要指定重复条件的列"), 8, 8, 152, 24);
    d->add_list(dlg::列表框1, 9, 40, 104, 160, false);
    d->add_label(dlg::标签2, QStringLiteral("2.选择重复的条件"), 137, 40, 104, 24);
    d->add_combo(136, 70, 100, 20);
    // the third step's text needs a little more than its 160 pixels at the window's font: the unit starts
    // six pixels further left and the notes a few pixels further right
    d->add_label(dlg::标签3, QStringLiteral("3.输入相同内容的条数（如1）"), 114, 106, 172, 24);
    d->add_edit(148, 135, 80, 20);
    d->add_ok(147, 175, 80, 32);
    d->add_label(dlg::标签4,
                 QStringLiteral("    说明：如果设置条件为 =1，则相同条数为1，代表选出的是不重复的数据\n\n"
                                "    >1则是选重复的数据\n\n"
                                "    =2则是选有相同2条数据的记录，即重复1次\n\n"
                                "    以此类推"),
                 286, 3, 144, 207);
    bind_ok(*d, on_repeat_count_dialog_确定按钮_clicked);
    on_repeat_count_dialog_created(*d);
    return d;
}

std::unique_ptr<QuickDialog> make_length_condition_dialog(app::MainWindow& w) {
    auto d = std::make_unique<QuickDialog>(w, "length_condition_dialog", "设置指定列长度条件", 277, 254);
    d->add_label(dlg::标签1, QStringLiteral("1.选中要指定条件的列"), 7, 8, 129, 24);
    d->add_list(dlg::列表框1, 8, 40, 104, 160, false);
    d->add_label(dlg::标签2, QStringLiteral("2.选择需要的条件"), 152, 8, 104, 24);
    d->add_combo(151, 30, 100, 20);
    d->add_label(dlg::标签3, QStringLiteral("3.输入字符长度（如5）"), 135, 58, 129, 24);
    d->add_label(dlg::标签4, QStringLiteral("1个汉字长度也是1\n\n1个符号长度也是1\n\n1个字母长度也是1"), 149, 85, 104,
                 64);
    d->add_edit(153, 155, 80, 20);
    d->add_ok(151, 184, 80, 32);
    bind_ok(*d, on_length_condition_dialog_确定按钮_clicked);
    on_length_condition_dialog_created(*d);
    return d;
}

// The created handlers only fill the column lists; each builder runs its handler once.
void on_dedupe_by_column_dialog_created(QuickDialog& d) { fill_dedupe_by_column_dialog_columns(d); }
void on_group_count_dialog_created(QuickDialog& d) { fill_group_count_dialog_columns(d); }
void on_group_sum_dialog_created(QuickDialog& d) { fill_group_sum_dialog_columns(d); }
void on_repeat_count_dialog_created(QuickDialog& d) { fill_repeat_count_dialog_columns(d); }
void on_length_condition_dialog_created(QuickDialog& d) { fill_length_condition_dialog_columns(d); }

void fill_dedupe_by_column_dialog_columns(QuickDialog& d) { fill_from_current_table(d, dlg::列表框1); }
void fill_group_count_dialog_columns(QuickDialog& d) { fill_from_current_table(d, dlg::列表框1); }
// Both lists get the same column names, one for the grouping columns and one for the summed
// columns; run_group_sum refuses a column chosen in both.
void fill_group_sum_dialog_columns(QuickDialog& d) {
    fill_from_current_table(d, dlg::列表框1);
    fill_from_current_table(d, dlg::列表框2);
}
void fill_repeat_count_dialog_columns(QuickDialog& d) { fill_from_current_table(d, dlg::列表框1); }
void fill_length_condition_dialog_columns(QuickDialog& d) { fill_from_current_table(d, dlg::列表框1); }

void on_dedupe_by_column_dialog_确定按钮_clicked(QuickDialog& d) {
    ui::ListBox& list = *d.get(dlg::列表框1);
    // The current item can exist without being selected, so both the index and the selection are
    // checked.
    if (list.current_index() < 0 || !list.item(list.current_index())->isSelected()) {
        ui::message_box("还没有选择指定列");
        return;
    }
    // Only a result of 1 stops here; the column name is checked before any statement is built.
    if (workspace::has_special_chars(list.current_text()) == 1) {
        ui::message_box("你前面的设置中含有特殊符号，请先行处理。");
        return;
    }
    save_first_rows_by_column(d.main_window(), list);
    // The dialog closes after the save whatever its outcome, since save_first_rows_by_column
    // reports nothing back.
    d.accept();
}

void on_group_count_dialog_确定按钮_clicked(QuickDialog& d) {
    // A false result, from a failed check with its message shown, keeps the dialog open for
    // another choice.
    if (run_group_count(d.main_window(), chosen_items(*d.get(dlg::列表框1)))) d.accept();
}

void on_group_sum_dialog_确定按钮_clicked(QuickDialog& d) {
    if (run_group_sum(d.main_window(), chosen_items(*d.get(dlg::列表框1)), chosen_items(*d.get(dlg::列表框2))))
        d.accept();
}

void on_repeat_count_dialog_确定按钮_clicked(QuickDialog& d) {
    // The texts go through unchecked here; run_repeat_count validates the comparison and the
    // number.
    if (run_repeat_count(d.main_window(), chosen_items(*d.get(dlg::列表框1)), d.combo()->current_text(),
                         d.edit()->text().toStdString()))
        d.accept();
}

void on_length_condition_dialog_确定按钮_clicked(QuickDialog& d) {
    if (run_length_condition(d.main_window(), chosen_items(*d.get(dlg::列表框1)), d.combo()->current_text(),
                             d.edit()->text().toStdString()))
        d.accept();
}

// Each opener runs the guard first through open_dialog; a refusal opens no dialog.
void on_快捷删除指定列重复按钮_clicked(app::MainWindow& w) { open_dialog(w, make_dedupe_by_column_dialog); }
void on_快捷合并相同行统计笔数_clicked(app::MainWindow& w) { open_dialog(w, make_group_count_dialog); }
void on_快捷合并相同行值相加_clicked(app::MainWindow& w) { open_dialog(w, make_group_sum_dialog); }
void on_选出某列重复指定条件次数的数据按钮_clicked(app::MainWindow& w) { open_dialog(w, make_repeat_count_dialog); }
void on_某列符合指定长度条件的数据按钮_clicked(app::MainWindow& w) { open_dialog(w, make_length_condition_dialog); }

}  // namespace tarnelo::quick
