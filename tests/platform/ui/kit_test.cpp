/*
 * Exercises the UI kit wrappers (grid, list box, text box, common dialog and the prompter
 * functions) under one shared QApplication. The grid tests build a ConditionGrid, whose edit-begin
 * handler records every cell it is asked about, refuses one cell and sets a column's drop-down
 * just before an edit of columns 0 and 1 goes on. Dialog and message tests install a
 * ScriptedPrompter through ScopedPrompter, so show, message_box and run_modal take scripted
 * answers and record each request. One test drives a real QFileDialog through QtPrompter, acting
 * on it from a zero-delay timer once the dialog is up; the filter helpers are checked as plain
 * functions.
 */
#include "platform/ui/combo_box.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/grid.h"
#include "platform/ui/list_box.h"
#include "platform/ui/prompter.h"
#include "platform/ui/text_box.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace ui = tarnelo::ui;
using tarnelo::test::ScopedPrompter;
using tarnelo::test::ScriptedPrompter;

namespace {
// Widget tests call this first so that a QApplication exists before any QWidget is built; the pure
// helper tests skip it.
QApplication& app() { return tarnelo::test::test_application(); }

// Five captions and set_row_count(3) give the caption row plus data rows 1 and 2; `asked` keeps
// every (row, column) the handler saw, in order, refused ones included.
struct ConditionGrid {
    ui::Grid grid;
    std::vector<std::pair<int, int>> asked;
    ConditionGrid() {
        grid.set_captions("连接条件| 选择表名 | 选择列名 | 选择条件 |输入自定义内容");
        grid.set_row_count(3);
        grid.resize(500, 200);
        // The lambda captures `this`, so a ConditionGrid must stay where it was built; a copy or
        // move would leave the handler writing to the old object.
        grid.set_edit_begin_handler([this](int row, int col, bool& refuse) {
            asked.emplace_back(row, col);
            // Cell (1, 0) is refused before any drop-down is set, which the tests use to check
            // that text stays unchanged and no editor opens.
            if (row == 1 && col == 0) {
                refuse = true;
                return;
            }
            // Column 1's text starts with "|", so its drop-down is {"", "1_1", "2_1"}: three
            // items, the first empty; columns 2 to 4 get none and take free text.
            if (col == 0) grid.set_column_dropdown(0, "或者|并且");
            if (col == 1) grid.set_column_dropdown(1, "|1_1|2_1");
        });
    }
};
}  // namespace

TEST(ShellGrid, RowsCountTheCaptionRow) {
    app();
    ui::Grid g;
    g.set_captions("a|b|c");
    EXPECT_EQ(g.column_count(), 3);
    EXPECT_EQ(g.row_count(), 1);
    EXPECT_EQ(g.cell_text(0, 1), "b");
    g.set_row_count(3);
    EXPECT_EQ(g.row_count(), 3);
    g.set_cell_text(2, 2, "x");
    EXPECT_EQ(g.cell_text(2, 2), "x");
    EXPECT_EQ(g.cell_text(1, 2), "");
    EXPECT_EQ(g.current_row(), 1);  // the first data cell is current once there is one
    EXPECT_EQ(g.current_column(), 0);
    g.set_current_cell(2, 1);
    EXPECT_EQ(g.current_row(), 2);
    EXPECT_EQ(g.current_column(), 1);
    g.set_row_count(0);  // the caption row always stays
    EXPECT_EQ(g.row_count(), 1);
    EXPECT_EQ(g.cell_text(0, 0), "a");
    EXPECT_EQ(g.current_row(), 0);
}

TEST(ShellGrid, DropDownItemsFromBarText) {
    // Empty text yields no items rather than one empty item; "|>|<|=|我要自己输入条件" yields "", ">",
    // "<", "=" and the last text, five in all.
    EXPECT_EQ(ui::split_dropdown_items(""), std::vector<std::string>{});
    EXPECT_EQ(ui::split_dropdown_items("|1_1|2_1"), (std::vector<std::string>{"", "1_1", "2_1"}));
    EXPECT_EQ(ui::split_dropdown_items("或者|并且"), (std::vector<std::string>{"或者", "并且"}));
    EXPECT_EQ(ui::split_dropdown_items("|>|<|=|我要自己输入条件").size(), 5u);
}

