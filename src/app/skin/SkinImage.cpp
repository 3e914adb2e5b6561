/*
 * Loads one picture and paints it whole or in parts. The whole-picture calls all end in
 * drawStretched(); the box form of drawNinePart() passes the stored margins to the long form,
 * which leaves each part to drawPiece(). Nothing is painted until loadFromFile() has succeeded,
 * and from then on the picture stays for the object's life.
 */
#include "app/skin/SkinImage.h"

bool SkinImage::loadFromFile(const QString& path) {
    if (isLoaded()) return false;
    QImage loaded;
    if (!loaded.load(path)) return false;
    m_image = loaded;
    return true;
}

bool SkinImage::drawAt(QPainter& painter, int x, int y) const {
    return drawStretched(painter, x, y, width(), height());
}

bool SkinImage::drawStretched(QPainter& painter, int x, int y, int width, int height) const {
    if (!isLoaded()) return false;
    painter.drawImage(QRect(x, y, width, height), m_image);
    return true;
}

bool SkinImage::drawInRect(QPainter& painter, const QRect& rect) const {
    return drawStretched(painter, rect.x(), rect.y(), rect.width(), rect.height());
}

bool SkinImage::drawNinePart(QPainter& painter, const QRect& box) const {
    // With margins still 0, the eight outer pieces are empty and the centre alone stretches the
    // whole picture over the box.
    return drawNinePart(painter, box.x(), box.y(), box.width(), box.height(), ninePartMargins.left(),
                        ninePartMargins.top(), ninePartMargins.right(), ninePartMargins.bottom());
}

bool SkinImage::drawNinePart(QPainter& painter, int x, int y, int w, int h, int l, int t, int r, int b) const {
    if (!isLoaded()) return false;
    // W and H measure the picture, w and h the box. A 20 by 20 picture with margins of 3 in a 100
    // by 15 box keeps its 3 by 3 corners, while its 14 by 14 centre becomes 94 by 9.
    const int W = width();
    const int H = height();
    // The order matters where pieces overlap (a box smaller than its
    // margins): later pieces cover earlier ones.
    drawPiece(painter, x, y, x + l, y + t, 0, 0, l, t);                          // top-left
    drawPiece(painter, x, y + t, x + l, y + h - b, 0, t, l, H - b);              // left
    drawPiece(painter, x + l, y, x + w - r, y + t, l, 0, W - r, t);              // top
    drawPiece(painter, x + w - r, y, x + w, y + t, W - r, 0, W, t);              // top-right
    drawPiece(painter, x + w - r, y + t, x + w, y + h - b, W - r, t, W, H - b);  // right
    drawPiece(painter, x + l, y + h - b, x + w - r, y + h, l, H - b, W - r, H);  // bottom
    drawPiece(painter, x + w - r, y + h - b, x + w, y + h, W - r, H - b, W, H);  // bottom-right
    drawPiece(painter, x, y + h - b, x + l, y + h, 0, H - b, l, H);              // bottom-left
    drawPiece(painter, x + l, y + t, x + w - r, y + h - b, l, t, W - r, H - b);  // centre
    return true;
}

void SkinImage::drawPiece(QPainter& painter, int dl, int dt, int dr, int db, int sl, int st, int sr, int sb) const {
    // Right and bottom are exclusive edges, so the differences are sizes. Empty pieces must stop
    // here, since QPainter takes a source width or height of 0 as the rest of the picture.
    if (dr - dl <= 0 || db - dt <= 0 || sr - sl <= 0 || sb - st <= 0) return;
    painter.drawImage(QRect(dl, dt, dr - dl, db - dt), m_image, QRect(sl, st, sr - sl, sb - st));
}
