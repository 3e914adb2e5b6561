// Graphics: painted paths become path runs, images and rasterised pattern
// and shading fills become image runs, and an opaque rectangle or JPEG
// picture removes the runs it hides.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/imagekit/QdPdfClipping.h"
#include "pdf/imagekit/QdPdfPathConversion.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfPatternPainting.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "pdf/scanner/QdPdfXObject.h"
#include "platform/QdBitmap.h"

namespace {

// Lines thinner than this on the page are drawn this thin.
constexpr float kThinnestLine = 0.1f;
// A box thinner than this across a stroked path takes the line's width.
constexpr float kFlatBox = 0.0001f;
// Paths smaller than this either way are not kept.
constexpr float kSmallestPathSide = 0.001f;
// Shape tests on page points.
constexpr float kRectangleTolerance = 0.1f;
// A filled rectangle under a clip shape whose box matches its own within
// this, each of x, y, width and height, fills that shape, unless all the
// clips together leave a box that differs from the rectangle's by more.
constexpr float kClipShapeMatch = 10.0f;
// A rectangle cut by rectangular clips keeps the cut when it is larger than
// this both ways.
constexpr float kSmallestCut = 0.1f;
// A longer dash array keeps its first twenty lengths; pageDashLengths leaves out the rest.
constexpr int32_t kMostDashes = 20;
// Pattern and shading fills are rasterised at 300 dpi.
constexpr float kFillScale = 300.0f / 72.0f;
// Bounds the name that goes to the image kit and becomes the image ID of a painted pattern's run.
constexpr size_t kLongestPatternName = 128;
// What hides the runs under it: an opaque filled rectangle, or an opaque
// JPEG picture standing upright, larger than this both ways.
constexpr float kSmallestCover = 20.0f;
constexpr float kOpaqueRectangle = 0.95f;
constexpr float kOpaqueImage = 0.65f;
constexpr float kUprightImageDegrees = 10.0f;
// Angles this close to 0 are 0.
constexpr double kNoAngle = 0.00001;

QdMatrix toQdMatrix(const PdfMatrix& m) {
    return matrixFromDoubles(m.data());
}

PdfMatrix toPdfMatrix(QdMatrix m) {
    return {m.a, m.b, m.c, m.d, m.tx, m.ty};
}

// Callers pass pixels per point, so a fill at 300 dpi gets 300 / 72, about 4.17, both ways.
QdMatrix scaleMatrix(float scale) {
    return {scale, 0, 0, scale, 0, 0};
}

// A value that is not finite counts as opaque. It is tested first because std::clamp would hand a
// NaN through; finite values are cut to the range, 1.2 to 1 and -0.1 to 0.
float clampedOpacity(double opacity) {
    return std::isfinite(opacity) ? static_cast<float>(std::clamp(opacity, 0.0, 1.0)) : 1.0f;
}

// The components mean nothing without the space they were set in, so callers pass the fill colour
// with the fill space and the stroke colour with the stroke space.
QdColor* colorOf(const GfxColorSpace& space, const GfxColor& color) {
    GfxRGB rgb;
    space.toRGB(color, rgb);
    return QdColorFromRGB(&rgb);
}

QdRef<QdColor> white() {
    return QdRef<QdColor>::adopt((new QdColor)->initWithRGBA(255, 255, 255, 255));
}

// The path on the page: its points mapped by its own transform followed by
// `pageMatrix`.
QdRef<QdPath> pagePathOf(const QdPath* path, QdMatrix pageMatrix) {
    // The left matrix applies first. Swapping the two would apply the path's own transform in page
    // points, after the page's turn and scale.
    const QdMatrix m = multiplyMatrices(path->transform, pageMatrix);
    return QdRef<QdPath>::adopt(path->transformedCopy(m.a, m.b, m.c, m.d, m.tx, m.ty));
}

// The path is mapped before its box is taken: mapping the finished box instead could give a larger
// one for a turned shape.
QdRect pageBoxOf(const QdPath* path, QdMatrix pageMatrix) {
    return pagePathOf(path, pageMatrix)->boundingBox();
}

// Tested after the mapping because the tolerance is in page points.
bool isPageRectangle(const QdPath* path, QdMatrix pageMatrix) {
    return pagePathOf(path, pageMatrix)->isRectangle(kRectangleTolerance);
}

// Position and size are compared separately, so the far edges may differ by twice the tolerance:
// with 10, an x off by 10 and a width off by 10 still match while the right edge is 20 away.
bool withinOf(QdRect a, QdRect b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.width - b.width) <= tolerance && std::fabs(a.height - b.height) <= tolerance;
}