TEST(ShellGrid, EditBeginRefusesOrOffersTheDropDown) {
    app();
    ConditionGrid c;
    // refused: no editor, text unchanged
    EXPECT_FALSE(c.grid.begin_edit(1, 0));
    EXPECT_FALSE(c.grid.edit_cell(1, 0, "或者"));
    EXPECT_EQ(c.grid.cell_text(1, 0), "");
    // drop-down set by the handler: only offered items are taken
    EXPECT_TRUE(c.grid.edit_cell(2, 0, "并且"));
    EXPECT_EQ(c.grid.cell_text(2, 0), "并且");
    // "3_1" is not among the offered items, so the edit is refused and the cell keeps no such
    // text.
    EXPECT_FALSE(c.grid.edit_cell(2, 1, "3_1"));
    EXPECT_TRUE(c.grid.edit_cell(2, 1, "2_1"));
    EXPECT_EQ(c.grid.cell_text(2, 1), "2_1");
    // free text where no drop-down is set
    EXPECT_TRUE(c.grid.edit_cell(1, 4, "50 and 100"));
    EXPECT_EQ(c.grid.cell_text(1, 4), "50 and 100");
    EXPECT_EQ(c.asked.front(), std::make_pair(1, 0));
    EXPECT_EQ(c.asked.back(), std::make_pair(1, 4));
    EXPECT_EQ(c.grid.current_row(), 1);
    EXPECT_EQ(c.grid.current_column(), 4);
}

