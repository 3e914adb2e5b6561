// The main window's preview of a PDF's first page: rendered at the zoom that
// fits the option panel's preview frame, and placed in that frame.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Page 1 of the PDF at `path` (opened with `password` when not empty) at the
// zoom at which it fits `frame`, never above 100 %. However large the page,
// no render holds more pixels than the frame. A null picture when the file
// gives none.
QImage renderPreviewPage(const QString& path, const QString& password, const QSize& frame);

// Where a picture of `pictureSize` is drawn inside `frame`: scaled by the
// smaller of the two side ratios, centred, sizes and offsets truncated.
QRect fitRectKeepingAspect(const QSize& pictureSize, const QRect& frame);
