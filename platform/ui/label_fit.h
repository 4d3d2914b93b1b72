// Texts on labels read at the label's own font: a text that does not fit its label is never set smaller.
#pragma once

#include <QString>

class QLabel;

namespace tarnelo::ui {

// Puts the text on the word-wrapped label: as it is when it fits the label; else with its empty lines
// (the gaps between paragraphs) narrowed; else a one-line label grows sideways, about its centre, to the
// text's width, and any other label grows downwards to the text's height.
void fit_label_text(QLabel& label, const QString& text);

}  // namespace tarnelo::ui