TEST(ShellGrid, UserDoubleClickAsksTheHandlerFirst) {
    app();
    ConditionGrid c;
    c.grid.show();
    // Model rows leave out the caption row, so model row 1 is grid row 2, which is why the handler
    // reports (2, 1).
    const QRect cell = c.grid.visualRect(c.grid.model()->index(1, 1));  // row 2, column 1
    QTest::mouseClick(c.grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(c.grid.viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_FALSE(c.asked.empty());
    EXPECT_EQ(c.asked.back(), std::make_pair(2, 1));
    // While editing, the drop-down editor is a combo box child of the viewport.
    auto* combo = c.grid.viewport()->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "");
    EXPECT_EQ(combo->itemText(2), "2_1");
    // a refused cell opens no editor
    ConditionGrid other;
    other.grid.show();
    // Model row 0 is grid row 1, the cell the handler refuses.
    const QRect first = other.grid.visualRect(other.grid.model()->index(0, 0));
    QTest::mouseClick(other.grid.viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(other.grid.viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_FALSE(other.asked.empty());
    EXPECT_EQ(other.asked.back(), std::make_pair(1, 0));
    EXPECT_FALSE(other.grid.editing());
    EXPECT_FALSE(other.grid.viewport()->findChild<QComboBox*>());
}

// Only a double-click begins an edit: a click on the cell that is current already, or a typed key, must not
// run the edit-begin handler (the structure grids add a result column there).
TEST(ShellGrid, OnlyADoubleClickAsksTheHandler) {
    app();
    ConditionGrid c;
    c.grid.show();
    // The clicks below land on a cell that is current already, the case in which a single click on
    // a selected cell starts a delayed edit.
    c.grid.set_current_cell(2, 4);
    const QRect cell = c.grid.visualRect(c.grid.model()->index(1, 4));  // row 2, column 4: free text
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(c.grid.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::qWait(QApplication::doubleClickInterval() + 50);  // a click on a selected cell starts a late edit
    }
    // A printable key and F2 are the other usual ways an edit begins; neither may reach the
    // handler.
    QTest::keyClick(c.grid.viewport(), Qt::Key_A);
    QTest::keyClick(c.grid.viewport(), Qt::Key_F2);
    EXPECT_TRUE(c.asked.empty());
    EXPECT_FALSE(c.grid.editing());
    QTest::mouseDClick(c.grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(c.asked, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_TRUE(c.grid.editing());
}

TEST(ShellListBox, DoubleClickSelectsAndRaisesTheEvent) {
    app();
    ui::ListBox l;
    EXPECT_EQ(l.current_index(), -1);
    l.add_item("a.xls");
    l.add_item("b.csv");
    // The spy counts each emission of double_clicked.
    QSignalSpy spy(&l, &ui::ListBox::double_clicked);
    l.double_click(1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(l.current_index(), 1);
    EXPECT_EQ(l.current_text(), "b.csv");
    // -1 clears the current item; item_text past the end gives an empty string.
    l.set_current_index(-1);
    EXPECT_EQ(l.current_index(), -1);
    EXPECT_EQ(l.item_text(5), "");
    l.remove_item(0);
    EXPECT_EQ(l.items(), std::vector<std::string>{"b.csv"});
}

TEST(ShellTextBox, LinesUseCrLf) {
    app();
    ui::TextBox t;
    // Bare LF becomes CR LF and an existing CR LF is kept: "a\r\nb\nc" reads back as
    // "a\r\nb\r\nc".
    t.set_text("a\r\nb\nc");
    EXPECT_EQ(t.text(), "a\r\nb\r\nc");
}

TEST(ShellCommonDialog, ShowAsksThePrompterAndKeepsTheNameOnCancel) {
    app();
    ScriptedPrompter p;
    ScopedPrompter installed(p);
    ui::CommonDialog d(ui::CommonDialog::Kind::Save);
    d.set_filter("文本文档(*.txt)|*.txt");
    d.set_title("请选择要打开的表");
    d.set_default_ext(".txt");
    d.set_file_name("/old/a.txt");
    // Answers queue in order: the first show gets the file, the second the cancel, the third finds
    // nothing scripted.
    p.answer_file("/new/b.txt");
    p.answer_cancel();
    EXPECT_TRUE(d.show());
    EXPECT_EQ(d.file_name(), "/new/b.txt");
    EXPECT_FALSE(d.show());
    EXPECT_EQ(d.file_name(), "/new/b.txt");
    EXPECT_FALSE(d.show());  // nothing scripted: a cancel, counted
    EXPECT_EQ(p.unanswered_file_dialogs(), 1);
    // Each show is recorded, the unanswered one too, and carries the kind, title, filter,
    // extension and file name set beforehand.
    ASSERT_EQ(p.file_requests().size(), 3u);
    EXPECT_TRUE(p.file_requests()[0].save);
    EXPECT_EQ(p.file_requests()[0].title, "请选择要打开的表");
    EXPECT_EQ(p.file_requests()[0].filter, "文本文档(*.txt)|*.txt");
    EXPECT_EQ(p.file_requests()[0].default_ext, ".txt");
    EXPECT_EQ(p.file_requests()[0].file_name, "/old/a.txt");
}

TEST(ShellPrompter, MessagesAndModalDialogsGoThroughTheInstalledPrompter) {
    app();
    ScriptedPrompter p;
    ScopedPrompter installed(p);
    ui::message_box("对比完毕，保存完毕！");
    EXPECT_EQ(p.messages(), std::vector<std::string>{"对比完毕，保存完毕！"});

    QDialog dialog;
    auto* ok = new QPushButton("确定", &dialog);
    ok->setObjectName("确定按钮");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bool seen_visible = false;
    // The handler runs while the dialog is shown; clicking its OK button accepts it and ends
    // run_modal.
    p.on_modal([&](QDialog& d) {
        seen_visible = d.isVisible();
        d.findChild<QPushButton*>("确定按钮")->click();
    });
    EXPECT_EQ(ui::run_modal(dialog), QDialog::Accepted);
    EXPECT_TRUE(seen_visible);
    // With no handler the dialog is left open, which run_modal reports as Rejected; both runs
    // still count.
    p.on_modal(nullptr);
    EXPECT_EQ(ui::run_modal(dialog), QDialog::Rejected);  // left open: rejected
    EXPECT_EQ(p.modal_count(), 2);
}

TEST(ShellPrompter, FilterTextBecomesQtFilter) {
    // A "name|pattern" pair whose name already holds parentheses keeps the name alone; otherwise
    // the patterns follow in parentheses with ";" turned into a space. Pairs are joined by ";;".
    EXPECT_EQ(ui::qt_filter_of("文本文档(*.txt)|*.txt"), "文本文档(*.txt)");
    EXPECT_EQ(ui::qt_filter_of("dBASE III (*.dbf)|*.dbf|Excel2007(*.xlsx)|*.xlsx"),
              "dBASE III (*.dbf);;Excel2007(*.xlsx)");
    EXPECT_EQ(ui::qt_filter_of("Tables|*.xls;*.xlsx"), "Tables (*.xls *.xlsx)");
    EXPECT_EQ(ui::qt_filter_of("All|*"), "All (*)");
    // a closing "|" ends the list; it is no further, unnamed filter
    EXPECT_EQ(ui::qt_filter_of("Excel2007(*.xlsx)|*.xlsx|"), "Excel2007(*.xlsx)");
    EXPECT_EQ(ui::qt_filter_of("dBASE III (*.dbf)|*.dbf|access文件(*.mdb)|*.mdb|"),
              "dBASE III (*.dbf);;access文件(*.mdb)");
    EXPECT_EQ(ui::qt_filter_of(""), "");
}

// A save name typed without an extension gets the extension of the filter selected in the dialog.
TEST(ShellPrompter, SaveNameWithoutExtensionGetsTheSelectedFiltersOne) {
    app();
    // The process id keeps concurrent runs from sharing a folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarnelo_kit_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        int filter;
        const char* typed;
        const char* expect;
    };
    const Case cases[] = {
        {1, "结果", "结果.xls"}, {0, "result", "result.dbf"}, {4, "r", "r.mdb"}, {1, "r.csv", "r.csv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::FileDialogRequest r;
        r.save = true;
        r.filter =
            "dBASE III (*.dbf)|*.dbf|Excel文档(*.xls)|*.xls|CSV文档(逗号分隔符)(*.csv)|*.csv|"
            "文本文档(逗号分隔符)(*.txt)|*.txt|access文件(*.mdb)|*.mdb|";
        r.file_name = (folder / "x").string();
        // choose_file blocks in the dialog's event loop, so this zero-delay timer runs inside it
        // and finds the visible QFileDialog among the top-level widgets.
        QTimer::singleShot(0, [&] {
            QFileDialog* d = nullptr;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(t); f && f->isVisible()) d = f;
            if (!d) {
                ADD_FAILURE() << "no file dialog shown";
                return;
            }
            EXPECT_EQ(d->nameFilters().size(), 5);
            // An index beyond the filters rejects the dialog, so choose_file returns nothing and
            // the ASSERT below fails instead of indexing past the list.
            if (c.filter >= d->nameFilters().size()) {
                QMetaObject::invokeMethod(d, "reject", Qt::DirectConnection);
                return;
            }
            d->selectNameFilter(d->nameFilters()[c.filter]);
            // The signal is emitted by hand, as a user's choice of filter would emit it.
            emit d->filterSelected(d->nameFilters()[c.filter]);
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
            // A direct invocation accepts synchronously, ending choose_file's loop before the
            // timer lambda returns.
            QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
        });
        ui::QtPrompter qt;
        const auto chosen = qt.choose_file(r);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, (folder / c.expect).string());
    }
    std::filesystem::remove_all(folder);
    // The result is the filter's extension without its dot; "*" and a filter of several patterns
    // both give an empty suffix.
    EXPECT_EQ(ui::filter_suffix("All|*|Text|*.txt", 0), "");
    EXPECT_EQ(ui::filter_suffix("All|*|Text|*.txt", 1), "txt");
    EXPECT_EQ(ui::filter_suffix("Tables|*.xls;*.xlsx", 0), "");
}