// Runs clockwise on the y-down page from the top left corner. Fill mode and transform keep their
// defaults; clipPath copies them from the shape it replaces.
QdRef<QdPath> rectanglePath(QdRect r) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath);
    path->moveTo(r.x, r.y);
    path->lineTo(r.x + r.width, r.y);
    path->lineTo(r.x + r.width, r.y + r.height);
    path->lineTo(r.x, r.y + r.height);
    path->closePath();
    return path;
}

// The direction of the image's bottom edge on the page, degrees from 0 to
// 360, y down.
double edgeAngle(float dx, float dy) {
    // An edge of no length has no direction and counts as level.
    if (std::fabs(dx) < kNoAngle && std::fabs(dy) < kNoAngle) return 0;
    double radians = std::fmod(std::atan2(static_cast<double>(dy), static_cast<double>(dx)), 2 * std::numbers::pi);
    // Done before negative angles are lifted by a full turn: otherwise a tiny negative rounding
    // error would come out as almost 360 instead of 0.
    if (std::fabs(radians) < kNoAngle) return 0;
    // An edge pointing straight up has dx 0 and dy below 0, so atan2 gives -90 degrees, which
    // becomes 270.
    if (radians < 0) radians += 2 * std::numbers::pi;
    return radians * 180.0 / std::numbers::pi;
}

// Angles from edgeAngle show a small turn the other way as a value near 360: 355 is 5 degrees off
// and passes, 345 does not. A picture standing on its head, at 180, fails too.
bool isNearlyUpright(float degrees) {
    return std::fabs(degrees) < kUprightImageDegrees || std::fabs(degrees - 360) < kUprightImageDegrees ||
           std::fabs(degrees + 360) < kUprightImageDegrees;
}

// Goes by the file name's extension in any letter case; the file is not opened.
bool isJPEGFile(const QdString* path) {
    const std::string file = path->UTF8String();
    const size_t dot = file.rfind('.');
    // A slash after the last dot means that the dot belongs to a folder: "a.b/picture" has no
    // extension.
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return false;
    std::string extension = file.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold in a UTF-8 name.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "jpg" || extension == "jpeg" || extension == "jp2";
}

// 600 pixels across 144 points give 300. A box without extent gets 72 instead of a division by
// zero.
double dotsPerInch(int32_t pixels, float points) {
    return points > 0 ? std::round(pixels * 72.0 / points) : 72.0;
}

// Keeps the runs of the list whose box lies outside `area`, in order.
template <class BoxOf>
void removeRunsInside(QdRef<QdArray>& runs, QdRect area, BoxOf boxOf) {
    if (!runs) return;
    QdRef<QdArray> kept;
    for (int32_t i = 0; i < runs->count(); ++i) {
        QdObject* item = runs->objectAtIndex(i);
        // A box is inside when joining it to the area leaves the area as it was. The comparison is
        // exact: a run may touch the area's edge, but one that sticks out by a fraction of a point
        // stays.
        const bool inside = rectUnion(boxOf(item), area) == area;
        // The new list is started at the first run to be dropped and first takes over the ones
        // before it. With run 2 of 0 to 4 inside, 0 and 1 are copied here, then 3 and 4 are added
        // below.
        if (inside && !kept) {
            kept = QdRef<QdArray>::adopt(new QdArray);
            for (int32_t j = 0; j < i; ++j) kept->addObject(runs->objectAtIndex(j));
        } else if (!inside && kept) {
            kept->addObject(item);
        }
    }
    // The list is replaced, not edited, so a pointer to the page's old list taken before the call
    // no longer shows its runs. When nothing was inside, the list stays the same object.
    if (kept) runs = kept;
}

}  // namespace

// Reads `state` without a test, so a report has to store its state before calling this.
QdMatrix QdDocxPDFPageParser::graphicsMatrix() const {
    return toQdMatrix(concatMatrices(state->getCTM(), toPdfMatrix(pageMatrix)));
}

// Null rather than an empty array lets didScanPath and didScanImage skip clipping with a plain
// null test.
QdRef<QdArray> QdDocxPDFPageParser::clipPathArray() const {
    if (state->getClipPaths().count() == 0) return {};
    return QdRef<QdArray>::adopt(QdPdfCreateClipPathArray(&state->getClipPaths(), true));
}

