// Building the main window's pages (internal to app/).
#pragma once

#include "app/controls.h"

#include <QRect>
#include <QString>

#include <initializer_list>

class QWidget;
class QTabWidget;
class QLabel;
class QPushButton;
class QGroupBox;
class QLineEdit;
class QPixmap;

namespace tarnelo::app::layout {

// The control's name as Qt objectName.
template <class W>
QString object_name(const Control<W>& c) {
    return QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
}

// Each builder makes the declared control under parent at r.
QLabel* label(QWidget* parent, const Control<QLabel>& c, const QString& text, QRect r, bool wrap = false);
QLabel* plain_label(QWidget* parent, const QString& text, QRect r, bool wrap = false);  // a caption without a name
QLabel* picture_label(QWidget* parent, const Control<QLabel>& c, const QPixmap& picture, QRect r);
QLabel* hyperlink_label(QWidget* parent, const Control<QLabel>& c, const QString& text, QRect r);
QPushButton* button(QWidget* parent, const Control<QPushButton>& c, const QString& text, QRect r);
QGroupBox* group_box(QWidget* parent, const Control<QGroupBox>& c, const QString& title, QRect r);
QLineEdit* edit_box(QWidget* parent, const Control<QLineEdit>& c, const QString& text, QRect r);
ui::ListBox* list_box(QWidget* parent, const Control<ui::ListBox>& c, QRect r);
ui::ComboBox* combo_box(QWidget* parent, const Control<ui::ComboBox>& c, QRect r);
ui::CheckBox* check_box(QWidget* parent, const Control<ui::CheckBox>& c, const QString& text, QRect r);
ui::TextBox* text_box(QWidget* parent, const Control<ui::TextBox>& c, QRect r);
ui::Grid* grid(QWidget* parent, const Control<ui::Grid>& c, const char* captions, QRect r,
               std::initializer_list<int> widths);
QTabWidget* tab_widget(QWidget* parent, const Control<QTabWidget>& c, QRect r);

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
