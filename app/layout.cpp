/*
 * Builds the main window's pages out of Qt widgets placed at fixed coordinates. Each builder
 * creates its widget with `new` under a parent, so the parent owns and deletes it, and gives it
 * the name from its `Control` declaration so that `find_control` can later find it among the
 * window's children. The public page functions return unparented widgets that the caller must add
 * to a tab widget. The local helpers `source_controls`, `status_group`, `condition_step` and
 * `run_step` supply the pieces that the query, update and delete pages share. Only the hyperlink
 * and the "no connector" label on condition grids get signal connections here; other handlers are
 * connected by name after the window is built.
 */
#include "app/layout.h"

#include "app/pictures.h"
#include "platform/fs/fs.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/grid.h"
#include "platform/ui/label_fit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/text_box.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QUrl>

namespace tarnelo::app::layout {
namespace {}  // namespace

// Delegates creation, geometry and wrapping to `plain_label`, so named and unnamed labels follow
// the same layout rules.
QLabel* label(QWidget* parent, const Control<QLabel>& c, const QString& text, QRect r, bool wrap) {
    QLabel* l = plain_label(parent, text, r, wrap);
    // The object name is the key that `find_control` matches on. A declared label built without it
    // would make a later lookup abort the program through `missing_control`.
    l->setObjectName(object_name(c));
    return l;
}

// Sets no object name, so these captions cannot be looked up later and should only hold fixed
// text.
QLabel* plain_label(QWidget* parent, const QString& text, QRect r, bool wrap) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setWordWrap(wrap);
    // A `QLabel` centres its text vertically by default. Wrapped labels are pinned to the top so
    // that several lines start at the top of their rectangle.
    if (wrap) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QLabel* picture_label(QWidget* parent, const Control<QLabel>& c, const QPixmap& picture, QRect r) {
    auto* l = new QLabel(parent);
    l->setObjectName(object_name(c));
    l->setPixmap(picture);
    l->setGeometry(r);
    return l;
}

QLabel* hyperlink_label(QWidget* parent, const Control<QLabel>& c, const QString& text, QRect r) {
    // The caption is HTML-escaped because the label is rich text, so a `<` or `&` in it appears as
    // typed instead of being read as markup. The `href` value is never read.
    auto* l = new QLabel(QStringLiteral("<a href=\"readme\">%1</a>").arg(text.toHtmlEscaped()), parent);
    l->setObjectName(object_name(c));
    l->setGeometry(r);
    // `linkActivated` fires only for a link in rich text, so the format is forced rather than left
    // for Qt to detect.
    l->setTextFormat(Qt::RichText);
    l->setCursor(Qt::PointingHandCursor);
    // A click on any link opens the README, whatever its `href`. The label is the connection's
    // context object, so the connection ends when the label is destroyed.
    QObject::connect(l, &QLabel::linkActivated, l, [](const QString&) { open_readme(); });
    return l;
}

QPushButton* button(QWidget* parent, const Control<QPushButton>& c, const QString& text, QRect r) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(object_name(c));
    b->setGeometry(r);
    return b;
}

QGroupBox* group_box(QWidget* parent, const Control<QGroupBox>& c, const QString& title, QRect r) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(object_name(c));
    g->setGeometry(r);
    return g;
}

QLineEdit* edit_box(QWidget* parent, const Control<QLineEdit>& c, const QString& text, QRect r) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(object_name(c));
    e->setGeometry(r);
    return e;
}

ui::ListBox* list_box(QWidget* parent, const Control<ui::ListBox>& c, QRect r) {
    auto* l = new ui::ListBox(parent);
    l->setObjectName(object_name(c));
    l->setGeometry(r);
    return l;
}

ui::ComboBox* combo_box(QWidget* parent, const Control<ui::ComboBox>& c, QRect r) {
    auto* b = new ui::ComboBox(parent);
    b->setObjectName(object_name(c));
    b->setGeometry(r);
    return b;
}

ui::CheckBox* check_box(QWidget* parent, const Control<ui::CheckBox>& c, const QString& text, QRect r) {
    auto* b = new ui::CheckBox(text.toStdString(), parent);
    b->setObjectName(object_name(c));
    b->setGeometry(r);
    return b;
}

ui::TextBox* text_box(QWidget* parent, const Control<ui::TextBox>& c, QRect r) {
    auto* t = new ui::TextBox(parent);
    t->setObjectName(object_name(c));
    t->setGeometry(r);
    return t;
}