// The scanner that reports comes first; the one of the running scan stands in when the report
// names none. Without either the result is null.
const QdString* QdDocxPDFPageParser::mediaFolder(const QdPdfScanner* reporting) const {
    const QdPdfScanner* source = reporting ? reporting : scanner;
    return source ? source->tempMediaFolder() : nullptr;
}

void QdDocxPDFPageParser::closePendingText(bool textPathToo) {
    // At most one of the two is closed in a call, and an open text box comes first.
    if (page->textBoxMode) {
        flushTextBox();
    } else if (textPathToo) {
        // Called without asking whether a text path is open, as at the end of scanPageIntoModel,
        // so flushTextPath has to cope with none.
        flushTextPath();
    }
    // An open text path measures its end from the last character placed.
    if (!page->textPathMode) previousGlyph = currentGlyph;
}

// Without options the value comes from a default-made QdPDFOptions; it is clamped either way, so a
// caller can divide by 72 and get a usable scale.
int32_t QdDocxPDFPageParser::imageResolution() const {
    const int32_t dpi = options ? options->imageDPI : QdPDFOptions().imageDPI;
    return std::clamp(dpi, QdPDFOptions::minimumImageDPI, QdPDFOptions::maximumImageDPI);
}

// Each call uses up one drawing order and one picture number of the page, even though the method
// is const. Callers stamp a run once, after the last test that could still drop it, which keeps
// the numbers free of gaps from dropped pictures.
void QdDocxPDFPageParser::stampPictureRun(QdDocxRunPict* run) const {
    run->fromAnnotation = state->drawingAnnotations;
    run->sourceTag = state->formDepth;
    run->zIndex = page->nextDrawingOrder++;
    run->firstZIndex = run->zIndex;
    run->drawingOrder = page->nextPictureNumber++;
    // A reference angle of 0 means the properties are those of horizontal text.
    run->runProperties = runPropertiesFromState(0);
}

// The path is mapped to page points, cut by the clips and measured, and what cannot show is
// dropped before any pending text is closed or any number is taken. The reported path itself stays
// unchanged: the run gets a mapped copy or the shape clipPath put in its place.
void QdDocxPDFPageParser::didScanPath(QdPdfScanner*, const PdfGraphicsState* reported, QdPath* path, bool stroke,
                                      bool fill, bool) {
    if (isCancelled() || !reported || !page) return;
    // graphicsMatrix, clipPathArray, pathInfoFor and stampPictureRun read the graphics state
    // through this member, so it is set before they run.
    state = reported;
    // Set ahead of the tests below, so a path that is dropped later counts as paint too.
    somethingPainted_ = true;
    if (!path || path->count() < 2) return;

    const QdMatrix toPage = graphicsMatrix();
    // PDF takes a line width of 0 as the thinnest line a device can draw; here it becomes 0.1
    // points.
    const float lineWidth = std::max(kThinnestLine, transformedLineWidth(static_cast<float>(state->lineWidth), toPage.a,
                                                                         toPage.b, toPage.c, toPage.d));
    QdRef<QdPath> shape =
        QdRef<QdPath>::adopt(path->transformedCopy(toPage.a, toPage.b, toPage.c, toPage.d, toPage.tx, toPage.ty));
    QdRef<QdArray> clipPaths = clipPathArray();
    // The call may replace `shape` and empty `clipPaths`, so the box must be measured after it.
    if (clipPaths && !clipPath(path, shape, clipPaths, lineWidth, fill)) return;

    QdRect box = shape->boundingBox();
    // Both sides have to be empty for the path to go: a level line from x 10 to x 200 has a box of
    // 190 by 0 and must survive until the stroke gives it height.
    if (box.width <= 0 && box.height <= 0) return;
    // A straight level or upright line has a box without thickness and would fail the size test
    // below. An upright line at x 50 drawn 2 points wide gets a box from x 49 to x 51.
    if (stroke) {
        if (box.width < kFlatBox) {
            box.x -= lineWidth / 2;
            box.width = lineWidth;
        } else if (box.height < kFlatBox) {
            box.y -= lineWidth / 2;
            box.height = lineWidth;
        }
    }
    if (!rectsIntersect(box, {0, 0, page->pageWidth(), page->pageHeight()})) return;
    // A flat path that is filled but not stroked was not widened above, so it ends here: it
    // encloses no area.
    if (box.width < kSmallestPathSide || box.height < kSmallestPathSide) return;

    QdRef<QdDocxPathInfo> info = pathInfoFor(box, lineWidth, stroke, fill);
    // Comes after the tests, so a path that is dropped leaves an open text box or text path open.
    closePendingText(true);

    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath);
    stampPictureRun(run.get());
    // Annotation appearances lie under the page's own drawing.
    if (state->drawingAnnotations) run->zIndex = run->firstZIndex = 0;
    run->setPictInfo(info.get());
    run->updateFrame();
    if (clipPaths && clipPaths->count() > 0) run->clipPaths = clipPaths;
    run->setPath(shape.get());
    QdRef<QdArray> points = QdRef<QdArray>::adopt(pathToPointArray(shape.get()));
    run->setPoints(points.get());

    // Both sides must be larger than 20 points: a bar of 20 by 300 removes nothing. A stroked
    // outline without a fill hides nothing either, hence the test of `fill`.
    const QdRect bounds = run->bounds();
    if (bounds.width > kSmallestCover && bounds.height > kSmallestCover && run->kind == QdDocxRunPath::Rectangle &&
        fill && info->opacity >= kOpaqueRectangle && info->fillOpacity() >= kOpaqueRectangle) {
        eraseRunsUnder(bounds);
    }
    // Added after the erasing: the run's own bounds lie inside the erased area, so it would be
    // removed along with the rest if it were in the list already.
    page->paths->addObject(run.get());
}

