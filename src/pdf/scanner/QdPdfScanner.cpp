#include "pdf/scanner/QdPdfScanner.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRandom.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/DecodedTextRepair.h"
#include "pdf/fonts/GfxFont.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/imagekit/QdPdfImageStreamExporter.h"
#include "pdf/imagekit/QdPdfPathConversion.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/PdfPageDrawing.h"
#include "pdf/scanner/QdPdfFontNaming.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"
#include "pdf/scanner/QdPdfXObject.h"
#include "platform/QdBitmap.h"

namespace {

// Below this a layer, paint or shading counts as invisible. The opacities
// are doubles compared with the float constant, as the drawing code does.
constexpr float kMinVisibleOpacity = 0.01f;
// A path is split into its subpaths only when its box is larger than this
// both ways.
constexpr float kMinSplitSize = 5.0f;
// Room for a safe file-name component made from a name key.
constexpr size_t kSafeKeySize = 1024;
// Most characters carry one to a few values; larger ones go to the heap.
constexpr int kInlineUnicodeCount = 16;
// Four UTF-8 bytes per value must fit an int.
constexpr int kMaxUnicodeCount = (INT_MAX - 1) / 4;

bool isTransparentPaint(const PdfGraphicsState& state, bool stroke, bool fill) {
    const bool strokeHidden = state.strokeOpacity < kMinVisibleOpacity;
    const bool fillHidden = state.fillOpacity < kMinVisibleOpacity;
    if (stroke && fill) return strokeHidden && fillHidden;
    return stroke ? strokeHidden : fillHidden;
}

// The painted path in user space with the CTM in force as its transform;
// null when no subpath has two points.
QdRef<QdPath> convertedPath(const PdfGraphicsState& state) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(QdPdfCreateQdPathFromPath(&state.getPath(), true));
    if (path->count() == 0) return {};
    path->transform = matrixFromDoubles(state.getCTM().data());
    return path;
}

// How a painted path is reported: whole, or one report per subpath, whose
// open subpaths are closed when the path is filled.
enum class Split { None, Open, Closed };

Split splitOf(QdPath& path, bool stroke, bool fill, bool eoFill) {
    const QdRect box = path.boundingBox();
    if (!(box.width > kMinSplitSize && box.height > kMinSplitSize)) return Split::None;
    if (stroke && !fill) return Split::Open;
    if (!fill || stroke) return Split::None;
    if (!eoFill && path.orientation() == 3) return Split::None;
    return Split::Closed;
}

// The subpaths of a split, or null when the path stays whole.
QdRef<QdArray> reportedParts(QdPath& path, Split split) {
    if (split == Split::None) return {};
    QdRef<QdArray> parts = QdRef<QdArray>::adopt(path.splitSubpaths(split == Split::Closed));
    if (!parts || parts->count() <= 1) return {};
    if (split == Split::Closed) static_cast<QdPath*>(parts->objectAtIndex(parts->count() - 1))->closePath();
    return parts;
}

// The repaired character's UTF-8 bytes into `text`; false when nothing is
// left of it. Stack buffers serve the usual few values; any count is
// accepted.
bool repairedCharacterBytes(const uint32_t* unicode, int count, std::string& text) {
    if (!unicode || count < 1 || count > kMaxUnicodeCount) return false;
    std::array<uint32_t, kInlineUnicodeCount> inlineValues;
    std::vector<uint32_t> heapValues;
    uint32_t* values = inlineValues.data();
    if (count > kInlineUnicodeCount) {
        heapValues.resize(static_cast<size_t>(count));
        values = heapValues.data();
    }
    std::copy(unicode, unicode + count, values);
    int32_t repairedCount = count;
    FixUnusualUnicodeMap(values, &repairedCount);
    if (repairedCount < 1 || repairedCount > count) return false;

    std::array<char, kInlineUnicodeCount * 4 + 1> inlineBytes{};
    std::vector<char> heapBytes;
    char* bytes = inlineBytes.data();
    if (repairedCount > kInlineUnicodeCount) {
        heapBytes.assign(static_cast<size_t>(repairedCount) * 4 + 1, '\0');
        bytes = heapBytes.data();
    }
    if (QdPdfUTF162UTF8(values, repairedCount, bytes, repairedCount * 4) < 1) return false;
    FixUnusualUTF8Text(bytes);
    text.assign(bytes);
    return true;
}

