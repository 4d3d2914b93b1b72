// Every control of the main window, declared once: its name (the Qt objectName), its widget type and the page it
// lives on. Code reaches a control through its declaration, window.get(ctl::列表框1), so that a wrong name or a
// wrong type does not compile. The layout builds each control from the same declaration, and routines that treat
// a whole kind of control (the reset, the tests) iterate ctl::all<W> instead of listing names again.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

// Declarations are enough here: Control<W> keeps W only as a type alias, and collect compares
// types with std::is_same_v, so no complete widget type is needed in this header.
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarnelo::ui {
class CheckBox;
class ComboBox;
class CommonDialog;
class Grid;
class ListBox;
class PictureButton;
class TextBox;
class TrayIcon;
}  // namespace tarnelo::ui

namespace tarnelo::app {

// Where controls live: the window's own frame, each page of 选择夹1 and each page of the inner tab controls.
enum class PageId {
    Shell,             // title strip, navigation row, 选择夹1, the foot, the non-visual controls
    Introduction,      // page 0
    // SimpleAndQuick, Simple, Quick and all their inner pages map to page 1, so is_table_page has
    // to list the Quick group by name to keep Simple's pages out.
    SimpleAndQuick,    // page 1, holding 高级选择夹1
    Simple,            // 简易操作, holding 高级选择夹3
    OneClick,          // 一键导入式操作
    CopyPaste,         // 复制粘贴式操作
    Quick,             // 快捷操作, holding 高级选择夹2
    QuickInit,         // 初始化
    QuickSingleTable,  // 单表操作
    QuickTwoTable,     // 两表操作
    // Each advanced page has the same shape: the page holding the inner tabs, then its source,
    // conditions and run steps, which the ctl::*_source, *_conditions and *_run bundles below
    // mirror.
    Query,             // page 2, holding 高级选择夹4
    QuerySource,       // its 第一步
    QueryConditions,   // its 第二步
    QueryRun,          // its 第三步
    Update,            // page 3, holding 高级选择夹5
    UpdateSource,
    UpdateConditions,
    UpdateRun,
    Delete,  // page 4, holding 高级选择夹6
    DeleteSource,
    DeleteConditions,
    DeleteRun,
    About,        // page 5
    QuickDialog,  // the single-table dialogs of 单表操作 (quick/dialogs.h declares their units)
};

// The page of 选择夹1 an inner page belongs to (0 to 5); the shell and the dialogs give -1.
constexpr int main_page_of(PageId p) {
    // The switch has no default label, so an enumerator added to PageId but not listed here falls
    // through to the trailing return -1. Example: main_page_of(PageId::UpdateRun) reaches the
    // Update group and gives 3.
    switch (p) {
    case PageId::Introduction: return 0;
    case PageId::SimpleAndQuick:
    case PageId::Simple:
    case PageId::OneClick:
    case PageId::CopyPaste:
    case PageId::Quick:
    case PageId::QuickInit:
    case PageId::QuickSingleTable:
    case PageId::QuickTwoTable: return 1;
    case PageId::Query:
    case PageId::QuerySource:
    case PageId::QueryConditions:
    case PageId::QueryRun: return 2;
    case PageId::Update:
    case PageId::UpdateSource:
    case PageId::UpdateConditions:
    case PageId::UpdateRun: return 3;
    case PageId::Delete:
    case PageId::DeleteSource:
    case PageId::DeleteConditions:
    case PageId::DeleteRun: return 4;
    case PageId::About: return 5;
    case PageId::Shell:
    case PageId::QuickDialog: return -1;
    }
    // Reached only when p holds a value that no enumerator names, such as one cast from an
    // out-of-range integer.
    return -1;
}

// The four pages that read tables into the working database: 快捷操作 and the three advanced pages.
constexpr bool is_table_page(PageId p) {
    // Worked cases: QuickTwoTable hits a listed case and gives true; Simple falls to default,
    // where main_page_of is 1, so false; DeleteSource gives 4, so true; QuickDialog gives -1, so
    // false. Query, Update and Delete themselves also give true.
    switch (p) {
    case PageId::Quick:
    case PageId::QuickInit:
    case PageId::QuickSingleTable:
    case PageId::QuickTwoTable: return true;
    default: return main_page_of(p) >= 2 && main_page_of(p) <= 4;
    }
}

// The first step of a table page: open, read, the source options, the structure grid.
constexpr bool is_source_step(PageId p) {
    // QuickInit counts as the quick page's first step because every control of ctl::quick_source,
    // from 按钮5 to 按钮3, is declared on QuickInit.
    return p == PageId::QuickInit || p == PageId::QuerySource || p == PageId::UpdateSource || p == PageId::DeleteSource;
}

// The condition step of an advanced page.
constexpr bool is_condition_step(PageId p) {
    // No quick page value qualifies; these three are the pages on which every control of
    // query_conditions, update_conditions and delete_conditions is declared.
    return p == PageId::QueryConditions || p == PageId::UpdateConditions || p == PageId::DeleteConditions;
}

// A compile-time handle on one control: the widget type rides in the template argument, so two
// controls of different types are different types and cannot be mixed up. Control<W> is a literal
// aggregate, which lets the ctl:: constants and the arrays built by collect be constexpr.
template <class W>
struct Control {
    // Views the string literal that #name makes in TARNELO_DECLARE_CONTROL; a literal has static
    // storage, so the view never dangles, and it always spells the same identifier as the ctl::
    // constant.
    std::string_view name;
    // A value-initialized Control, as in collect's array before it is filled, holds PageId::Shell,
    // the first enumerator, and an empty name.
    PageId page;
    using Widget = W;
};

// The main window's controls: X(name, widget type, page).
#define TARNELO_MAIN_WINDOW_CONTROLS(X)                                  \
    /* the frame */                                                      \
    X(标签4, QLabel, Shell)                                              \
    X(标签5, QLabel, Shell)                                              \
    X(图片框1, QLabel, Shell)                                            \
    X(透明标签1, QLabel, Shell)                                          \
    X(最小化按钮, ui::PictureButton, Shell)                              \
    X(图形按钮1, ui::PictureButton, Shell)                               \
    X(图形按钮2, ui::PictureButton, Shell)                               \
    X(图形按钮3, ui::PictureButton, Shell)                               \
    X(图形按钮4, ui::PictureButton, Shell)                               \
    X(图形按钮5, ui::PictureButton, Shell)                               \
    X(图形按钮6, ui::PictureButton, Shell)                               \
    X(选择夹1, QTabWidget, Shell)                                        \
    X(标签9, QLabel, Shell)                                              \
    X(标签10, QLabel, Shell)                                             \
    X(标签11, QLabel, Shell)                                             \
    X(标签8, QLabel, Shell)                                              \
    X(标签6, QLabel, Shell)                                              \
    X(通用对话框7, ui::CommonDialog, Shell)                              \
    X(通用对话框8, ui::CommonDialog, Shell)                              \
    X(简易通用对话框, ui::CommonDialog, Shell)                           \
    X(托盘图标, ui::TrayIcon, Shell)                                     \
    /* page 0 */                                                         \
    X(标签12, QLabel, Introduction)                                      \
    X(编辑框1, ui::TextBox, Introduction)                                \
    X(超级链接框1, QLabel, Introduction)                                 \
    /* page 1 */                                                         \
    X(高级选择夹1, QTabWidget, SimpleAndQuick)                           \
    X(高级选择夹3, QTabWidget, Simple)                                   \
    X(标签26, QLabel, OneClick)                                          \
    X(分组框9, QGroupBox, OneClick)                                      \
    X(简易去重复, QPushButton, OneClick)                                 \
    X(简易取交集, QPushButton, OneClick)                                 \
    X(简易取B中不含A数, QPushButton, OneClick)                           \
    X(简易取A中不含B数, QPushButton, OneClick)                           \
    X(简易合并AB, QPushButton, OneClick)                                 \
    X(t_标签1, QLabel, OneClick)                                         \
    X(t_标签2, QLabel, OneClick)                                         \
    X(t_标签3, QLabel, OneClick)                                         \
    X(t_标签4, QLabel, OneClick)                                         \
    X(分组框10, QGroupBox, OneClick)                                     \
    X(简易去引号, QPushButton, OneClick)                                 \
    X(简易去首尾空及空行, QPushButton, OneClick)                         \
    X(t_表A, QLabel, CopyPaste)                                          \
    X(t_表B, QLabel, CopyPaste)                                          \
    X(t_结果表, QLabel, CopyPaste)                                       \
    X(复制表A, QPushButton, CopyPaste)                                   \
    X(复制表B, QPushButton, CopyPaste)                                   \
    X(复制结果表, QPushButton, CopyPaste)                                \
    X(t_编辑框1, ui::TextBox, CopyPaste)                                 \
    X(t_编辑框2, ui::TextBox, CopyPaste)                                 \
    X(t_编辑框3, ui::TextBox, CopyPaste)                                 \
    X(t_总说明, QLabel, CopyPaste)                                       \
    X(t_剔除表A重复行, QPushButton, CopyPaste)                           \
    X(t_剔除表B重复行, QPushButton, CopyPaste)                           \
    X(t_剔除结果表重复行, QPushButton, CopyPaste)                        \
    X(t_清空AB表, QPushButton, CopyPaste)                                \
    X(t_去半角引号, QPushButton, CopyPaste)                              \
    X(t_取交集, QPushButton, CopyPaste)                                  \
    X(t_取B减交集, QPushButton, CopyPaste)                               \
    X(t_取A减交集, QPushButton, CopyPaste)                               \
    X(t_取并集, QPushButton, CopyPaste)                                  \
    X(t_去首尾空格及空行, QPushButton, CopyPaste)                        \
    X(t_标签8, QLabel, CopyPaste)                                        \
    X(t_标签7, QLabel, CopyPaste)                                        \
    X(t_标签6, QLabel, CopyPaste)                                        \
    X(t_标签5, QLabel, CopyPaste)                                        \
    X(高级选择夹2, QTabWidget, Quick)                                    \
    X(按钮5, QPushButton, QuickInit)                                     \
    X(按钮4, QPushButton, QuickInit)                                     \
    X(cx选择表名7, QLabel, QuickInit)                                    \
    X(cx选择表名8, ui::ComboBox, QuickInit)                              \
    X(cx列数7, QLabel, QuickInit)                                        \
    X(cx列数8, QLineEdit, QuickInit)                                     \
    X(cx自定义分隔符7, QLabel, QuickInit)                                \
    X(cx自定义分隔符8, QLineEdit, QuickInit)                             \
    X(选择框1, ui::CheckBox, QuickInit)                                  \
    X(列表框1, ui::ListBox, QuickInit)                                   \
    X(超级表格9, ui::Grid, QuickInit)                                    \
    X(按钮3, QPushButton, QuickInit)                                     \
    X(标签22, QLabel, QuickInit)                                         \
    X(清空全部1, QPushButton, QuickInit)                                 \
    X(分组框8, QGroupBox, QuickInit)                                     \
    X(列表框2, ui::ListBox, QuickInit)                                   \
    X(按钮6, QPushButton, QuickInit)                                     \
    X(按钮2, QPushButton, QuickInit)                                     \
    X(标签20, QLabel, QuickInit)                                         \
    X(标签18, QLabel, QuickSingleTable)                                  \
    X(分组框5, QGroupBox, QuickSingleTable)                              \
    X(去完全重复, QPushButton, QuickSingleTable)                         \
    X(快捷删除指定列重复按钮, QPushButton, QuickSingleTable)             \
    X(选出某列重复指定条件次数的数据按钮, QPushButton, QuickSingleTable) \
    X(分组框6, QGroupBox, QuickSingleTable)                              \
    X(某列符合指定长度条件的数据按钮, QPushButton, QuickSingleTable)     \
    X(分组框7, QGroupBox, QuickSingleTable)                              \
    X(快捷合并相同行值相加, QPushButton, QuickSingleTable)               \
    X(快捷合并相同行统计笔数, QPushButton, QuickSingleTable)             \
    X(分组框4, QGroupBox, QuickTwoTable)                                 \
    X(列表框4, ui::ListBox, QuickTwoTable)                               \
    X(隐藏列表框3, ui::ListBox, QuickTwoTable)                           \
    X(列表框3, ui::ListBox, QuickTwoTable)                               \
    X(标签7, QLabel, QuickTwoTable)                                      \
    X(超级表格10, ui::Grid, QuickTwoTable)                               \
    X(标签17, QLabel, QuickTwoTable)                                     \
    X(取交集, QPushButton, QuickTwoTable)                                \
    X(取表一不含表二, QPushButton, QuickTwoTable)                        \
    X(取表二不含表一, QPushButton, QuickTwoTable)                        \
    X(取表一和表二的相似数按钮, QPushButton, QuickTwoTable)              \
    X(标签30, QLabel, QuickTwoTable)                                     \
    X(标签31, QLabel, QuickTwoTable)                                     \
    X(标签32, QLabel, QuickTwoTable)                                     \
    X(标签19, QLabel, QuickTwoTable)                                     \
    /* page 2 */                                                         \
    X(高级选择夹4, QTabWidget, Query)                                    \
    X(按钮13, QPushButton, QuerySource)                                  \
    X(按钮14, QPushButton, QuerySource)                                  \
    X(cx选择表名1, QLabel, QuerySource)                                  \
    X(cx选择表名2, ui::ComboBox, QuerySource)                            \
    X(cx列数1, QLabel, QuerySource)                                      \
    X(cx列数2, QLineEdit, QuerySource)                                   \
    X(cx自定义分隔符1, QLabel, QuerySource)                              \
    X(cx自定义分隔符2, QLineEdit, QuerySource)                           \
    X(选择框3, ui::CheckBox, QuerySource)                                \
    X(列表框8, ui::ListBox, QuerySource)                                 \
    X(超级表格1, ui::Grid, QuerySource)                                  \
    X(按钮15, QPushButton, QuerySource)                                  \
    X(列表框10, ui::ListBox, QuerySource)                                \
    X(按钮7, QPushButton, QuerySource)                                   \
    X(按钮16, QPushButton, QuerySource)                                  \
    X(超级表格2, ui::Grid, QueryConditions)                              \
    X(增加一列条件按钮, QPushButton, QueryConditions)                    \
    X(减少一列条件按钮2, QPushButton, QueryConditions)                   \
    X(选择框4, ui::CheckBox, QueryConditions)                            \
    X(提示编辑框, ui::TextBox, QueryConditions)                          \
    X(分组框1, QGroupBox, QueryConditions)                               \
    X(列表框11, ui::ListBox, QueryConditions)                            \
    X(隐藏列表框, ui::ListBox, QueryConditions)                          \
    X(列表框9, ui::ListBox, QueryConditions)                             \
    X(标签43, QLabel, QueryRun)                                          \
    X(按钮1, QPushButton, QueryRun)                                      \
    X(清空全部3, QPushButton, QueryRun)                                  \
    /* page 3 */                                                         \
    X(高级选择夹5, QTabWidget, Update)                                   \
    X(按钮19, QPushButton, UpdateSource)                                 \
    X(按钮18, QPushButton, UpdateSource)                                 \
    X(cx选择表名3, QLabel, UpdateSource)                                 \
    X(cx选择表名4, ui::ComboBox, UpdateSource)                           \
    X(cx列数3, QLabel, UpdateSource)                                     \
    X(cx列数4, QLineEdit, UpdateSource)                                  \
    X(cx自定义分隔符3, QLabel, UpdateSource)                             \
    X(cx自定义分隔符4, QLineEdit, UpdateSource)                          \
    X(选择框5, ui::CheckBox, UpdateSource)                               \
    X(列表框12, ui::ListBox, UpdateSource)                               \
    X(超级表格3, ui::Grid, UpdateSource)                                 \
    X(按钮17, QPushButton, UpdateSource)                                 \
    X(标签46, QLabel, UpdateSource)                                      \
    X(超级表格5, ui::Grid, UpdateSource)                                 \
    X(增加一列条件按钮2, QPushButton, UpdateSource)                      \
    X(超级表格4, ui::Grid, UpdateConditions)                             \
    X(增加一列条件按钮1, QPushButton, UpdateConditions)                  \
    X(减少一列条件按钮3, QPushButton, UpdateConditions)                  \
    X(选择框6, ui::CheckBox, UpdateConditions)                           \
    X(提示编辑框1, ui::TextBox, UpdateConditions)                        \
    X(分组框2, QGroupBox, UpdateConditions)                              \
    X(列表框15, ui::ListBox, UpdateConditions)                           \
    X(隐藏列表框1, ui::ListBox, UpdateConditions)                        \
    X(列表框14, ui::ListBox, UpdateConditions)                           \
    X(标签51, QLabel, UpdateRun)                                         \
    X(按钮20, QPushButton, UpdateRun)                                    \
    X(清空全部4, QPushButton, UpdateRun)                                 \
    /* page 4 */                                                         \
    X(高级选择夹6, QTabWidget, Delete)                                   \
    X(按钮23, QPushButton, DeleteSource)                                 \
    X(按钮22, QPushButton, DeleteSource)                                 \
    X(cx选择表名5, QLabel, DeleteSource)                                 \
    X(cx选择表名6, ui::ComboBox, DeleteSource)                           \
    X(cx列数5, QLabel, DeleteSource)                                     \
    X(cx列数6, QLineEdit, DeleteSource)                                  \
    X(cx自定义分隔符5, QLabel, DeleteSource)                             \
    X(cx自定义分隔符6, QLineEdit, DeleteSource)                          \
    X(选择框7, ui::CheckBox, DeleteSource)                               \
    X(列表框13, ui::ListBox, DeleteSource)                               \
    X(超级表格6, ui::Grid, DeleteSource)                                 \
    X(按钮21, QPushButton, DeleteSource)                                 \
    X(超级表格8, ui::Grid, DeleteSource)                                 \
    X(标签54, QLabel, DeleteSource)                                      \
    X(超级表格7, ui::Grid, DeleteConditions)                             \
    X(增加一列条件按钮3, QPushButton, DeleteConditions)                  \
    X(减少一列条件按钮4, QPushButton, DeleteConditions)                  \
    X(选择框8, ui::CheckBox, DeleteConditions)                           \
    X(提示编辑框2, ui::TextBox, DeleteConditions)                        \
    X(分组框3, QGroupBox, DeleteConditions)                              \
    X(列表框18, ui::ListBox, DeleteConditions)                           \
    X(隐藏列表框2, ui::ListBox, DeleteConditions)                        \
    X(列表框17, ui::ListBox, DeleteConditions)                           \
    X(标签59, QLabel, DeleteRun)                                         \
    X(按钮24, QPushButton, DeleteRun)                                    \
    X(清空全部5, QPushButton, DeleteRun)                                 \
    /* page 5 */                                                         \
    X(标签13, QLabel, About)                                             \
    X(超级链接框2, QLabel, About)

namespace ctl {

// Example: X(按钮1, QPushButton, QueryRun) becomes inline constexpr Control<QPushButton> 按钮1{"按钮1",
// PageId::QueryRun}. inline gives one object across translation units, and a repeated name fails
// to compile as a redefinition, which keeps every name unique.
#define TARNELO_DECLARE_CONTROL(name, W, page) inline constexpr Control<W> name{#name, PageId::page};
TARNELO_MAIN_WINDOW_CONTROLS(TARNELO_DECLARE_CONTROL)
#undef TARNELO_DECLARE_CONTROL

namespace detail {

// Builds at compile time the array of every control whose declared widget type is exactly W; a
// derived or related class does not match, since std::is_same_v compares exact types.
template <class W>
constexpr auto collect() {
// Each entry expands to +std::size_t{true} or +std::size_t{false}, that is +1 or +0.
#define TARNELO_COUNT_CONTROL(name, T, page) \
    +std::size_t {                           \
        std::is_same_v<T, W>                 \
    }
    // Example for ui::Grid: ten entries match, 超级表格9, 10, 1, 2, 3, 5, 4, 6, 8 and 7 in list order,
    // so n is 10; a type with no control gives n = 0 and a zero-length array.
    constexpr std::size_t n = 0 TARNELO_MAIN_WINDOW_CONTROLS(TARNELO_COUNT_CONTROL);
#undef TARNELO_COUNT_CONTROL
    // Sized by the count above, so the fill below can neither overrun nor leave a slot unset; {}
    // value-initializes each slot so the whole function stays usable in a constant expression.
    std::array<Control<W>, n> out{};
    // Marked because, for a type with no match, every if constexpr below is discarded and i is
    // never used.
    [[maybe_unused]] std::size_t i = 0;
// Discarded branches vanish at compile time, so out receives only matching controls and in
// declaration order, page by page, which is the order all<W> promises.
#define TARNELO_ADD_CONTROL(name, T, page) \
    if constexpr (std::is_same_v<T, W>) out[i++] = name;
    TARNELO_MAIN_WINDOW_CONTROLS(TARNELO_ADD_CONTROL)
#undef TARNELO_ADD_CONTROL
    return out;
}

}  // namespace detail

// Every control of one widget type, in declaration order (page by page).
template <class W>
inline constexpr auto all = detail::collect<W>();

// The grids typed into; they keep one empty row under the header when empty. The other grids hold only
// the header.
inline constexpr Control<ui::Grid> entry_grids[] = {超级表格10, 超级表格5, 超级表格8, 超级表格2, 超级表格4, 超级表格7};

// Matches by name, not by address: string_view == compares characters, and names are unique
// because each is also an identifier in ctl. Example: 超级表格5 is found; 超级表格9, the quick source's
// structure grid, is not.
constexpr bool is_entry_grid(const Control<ui::Grid>& g) {
    for (const auto& e : entry_grids)
        if (e.name == g.name) return true;
    return false;
}

}  // namespace ctl

// The controls of the parts that the four table pages share, by their role, so that one routine (and one
// builder) serves every page.

// The first step: open, read, the source options (shown by file type), the opened files, the structure grid.
struct SourceStep {
    // The bundles below are filled by position in the ctl:: constants; swapping two fields of
    // different Control types breaks the build, but swapping two of the same type, such as
    // table_label and count_label, silently reassigns controls.
    Control<QPushButton> open_button;
    Control<QPushButton> read_button;
    // In each instance a label and its box carry consecutive numbers, for example cx列数1 and cx列数2
    // on the query page, cx列数7 and cx列数8 on the quick page.
    Control<QLabel> table_label;
    Control<ui::ComboBox> table_combo;
    Control<QLabel> count_label;
    Control<QLineEdit> count_box;
    Control<QLabel> delimiter_label;
    Control<QLineEdit> delimiter_box;
    Control<ui::CheckBox> header_box;    // "第一行作表头"
    Control<ui::ListBox> opened_list;    // "已打开的文件"
    Control<ui::Grid> structure_grid;    // "已读入的列结构"
    Control<QPushButton> change_button;  // "修改数据结构（按需）"
};

// The status group: the opened files, their working tables and the current table's columns, side by side.
struct StatusGroup {
    // quick_status's four controls are declared on QuickTwoTable, while each advanced page's
    // status group sits on that page's condition step.
    Control<QGroupBox> group;
    Control<ui::ListBox> files;        // "已打开的文件"
    // Every instance puts a 隐藏列表框 control here; value_grids.cpp fills the row-1 table dropdowns of
    // 超级表格5 and 超级表格8 from the update and delete pages' ones.
    Control<ui::ListBox> temp_tables;  // "文件对应的临时表名"
    // wiring.cpp binds double-clicks on this list for each of the three advanced pages.
    Control<ui::ListBox> columns;      // "对应的列名"
};

// The condition step of an advanced page.
struct ConditionStep {
    // Each instance's grid (超级表格2, 超级表格4, 超级表格7) is listed in entry_grids, and wiring.cpp gives
    // each an edit-begin handler.
    Control<ui::Grid> grid;
    Control<QPushButton> add_button;     // "增加一列条件"
    Control<QPushButton> remove_button;  // "减少一列条件"
    Control<ui::CheckBox> skip_box;      // "跳过此步，我不需要设置条件"
    Control<ui::TextBox> help_box;
    StatusGroup status;
};

// The last step of an advanced page.
struct RunStep {
    // Each instance's three controls are declared on that page's run step; wiring.cpp binds
    // run_button's click to the page's run handler.
    Control<QLabel> tip;
    Control<QPushButton> run_button;    // "导出最后结果"
    Control<QPushButton> reset_button;  // "清除读入的数据，进行新的操作"
};

// The shell's two file dialogs, which every page shares.
struct FileDialogs {
    Control<ui::CommonDialog> open;  // its file decides the working database's format
    Control<ui::CommonDialog> save;  // asks for the result file
};

// The quick page's two-table comparison: the compare columns (row 1 of the grid: table one's, table two's) and
// the result columns.
struct CompareStep {
    // The two roles sit on different pages: quick_compare's grid 超级表格10 is declared on
    // QuickTwoTable, its result_columns list 列表框2 on QuickInit.
    Control<ui::Grid> compare_grid;
    Control<ui::ListBox> result_columns;  // "结果表列"
};

namespace ctl {

// Only 通用对话框7 and 通用对话框8 form the shared pair; 简易通用对话框, also a Shell CommonDialog, belongs to no
// bundle.
inline constexpr FileDialogs file_dialogs{通用对话框7, 通用对话框8};

// Every instance follows the field order open, read, table label and combo, count label and box,
// delimiter label and box, header box, opened list, structure grid, change button; none of the
// four structure grids is an entry grid.
inline constexpr SourceStep quick_source{按钮5,           按钮4,           cx选择表名7, cx选择表名8, cx列数7,   cx列数8,
                                         cx自定义分隔符7, cx自定义分隔符8, 选择框1,     列表框1,     超级表格9, 按钮3};
inline constexpr SourceStep query_source{按钮13,          按钮14,          cx选择表名1, cx选择表名2, cx列数1,   cx列数2,
                                         cx自定义分隔符1, cx自定义分隔符2, 选择框3,     列表框8,     超级表格1, 按钮15};
// 超级表格5, the update-values grid, shares UpdateSource but stays outside this bundle and is reached
// by its own name.
inline constexpr SourceStep update_source{按钮19,  按钮18,   cx选择表名3,     cx选择表名4,
                                          cx列数3, cx列数4,  cx自定义分隔符3, cx自定义分隔符4,
                                          选择框5, 列表框12, 超级表格3,       按钮17};
// 超级表格8, the delete-target grid, likewise shares DeleteSource without being part of this bundle.
inline constexpr SourceStep delete_source{按钮23,  按钮22,   cx选择表名5,     cx选择表名6,
                                          cx列数5, cx列数6,  cx自定义分隔符5, cx自定义分隔符6,
                                          选择框7, 列表框13, 超级表格6,       按钮21};

// Unlike the advanced pages, the quick page's status group comes with no ConditionStep around it.
inline constexpr StatusGroup quick_status{分组框4, 列表框4, 隐藏列表框3, 列表框3};
inline constexpr CompareStep quick_compare{超级表格10, 列表框2};

// The number suffixes do not line up across pages: add and remove are 增加一列条件按钮 with 减少一列条件按钮2
// here, 增加一列条件按钮1 with 减少一列条件按钮3 for update and 增加一列条件按钮3 with 减少一列条件按钮4 for delete, so go by the
// bundle, not the suffix.
inline constexpr ConditionStep query_conditions{超级表格2, 增加一列条件按钮, 减少一列条件按钮2,
                                                选择框4,   提示编辑框,       {分组框1, 列表框11, 隐藏列表框, 列表框9}};
inline constexpr ConditionStep update_conditions{
    超级表格4, 增加一列条件按钮1, 减少一列条件按钮3, 选择框6, 提示编辑框1, {分组框2, 列表框15, 隐藏列表框1, 列表框14}};
inline constexpr ConditionStep delete_conditions{
    超级表格7, 增加一列条件按钮3, 减少一列条件按钮4, 选择框8, 提示编辑框2, {分组框3, 列表框18, 隐藏列表框2, 列表框17}};

// The three run bundles differ only in their controls; the run buttons 按钮1, 按钮20 and 按钮24 are the
// ones wiring.cpp connects.
inline constexpr RunStep query_run{标签43, 按钮1, 清空全部3};
inline constexpr RunStep update_run{标签51, 按钮20, 清空全部4};
inline constexpr RunStep delete_run{标签59, 按钮24, 清空全部5};

}  // namespace ctl

}  // namespace tarnelo::app