// `shape` comes in page points, while the clips still need the page matrix. Paths that are stroked
// only or not rectangular leave after the kit's test with their clips kept; a filled rectangle
// goes on and may become a clip shape or a smaller rectangle. `clipPaths` must not be null, as the
// loop below reads it untested.
bool QdDocxPDFPageParser::clipPath(const QdPath* reported, QdRef<QdPath>& shape, QdRef<QdArray>& clipPaths,
                                   float lineWidth, bool fill) const {
    // The shape is already mapped and goes in with the default matrix; the page matrix is there
    // for the clips.
    if (!QdPdfClipPathInContextSize(page->pageWidth(), page->pageHeight(), shape.get(), lineWidth, QdMatrix(),
                                    pageMatrix, clipPaths.get(), nullptr) ||
        shape->count() == 0) {
        return false;
    }
    if (!fill || !shape->isRectangle(kRectangleTolerance)) return true;

    const QdRect box = shape->boundingBox();
    // Shrinks by the box of each clip, rectangular or not: a rectangle from x 0 to 100 under a
    // clip from x 20 to 80 keeps 60 points of width. Clips that are no rectangles are gathered as
    // well, because their boxes alone do not describe them.
    QdRect cut = box;
    std::vector<const QdPath*> shapes;
    for (QdObject* item : *clipPaths) {
        const auto* clip = static_cast<const QdPath*>(item);
        cut = rectIntersection(cut, pageBoxOf(clip, pageMatrix));
        if (!isPageRectangle(clip, pageMatrix)) shapes.push_back(clip);
    }
    // A rectangle filled over its box paints the clip shape, unless other
    // clips cut well into it: a box's border drawn as the whole box filled
    // through a band along its edge.
    if (!shapes.empty() && withinOf(cut, box, kClipShapeMatch)) {
        // From here the rectangle and the clips are compared before the page matrix, so the page's
        // scale does not change what counts as a match.
        const QdMatrix ctm = toQdMatrix(state->getCTM());
        QdRef<QdPath> userBox =
            QdRef<QdPath>::adopt(reported->transformedCopy(ctm.a, ctm.b, ctm.c, ctm.d, ctm.tx, ctm.ty));
        const QdRect reportedBox = userBox->boundingBox();
        for (const QdPath* clip : shapes) {
            // The shape taken over gets the rectangle's fill mode, so an even-odd clip could lose
            // its holes; it stays a clip instead.
            if (clip->fillMode == QdFillEvenOdd ||
                !withinOf(pageBoxOf(clip, QdMatrix()), reportedBox, kClipShapeMatch)) {
                continue;
            }
            // A mapped copy is made because `clip` is borrowed from `clipPaths`, which is let go
            // below. The other pointers in `shapes` may not be used after that either, so the loop
            // returns at once.
            QdRef<QdPath> filled = pagePathOf(clip, pageMatrix);
            filled->fillMode = shape->fillMode;
            filled->transform = shape->transform;
            shape = filled;
            // The path now has the outline of the clip, and the remaining clips were found above
            // to change the box by no more than the tolerance.
            clipPaths = QdRef<QdArray>();
            return true;
        }
        // No clip shape fits the rectangle: it stays whole and keeps its clips for the drawing.
        return true;
    }
    // The clips' boxes cut the rectangle to what shows of it. Clip shapes
    // still cut it where it is drawn into a picture.
    if (!(cut.width > kSmallestCut && cut.height > kSmallestCut)) return true;
    // An unchanged cut leaves the original path in place; a smaller one becomes a new rectangle
    // that takes over the fill mode and transform.
    if (!(cut == box)) {
        QdRef<QdPath> cutShape = rectanglePath(cut);
        cutShape->fillMode = shape->fillMode;
        cutShape->transform = shape->transform;
        shape = cutShape;
    }
    // The cut says everything about rectangular clips, so they can go. With another clip shape
    // among them the whole list stays, since the cut covers just its box.
    if (shapes.empty()) clipPaths = QdRef<QdArray>();
    return true;
}

