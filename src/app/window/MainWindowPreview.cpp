/*
 * Turns the first page of a PDF into a picture and works out where a picture is drawn in a frame.
 */
#include "app/window/MainWindowPreview.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <optional>
#include <string>

#include "converter/QdPdfFirstPagePreview.h"

QImage renderPreviewPage(const QString& path, const QString& password, const QSize& frame) {
    const std::optional<std::string> passwordText =
        password.isEmpty() ? std::nullopt : std::optional<std::string>(password.toUtf8().toStdString());
    const std::optional<QdPagePixels> page =
        renderFirstPageToFit(QFile::encodeName(path).toStdString(), passwordText, frame.width(), frame.height());
    if (!page) return {};
    // The first QImage only borrows the page's pixels; the conversion makes the copy that outlives
    // them.
    return QImage(page->rgba.data(), page->width, page->height, page->width * 4, QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_RGB32);
}

QRect fitRectKeepingAspect(const QSize& pictureSize, const QRect& frame) {
    if (pictureSize.isEmpty()) return {};
    // A 102 x 328 picture in a 204 x 164 frame: min(2, 0.5) gives 51 x 164, set (204 - 51) / 2 =
    // 76 pixels in.
    const double scale =
        std::min(double(frame.width()) / pictureSize.width(), double(frame.height()) / pictureSize.height());
    const int width = int(pictureSize.width() * scale);
    const int height = int(pictureSize.height() * scale);
    return QRect(frame.left() + (frame.width() - width) / 2, frame.top() + (frame.height() - height) / 2, width,
                 height);
}