// The unit square under the CTM meets the clip box (touching counts):
// an image wholly clipped away is not written.
bool liesInClipBox(const PdfGraphicsState& state) {
    const PdfBox& clip = state.getClipBox();
    const PdfMatrix& m = state.getCTM();
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    for (int corner = 0; corner < 4; ++corner) {
        double x = 0;
        double y = 0;
        transformPoint(m, corner & 1, corner >> 1, x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) return true;
        xMin = corner == 0 ? x : std::min(xMin, x);
        yMin = corner == 0 ? y : std::min(yMin, y);
        xMax = corner == 0 ? x : std::max(xMax, x);
        yMax = corner == 0 ? y : std::max(yMax, y);
    }
    return xMin <= clip.x2 && clip.x1 <= xMax && yMin <= clip.y2 && clip.y1 <= yMax;
}

// The pixels one side of the unit square needs at the resolution: its
// length under the CTM, in points, at `dpi`. 0, no bound, for a side that
// is not a finite length.
int32_t drawnPixels(double dx, double dy, int32_t dpi) {
    const double pixels = std::ceil(std::hypot(dx, dy) * dpi / 72.0);
    if (!std::isfinite(pixels)) return 0;
    return static_cast<int32_t>(std::clamp(pixels, 1.0, static_cast<double>(INT32_MAX)));
}

// What an image drawn under the CTM needs at the resolution; no bound
// without one.
QdPdfPixelBound drawnPixelBound(const PdfMatrix& ctm, int32_t dpi) {
    if (dpi <= 0) return {};
    return {drawnPixels(ctm[0], ctm[1], dpi), drawnPixels(ctm[2], ctm[3], dpi)};
}

// Whether an export made under `made` has the pixels `needed` asks for; a
// side of 0 is unbounded.
bool holdsBound(QdPdfPixelBound made, QdPdfPixelBound needed) {
    const auto holds = [](int32_t have, int32_t need) { return have == 0 || (need != 0 && need <= have); };
    return holds(made.width, needed.width) && holds(made.height, needed.height);
}

// The bound of an export that replaces one made under `made` but drawn
// larger now: at least twice as large, so that an image drawn larger and
// larger is written again only a few times.
QdPdfPixelBound grownBound(QdPdfPixelBound made, QdPdfPixelBound needed) {
    const auto grown = [](int32_t have, int32_t need) {
        if (have == 0 || need == 0) return 0;
        return std::max(need, have > INT32_MAX / 2 ? INT32_MAX : 2 * have);
    };
    return {grown(made.width, needed.width), grown(made.height, needed.height)};
}

int scanResultOf(PdfDrawResult result) {
    switch (result) {
        case PdfDrawResult::Drawn:
            return QdPdfScanDrawn;
        case PdfDrawResult::OutOfMemory:
            return QdPdfScanOutOfMemory;
        case PdfDrawResult::FileError:
            return QdPdfScanFileError;
        default:
            return QdPdfScanFailed;
    }
}

}  // namespace

QdPdfScanner::QdPdfScanner(QdPdfScannerDelegate* delegate, const QdString* tempFolder, const QdCancelHandle& cancel)
    : delegate_(delegate),
      tempFolder_(QdRef<QdString>::retain(const_cast<QdString*>(tempFolder))),
      cancel_(cancel),
      imageExporter_(std::make_unique<QdPdfImageStreamExporter>()) {
    if (!tempFolder_) return;
    tempMediaFolder_ =
        QdRef<QdString>::adopt((new QdString)->initWithFormat("%s/tempMedia", tempFolder_->UTF8String()));
    ensureDirectoryAtPath(tempMediaFolder_.get());
}

QdPdfScanner::~QdPdfScanner() = default;

void QdPdfScanner::setImageExporter(std::unique_ptr<QdPdfImageExporter> exporter) {
    imageExporter_ = std::move(exporter);
}