// `captions` is handed to `set_captions` unchanged. `widths` is applied by position, one entry per
// column.
ui::Grid* grid(QWidget* parent, const Control<ui::Grid>& c, const char* captions, QRect r,
               std::initializer_list<int> widths) {
    auto* g = new ui::Grid(parent);
    g->setObjectName(object_name(c));
    g->set_captions(captions);
    int col = 0;
    // The widths are applied in list order, so {120, 147, 53} gives column 0 a width of 120,
    // column 1 a width of 147 and column 2 a width of 53. Nothing here checks the count of widths
    // against the count of captions.
    for (int w : widths) g->set_column_width(col++, w);
    // Every grid starts with one row. Callers that need more rows, such as `condition_step` and
    // the compare grids, call `set_row_count` again afterwards.
    g->set_row_count(1);
    g->setGeometry(r);
    return g;
}

QTabWidget* tab_widget(QWidget* parent, const Control<QTabWidget>& c, QRect r) {
    auto* t = new QTabWidget(parent);
    t->setObjectName(object_name(c));
    t->setGeometry(r);
    return t;
}

void open_readme() {
    // The path is the program folder plus "/README.md", opened through the desktop's default
    // handler for local files.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fs::program_folder() + "/README.md")));
}

// ---- page 0 and 5 -------------------------------------------------------------------------------------

QWidget* introduction_page() {
    auto* page = new QWidget;
    QLabel* title =
        label(page, ctl::标签12, QStringLiteral("Tarnelo —— 表格数据对比与清理工具"), QRect(16, 10, 720, 34));
    // The font is copied from the label, so only size and weight change and the family is still
    // the window's.
    QFont f = title->font();
    f.setPointSize(15);
    f.setBold(true);
    title->setFont(f);
    // The text is read-only and wraps to the box width. Its line breaks are written as `\r\n`.
    ui::TextBox* text = text_box(page, ctl::编辑框1, QRect(16, 50, 720, 350));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->set_text(
        "Tarnelo 把各种来源的表格读进一个工作库，在那里对比、去重、查询、更新和删除，再把结果另存为新文件。\r\n"
        "\r\n"
        "它能读入的表：dBASE III（.dbf）、Excel 97-2003（.xls）、Excel 2007（.xlsx）、逗号分隔的 .csv、"
        "自定义分隔符的 .txt，以及 Access 数据库（.mdb）。\r\n"
        "\r\n"
        "它能做的事：\r\n"
        "  · 两表对比：按各自选定的一列，找出两表共有的行、表一有而表二没有的行、表二有而表一没有的行；\r\n"
        "  · 单表去重：去掉完全相同的行，或按指定列去重，只留每组的第一行；\r\n"
        "  · 高级查询、高级更新、高级删除：在表格里逐行写好条件，对读入的所有表一起操作，结果另存；\r\n"
        "  · 保存前修改列的数据类型；\r\n"
        "  · 文本行操作：把两列文字粘贴进表A、表B，或直接选 .txt 文件，做去重复、取共有、取差集、合并、"
        "去首尾空格及空行、去半角引号。\r\n"
        "\r\n"
        "用法：点上面的按钮进入对应的页面，先打开文件、再读入数据，然后按需要的按钮操作。"
        "换页或点“清除读入的数据，进行新的操作”会清空已读入的全部数据。\r\n"
        "\r\n"
        "更新记录：\r\n"
        "  1.0  首个版本：快捷操作、高级查询、高级更新、高级删除与文本行操作。\r\n");
    hyperlink_label(page, ctl::超级链接框1, QStringLiteral("查看使用说明（README）"), QRect(16, 408, 300, 24));
    return page;
}

QWidget* about_page() {
    auto* page = new QWidget;
    QLabel* about =
        label(page, ctl::标签13,
              QStringLiteral("Tarnelo 1.0\n\n"
                             "一款对比和清理表格数据的桌面工具：读入表格，对比、去重、查询、更新、删除，"
                             "结果另存为新文件。\n\n"
                             "所有表都先复制进程序目录中的工作库再处理，原文件不会被改动"
                             "（文本行操作中的“去半角引号”“去首尾空格及空行”除外，它们直接改写所选文件）。\n\n"
                             "换页、清除读入的数据或关闭程序时，工作库会被删除。"),
              QRect(40, 40, 670, 260), true);
    // Only the point size changes, to 11; the other font settings come from the label.
    QFont f = about->font();
    f.setPointSize(11);
    about->setFont(f);
    hyperlink_label(page, ctl::超级链接框2, QStringLiteral("查看使用说明（README）"), QRect(40, 320, 300, 24));
    return page;
}

