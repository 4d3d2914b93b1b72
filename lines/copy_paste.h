// The copy-paste page: lines pasted into the boxes 表A and 表B go through scratch text files in the program's
// folder to the line-set engine, the result comes back into the box 结果表. Every scratch file is deleted
// before the handler returns; the boxes' texts are all that is kept between two clicks.
#pragma once

namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::ui {
class TextBox;
}

namespace tarnelo::lines {

// The box's distinct lines, double quotes stripped, in place of its text.
void dedupe_edit_box_lines(ui::TextBox& box);

// Set operations of 表A and 表B into 结果表.
void paste_lines_a_minus_b(app::MainWindow& w);
void paste_lines_b_minus_a(app::MainWindow& w);
void paste_lines_common(app::MainWindow& w);
void paste_lines_merge_ab(app::MainWindow& w);

void on_t_剔除表A重复行_clicked(app::MainWindow& w);
void on_t_剔除表B重复行_clicked(app::MainWindow& w);
void on_t_剔除结果表重复行_clicked(app::MainWindow& w);
void on_t_取A减交集_clicked(app::MainWindow& w);
void on_t_取B减交集_clicked(app::MainWindow& w);
void on_t_取交集_clicked(app::MainWindow& w);
void on_t_取并集_clicked(app::MainWindow& w);
void on_t_去首尾空格及空行_clicked(app::MainWindow& w);
void on_t_去半角引号_clicked(app::MainWindow& w);
void on_复制表A_clicked(app::MainWindow& w);
void on_复制表B_clicked(app::MainWindow& w);
void on_复制结果表_clicked(app::MainWindow& w);
void on_t_清空AB表_clicked(app::MainWindow& w);

}  // namespace tarnelo::lines