// `box` is the box after a flat stroke was widened, so the info and the shape's own bounds can
// differ by the line width.
QdRef<QdDocxPathInfo> QdDocxPDFPageParser::pathInfoFor(QdRect box, float lineWidth, bool stroke, bool fill) const {
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo);
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    info->lineWidth = lineWidth;
    info->lineCap = state->lineCap;
    // The form's opacity is kept apart from those of fill and stroke, unlike for images, where the
    // product is stored.
    info->opacity = clampedOpacity(state->formOpacity);
    info->filled = fill;
    info->stroked = stroke;
    info->setFillOpacity(clampedOpacity(state->fillOpacity));
    info->setStrokeOpacity(clampedOpacity(state->strokeOpacity));
    // A side that is not painted gets white instead of the state's colour; whether it is painted
    // is told by `filled` and `stroked`. The reference is held until both setters have run.
    const QdRef<QdColor> noColor = white();
    info->setStrokeColor(stroke ? colorOf(state->getStrokeColorSpace(), state->strokeColor) : noColor.get());
    info->setFillColor(fill ? colorOf(state->getFillColorSpace(), state->fillColor) : noColor.get());
    const std::vector<double> dashes = pageDashLengths(graphicsMatrix());
    info->setDashPattern(dashes.data(), static_cast<int32_t>(dashes.size()), 0);
    return info;
}

// A length along a line turns with the line: scaled as the line width is,
// it keeps its size under a rotation.
std::vector<double> QdDocxPDFPageParser::pageDashLengths(QdMatrix toPage) const {
    const std::vector<double>& lengths = state->getLineDash();
    std::vector<double> scaled;
    for (size_t i = 0; i < lengths.size() && i < static_cast<size_t>(kMostDashes); ++i) {
        const auto length = static_cast<float>(lengths[i]);
        // A dash of length 0 must stay 0: with round caps PDF draws it as a dot. Negative lengths
        // become 0 too.
        scaled.push_back(length > 0 ? transformedLineWidth(length, toPage.a, toPage.b, toPage.c, toPage.d) : 0.0);
    }
    return scaled;
}

