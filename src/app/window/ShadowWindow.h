// The soft shadows along the four sides of the borderless main window:
// small frameless, translucent tool windows owned by the main window, each
// drawing its side's shadow picture. The main window places them around
// itself on every move.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

enum class ShadowSide { Up, Down, Left, Right };

// The skin picture of a side: "Shadow/up.png", "Shadow/down.png",
// "Shadow/left.png" or "Shadow/right.png".
QString shadowImageName(ShadowSide side);

// Where a side's shadow goes around the main window's client area
// `clientOnScreen`, with the shadows' recorded sizes: the upper and lower
// ones span the window and both side shadows, the left and right ones the
// window's height.
QRect shadowGeometry(ShadowSide side, const QRect& clientOnScreen, int leftWidth, int rightWidth, int upHeight,
                     int downHeight);

// Whether shadow windows can be placed: not on Wayland, where a program
// cannot position its own windows.
bool shadowsSupported();

class ShadowWindow : public QWidget {
    Q_OBJECT

public:
    // The side's shadow from the skin pictures beside the program.
    ShadowWindow(ShadowSide side, QWidget* owner);
    // The side's shadow drawn from `imageFile`.
    ShadowWindow(ShadowSide side, QWidget* owner, const QString& imageFile);

    ShadowSide side() const { return m_side; }
    // The picture's size times the scale factors, truncated: the window's
    // size. Empty when the picture cannot be read.
    QSize shadowSize() const { return m_picture.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShadowSide m_side;
    QPixmap m_picture;
};
