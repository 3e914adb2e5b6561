// One skin picture: a PNG held as a QImage, drawn whole, stretched or in
// nine parts (corners kept, edges stretched along their length, centre
// stretched both ways).
#pragma once

#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QRect>
#include <QString>

class SkinImage {
public:
    SkinImage() = default;
    virtual ~SkinImage() = default;
    SkinImage(const SkinImage&) = delete;
    SkinImage& operator=(const SkinImage&) = delete;

    // Reads the file; false (and nothing held) when it cannot be read, or
    // when a picture is already held.
    bool loadFromFile(const QString& path);
    bool isLoaded() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

    // The nine-part margins in pixels of the picture (left, top, right,
    // bottom), all 0 until the holder sets them.
    QMargins ninePartMargins;

    // Each answers false and draws nothing when no picture is held.
    bool drawAt(QPainter& painter, int x, int y) const;
    bool drawStretched(QPainter& painter, int x, int y, int width, int height) const;
    bool drawInRect(QPainter& painter, const QRect& rect) const;
    // The picture in nine parts into `box` with its `ninePartMargins`.
    bool drawNinePart(QPainter& painter, const QRect& box) const;
    bool drawNinePart(QPainter& painter, int x, int y, int width, int height, int left, int top, int right,
                      int bottom) const;

private:
    // Copies the source rectangle (left, top, right, bottom) stretched onto
    // the destination one; skipped when either is empty.
    void drawPiece(QPainter& painter, int dl, int dt, int dr, int db, int sl, int st, int sr, int sb) const;

    QImage m_image;
};