// PDF draws an image into the unit square, so the CTM and the page matrix alone give its place,
// size, turn and mirroring. Clips then either leave the file as it is or yield a new one with a
// box of its own.
void QdDocxPDFPageParser::didScanImage(QdPdfScanner* reporting, const PdfGraphicsState* reported,
                                       QdPdfXObjectImage* image) {
    if (isCancelled() || !reported || !page) return;
    state = reported;
    somethingPainted_ = true;
    // Plain formats keep no pictures, and an image for which no file was written has nothing to
    // show. Both leave pending text open.
    if (!image || plainText || !image->filePath() || image->filePath()->byteLength() == 0) return;

    const QdMatrix toPage = graphicsMatrix();
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo);
    info->transform = toPage;
    // This product is the one tested below before hidden runs are removed; `drawnOpacity` takes
    // the group's opacity in place of the form's.
    info->opacity = clampedOpacity(state->formOpacity * state->fillOpacity);
    info->drawnOpacity = clampedOpacity(state->groupOpacity * state->fillOpacity);
    info->fromSoftMask = state->softMask;
    info->setImageID(QdString::stringWithUTF8String(image->nameKey()));
    info->setFileName(image->filePath()->lastPathComponent());
    info->pixelWidth = static_cast<int32_t>(image->pixelWidth);
    info->pixelHeight = static_cast<int32_t>(image->pixelHeight);
    // The corners go round the unit square: bottom left, bottom right, top right and top left of
    // an upright image.
    const QdPoint p00 = transformPoint(toPage, 0, 0);
    const QdPoint p10 = transformPoint(toPage, 1, 0);
    const QdPoint p11 = transformPoint(toPage, 1, 1);
    const QdPoint p01 = transformPoint(toPage, 0, 1);
    info->corners[0] = p00;
    info->corners[1] = p10;
    info->corners[2] = p11;
    info->corners[3] = p01;
    // Width and height are the lengths of the edges, not of the outline: a picture of 200 by 100
    // turned a quarter keeps 200 by 100, though it covers 100 by 200. `x` and `y` then place that
    // unturned box around the image's centre, the middle of its diagonal.
    info->width = std::hypot(p10.x - p00.x, p10.y - p00.y);
    info->height = std::hypot(p11.x - p10.x, p11.y - p10.y);
    info->x = (p00.x + p11.x) / 2 - info->width / 2;
    info->y = (p00.y + p11.y) / 2 - info->height / 2;

    const float dx = p10.x - p00.x;
    const float dy = p10.y - p00.y;
    // The cross product below tells the sides apart. An upright image 100 wide and 50 high has its
    // second edge going up, -50 in y, giving -5000: not mirrored. With that edge going down the
    // result is 5000 and the image is flipped.
    double angle = edgeAngle(dx, dy);
    // The image's second edge turning the other way: mirrored.
    if ((p11.y - p10.y) * dx - (p11.x - p10.x) * dy > 0) {
        angle = 360 - angle;
        info->flipY = 1;
    }
    // Mirroring a level image gives 360 minus 0, which is brought back to 0 here.
    angle = std::fmod(angle, 360.0);
    info->rotation = static_cast<float>(angle < 0 ? angle + 360 : angle);

    // Done before the outline is tested, so an image that lies outside the page closes pending
    // text as well.
    closePendingText(true);
    // The image's own outline on the page, not its unturned box.
    const QdRect outline = boundingRectUnderMatrix({0, 0, 1, 1}, toPage);
    if (!rectsIntersect(outline, {0, 0, page->pageWidth(), page->pageHeight()})) return;

    QdRef<QdString> file = QdRef<QdString>::retain(const_cast<QdString*>(image->filePath()));
    if (QdRef<QdArray> clipPaths = clipPathArray()) {
        // The clipped picture is drawn at the resolution of the options: 144 dpi gives 2 pixels a
        // point.
        const float scale = static_cast<float>(imageResolution()) / 72.0f;
        QdRect visible;
        QdSize pixels;
        QdRef<QdString> clipped = QdRef<QdString>::adopt(QdPdfClipImageInContextSize(
            page->pageWidth(), page->pageHeight(), file.get(), scaleMatrix(scale), pageMatrix, toPage, outline,
            clipPaths.get(), &visible, &pixels, image->nameKey(), mediaFolder(reporting)));
        // Without a file from the clipping the image is dropped; text closed above stays closed.
        if (!clipped) return;
        // Getting the same path back means the picture goes on with its own size, turn and flips.
        // A new file shows the picture as it stands on the page, so the box and pixel size become
        // the new file's, and turn and flips are cleared or they would be applied twice.
        if (!clipped->isEqualToString(file.get())) {
            file = clipped;
            info->x = visible.x;
            info->y = visible.y;
            info->width = visible.width;
            info->height = visible.height;
            info->pixelWidth = static_cast<int32_t>(pixels.width);
            info->pixelHeight = static_cast<int32_t>(pixels.height);
            info->hres = dotsPerInch(info->pixelWidth, info->width);
            info->vres = dotsPerInch(info->pixelHeight, info->height);
            info->rotation = 0;
            info->flipX = info->flipY = 0;
        }
    }

    QdRef<QdDocxRunImage> run = QdRef<QdDocxRunImage>::adopt(new QdDocxRunImage);
    stampPictureRun(run.get());
    run->imageID = QdRef<QdString>::retain(const_cast<QdString*>(info->imageID()));
    run->imageFile = file;
    run->setPictInfo(info.get());

    const QdRect frame = run->frame();
    // A clipped picture has had its turn cleared and counts as upright. The file type is that of
    // the file finally used, which may differ from the image's own.
    if (info->opacity > kOpaqueImage && frame.width > kSmallestCover && frame.height > kSmallestCover &&
        isNearlyUpright(info->rotation) && isJPEGFile(file.get())) {
        eraseRunsUnder(frame);
    }
    // Added last, since its frame fills the erased area and it would otherwise remove itself.
    page->images->addObject(run.get());
}