// ---- page control set of a table page --------------------------------------------------------------

namespace {

// Open and read buttons, the seven source options (hidden), the opened-file list and the structure grid.
void source_controls(QWidget* page, const SourceStep& n, const QString& open_caption, const QString& read_caption,
                     int list_height, int tip_space = 0) {
    button(page, n.open_button, open_caption, QRect(8, 8, 110, 30));
    // The read button starts disabled; nothing in this file enables it.
    button(page, n.read_button, read_caption, QRect(126, 8, 110, 30))->setEnabled(false);

    // The options overlap; each set that is shown holds only controls that do not.
    QWidget* opts[] = {
        label(page, n.table_label, QStringLiteral("选择表名"), QRect(8, 48, 80, 22)),
        combo_box(page, n.table_combo, QRect(90, 46, 150, 26)),
        label(page, n.count_label, QStringLiteral("列数"), QRect(252, 48, 34, 22)),
        edit_box(page, n.count_box, QStringLiteral("1"), QRect(288, 46, 60, 26)),
        label(page, n.delimiter_label, QStringLiteral("自定义分隔符"), QRect(8, 48, 80, 22)),
        edit_box(page, n.delimiter_box, QString(), QRect(90, 46, 150, 26)),
        check_box(page, n.header_box, QStringLiteral("第一行作表头"), QRect(252, 46, 120, 26)),
    };
    // All seven options start hidden. The overlaps: `table_label` and `delimiter_label` both sit
    // at (8,48); `table_combo` and `delimiter_box` both sit at x 90; `header_box` spans x 252–372
    // and so covers both `count_label` and `count_box`. The table/count set and the
    // delimiter/header set therefore must not be shown together.
    for (QWidget* w : opts) w->hide();

    plain_label(page, QStringLiteral("已打开的文件"), QRect(8, 80, 200, 20));
    list_box(page, n.opened_list, QRect(8, 100, 200, list_height));
    plain_label(page, QStringLiteral("已读入的列结构"), QRect(216, 80, 336, 20));
    // The grid height leaves room for the change button and an optional tip. With `list_height`
    // 234 and `tip_space` 24, the grid is 180 high and ends at y 280. With 260 and no tip it is
    // 230 high and ends at 330.
    grid(page, n.structure_grid, "列名称|数据类型|字节长度", QRect(216, 100, 336, list_height - 30 - tip_space),
         {120, 147, 53});
    // The button's top is 26 above the list's bottom (100 + `list_height`), so its bottom lines up
    // with the list's. With 234 it sits at y 308.
    button(page, n.change_button, QStringLiteral("修改数据结构（按需）"), QRect(216, 100 + list_height - 26, 170, 26));
}

QGroupBox* status_group(QWidget* page, const StatusGroup& n, const QString& title, QRect r) {
    QGroupBox* g = group_box(page, n.group, title, r);
    // Three equal columns with 8-pixel margins take up 3w + 32 pixels. A group 730 wide gives w =
    // 698/3 = 232, truncated. The captions and lists are children of the group, so their
    // coordinates are relative to the group.
    const int w = (r.width() - 32) / 3;
    // The lists start at y 38 and end 6 pixels above the group's bottom: a group 128 high gives
    // lists 84 high.
    const int h = r.height() - 44;
    plain_label(g, QStringLiteral("已打开的文件"), QRect(8, 20, w, 18));
    plain_label(g, QStringLiteral("文件对应的临时表名"), QRect(16 + w, 20, w, 18));
    plain_label(g, QStringLiteral("对应的列名"), QRect(24 + 2 * w, 20, w, 18));
    list_box(g, n.files, QRect(8, 38, w, h));
    list_box(g, n.temp_tables, QRect(16 + w, 38, w, h));
    list_box(g, n.columns, QRect(24 + 2 * w, 38, w, h));
    return g;
}

// The label follows the first row's connector cell (rows added or removed, scrolled, resized) and is hidden
// while there is no first row or it is scrolled out of sight.
void keep_over_first_connector(ui::Grid& g, QLabel& label) {
    auto place = [&g, &label] {
        // Column 0 is the connector column. `visualRect` is in viewport coordinates, which matches
        // the label because the label is a child of the viewport. With no rows the cell is an
        // empty, invalid `QRect`, so the label is hidden.
        const QRect cell = g.rowCount() > 0 ? g.visualRect(g.model()->index(0, 0)) : QRect();
        // the first row can leave the view only upwards
        const bool shown = cell.isValid() && cell.bottom() > 0;
        if (shown) label.setGeometry(cell);
        label.setVisible(shown);
    };
    QAbstractItemModel* m = g.model();
    // Each of these signals can move or resize the first connector cell. Using the label as
    // context object drops the connections when the label goes away.
    QObject::connect(m, &QAbstractItemModel::rowsInserted, &label, place);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, &label, place);
    QObject::connect(m, &QAbstractItemModel::modelReset, &label, place);
    QObject::connect(g.verticalScrollBar(), &QScrollBar::valueChanged, &label, place);
    QObject::connect(g.horizontalScrollBar(), &QScrollBar::valueChanged, &label, place);
    QObject::connect(g.horizontalHeader(), &QHeaderView::sectionResized, &label, place);
    QObject::connect(g.verticalHeader(), &QHeaderView::sectionResized, &label, place);
    // No signal fires for the state the grid is already in, so the first placement is made
    // directly.
    place();
}

