// Reaching a declared control among the children of the window or dialog that holds it.
#pragma once

#include "app/controls.h"

#include <QObject>
#include <QString>

#include <string_view>

namespace tarnelo::app {

// Prints which control of which window is missing, then aborts: a control that was declared but not built is
// a fault of the program, not of its input.
[[noreturn]] void missing_control(std::string_view owner, std::string_view name);

// The control of owner declared by c; aborts with its name when owner holds none of that type.
template <class W>
W* find_control(const QObject& owner, const Control<W>& c) {
    W* w = owner.findChild<W*>(QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())));
    if (!w) missing_control(owner.objectName().toStdString(), c.name);
    return w;
}

}  // namespace tarnelo::app