void QdDocxPDFPageParser::didScanShadingFill(QdPdfScanner* reporting, const PdfGraphicsState* reported,
                                             const GfxShading* shading) {
    if (isCancelled() || !reported || !page) return;
    state = reported;
    somethingPainted_ = true;
    if (plainText || !shading) return;

    // The page in shading space: a map that cannot be undone paints nothing.
    const PdfMatrix toPage = concatMatrices(state->getCTM(), toPdfMatrix(pageMatrix));
    // Asked first: when text clips the shading, its glyphs take the colours and no picture is
    // made.
    if (colorClippingText([&](const std::vector<QdRect>& boxes) {
            return QdPdfShadingColorsInBoxes(*shading, toQdMatrix(toPage), boxes);
        })) {
        return;
    }
    PdfMatrix toShading;
    if (!invertMatrix(toPage, toShading)) return;
    const QdRect pageRect{0, 0, page->pageWidth(), page->pageHeight()};
    // The area to paint is the whole page, taken back into shading space with the inverse matrix,
    // so that drawing it through `toPage` covers the page again. The clips then limit it, and
    // `box` receives the part that the file covers.
    QdRef<QdPath> area = rectanglePath(pageRect);
    const QdMatrix back = toQdMatrix(toShading);
    area->applyTransform(back.a, back.b, back.c, back.d, back.tx, back.ty);
    const std::unique_ptr<PdfPath> areaPath = QdPdfCreatePathFromQdPath(area.get());

    QdRef<QdArray> clipPaths = clipPathArray();
    QdRect box;
    QdRef<QdString> file = QdRef<QdString>::adopt(QdPdfDrawShadingInContextSize(
        pageRect.width, pageRect.height, areaPath.get(), shading, toQdMatrix(toPage), scaleMatrix(kFillScale),
        pageMatrix, clipPaths.get(), &box, shading->getName().c_str(), mediaFolder(reporting)));
    if (!file) return;
    addPaintedFill(file.get(), box, shading->getName());
}

void QdDocxPDFPageParser::didScanPathPattern(QdPdfScanner* reporting, const PdfGraphicsState* reported, QdPath* path,
                                             bool stroke, bool fill, bool, const PdfMatrix& baseMatrix) {
    if (isCancelled() || !reported || !page) return;
    state = reported;
    somethingPainted_ = true;
    if (plainText) return;
    // Only an open text box is closed here; an open text path goes on.
    closePendingText(false);
    if (!path) return;

    const GfxPattern* fillPattern = state->getFillPattern();
    const GfxPattern* strokePattern = state->getStrokePattern();
    // One name serves the picture: when both fill and stroke use a pattern, the stroke's replaces
    // the fill's.
    std::string name;
    if (fill && fillPattern) name = fillPattern->getName();
    if (stroke && strokePattern) name = strokePattern->getName();
    name = utf8Prefix(name, kLongestPatternName);

    // Uncoloured patterns paint in the colour given with them; a stroke is
    // as wide as the line.
    const QdMatrix toPage = graphicsMatrix();
    // No thinnest width is applied here, unlike for plain paths.
    const float lineWidth =
        transformedLineWidth(static_cast<float>(state->lineWidth), toPage.a, toPage.b, toPage.c, toPage.d);
    const QdPdfPatternPaint fillPaint{QdPdfUncolouredPatternColor(state->getFillColorSpace(), state->fillColor),
                                      lineWidth};
    const QdPdfPatternPaint strokePaint{QdPdfUncolouredPatternColor(state->getStrokeColorSpace(), state->strokeColor),
                                        lineWidth};
    // Clipping text takes colours from a fill alone; as soon as the path is stroked too, a picture
    // is drawn. The pattern is placed by the base matrix and not the CTM, since PDF ties a pattern
    // to the coordinates its content stream starts with.
    if (fill && fillPattern && !stroke && colorClippingText([&](const std::vector<QdRect>& boxes) {
            return QdPdfPatternColorsInBoxes(*fillPattern, multiplyMatrices(toQdMatrix(baseMatrix), pageMatrix), boxes,
                                             fillPaint, mediaFolder(reporting));
        })) {
        return;
    }

    QdRef<QdArray> clipPaths = clipPathArray();
    QdRect box;
    // The outline is read from the state, in user space and mapped by `toPage`; the reported path
    // just has to exist.
    QdRef<QdString> file = QdRef<QdString>::adopt(QdPdfDrawPatternInContextSize(
        page->pageWidth(), page->pageHeight(), &state->getPath(), fillPattern, strokePattern, stroke, fill, toPage,
        toQdMatrix(baseMatrix), scaleMatrix(kFillScale), pageMatrix, clipPaths.get(), &box, name.c_str(),
        mediaFolder(reporting), &fillPaint, &strokePaint));
    if (!file) return;
    addPaintedFill(file.get(), box, name);
}

