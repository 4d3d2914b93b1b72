/*
 * Builds the frameless main window by hand and handles its start-up, its closing and dragging it
 * by the title strip. The constructor paints and places every control through build(), giving each
 * one a name from layout::object_name so that later lookups by control name find it. It then calls
 * wire_shell_handlers, which looks those controls up, so build must run first.
 * on_main_window_created runs after show() in main. closeEvent resets the workspace before
 * emitting closed, and main quits on that signal because the program does not quit when its last
 * window closes.
 */
#include "app/main_window.h"

#include "app/layout.h"
#include "app/pictures.h"
#include "app/shell.h"
#include "platform/process/process.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QTabBar>

#include <cstdio>
#include <cstdlib>

namespace tarnelo::app {
namespace {

// Set by each constructor, so it names the window made last; MainWindow::instance() reads it.
MainWindow* g_instance = nullptr;

struct NavButton {
    Control<ui::PictureButton> button;
    NavSymbol symbol;
    const char* caption;
};

constexpr NavButton kNavButtons[] = {{ctl::图形按钮2, NavSymbol::Quick, "快捷操作"},
                                     {ctl::图形按钮3, NavSymbol::Query, "高级查询"},
                                     {ctl::图形按钮4, NavSymbol::Update, "高级更新"},
                                     {ctl::图形按钮5, NavSymbol::Delete, "高级删除"},
                                     {ctl::图形按钮6, NavSymbol::About, "关于软件"}};

}  // namespace

MainWindow::MainWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    g_instance = this;
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("Tarnelo"));
    setWindowIcon(app_icon());
    setFixedSize(kWidth, kHeight);
    QFont f = font();
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")});
    f.setPointSizeF(9);
    setFont(f);
    setAutoFillBackground(true);
    build();
    wire_shell_handlers(*this);
}

MainWindow::~MainWindow() {
    // Cleared only when this window is still the recorded one, so destroying an older window
    // leaves a newer one reachable.
    if (g_instance == this) g_instance = nullptr;
}

MainWindow* MainWindow::instance() { return g_instance; }

// Writes the owner and the control name to stderr, then ends the process; the precision argument
// bounds each print, so the string_views need not end in a null.
void missing_control(std::string_view owner, std::string_view name) {
    std::fprintf(stderr, "%.*s has no control %.*s of that kind\n", static_cast<int>(owner.size()), owner.data(),
                 static_cast<int>(name.size()), name.data());
    std::abort();
}