int QdPdfScanner::scanPageAtIndex(PdfPageObject* page, int pageIndex, bool skipImages, bool drawAnnotations) {
    imageCache_.clear();
    if (!page || !page->isOk()) return QdPdfScanNoPage;
    visibleArea_ = QdPdfVisibleArea(*page);
    skipImages_ = skipImages;
    pageIndex_ = pageIndex;
    // The image files of a page get the same names on every run, whichever
    // worker converts it.
    seedThreadRandomEngine(static_cast<uint32_t>(pageIndex));
    PdfDrawRequest request;
    request.drawAnnotations = drawAnnotations;
    request.cancel = &cancel_;
    return scanResultOf(drawPage(*page, this, request));
}

void QdPdfScanner::qdpdf_callBack_didScanFont(const PdfGraphicsState*, GfxFont* font, double) {
    if (font) QdPdfNameFont(*font);
}

void QdPdfScanner::qdpdf_callBack_didScanText(const PdfGraphicsState* state, const uint32_t* unicode, int unicodeCount,
                                              double dx, double dy) {
    if (!delegate_ || state->formOpacity < kMinVisibleOpacity) return;
    if (!visibleArea_.showsCharacter(*state, dx, dy)) return;
    // A character without an advance is still text: combining marks, and
    // glyphs that the font's width table misses, advance by 0; negative
    // spacing and vertical writing give negative advances.
    QdRef<QdString> text = reportedText(unicode, unicodeCount);
    if (!text) return;
    delegate_->didScanText(this, state, text.get(), static_cast<float>(dx), static_cast<float>(dy));
}

QdRef<QdString> QdPdfScanner::reportedText(const uint32_t* unicode, int count) {
    std::string bytes;
    if (!repairedCharacterBytes(unicode, count, bytes)) return {};
    const auto byte = static_cast<unsigned char>(bytes.empty() ? 0 : bytes[0]);
    if (bytes.size() != 1 || byte >= asciiTexts_.size()) {
        return QdRef<QdString>::adopt((new QdString)->initWithBytes(-1, bytes.c_str()));
    }
    QdRef<QdString>& kept = asciiTexts_[byte];
    if (!kept) {
        kept = QdRef<QdString>::adopt((new QdString)->initWithBytes(-1, bytes.c_str()));
        // Counted once here: the count is kept in the string on first use.
        kept->length();
    }
    return kept;
}

void QdPdfScanner::qdpdf_callBack_didScanPath(const PdfGraphicsState* state, bool stroke, bool fill, bool eoFill) {
    // Each paint is judged by its own colour space: a stroke in a marking
    // colour stays visible whatever the fill colour space is.
    stroke = stroke && !state->getStrokeColorSpace().isNonMarking();
    fill = fill && !state->getFillColorSpace().isNonMarking();
    if (!delegate_ || (!stroke && !fill)) return;
    if (state->formOpacity < kMinVisibleOpacity || isTransparentPaint(*state, stroke, fill)) return;
    if (state->getPath().getSubpathCount() == 0) return;
    QdRef<QdPath> path = convertedPath(*state);
    if (!path) return;
    path->fillMode = eoFill ? QdFillEvenOdd : QdFillNonZero;
    reportPath(state, path.get(), stroke, fill, eoFill);
}

// Each subpath of a split is judged on its own: a path may draw on several
// pages that share its content stream.
void QdPdfScanner::reportPath(const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill, bool eoFill) {
    if (!showsPath(*state, *path, stroke)) return;
    QdRef<QdArray> parts = reportedParts(*path, splitOf(*path, stroke, fill, eoFill));
    if (!parts) {
        delegate_->didScanPath(this, state, path, stroke, fill, eoFill);
        return;
    }
    for (QdObject* item : *parts) {
        auto* part = static_cast<QdPath*>(item);
        if (showsPath(*state, *part, stroke)) delegate_->didScanPath(this, state, part, stroke, fill, eoFill);
    }
}

// The path's box in user space, widened by half the line width when it is
// stroked, under the CTM.
bool QdPdfScanner::showsPath(const PdfGraphicsState& state, const QdPath& path, bool stroke) const {
    const QdRect box = path.boundingBox();
    const double margin = stroke ? std::fabs(state.lineWidth) / 2 : 0;
    return visibleArea_.showsRectangle(state.getCTM(), box.x - margin, box.y - margin, box.x + box.width + margin,
                                       box.y + box.height + margin);
}

