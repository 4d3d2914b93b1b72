// The update page's update-values grid 超级表格5 (table, column, "=", value per row) and the delete page's
// delete-target grid 超级表格8 while they are edited.
#pragma once

namespace tarnelo::app {
class MainWindow;
}

namespace tarnelo::advanced {

// "增加一列更新内容": a new last row holding "," and "=".
void on_增加一列条件按钮2_clicked(app::MainWindow& w);
// Row 1's table cell offers the page's temp tables; the "," and "=" cells refuse the user's edits.
void on_超级表格5_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);
void on_超级表格8_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);

}  // namespace tarnelo::advanced
