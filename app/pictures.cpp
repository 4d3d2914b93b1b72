/*
 * Paints every picture of the main window at run time with QPainter in one shared blue palette.
 * Pixmaps that do not cover their whole area are first filled transparent; the title strip is
 * fully covered by its gradient. The two title-strip buttons share a 32 by 24 frame and get their
 * symbol as a callback. The navigation tiles join a symbol picked in a switch with a caption below
 * it. set_picture shades the region of two overlapping circles that a SetPart chooses.
 */
#include "app/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace tarnelo::app {
namespace {

const QColor kDeep(0x1f, 0x4e, 0x79);
const QColor kMid(0x3a, 0x78, 0xb0);
const QColor kLight(0xd8, 0xe8, 0xf6);

// Pixel size, not point size, so captions keep the same size inside the fixed-size pixmaps.
QFont caption_font(int pixel_size, bool bold = true) {
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")});
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    return f;
}

}  // namespace

QPixmap icon_picture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything scales with the size: at 24 the backing tile starts at 1.44, with side 21.12 and
    // corner radius 3.84.
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(kMid);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.16, s * 0.16);
    // a small table: header row and grid lines
    p.setBrush(Qt::white);
    // At 24 the sheet is 14.4 by 12.48 from (4.8, 5.76); its top quarter becomes the header band.
    const QRectF sheet(s * 0.2, s * 0.24, s * 0.6, s * 0.52);
    p.drawRect(sheet);
    p.setBrush(QColor(0xf2, 0xa9, 0x3b));
    p.drawRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() * 0.25));
    // At least one pixel wide, since s / 32 is only 0.75 at size 24.
    p.setPen(QPen(kMid, qMax(1.0, s / 32)));
    // i = 1 and 2 draw lines at 50% and 75% of the height (y 12.0 and 15.12 at size 24); with the
    // header edge at 25% this makes four rows.
    for (int i = 1; i < 3; ++i) {
        const qreal y = sheet.top() + sheet.height() * (0.25 + 0.25 * i);
        p.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
    }
    const qreal x = sheet.left() + sheet.width() * 0.4;
    p.drawLine(QPointF(x, sheet.top()), QPointF(x, sheet.bottom()));
    return pm;
}

QIcon app_icon() {
    QIcon icon;
    // Each size is drawn fresh rather than scaled, and QIcon picks the nearest of the five when
    // asked for a size.
    for (int s : {16, 24, 32, 48, 64}) icon.addPixmap(icon_picture(s));
    return icon;
}

QPixmap title_strip_picture(int width, int height) {
    QPixmap pm(width, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, kMid);
    g.setColorAt(1, kDeep);
    p.fillRect(pm.rect(), g);
    return pm;
}

QPixmap title_decoration_picture(int width, int height) {
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Three faint waves with baselines at 30%, 50% and 70% of the height (7.2, 12 and 16.8 at 24),
    // 3 pixels high and about 144.5 pixels per period, each shifted in phase by i and more opaque
    // (alpha 40, 60, 80).
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        path.moveTo(0, height * (0.3 + 0.2 * i));
        // Sampled every 8 pixels; the last point falls exactly on the width only when the width is
        // a multiple of 8, as 360 is.
        for (int x = 0; x <= width; x += 8) path.lineTo(x, height * (0.3 + 0.2 * i) + 3 * std::sin(x / 23.0 + i));
        p.setPen(QPen(QColor(255, 255, 255, 40 + 20 * i), 1));
        p.drawPath(path);
    }
    return pm;
}

// The 32 by 24 size matches both strip buttons in build; the symbol goes in the 12 by 12 square
// from (10, 6) to (22, 18), which centres it.
static QPixmap strip_button(bool pressed, const std::function<void(QPainter&, const QRectF&)>& symbol) {
    QPixmap pm(32, 24);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 24);
    g.setColorAt(0, pressed ? kDeep : kMid);
    g.setColorAt(1, pressed ? kDeep.darker(130) : kDeep);
    p.fillRect(pm.rect(), g);
    symbol(p, QRectF(10, 6, 12, 12));
    return pm;
}

QPixmap minimise_picture(bool pressed) {
    return strip_button(pressed, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(Qt::white, 2));
        // A 2-pixel bar one pixel above the square's bottom edge, at y 17 from x 10 to 22.
        p.drawLine(QPointF(r.left(), r.bottom() - 1), QPointF(r.right(), r.bottom() - 1));
    });
}