void QdPdfScanner::qdpdf_callBack_didScanPathPattern(const PdfGraphicsState* state, bool stroke, bool fill, bool eoFill,
                                                     const char*, const PdfMatrix& baseMatrix) {
    if (!delegate_ || skipImages_ || isTransparentPaint(*state, stroke, fill)) return;
    if (state->getPath().getSubpathCount() == 0) return;
    QdRef<QdPath> path = convertedPath(*state);
    if (path && showsPath(*state, *path, stroke)) {
        delegate_->didScanPathPattern(this, state, path.get(), stroke, fill, eoFill, baseMatrix);
    }
}

void QdPdfScanner::qdpdf_callBack_didScanShadingFill(const PdfGraphicsState* state, const GfxShading* shading,
                                                     const char*) {
    if (!delegate_ || !shading || skipImages_ || state->fillOpacity < kMinVisibleOpacity) return;
    delegate_->didScanShadingFill(this, state, shading);
}

void QdPdfScanner::qdpdf_callBack_didScanImage(const PdfGraphicsState* state, const PdfObjectValue* ref,
                                               const QdPdfScannedImage& image, const char* nameKey) {
    if (skipImages_) return;
    if (image.kind == QdPdfImageKind::Plain && state->formOpacity < kMinVisibleOpacity) return;
    if (image.kind == QdPdfImageKind::StencilMask && state->getFillColorSpace().isNonMarking()) return;
    if (!delegate_ || !imageExporter_) return;
    if (!visibleArea_.showsRectangle(state->getCTM(), 0, 0, 1, 1) || !liesInClipBox(*state)) return;
    char safeKey[kSafeKeySize];
    safeFileNameFromPath(nameKey ? nameKey : "", safeKey, sizeof(safeKey));
    QdPdfScannedImage bounded = image;
    bounded.bound = drawnPixelBound(state->getCTM(), delegate_->imageResolution());
    const std::string cacheKey = imageCacheKey(ref, image);
    const auto cached = cacheKey.empty() ? imageCache_.end() : imageCache_.find(cacheKey);
    if (cached != imageCache_.end()) {
        if (holdsBound(cached->second.bound, bounded.bound)) {
            delegate_->didScanImage(this, state, cached->second.item.get());
            return;
        }
        bounded.bound = grownBound(cached->second.bound, bounded.bound);
    }
    QdRef<QdString> file =
        QdRef<QdString>::adopt(imageExporter_->exportImage(bounded, safeKey, tempMediaFolder_.get()));
    if (!file || !fileExistsAtPath(file.get())) return;
    QdRef<QdPdfXObjectImage> item = QdRef<QdPdfXObjectImage>::adopt(new QdPdfXObjectImage);
    item->setFilePath(file.get());
    item->setNameKey(safeKey);
    item->matrix = matrixFromDoubles(state->getCTM().data());
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    if (QdBitmap::readPixelSize(file->UTF8String(), pixelWidth, pixelHeight)) {
        item->pixelWidth = static_cast<float>(pixelWidth);
        item->pixelHeight = static_cast<float>(pixelHeight);
    }
    if (!cacheKey.empty()) imageCache_[cacheKey] = {item, bounded.bound};
    delegate_->didScanImage(this, state, item.get());
}

// One export per image object and page: an XObject is known by its object
// reference, whichever name or form draws it, and a stencil mask also by the
// colour it is painted in. Inline images, and images without a reference,
// get no key: each is exported on its own, so that two different images
// never share a file.
std::string QdPdfScanner::imageCacheKey(const PdfObjectValue* ref, const QdPdfScannedImage& image) {
    if (image.inlineImage || !ref || !ref->isRef()) return {};
    char key[128];
    if (image.kind == QdPdfImageKind::StencilMask) {
        snprintf(key, sizeof(key), "%d %d mask %d %d %d %d", ref->refNumber(), ref->refGeneration(),
                 image.invert ? 1 : 0, image.fillColor.r, image.fillColor.g, image.fillColor.b);
    } else {
        snprintf(key, sizeof(key), "%d %d", ref->refNumber(), ref->refGeneration());
    }
    return key;
}
