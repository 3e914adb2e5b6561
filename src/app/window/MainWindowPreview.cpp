#include "window/MainWindowPreview.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "MuPdfPageRenderer.h"

namespace {

struct RenderedPageRelease {
    void operator()(MuPdfRenderedPage* page) const { mupdf_ReleaseRenderedPage(page); }
};
using RenderedPage = std::unique_ptr<MuPdfRenderedPage, RenderedPageRelease>;

}  // namespace

// The page's size is not known before a render, so the first one is bounded
// by the frame's area: it either fits already, or tells the page's
// proportions, from which the fitting zoom follows.
QImage renderPreviewPage(const QString& path, const QString& password, const QSize& frame) {
    if (path.isEmpty() || frame.isEmpty()) return {};
    const QByteArray filePath = QFile::encodeName(path);
    const QByteArray passwordText = password.toUtf8();
    const char* const passwordOrNull = password.isEmpty() ? nullptr : passwordText.constData();
    const int64_t framePixels = int64_t(frame.width()) * frame.height();
    const auto render = [&](double zoom) {
        return RenderedPage(
            mupdf_RenderToBMPWithin(filePath.constData(), 1, zoom, 0, passwordOrNull, false, framePixels));
    };
    RenderedPage page = render(100);
    if (!page) return {};
    if (page->width > frame.width() || page->height > frame.height()) {
        const double factor = std::min(double(frame.width()) / page->width, double(frame.height()) / page->height);
        page = render(page->zoom * factor);
        if (!page) return {};
    }
    return QImage(page->samples, page->width, page->height, page->width * 4, QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_RGB32);
}

QRect fitRectKeepingAspect(const QSize& pictureSize, const QRect& frame) {
    if (pictureSize.isEmpty()) return {};
    const double scale =
        std::min(double(frame.width()) / pictureSize.width(), double(frame.height()) / pictureSize.height());
    const int width = int(pictureSize.width() * scale);
    const int height = int(pictureSize.height() * scale);
    return QRect(frame.left() + (frame.width() - width) / 2, frame.top() + (frame.height() - height) / 2, width,
                 height);
}
