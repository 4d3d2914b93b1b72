/*
 * Sets a text on a word-wrapped label in steps, checking after each whether the label's height for
 * its width holds the wrapped text. It tries plain text first, then rich-text paragraphs with
 * shrinking gaps when the text has blank lines, then widening a short one-line label about its
 * centre, and finally growing the label downwards. The font is never changed.
 */
#include "platform/ui/label_fit.h"

#include <QFontMetrics>
#include <QLabel>

namespace tarnelo::ui {

namespace {

bool fits(const QLabel& label) { return label.heightForWidth(label.width()) <= label.height(); }

// Paragraphs (texts between empty lines) with a gap of `gap` pixels between them, blanks kept.
QString paragraphs(const QString& text, int gap) {
    QString html;
    const QStringList parts = text.split(QStringLiteral("\n\n"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const int below = i + 1 < parts.size() ? gap : 0;
        html += QStringLiteral("<p style=\"white-space:pre-wrap; margin-top:0; margin-bottom:%1px\">%2</p>")
                    .arg(below)
                    .arg(parts[i].toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    }
    return html;
}

}  // namespace

void fit_label_text(QLabel& label, const QString& text) {
    label.setWordWrap(true);
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
    if (fits(label)) return;
    const int line = QFontMetrics(label.font()).lineSpacing();
    if (text.contains(QStringLiteral("\n\n"))) {
        label.setTextFormat(Qt::RichText);
        // Gaps start at half a line spacing and drop by 2 pixels while at least 2: a 16-pixel line
        // spacing tries 8, 6, 4 and 2; a spacing under 4 tries none.
        for (int gap = line / 2; gap >= 2; gap -= 2) {
            label.setText(paragraphs(text, gap));
            if (fits(label)) return;
        }
    }
    QRect r = label.geometry();
    if (!text.contains(QLatin1Char('\n')) && r.height() < 2 * line) {
        const int width = QFontMetrics(label.font()).horizontalAdvance(text) + 2 * label.margin() + 2;
        if (width > r.width()) r = QRect(r.center().x() - width / 2, r.y(), width, r.height());
        label.setGeometry(r);
        if (fits(label)) return;
    }
    // The label keeps its x, y and width (widened or not) and takes the height its wrapped text
    // needs at that width.
    label.setGeometry(r.x(), r.y(), r.width(), label.heightForWidth(r.width()));
}

}  // namespace tarnelo::ui
