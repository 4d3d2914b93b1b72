// The one-click page: the line operations on .txt files picked in the text-file dialog, where they lie. Results
// go beside the queried file, named after its base name; the two cleaning buttons rewrite the picked file.
#pragma once

#include <string>

namespace tarnelo::app {
class MainWindow;
}

namespace tarnelo::lines {

void on_简易去重复_clicked(app::MainWindow& w);
void on_简易取交集_clicked(app::MainWindow& w);
void on_简易取B中不含A数_clicked(app::MainWindow& w);
void on_简易取A中不含B数_clicked(app::MainWindow& w);
void on_简易合并AB_clicked(app::MainWindow& w);
void on_简易去引号_clicked(app::MainWindow& w);
void on_简易去首尾空及空行_clicked(app::MainWindow& w);

// Each asks for file B itself and runs on the file A already picked.
void file_lines_common(app::MainWindow& w, const std::string& a);
void file_lines_a_minus_b(app::MainWindow& w, const std::string& a);
void file_lines_merge_ab(app::MainWindow& w, const std::string& a);
void file_lines_b_minus_a(app::MainWindow& w, const std::string& a);

}  // namespace tarnelo::lines