QWidget* condition_step(const ConditionStep& n) {
    auto* page = new QWidget;
    // The five widths add up to 462, inside the grid's 484 so the vertical scroll bar has room.
    ui::Grid* g = grid(page, n.grid, "连接条件| 选择表名 | 选择列名 | 选择条件 |输入自定义内容", QRect(8, 8, 484, 250),
                       {68, 92, 92, 92, 118});
    // The grid starts with two rows instead of the one set by `grid`.
    g->set_row_count(2);
    // lies over the connector cell of the first condition row, which takes no connector
    auto* none = new QLabel(QStringLiteral("—首行无—"), g->viewport());
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: #606060; background: #ececec;"));
    // Clicks pass through the label to the cell underneath it.
    none->setAttribute(Qt::WA_TransparentForMouseEvents);
    keep_over_first_connector(*g, *none);
    button(page, n.add_button, QStringLiteral("增加一列条件"), QRect(502, 8, 112, 30));
    button(page, n.remove_button, QStringLiteral("减少一列条件"), QRect(622, 8, 112, 30));
    check_box(page, n.skip_box, QStringLiteral("跳过此步，我不需要设置条件"), QRect(502, 46, 236, 26));
    QLabel* tip = plain_label(page, QStringLiteral("  小提示：输入完自定义内容后，请记得按下回车键确认"),
                              QRect(502, 76, 236, 38), true);
    ui::fit_label_text(*tip, tip->text());
    ui::TextBox* help = text_box(page, n.help_box, QRect(502, 118, 236, 140));
    help->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    help->setReadOnly(true);
    // The status group sits below the grid (8 + 250 = 258) and spans the page width.
    status_group(page, n.status, QStringLiteral("当前数据状态（供自定义条件时参考）"), QRect(8, 264, 730, 128));
    return page;
}

QWidget* run_step(const RunStep& n, const QString& tip) {
    auto* page = new QWidget;
    // The tip takes most of the page and wraps. The two buttons share a row at y 326 below it.
    label(page, n.tip, tip, QRect(16, 10, 716, 300), true);
    button(page, n.run_button, QStringLiteral("导出最后结果"), QRect(16, 326, 160, 34));
    button(page, n.reset_button, QStringLiteral("清除读入的数据，进行新的操作"), QRect(196, 326, 240, 34));
    return page;
}

QString paragraphs(std::initializer_list<const char*> parts) {
    QStringList out;
    // Each part is decoded as UTF-8, indented by four spaces and separated from the next by a
    // blank line. {"a", "b"} gives "    a\n\n    b", and an empty list gives an empty string.
    for (const char* p : parts) out << QStringLiteral("    ") + QString::fromUtf8(p);
    return out.join(QStringLiteral("\n\n"));
}

}  // namespace

// ---- page 1: 简易操作 and 快捷操作 ----------------------------------------------------------------------

