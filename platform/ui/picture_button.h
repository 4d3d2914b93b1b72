// A button drawn from two pictures: the normal look and the pressed look. The pressed look shows while
// the mouse holds the button down, and also while set_pressed_look(true) keeps it on.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace tarnelo::ui {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);
    void set_pictures(const QPixmap& normal, const QPixmap& pressed);
    void set_pressed_look(bool on);
    bool pressed_look() const { return pressed_look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap normal_;
    QPixmap pressed_;
    bool pressed_look_ = false;
};

}  // namespace tarnelo::ui
