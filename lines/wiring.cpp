/*
 * Connects each button of the copy-paste page and of the one-click page to its handler, after
 * installing the built-in drivers. on_click looks up a button's control in the window and binds a
 * plain function to its clicked signal.
 */
#include "lines/wiring.h"

#include "app/main_window.h"
#include "engine/isam/driver.h"
#include "lines/copy_paste.h"
#include "lines/one_click.h"

namespace tarnelo::lines {

namespace {

namespace ctl = app::ctl;

using Handler = void (*)(app::MainWindow&);

void on_click(app::MainWindow& w, const app::Control<QPushButton>& button, Handler h) {
    // The window serves as the connection's context object, so Qt drops the connection when the
    // window is destroyed, and the lambda's reference to it is never used afterwards.
    QObject::connect(w.get(button), &QPushButton::clicked, &w, [&w, h] { h(w); });
}

}  // namespace

void wire_main_window(app::MainWindow& w) {
    // The set operations run on the text driver.
    isam::install_builtin_drivers();

    on_click(w, ctl::t_剔除表A重复行, on_t_剔除表A重复行_clicked);
    on_click(w, ctl::t_剔除表B重复行, on_t_剔除表B重复行_clicked);
    on_click(w, ctl::t_剔除结果表重复行, on_t_剔除结果表重复行_clicked);
    on_click(w, ctl::t_取A减交集, on_t_取A减交集_clicked);
    on_click(w, ctl::t_取B减交集, on_t_取B减交集_clicked);
    on_click(w, ctl::t_取交集, on_t_取交集_clicked);
    on_click(w, ctl::t_取并集, on_t_取并集_clicked);
    on_click(w, ctl::t_去首尾空格及空行, on_t_去首尾空格及空行_clicked);
    on_click(w, ctl::t_去半角引号, on_t_去半角引号_clicked);
    on_click(w, ctl::复制表A, on_复制表A_clicked);
    on_click(w, ctl::复制表B, on_复制表B_clicked);
    on_click(w, ctl::复制结果表, on_复制结果表_clicked);
    on_click(w, ctl::t_清空AB表, on_t_清空AB表_clicked);

    on_click(w, ctl::简易去重复, on_简易去重复_clicked);
    on_click(w, ctl::简易取交集, on_简易取交集_clicked);
    on_click(w, ctl::简易取B中不含A数, on_简易取B中不含A数_clicked);
    on_click(w, ctl::简易取A中不含B数, on_简易取A中不含B数_clicked);
    on_click(w, ctl::简易合并AB, on_简易合并AB_clicked);
    on_click(w, ctl::简易去引号, on_简易去引号_clicked);
    on_click(w, ctl::简易去首尾空及空行, on_简易去首尾空及空行_clicked);
}

}  // namespace tarnelo::lines
