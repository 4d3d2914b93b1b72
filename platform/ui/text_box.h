// A multi-line edit box whose text uses CR LF between lines, as the line operations keep it.
#pragma once

#include <QPlainTextEdit>

#include <string>

namespace tarnelo::ui {

class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    std::string text() const;                // lines joined by CR LF
    void set_text(const std::string& text);  // CR LF, LF or CR between lines

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace tarnelo::ui