namespace {

QWidget* one_click_page() {
    auto* page = new QWidget;
    label(page, ctl::标签26,
          QStringLiteral("此处为一键导入式傻瓜化操作，适合初级用户，特别是大文本，速度比复制粘贴式操作快！"
                         "两种操作方式没有功能和结果上的区别。"),
          QRect(16, 10, 700, 42), true);
    QGroupBox* single =
        group_box(page, ctl::分组框9, QStringLiteral("此组功能适合单列txt文本使用"), QRect(16, 60, 706, 150));
    const Control<QPushButton> names[] = {ctl::简易去重复, ctl::简易取交集, ctl::简易取B中不含A数,
                                          ctl::简易取A中不含B数, ctl::简易合并AB};
    const char* captions[] = {"去重复行，保留一条", "取AB共有数", "取B中不含A数", "取A中不含B数", "合并AB"};
    // The buttons are 128 wide on a 138 step, which leaves a 10-pixel gap. The captions follow the
    // order of `names`.
    for (int i = 0; i < 5; ++i)
        button(single, names[i], QString::fromUtf8(captions[i]), QRect(12 + i * 138, 34, 128, 32));
    const Control<QLabel> pics[] = {ctl::t_标签1, ctl::t_标签2, ctl::t_标签3, ctl::t_标签4};
    const SetPart parts[] = {SetPart::Overlap, SetPart::OnlyB, SetPart::OnlyA, SetPart::Both};
    // The first button gets no picture, so picture i sits under button i + 1. Its x adds (128 −
    // 52) / 2 = 38 to centre the 52-wide picture. `parts` must stay in the same order as
    // `names[1..4]`.
    for (int i = 0; i < 4; ++i)
        picture_label(single, pics[i], set_picture(parts[i]), QRect(12 + (i + 1) * 138 + 38, 80, 52, 30));
    QGroupBox* any =
        group_box(page, ctl::分组框10, QStringLiteral("此组功能适合任意列txt文本使用"), QRect(16, 224, 706, 90));
    button(any, ctl::简易去引号, QStringLiteral("去半角引号"), QRect(12, 34, 128, 32));
    button(any, ctl::简易去首尾空及空行, QStringLiteral("去首尾空格及空行"), QRect(150, 34, 150, 32));
    return page;
}

QWidget* copy_paste_page() {
    auto* page = new QWidget;
    QFont kai = page->font();
    // The families are tried in order for the three table captions. The size is set to 11 points,
    // and the font is applied only to those captions.
    kai.setFamilies(
        {QStringLiteral("楷体_GB2312"), QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC")});
    kai.setPointSize(11);
    struct Box {
        Control<QLabel> caption_name;
        const char* caption;
        Control<QPushButton> copy_button;
        const char* copy_caption;
        Control<ui::TextBox> box;
    };
    const Box boxes[] = {{ctl::t_表A, "表A", ctl::复制表A, "复制表A", ctl::t_编辑框1},
                         {ctl::t_表B, "表B", ctl::复制表B, "复制表B", ctl::t_编辑框2},
                         {ctl::t_结果表, "结果表", ctl::复制结果表, "复制结果表", ctl::t_编辑框3}};
    for (int i = 0; i < 3; ++i) {
        // Three columns on a 244 step, each with a 236-wide box. Each copy button is right-aligned
        // within its column at x + 140.
        const int x = 8 + i * 244;
        label(page, boxes[i].caption_name, QString::fromUtf8(boxes[i].caption), QRect(x, 6, 80, 24))->setFont(kai);
        button(page, boxes[i].copy_button, QString::fromUtf8(boxes[i].copy_caption), QRect(x + 140, 4, 96, 26));
        text_box(page, boxes[i].box, QRect(x, 34, 236, 196));
    }
    QLabel* note = label(page, ctl::t_总说明,
                         QStringLiteral("* 将需对比的单列数据分别复制粘贴进表A、表B，按所需按钮，即可按行进行对比 *"),
                         QRect(8, 236, 724, 22));
    note->setAlignment(Qt::AlignCenter);
    struct Captioned {
        Control<QPushButton> button;
        const char* caption;
    };
    const Captioned first[] = {{ctl::t_剔除表A重复行, "剔除表A重复行"},
                               {ctl::t_剔除表B重复行, "剔除表B重复行"},
                               {ctl::t_剔除结果表重复行, "剔除结果表重复行"},
                               {ctl::t_清空AB表, "清空AB表"},
                               {ctl::t_去半角引号, "去A表半角引号"}};
    const Captioned second[] = {{ctl::t_取交集, "取AB共有数"},
                                {ctl::t_取B减交集, "取B中不含A数"},
                                {ctl::t_取A减交集, "取A中不含B数"},
                                {ctl::t_取并集, "合并AB"},
                                {ctl::t_去首尾空格及空行, "去A表首尾空格及空行"}};
    // Two rows of five buttons, 138 wide on a 146 step. The second row holds the set operations
    // whose pictures follow.
    for (int i = 0; i < 5; ++i) {
        button(page, first[i].button, QString::fromUtf8(first[i].caption), QRect(8 + i * 146, 262, 138, 28));
        button(page, second[i].button, QString::fromUtf8(second[i].caption), QRect(8 + i * 146, 296, 138, 28));
    }
    const Control<QLabel> pics[] = {ctl::t_标签8, ctl::t_标签7, ctl::t_标签6, ctl::t_标签5};
    const SetPart parts[] = {SetPart::Overlap, SetPart::OnlyB, SetPart::OnlyA, SetPart::Both};
    // Picture i is centred under button `second[i]` by adding (138 − 52) / 2 = 43. `parts` must
    // match the order of the first four entries of `second`.
    for (int i = 0; i < 4; ++i)
        picture_label(page, pics[i], set_picture(parts[i]), QRect(8 + i * 146 + 43, 330, 52, 30));
    return page;
}

QWidget* quick_init_page() {
    auto* page = new QWidget;
    // A `tip_space` of 24 makes the grid 180 high, ending at y 280. This leaves y 282–304 for the
    // tip and 308 for the change button.
    source_controls(page, ctl::quick_source, QStringLiteral("1.打开文件"), QStringLiteral("2.读入数据"), 234, 24);
    // the structure-grid tip sits above its button
    QLabel* tip = label(page, ctl::标签22, QStringLiteral("可双击数据类型，选择需要的类型，再点击下面的按钮修改"),
                        QRect(216, 100 + 234 - 52, 336, 22));
    ui::fit_label_text(*tip, tip->text());
    button(page, ctl::清空全部1, QStringLiteral("清除读入的数据，进行新的操作"), QRect(8, 342, 210, 32));

    // The group sits at x 560, to the right of the structure grid, which ends at 216 + 336 = 552.
    QGroupBox* result =
        group_box(page, ctl::分组框8, QStringLiteral("单表操作可不设置以下内容"), QRect(560, 4, 178, 382));
    plain_label(result, QStringLiteral("设置结果表列"), QRect(8, 20, 160, 18));
    list_box(result, ctl::列表框2, QRect(8, 40, 162, 120));
    button(result, ctl::按钮6, QStringLiteral("3.全部添加"), QRect(8, 164, 78, 28));
    button(result, ctl::按钮2, QStringLiteral("清空结果表"), QRect(92, 164, 78, 28));
    QLabel* hint = label(result, ctl::标签20,
                         QStringLiteral("你可以双击“已读入的列结构”中的不同列名称，以将它设置到结果表中\n\n"
                                        "结果表的意思，就是你最终保存出的表，是包含什么样子的列结构，由你自由设置。\n\n"
                                        "你可以双击“已打开的文件”中的不同文件，来进行切换，以便于选择适合的列名称。"),
                         QRect(8, 198, 164, 180), true);
    // three paragraphs in a narrow column: a half point smaller, so that the gaps between them stay
    QFont f = hint->font();
    f.setPointSizeF(f.pointSizeF() - 0.5);
    hint->setFont(f);
    return page;
}

QWidget* quick_single_table_page() {
    auto* page = new QWidget;
    label(
        page, ctl::标签18,
        QStringLiteral("小技巧：如果读入了多个表，想对其中某个表操作，只要在初始化界面，双击对应的“已打开的文件”即可"),
        QRect(36, 8, 664, 34), true);
    // The three groups are stacked at y 47, 160 and 262, all 664 wide. Their buttons are placed
    // relative to each group.
    QGroupBox* dup = group_box(page, ctl::分组框5, QStringLiteral("重复数据操作"), QRect(36, 47, 664, 100));
    button(dup, ctl::去完全重复, QStringLiteral("删除完全重复记录，只保留一条"), QRect(12, 37, 180, 32));
    button(dup, ctl::快捷删除指定列重复按钮, QStringLiteral("删除指定列重复记录，只保留首条"), QRect(216, 37, 200, 32));
    button(dup, ctl::选出某列重复指定条件次数的数据按钮, QStringLiteral("选不重复和重复指定条件的数据"),
           QRect(440, 37, 200, 32));
    QGroupBox* chars = group_box(page, ctl::分组框6, QStringLiteral("字符数据操作"), QRect(36, 160, 664, 90));
    button(chars, ctl::某列符合指定长度条件的数据按钮, QStringLiteral("选出某列符合指定长度条件的数据"),
           QRect(12, 37, 220, 32));
    QGroupBox* sums = group_box(page, ctl::分组框7, QStringLiteral("分类汇总数据操作"), QRect(36, 262, 664, 90));
    button(sums, ctl::快捷合并相同行值相加, QStringLiteral("合并相同行，指定列值相加，并统计笔数"),
           QRect(12, 37, 270, 32));
    button(sums, ctl::快捷合并相同行统计笔数, QStringLiteral("合并相同行，统计笔数"), QRect(306, 37, 180, 32));
    return page;
}

QWidget* quick_two_table_page() {
    auto* page = new QWidget;
    status_group(page, ctl::quick_status, QStringLiteral("当前数据状态（供参考，可双击查看）"), QRect(8, 8, 364, 162));
    QLabel* steps = label(page, ctl::标签7,
                          QStringLiteral("步骤：\n\n  1.双击“对应的列名”来设置表一对比列\n\n"
                                         "  2.将鼠标单击表二对比列空白处，再双击“对应的列名”来设置表二对比列\n\n"
                                         "  双击文件名或表名，可进行不同表之间的切换"),
                          QRect(396, 6, 304, 120), true);
    // eight lines above the grid at the window's font: the label starts a little higher than the layout's 16
    // and its empty lines are narrower
    ui::fit_label_text(*steps, steps->text());
    ui::Grid* compare =
        grid(page, ctl::超级表格10, "表一对比列          |表二对比列", QRect(381, 128, 348, 43), {172, 172});
    // The grid has two rows, one for each compare column's choice.
    compare->set_row_count(2);
    // Both scroll bars are turned off so that none of the grid's 43 pixels of height goes to a
    // bar.
    compare->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    compare->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label(page, ctl::标签17, QStringLiteral("步骤3：设置完毕后，按下面对应的按钮完成操作。"), QRect(8, 176, 300, 36),
          true);
    button(page, ctl::取交集, QStringLiteral("取表一表二共有数"), QRect(66, 256, 123, 32));
    button(page, ctl::取表一不含表二, QStringLiteral("取表一中不含表二数"), QRect(218, 256, 123, 32));
    button(page, ctl::取表二不含表一, QStringLiteral("取表二中不含表一数"), QRect(382, 256, 123, 32));
    button(page, ctl::取表一和表二的相似数按钮, QStringLiteral("取表一在表二中的相似数"), QRect(546, 256, 146, 32));
    // Each picture is roughly centred under the button above it. For example, 66 + (123 − 52) / 2
    // ≈ 102, and for the wider button 546 + (146 − 52) / 2 ≈ 594. The parts follow the button
    // order: overlap, only A, only B, similar.
    picture_label(page, ctl::标签30, set_picture(SetPart::Overlap), QRect(102, 302, 52, 30));
    picture_label(page, ctl::标签31, set_picture(SetPart::OnlyA), QRect(266, 302, 52, 30));
    picture_label(page, ctl::标签32, set_picture(SetPart::OnlyB), QRect(426, 302, 52, 30));
    picture_label(page, ctl::标签19, set_picture(SetPart::Similar), QRect(594, 302, 52, 30));
    return page;
}

}  // namespace

QWidget* simple_and_quick_page() {
    auto* page = new QWidget;
    // The outer tab widget fills the page. Each inner tab widget, 745 × 424, is parented to a
    // plain widget that then becomes one of the outer tabs.
    QTabWidget* outer = tab_widget(page, ctl::高级选择夹1, QRect(0, 0, 751, 451));
    auto* simple = new QWidget;
    QTabWidget* simple_tabs = tab_widget(simple, ctl::高级选择夹3, QRect(0, 0, 745, 424));
    // The order of `addTab` fixes the tab indexes: one-click is 0 and copy-paste is 1, and
    // likewise below.
    simple_tabs->addTab(one_click_page(), QStringLiteral("一键导入式操作"));
    simple_tabs->addTab(copy_paste_page(), QStringLiteral("复制粘贴式操作"));
    auto* quick = new QWidget;
    QTabWidget* quick_tabs = tab_widget(quick, ctl::高级选择夹2, QRect(0, 0, 745, 424));
    quick_tabs->addTab(quick_init_page(), QStringLiteral("初始化"));
    quick_tabs->addTab(quick_single_table_page(), QStringLiteral("单表操作"));
    quick_tabs->addTab(quick_two_table_page(), QStringLiteral("两表操作"));
    // On the outer tab widget, the simple tab is index 0 and the quick tab is index 1.
    outer->addTab(simple, QStringLiteral("简易操作"));
    outer->addTab(quick, QStringLiteral("快捷操作"));
    return page;
}

// ---- pages 2 to 4 ---------------------------------------------------------------------------------------

QWidget* query_page() {
    auto* page = new QWidget;
    QTabWidget* steps = tab_widget(page, ctl::高级选择夹4, QRect(0, 0, 751, 451));
    auto* first = new QWidget;
    // Without a tip, 260 gives a 230-high structure grid with the change button at y 334. This is
    // the same row as the result-column buttons at x 560.
    source_controls(first, ctl::query_source, QStringLiteral("打开文件"), QStringLiteral("读入数据"), 260);
    plain_label(first, QStringLiteral("设置结果表列"), QRect(560, 80, 178, 20));
    list_box(first, ctl::列表框10, QRect(560, 100, 178, 226));
    button(first, ctl::按钮7, QStringLiteral("全部添加"), QRect(560, 334, 86, 26));
    button(first, ctl::按钮16, QStringLiteral("清空结果表"), QRect(652, 334, 86, 26));
    steps->addTab(first, QStringLiteral("第一步"));
    steps->addTab(condition_step(ctl::query_conditions), QStringLiteral("第二步"));
    steps->addTab(
        run_step(
            ctl::query_run,
            QStringLiteral(
                "    小提示：高级操作系统采用外部左连接的办法，对多个表进行一一关联嵌套。\n\n"
                "    意思即：你可以将读入的多个表看成一个虚表，这些表的数据包含左边第一个表的所有行和第二个表中行数与第一个表行数相等的所有行。\n\n"
                "    因此，最左边的表，即读入的第一个表，行数是绝对完整的。\n\n"
                "    这样做的好处是，避免一个值对应过多条件相符的值，从而产生异常多的重复数据。\n\n"
                "    需要注意的是：条件对比的时候，在某行数据中，如果某列有数据，而另外一列数据为空，条件又是用该列数据和另外一列做对比，那么，因为对比数据为空，将放弃对比结果，不返回值")),
        QStringLiteral("第三步"));
    return page;
}

QWidget* update_page() {
    auto* page = new QWidget;
    QTabWidget* steps = tab_widget(page, ctl::高级选择夹5, QRect(0, 0, 751, 451));
    auto* first = new QWidget;
    // A `list_height` of 170 makes the grid 140 high with the change button at y 244. This leaves
    // y 276 onwards for the update-value label and grid.
    source_controls(first, ctl::update_source, QStringLiteral("打开文件"), QStringLiteral("读入数据"), 170);
    label(first, ctl::标签46,
          QStringLiteral(
              "以下设置欲更新的列数据。需操作的列，从上面对应的列中双击；更新的值可自由输入，也可选择其它表列。"),
          QRect(8, 276, 730, 22));
    ui::Grid* values =
        grid(first, ctl::超级表格5, "需更新的表|需操作的列|等于|更新的值", QRect(8, 300, 560, 90), {120, 170, 50, 196});
    values->set_row_count(2);
    button(first, ctl::增加一列条件按钮2, QStringLiteral("增加一列更新内容"), QRect(580, 300, 150, 30));
    steps->addTab(first, QStringLiteral("第一步"));
    steps->addTab(condition_step(ctl::update_conditions), QStringLiteral("第二步"));
    steps->addTab(
        run_step(
            ctl::update_run,
            paragraphs(
                {"小提示：与高级查询不同，高级更新操作数据的时候，不会采用左连接的方式，而是在所有读入的表中进行查找，条件相符就进行更新操作。",
                 "当有多个值满足条件时，将以最后一个值为准"})),
        QStringLiteral("第三步"));
    return page;
}

QWidget* delete_page() {
    auto* page = new QWidget;
    QTabWidget* steps = tab_widget(page, ctl::高级选择夹6, QRect(0, 0, 751, 451));
    auto* first = new QWidget;
    source_controls(first, ctl::delete_source, QStringLiteral("打开文件"), QStringLiteral("读入数据"), 170);
    // The grid has a single column. Like the compare grid, it is given two rows and no scroll bars
    // below, so it fits its 44-pixel height.
    ui::Grid* target = grid(first, ctl::超级表格8, "需删除的表", QRect(8, 300, 200, 44), {180});
    target->set_row_count(2);
    target->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    target->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label(first, ctl::标签54, QStringLiteral("注意：选择好需删除的表后，记得要按下回车确认"), QRect(218, 310, 420, 24));
    steps->addTab(first, QStringLiteral("第一步"));
    steps->addTab(condition_step(ctl::delete_conditions), QStringLiteral("第二步"));
    steps->addTab(
        run_step(
            ctl::delete_run,
            paragraphs(
                {"小提示：与高级更新类似，高级删除操作数据的时候，不会采用左连接的方式，而是在所有读入的表中进行查找，条件相符就进行删除操作。",
                 "删除是删除满足条件的一行数据，而不是一行中的某列",
                 "如果需要删除一行中的某列，可以用高级更新，更新内容为\"\" 来解决"})),
        QStringLiteral("第三步"));
    return page;
}

}  // namespace tarnelo::app::layout
