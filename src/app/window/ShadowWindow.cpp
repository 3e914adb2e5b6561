/*
 * Builds the four shadow strips around the main window: a side is mapped to its picture, to its
 * rectangle on the screen and to a translucent tool window that paints the picture. The window's
 * size is fixed when it is constructed, so later only its position has to follow the main window.
 */
#include "app/window/ShadowWindow.h"

#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

QString shadowImageName(ShadowSide side) {
    switch (side) {
        case ShadowSide::Up:
            return QStringLiteral("Shadow/up.png");
        case ShadowSide::Down:
            return QStringLiteral("Shadow/down.png");
        case ShadowSide::Left:
            return QStringLiteral("Shadow/left.png");
        case ShadowSide::Right:
            return QStringLiteral("Shadow/right.png");
    }
    return QString();
}

// The upper and lower strips take the corners, so the side strips start and end with the client
// area and nothing overlaps. For a client of 800 x 600 at (100, 50) with side widths of 10 and an
// upper height of 8, Up is (90, 42, 820 x 8) and Right starts at x = 900.
QRect shadowGeometry(ShadowSide side, const QRect& clientOnScreen, int leftWidth, int rightWidth, int upHeight,
                     int downHeight) {
    const int x = clientOnScreen.x();
    const int y = clientOnScreen.y();
    const int width = clientOnScreen.width();
    const int height = clientOnScreen.height();
    switch (side) {
        case ShadowSide::Up:
            return QRect(x - leftWidth, y - upHeight, width + leftWidth + rightWidth, upHeight);
        case ShadowSide::Down:
            return QRect(x - leftWidth, y + height, width + leftWidth + rightWidth, downHeight);
        case ShadowSide::Left:
            return QRect(x - leftWidth, y, leftWidth, height);
        case ShadowSide::Right:
            return QRect(x + width, y, rightWidth, height);
    }
    return QRect();
}

bool shadowsSupported() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

ShadowWindow::ShadowWindow(ShadowSide side, QWidget* owner)
    : ShadowWindow(side, owner, skinImageFile(shadowImageName(side))) {}

ShadowWindow::ShadowWindow(ShadowSide side, QWidget* owner, const QString& imageFile)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_side(side) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The picture is stretched once to its scaled size, which becomes the
    // window's size; moving the window keeps it. A picture that cannot be
    // read leaves the side without a shadow.
    const QImage image(imageFile);
    if (image.isNull()) return;
    const QSize scaled(static_cast<int>(image.width() * uiScaleX), static_cast<int>(image.height() * uiScaleY));
    // Truncation can turn a very thin picture into zero pixels; the side then has no shadow.
    if (scaled.isEmpty()) return;
    m_picture = QPixmap::fromImage(image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    resize(scaled);
}

void ShadowWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode replaces the pixels together with their alpha instead of blending the picture
    // over what the window already holds.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, m_picture);
}
