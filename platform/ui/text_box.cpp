#include "platform/ui/text_box.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace tarnelo::ui {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) { setLineWrapMode(QPlainTextEdit::NoWrap); }

std::string TextBox::text() const {
    // Not toPlainText(): it turns a no-break space into a blank and a line separator into a line break, and
    // so would change the values pasted in.
    QString t = document()->toRawText();
    for (QChar& c : t)
        if (c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1)) c = QChar('\n');
    t.replace(QChar('\n'), QStringLiteral("\r\n"));
    return t.toStdString();
}

void TextBox::set_text(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    setPlainText(t);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
    // Straight in at the cursor: the widget's own way builds the pasted text as a document first and then
    // copies it, which takes twice as long for a list of a million lines.
    QTextCursor c = textCursor();
    c.insertText(source->text());
    setTextCursor(c);
}

}  // namespace tarnelo::ui
