// Building the main window's pages (internal to app/).
#pragma once

#include <QRect>
#include <QString>

class QWidget;
class QTabWidget;
class QLabel;
class QPushButton;
class QGroupBox;
class QLineEdit;
class QPixmap;

namespace tarnelo::ui {
class Grid;
class ListBox;
class ComboBox;
class CheckBox;
class TextBox;
}  // namespace tarnelo::ui

namespace tarnelo::app::layout {

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect r, bool wrap = false);
QLabel* picture_label(QWidget* parent, const char* name, const QPixmap& picture, QRect r);
QLabel* hyperlink_label(QWidget* parent, const char* name, const QString& text, QRect r);
QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect r);
QGroupBox* group_box(QWidget* parent, const char* name, const QString& title, QRect r);
QLineEdit* edit_box(QWidget* parent, const char* name, const QString& text, QRect r);
ui::ListBox* list_box(QWidget* parent, const char* name, QRect r);
ui::ComboBox* combo_box(QWidget* parent, const char* name, QRect r);
ui::CheckBox* check_box(QWidget* parent, const char* name, const QString& text, QRect r);
ui::TextBox* text_box(QWidget* parent, const char* name, QRect r);
ui::Grid* grid(QWidget* parent, const char* name, const char* captions, QRect r, std::initializer_list<int> widths);
QTabWidget* tab_widget(QWidget* parent, const char* name, QRect r);

// The pages of 选择夹1, in order 0 to 5.
QWidget* introduction_page();
QWidget* simple_and_quick_page();
QWidget* query_page();
QWidget* update_page();
QWidget* delete_page();
QWidget* about_page();

// The program's own documentation shipped beside the executable.
void open_readme();

}  // namespace tarnelo::app::layout
