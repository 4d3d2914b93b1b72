/*
 * Binds the quick page's controls to their handlers on the main window: one double-click handler
 * on 列表框3, and ten click handlers, one for each button of the comparisons, the duplicate removals
 * and the four single-table dialogs.
 */
#include "quick/wiring.h"

#include "app/handler_wiring.h"
#include "app/main_window.h"
#include "quick/compare.h"
#include "quick/dedupe.h"
#include "quick/dialogs.h"

namespace tarnelo::quick {

namespace ctl = app::ctl;

using app::on_click;
using app::on_double_click;

// This only registers the handlers. Nothing runs until the user clicks or double-clicks.
void wire_main_window(app::MainWindow& w) {
    on_double_click(w, ctl::列表框3, on_列表框3_double_clicked);
    on_click(w, ctl::取交集, on_取交集_clicked);
    on_click(w, ctl::取表一不含表二, on_取表一不含表二_clicked);
    on_click(w, ctl::取表二不含表一, on_取表二不含表一_clicked);
    on_click(w, ctl::取表一和表二的相似数按钮, on_取表一和表二的相似数按钮_clicked);
    on_click(w, ctl::去完全重复, on_去完全重复_clicked);
    on_click(w, ctl::快捷删除指定列重复按钮, on_快捷删除指定列重复按钮_clicked);
    on_click(w, ctl::快捷合并相同行统计笔数, on_快捷合并相同行统计笔数_clicked);
    on_click(w, ctl::快捷合并相同行值相加, on_快捷合并相同行值相加_clicked);
    on_click(w, ctl::选出某列重复指定条件次数的数据按钮, on_选出某列重复指定条件次数的数据按钮_clicked);
    on_click(w, ctl::某列符合指定长度条件的数据按钮, on_某列符合指定长度条件的数据按钮_clicked);
}

}  // namespace tarnelo::quick
