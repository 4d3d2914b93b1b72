// A check box.
#pragma once

#include <QCheckBox>

#include <string>

namespace tarnelo::ui {

// Wraps QCheckBox so that callers give a std::string caption and read or set the check state by
// these names.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const std::string& caption, QWidget* parent = nullptr)
        : QCheckBox(QString::fromStdString(caption), parent) {}
    bool checked() const { return isChecked(); }
    void set_checked(bool on) { setChecked(on); }
};

}  // namespace tarnelo::ui
