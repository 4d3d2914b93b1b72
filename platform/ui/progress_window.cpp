/*
 * Keeps one frameless, stay-on-top tool window behind a guarded pointer, built on the first load
 * and deleted on destroy, and centres it on the owner window or the primary screen each time it is
 * shown. The shown flag is set even without a QApplication, so load and destroy pair up alike with
 * or without a GUI.
 */
#include "platform/ui/progress_window.h"

#include "platform/ui/prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tarnelo::ui {
namespace {

// QPointer turns null when the window is deleted, so the checks below see a deleted window as
// absent.
QPointer<QWidget> g_window;
bool g_shown = false;  // also kept where no GUI exists (library tests without QApplication)

QWidget* make_window() {
    auto* w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setObjectName(QStringLiteral("进度窗口"));
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFixedSize(269, 120);
    w->setStyleSheet(QStringLiteral("QWidget#进度窗口 { background: #f4f7fb; border: 1px solid #5b7fa8; }"));
    auto* first = new QLabel(QStringLiteral("系统正在处理中…"), w);
    first->setObjectName(QStringLiteral("标签1"));
    QFont song(QStringLiteral("SimSun"));
    song.setFamilies(
        {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    song.setPointSize(12);
    first->setFont(song);
    first->setAlignment(Qt::AlignCenter);
    first->setGeometry(10, 28, 249, 28);
    auto* second = new QLabel(QStringLiteral("请耐心等待，时间长短取决于数据量"), w);
    second->setObjectName(QStringLiteral("标签2"));
    second->setAlignment(Qt::AlignCenter);
    second->setGeometry(6, 66, 257, 24);
    return w;
}

void place(QWidget* w) {
    const QWidget* over = owner_window(w);
    // With no owner and no screen an 800 by 600 area is used; its centre (399, 299) puts the 269
    // by 120 window at (265, 239).
    QRect area = over ? over->frameGeometry()
                      : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 800, 600));
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

void load_progress_window() {
    g_shown = true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // A load while the window is visible changes nothing, so it is not moved or painted again.
    if (g_window && g_window->isVisible()) return;
    if (!g_window) g_window = make_window();
    place(g_window);
    g_window->show();
    // The work that follows holds the GUI thread, so the window is painted now: wait (briefly) for the
    // window system to map it, handling no user input meanwhile, then paint it synchronously.
    QElapsedTimer waited;
    waited.start();
    // The wait ends once the window is exposed, has no native handle, or 300 ms have passed, so a
    // window system that never exposes it holds the caller for about that long at most.
    while (g_window->windowHandle() && !g_window->windowHandle()->isExposed() && waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    g_window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void destroy_progress_window() {
    if (!g_shown) return;
    g_shown = false;
    // Deleting nulls g_window, so the next load builds a new window.
    if (g_window) delete g_window.data();
}

bool progress_window_shown() { return g_shown; }

}  // namespace tarnelo::ui
