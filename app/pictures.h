// The window's pictures, drawn in code.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tarnelo::app {

QIcon app_icon();
QPixmap icon_picture(int size);
QPixmap title_strip_picture(int width, int height);
QPixmap title_decoration_picture(int width, int height);
QPixmap minimise_picture(bool pressed);
QPixmap close_picture(bool pressed);

enum class NavSymbol { Quick, Query, Update, Delete, About };
QPixmap navigation_picture(NavSymbol symbol, const QString& caption, bool pressed);

// Two overlapping circles a and b, shaded to show what a result keeps.
enum class SetPart { Overlap, OnlyA, OnlyB, Both, Similar };
QPixmap set_picture(SetPart part, int width = 52, int height = 30);

}  // namespace tarnelo::app
