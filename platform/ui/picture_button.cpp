/*
 * Paints one of two stored pixmaps stretched over the whole button: the pressed one while the
 * button is down or the pressed look is kept on, else the normal one, which is also used when no
 * pressed picture is set.
 */
#include "platform/ui/picture_button.h"

#include <QPainter>

namespace tarnelo::ui {

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::set_pictures(const QPixmap& normal, const QPixmap& pressed) {
    normal_ = normal;
    pressed_ = pressed;
    update();
}

void PictureButton::set_pressed_look(bool on) {
    pressed_look_ = on;
    update();
}

QSize PictureButton::sizeHint() const {
    return normal_.isNull() ? QSize(32, 24) : normal_.deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap& pic = (pressed_look_ || isDown()) && !pressed_.isNull() ? pressed_ : normal_;
    if (!pic.isNull()) p.drawPixmap(rect(), pic);
}

}  // namespace tarnelo::ui