void MainWindow::build() {
    // title strip, drawn by the window itself
    QLabel* strip = layout::picture_label(this, ctl::标签4, title_strip_picture(kWidth, 24), QRect(0, 0, kWidth, 24));
    // Qt stacks later siblings over earlier ones, so this lies above the strip; its picture is
    // transparent apart from the waves, so the strip shows through.
    QLabel* decoration =
        layout::picture_label(this, ctl::标签5, title_decoration_picture(360, 24), QRect(300, 0, 360, 24));
    QLabel* icon = layout::picture_label(this, ctl::图片框1, icon_picture(24), QRect(0, 0, 24, 24));
    QLabel* name = layout::label(this, ctl::透明标签1, QStringLiteral("Tarnelo 1.0"), QRect(30, 0, 240, 24));
    // Translucent, with a transparent background, so the strip's gradient stays visible behind the
    // text.
    name->setAttribute(Qt::WA_TranslucentBackground);
    name->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));
    for (QWidget* w : {static_cast<QWidget*>(strip), static_cast<QWidget*>(decoration), static_cast<QWidget*>(icon),
                       static_cast<QWidget*>(name)})
        w->installEventFilter(this);

    // With kWidth 784 the minimise button spans x 720 to 751 and the close button 752 to 783, both
    // 24 high like the strip.
    auto* minimise = new ui::PictureButton(this);
    minimise->setObjectName(layout::object_name(ctl::最小化按钮));
    minimise->set_pictures(minimise_picture(false), minimise_picture(true));
    minimise->setGeometry(kWidth - 64, 0, 32, 24);
    auto* close_button = new ui::PictureButton(this);
    close_button->setObjectName(layout::object_name(ctl::图形按钮1));
    close_button->set_pictures(close_picture(false), close_picture(true));
    close_button->setGeometry(kWidth - 32, 0, 32, 24);

    // navigation row
    int x = 15;
    // x runs 15, 105, 195, 285, 375: each 80-wide button leaves a 10-pixel gap before the next.
    for (const auto& nav : kNavButtons) {
        auto* b = new ui::PictureButton(this);
        b->setObjectName(layout::object_name(nav.button));
        const QString caption = QString::fromUtf8(nav.caption);
        b->set_pictures(navigation_picture(nav.symbol, caption, false), navigation_picture(nav.symbol, caption, true));
        b->setToolTip(caption);
        b->setGeometry(x, 28, 80, 80);
        x += 90;
    }

    // body
    QTabWidget* body = layout::tab_widget(this, ctl::选择夹1, QRect(15, 112, 755, 455));
    body->tabBar()->hide();  // pages change only through the navigation buttons
    // Index 0 is the introduction, which no navigation button reaches; indices 1 to 5 are the
    // pages that navigate selects in shell_handlers.cpp.
    body->addTab(layout::introduction_page(), QStringLiteral("0"));
    body->addTab(layout::simple_and_quick_page(), QStringLiteral("1"));
    body->addTab(layout::query_page(), QStringLiteral("2"));
    body->addTab(layout::update_page(), QStringLiteral("3"));
    body->addTab(layout::delete_page(), QStringLiteral("4"));
    body->addTab(layout::about_page(), QStringLiteral("5"));
    body->setCurrentIndex(0);

    // frame and foot
    const QString line = QStringLiteral("background: #1f4e79;");
    // One-pixel lines down the left and right edges and along the bottom, starting below the
    // 24-high title strip; they draw the border that a frameless window lacks.
    layout::label(this, ctl::标签9, QString(), QRect(0, 24, 1, kHeight - 24))->setStyleSheet(line);
    layout::label(this, ctl::标签10, QString(), QRect(kWidth - 1, 24, 1, kHeight - 24))->setStyleSheet(line);
    layout::label(this, ctl::标签11, QString(), QRect(0, kHeight - 1, kWidth, 1))->setStyleSheet(line);
    layout::label(this, ctl::标签8, QStringLiteral("使用说明：程序目录下的 README.md"), QRect(15, 572, 380, 20));
    // Right-aligned in a box that ends 15 pixels from the right edge: x = 784 - 315 = 469.
    QLabel* motto = layout::label(this, ctl::标签6, QStringLiteral("数据操作利器，办公好帮手"),
                                  QRect(kWidth - 15 - 300, 572, 300, 20));
    motto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // non-visual controls
    (new ui::CommonDialog(ui::CommonDialog::Kind::Open, this))->setObjectName(layout::object_name(ctl::通用对话框7));
    (new ui::CommonDialog(ui::CommonDialog::Kind::Save, this))->setObjectName(layout::object_name(ctl::通用对话框8));
    // A third open dialog, limited to text files; reset_workspace sets the six-format filter only
    // on 通用对话框7 and 8, so this one keeps its own filter.
    auto* text_dialog = new ui::CommonDialog(ui::CommonDialog::Kind::Open, this);
    text_dialog->setObjectName(layout::object_name(ctl::简易通用对话框));
    text_dialog->set_filter("文本文档(*.txt)|*.txt");
    text_dialog->set_default_ext(".txt");
    // Kept in a member because tray_icon() hands it out and on_main_window_created shows it.
    tray_ = new ui::TrayIcon(this);
    tray_->setObjectName(layout::object_name(ctl::托盘图标));
}

void MainWindow::on_main_window_created() {
    // 1. ask for the highest class; most users may not raise it, which is fine
    (void)process::set_process_priority(static_cast<std::uintptr_t>(winId()), process::REALTIME_PRIORITY_CLASS);
    // 2. the window's icon in the notification area, no tip
    tray_->show(windowIcon());
    // 3. Qt needs no further set-up here
    // 4. start clean: a working database left by an earlier run goes
    reset_workspace(*this);
}

// The reset runs before the event is accepted, so the working database files are gone before the
// program ends; main connects closed queued, so quitting waits until this handler returns.
void MainWindow::closeEvent(QCloseEvent* event) {
    on_main_window_closing(*this);
    event->accept();
    emit closed();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // the title strip moves the window
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            dragging_ = true;
            // Cursor offset from the window's top-left: a press at global (500, 300) with the
            // window at (400, 280) gives (100, 20), and a later move to (520, 310) puts the window
            // at (420, 290).
            drag_offset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Also checks the held buttons, so a move after the left button is up does not drag even
        // while dragging_ is still set.
        if (dragging_ && (e->buttons() & Qt::LeftButton)) {
            move(e->globalPosition().toPoint() - drag_offset_);
            return true;
        }
        break;
    }
    // The release is not consumed and falls through to the base filter.
    case QEvent::MouseButtonRelease: dragging_ = false; break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarnelo::app