// The kit does not say the size of what it wrote: the file's header does.
void QdDocxPDFPageParser::addPaintedFill(const QdString* file, QdRect box, const std::string& name) {
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo);
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    // When the header cannot be read, pixel size and resolution keep the defaults of the info, and
    // the run is still added.
    if (QdBitmap::readPixelSize(file->UTF8String(), pixelWidth, pixelHeight)) {
        info->pixelWidth = pixelWidth;
        info->pixelHeight = pixelHeight;
        info->hres = dotsPerInch(pixelWidth, box.width);
        info->vres = dotsPerInch(pixelHeight, box.height);
    }
    info->opacity = clampedOpacity(state->formOpacity * state->fillOpacity);
    info->drawnOpacity = clampedOpacity(state->groupOpacity * state->fillOpacity);
    const QdString* fileName = file->lastPathComponent();
    // A paint without a name is identified by its file name.
    info->setImageID(name.empty() ? fileName : QdString::stringWithUTF8String(name.c_str()));
    info->setFileName(fileName);

    QdRef<QdDocxRunImage> run = QdRef<QdDocxRunImage>::adopt(new QdDocxRunImage);
    stampPictureRun(run.get());
    run->isPaintedFill = 1;
    run->imageID = QdRef<QdString>::retain(const_cast<QdString*>(info->imageID()));
    run->imageFile = QdRef<QdString>::retain(const_cast<QdString*>(file));
    run->setPictInfo(info.get());
    // Runs under a painted fill stay in the page, however opaque it is.
    page->images->addObject(run.get());
}

// The glyphs of clipping text show whatever is painted through them and
// nothing else of it: they take its colours, and no picture of it is made.
// The runs of the text object lie at the end of the page's runs, or close
// to it.
bool QdDocxPDFPageParser::colorClippingText(
    const std::function<std::vector<QdArgbColor>(const std::vector<QdRect>& boxes)>& colorsIn) {
    // 0 stands for no clipping text, and the caller goes on to draw a picture.
    const int clip = state->textClipObject;
    if (clip == 0) return false;
    std::vector<QdDocxRunText*> runs;
    std::vector<QdRect> boxes;
    // Walks backwards and relies on text object numbers not falling along the list. For clip 7 and
    // runs numbered 5, 7, 7, 8 it skips 8, takes both 7s and stops at 5 without reading the rest
    // of a long page.
    for (int32_t i = page->textRuns->count() - 1; i >= 0; --i) {
        auto* run = dynamic_cast<QdDocxRunText*>(page->textRuns->objectAtIndex(i));
        if (!run) continue;
        if (run->textObjectIndex < clip) break;
        if (run->textObjectIndex != clip) continue;
        runs.push_back(run);
        boxes.push_back(run->frame());
    }
    // `runs` and `boxes` are filled in step, both from the last run to the first, and the answer
    // is read by the same index: `colorsIn` must return one colour for each box, in their order.
    const std::vector<QdArgbColor> colors = colorsIn(boxes);
    for (size_t i = 0; i < runs.size(); ++i) {
        // The paint does not reach this glyph, which keeps the colour and paint it had.
        if (colors[i].alpha == 0) continue;
        QdDocxRunProperties& properties = runs[i]->runProperties;
        // The run keeps its own alpha; the paint's alpha serves only to tell whether the glyph is
        // reached. Setting the paint to filled also makes glyphs show that were placed as a clip
        // without being painted.
        properties.color = {colors[i].red, colors[i].green, colors[i].blue, properties.color.alpha};
        properties.paint = QdTextPaint::Filled;
    }
    // True even when no run was found or coloured, so the caller makes no picture for a paint that
    // text clips.
    return true;
}

// Works on what the page holds at the time of the call, so it has to run before the covering run
// is added. Text boxes are not searched and stay.
void QdDocxPDFPageParser::eraseRunsUnder(QdRect area) {
    removeRunsInside(page->textRuns, area, [](QdObject* run) { return static_cast<QdDocxRunText*>(run)->frame(); });
    removeRunsInside(page->paths, area, [](QdObject* run) { return static_cast<QdDocxRunPath*>(run)->bounds(); });
    removeRunsInside(page->images, area, [](QdObject* run) { return static_cast<QdDocxRunImage*>(run)->frame(); });
}
