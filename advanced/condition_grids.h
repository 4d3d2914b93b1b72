// The condition grids of the query, update and delete pages while they are edited: the row buttons, the
// drop-down of each cell, the refused connector cell of row 1, the operator help, and the column references
// written by a double-click in the page's column-name list.
#pragma once

namespace tarnelo::app {
class MainWindow;
}

namespace tarnelo::advanced {

// "增加一列条件" adds an empty row at the end; "减少一列条件" removes the last one.
void on_增加一列条件按钮_clicked(app::MainWindow& w);
void on_减少一列条件按钮2_clicked(app::MainWindow& w);
void on_增加一列条件按钮1_clicked(app::MainWindow& w);
void on_减少一列条件按钮3_clicked(app::MainWindow& w);
void on_增加一列条件按钮3_clicked(app::MainWindow& w);
void on_减少一列条件按钮4_clicked(app::MainWindow& w);

// Cell about to be edited (row and column from 0, row 0 the captions).
void on_超级表格2_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);
void on_超级表格4_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);
void on_超级表格7_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);

// "[" + current table + "]![" + column + "]" into the condition grid's current cell.
void on_列表框9_double_clicked(app::MainWindow& w);
void on_列表框14_double_clicked(app::MainWindow& w);
void on_列表框17_double_clicked(app::MainWindow& w);

}  // namespace tarnelo::advanced
