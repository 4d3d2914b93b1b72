#include "platform/ui/text_box.h"

namespace tarnelo::ui {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) { setLineWrapMode(QPlainTextEdit::NoWrap); }

std::string TextBox::text() const {
    QString t = toPlainText();
    t.replace(QChar('\n'), QStringLiteral("\r\n"));
    return t.toStdString();
}

void TextBox::set_text(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    setPlainText(t);
}

}  // namespace tarnelo::ui
