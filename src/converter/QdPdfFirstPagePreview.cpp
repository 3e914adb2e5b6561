#include "converter/QdPdfFirstPagePreview.h"

#include <algorithm>
#include <memory>

#include "pdf/imagekit/MuPdfPageRenderer.h"

namespace {

struct RenderedPageRelease {
    void operator()(MuPdfRenderedPage* page) const { mupdf_ReleaseRenderedPage(page); }
};
using RenderedPage = std::unique_ptr<MuPdfRenderedPage, RenderedPageRelease>;

}  // namespace

// The page's size is not known before a render, so the first one is bounded
// by the frame's area: it either fits already, or tells the page's
// proportions, from which the fitting zoom follows.
std::optional<QdPagePixels> renderFirstPageToFit(const std::string& path, const std::optional<std::string>& password,
                                                 int32_t width, int32_t height) {
    if (path.empty() || width <= 0 || height <= 0) return std::nullopt;
    const char* const passwordOrNull = password ? password->c_str() : nullptr;
    const int64_t framePixels = int64_t(width) * height;
    const auto render = [&](double zoom) {
        return RenderedPage(mupdf_RenderToBMPWithin(path.c_str(), 1, zoom, 0, passwordOrNull, false, framePixels));
    };
    RenderedPage page = render(100);
    if (!page) return std::nullopt;
    if (page->width > width || page->height > height) {
        const double factor = std::min(double(width) / page->width, double(height) / page->height);
        page = render(page->zoom * factor);
        if (!page) return std::nullopt;
    }
    QdPagePixels pixels;
    pixels.width = page->width;
    pixels.height = page->height;
    pixels.rgba.assign(page->samples, page->samples + size_t(page->width) * page->height * 4);
    return pixels;
}