QPixmap close_picture(bool pressed) {
    // Captures pressed so the cross turns a lighter red while pressed.
    return strip_button(pressed, [pressed](QPainter& p, const QRectF& r) {
        p.setPen(QPen(pressed ? QColor(0xff, 0x80, 0x80) : QColor(0xe8, 0x2b, 0x2b), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    });
}

QPixmap navigation_picture(NavSymbol symbol, const QString& caption, bool pressed) {
    QPixmap pm(80, 80);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 2 so the 2-pixel pressed border, centred on the tile edge, stays inside the 80 by
    // 80 pixmap, the same size as each navigation button.
    const QRectF tile(2, 2, 76, 76);
    QLinearGradient g(0, 0, 0, 80);
    g.setColorAt(0, pressed ? kDeep : QColor(0xf7, 0xfb, 0xff));
    g.setColorAt(1, pressed ? kMid : kLight);
    p.setPen(QPen(pressed ? kDeep.darker(140) : QColor(0x9d, 0xbd, 0xdb), pressed ? 2 : 1));
    p.setBrush(g);
    p.drawRoundedRect(tile, 10, 10);

    const QColor ink = pressed ? Qt::white : kDeep;
    const QColor accent(0xf2, 0xa9, 0x3b);
    // Centre for the About circle only.
    const QPointF c(40, 31);
    // Default pen for the symbols; a case changes it where a part needs the accent or another
    // width.
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (symbol) {
    case NavSymbol::Quick: {  // a lightning bolt
        QPolygonF bolt;
        bolt << QPointF(44, 12) << QPointF(30, 34) << QPointF(40, 34) << QPointF(35, 50) << QPointF(51, 26)
             << QPointF(41, 26) << QPointF(44, 12);
        p.setBrush(accent);
        p.setPen(QPen(ink, 1.5));
        p.drawPolygon(bolt);
        break;
    }
    case NavSymbol::Query:  // a magnifier
        p.drawEllipse(QPointF(36, 28), 11, 11);
        p.setPen(QPen(accent, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(44, 36), QPointF(52, 45));
        break;
    case NavSymbol::Update: {  // a pencil over a line
        p.drawLine(QPointF(24, 48), QPointF(56, 48));
        p.setPen(QPen(accent, 7, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(30, 40), QPointF(50, 18));
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(27, 44), QPointF(30, 40));
        break;
    }
    case NavSymbol::Delete:  // a bin with a lid
        p.drawLine(QPointF(26, 18), QPointF(54, 18));
        p.drawLine(QPointF(36, 14), QPointF(44, 14));
        p.drawRoundedRect(QRectF(29, 21, 22, 27), 3, 3);
        p.setPen(QPen(accent, 2.5));
        p.drawLine(QPointF(36, 26), QPointF(36, 43));
        p.drawLine(QPointF(44, 26), QPointF(44, 43));
        break;
    case NavSymbol::About:  // an "i" in a circle
        p.drawEllipse(c, 17, 17);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QPointF(40, 21), 2.8, 2.8);
        p.drawRoundedRect(QRectF(37.5, 27, 5, 15), 2, 2);
        break;
    }
    // The caption band runs from y 54 to 76, below the symbols, which stay within about y 12 to
    // 50.
    p.setPen(ink);
    p.setFont(caption_font(13));
    p.drawText(QRectF(0, 54, 80, 22), Qt::AlignCenter, caption);
    return pm;
}

QPixmap set_picture(SetPart part, int width, int height) {
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // At the default 52 by 30: r = 13, centres at x 18.85 and 33.15 on y 15, so the circles
    // overlap by 11.7 pixels.
    const qreal r = height / 2.0 - 2;
    const QPointF a(width / 2.0 - r * 0.55, height / 2.0), b(width / 2.0 + r * 0.55, height / 2.0);
    QPainterPath ca, cb;
    ca.addEllipse(a, r, r);
    cb.addEllipse(b, r, r);
    QPainterPath shade;
    switch (part) {
    case SetPart::Overlap: shade = ca.intersected(cb); break;
    case SetPart::OnlyA: shade = ca.subtracted(cb); break;
    case SetPart::OnlyB: shade = cb.subtracted(ca); break;
    case SetPart::Both: shade = ca.united(cb); break;
    // Shades the same region as Overlap; only the paler fill and the dashed outlines below set it
    // apart.
    case SetPart::Similar: shade = ca.intersected(cb); break;
    }
    QColor fill(0x3a, 0x78, 0xb0, part == SetPart::Similar ? 110 : 200);
    p.fillPath(shade, fill);
    if (part == SetPart::Similar) {
        p.setPen(QPen(QColor(0x3a, 0x78, 0xb0), 1, Qt::DashLine));
    } else {
        p.setPen(QPen(kDeep, 1));
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(ca);
    p.drawPath(cb);
    p.setFont(caption_font(9));
    p.setPen(QColor(0x20, 0x20, 0x20));
    // The letters sit in the outer part of each circle: a spans x 5.85 to 13.65 and b spans 38.35
    // to 46.15 at the default size.
    p.drawText(QRectF(a.x() - r, 0, r * 0.6, height), Qt::AlignCenter, QStringLiteral("a"));
    p.drawText(QRectF(b.x() + r * 0.4, 0, r * 0.6, height), Qt::AlignCenter, QStringLiteral("b"));
    return pm;
}

}  // namespace tarnelo::app
