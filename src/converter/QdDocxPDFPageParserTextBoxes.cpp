// Rotated text: characters turned by about a quarter turn are gathered into
// a text box of paragraphs, one per line; characters at any other angle into
// a text path along one baseline.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxRunTextPath.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/graphics/PdfGraphicsState.h"

namespace {

// Room added along a text box's lines, points.
constexpr float kTextBoxSlack = 10.0f;
// A line step this large ends a text box.
constexpr float kLargestLineStep = 96.0f;
// Gaps along a line within a text box: at most this many blanks stand for
// one, a gap of this many character extents ends the box, and a step back
// of more than this share of the line height does too.
constexpr int32_t kMostBlanks = 255;
constexpr float kLargestGap = 4.5f;
constexpr float kLargestStepBack = 0.6f;
// Characters along a text path stay within this many degrees of its angle.
constexpr float kPathAngleTolerance = 5.0f;
constexpr float kPercent = 100.0f;

// Quarter turns within five degrees become exact; other angles stay.
float snappedAngle(float angle) {
    if (angle < 5 || (angle > 355 && angle < 365)) return 0;
    if (angle > 85 && angle < 95) return 90;
    if (angle > 175 && angle < 185) return 180;
    if (angle > 265 && angle < 275) return 270;
    return angle;
}

QdDocxParagraphProperties textBoxParagraphProperties(float pitch, float leftIndent) {
    QdDocxParagraphProperties properties = makeDefaultParagraphProperties();
    setRecordText(properties.lineRule, "exact");
    properties.lineSpacing = pitch;
    properties.spaceBefore = 0;
    properties.spaceAfter = 0;
    properties.firstLineIndent = 0;
    properties.leftIndent = leftIndent;
    properties.alignment = 0;
    return properties;
}

QdRef<QdColor> colorOf(const QdRGBA& bytes) {
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(bytes.red, bytes.green, bytes.blue, 255));
}

bool isOneByteBlank(const QdString* text) {
    return text->byteLength() == 1 && static_cast<unsigned char>(text->UTF8String()[0]) <= ' ';
}

// The direction from one point to another in whole degrees, 0 to 359, y down.
int32_t directionInDegrees(float fromX, float fromY, float toX, float toY) {
    double degrees =
        std::atan2(static_cast<double>(toY) - fromY, static_cast<double>(toX) - fromX) * 180.0 / std::numbers::pi;
    if (!std::isfinite(degrees)) return 0;
    if (degrees < 0) degrees += 360.0;
    const auto whole = static_cast<int32_t>(std::round(degrees));
    return whole >= 360 ? whole - 360 : whole;
}

// The sum of the widths of the text runs of the paragraph's first line.
float firstLineWidth(const QdDocxParagraph* paragraph) {
    if (!paragraph->lines || paragraph->lines->count() == 0) return 0;
    const auto* line = static_cast<const QdDocxRunTextLine*>(paragraph->lines->objectAtIndex(0));
    float width = 0;
    if (!line->runs) return width;
    for (QdObject* item : *line->runs) {
        if (const auto* run = dynamic_cast<const QdDocxRunText*>(item)) width += run->width;
    }
    return width;
}

// How far a line of text inks above and below its baseline, in ems.
struct InkExtent {
    float above = 0;
    float below = 0;
};

// Heights of the common Latin faces: capitals and ascenders, the x-height,
// descenders. Other scripts are taken at most of the em.
constexpr float kCapitalHeight = 0.7f;
constexpr float kXHeight = 0.5f;
constexpr float kDescender = 0.21f;
constexpr float kOtherScriptAbove = 0.8f;
constexpr float kOtherScriptBelow = 0.2f;
// A line of dots and dashes still gets a box this high.
constexpr float kLeastInkHeight = 0.3f;

InkExtent inkExtentOf(const std::string& text) {
    static const std::string kShortLetters = "acegmnopqrsuvwxyz";
    static const std::string kDescending = "gjpqy,;()[]{}|/";
    InkExtent extent;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x80) {
            // A byte of a character past ASCII.
            extent.above = std::max(extent.above, kOtherScriptAbove);
            extent.below = std::max(extent.below, kOtherScriptBelow);
        } else if (std::isalnum(c) || (c > ' ' && std::strchr("()[]{}|/!?&%$#@", c))) {
            extent.above =
                std::max(extent.above,
                         kShortLetters.find(static_cast<char>(c)) != std::string::npos ? kXHeight : kCapitalHeight);
        } else if (c > ' ') {
            extent.above = std::max(extent.above, kXHeight / 2);
        }
        if (c < 0x80 && kDescending.find(static_cast<char>(c)) != std::string::npos) {
            extent.below = std::max(extent.below, kDescender);
        }
    }
    if (extent.above + extent.below < kLeastInkHeight) extent.above = kLeastInkHeight - extent.below;
    return extent;
}

QdRef<QdString> joined(const std::string& prefix, const QdString* text) {
    return makeOwnedString(prefix + std::string(text->UTF8String(), static_cast<size_t>(text->byteLength())));
}

}  // namespace

void QdDocxPDFPageParser::restartText(const QdString* text, float dx, float dy) {
    flushTextBox();
    previousGlyph = currentGlyph;
    startText(text, dx, dy);
}

void QdDocxPDFPageParser::startTextBox(const QdString* text, float dx, float dy) {
    if (isOneByteBlank(text)) return;
    const QdGlyphGeometry glyph = glyphBoxUnder(characterMatrix_);
    openTextBox(glyph.topPoint, snappedAngle(glyph.angle), glyph.emHeight);
    addToTextBox(text, dx, dy);
}

QdDocxRunTextBox* QdDocxPDFPageParser::openTextBox(QdPoint corner, float angle, float pitch) {
    QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    info->x = corner.x;
    info->y = corner.y;
    info->width = std::fabs(page->pageWidth() - info->x);
    info->height = std::fabs(page->pageHeight() - info->y);
    info->filled = false;
    info->stroked = false;
    info->lineWidth = 1.0f;
    info->fillColor = colorOf(fillColorBytes());
    info->strokeColor = colorOf(strokeColorBytes());
    info->rotation = angle;

    page->textBoxMode = 1;
    page->paragraphs = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdDocxRunTextBox> box =
        QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(page->paragraphs.get(), info.get()));
    // Kept from the opening character: the state is gone when the box is
    // closed at the end of the page.
    box->fromAnnotation = state->drawingAnnotations;
    box->sourceTag = state->formDepth;
    page->currentTextBox = box;
    textBoxParagraphRuns_ = QdRef<QdArray>::adopt(new QdArray());
    page->newParagraph()->paragraphProperties = textBoxParagraphProperties(pitch, 0);
    return box.get();
}

QdDocxRunText* QdDocxPDFPageParser::addToTextBox(const QdString* text, float dx, float dy) {
    const QdGlyphGeometry glyph = glyphBoxUnder(characterMatrix_);
    QdDocxTextBoxInfo* info = page->currentTextBox->textBoxInfo();
    QdDocxRunText* run = addTextBoxRun(text, info->rotation, glyph.emHeight);

    previousGlyph = advancedGlyph(dx, dy);
    const QdGlyphGeometry& after = previousGlyph.box;
    if (info->rotation == 90) {
        info->x = std::max(info->x, after.baselineEndX);
        run->width = std::fabs(after.topPoint.y - glyph.topPoint.y);
    } else if (info->rotation == 180) {
        info->y = std::min(info->y, after.bottomPoint.y);
        run->width = std::fabs(after.topPoint.x - glyph.topPoint.x);
    } else if (info->rotation == 270) {
        info->x = std::min(info->x, after.topPoint.x);
        run->width = std::fabs(after.topPoint.y - glyph.topPoint.y);
    } else {
        run->width = std::fabs(after.topPoint.x - glyph.topPoint.x);
    }
    return run;
}

// A brace or bracket stretched over the lines it gathers is a drawing, not
// a line of text: taken for text of its width it would stand as a line of
// its own amid the lines it spans and part them. In a box of its own it
// keeps its full height, narrowed to its width, and the lines flow by it.
void QdDocxPDFPageParser::addStretchedGlyph(const QdString* text, float dx, float dy) {
    if (isOneByteBlank(text)) return;
    const QdGlyphGeometry glyph = glyphBoxUnder(characterMatrix_);
    QdDocxRunTextBox* box = openTextBox(glyph.topPoint, 0, glyph.emHeight);
    box->growsWithText = 0;
    QdDocxRunText* run = addToTextBox(text, dx, dy);
    const QdSize em = drawnEmSize();
    if (std::isfinite(em.height) && em.height > 0) {
        run->runProperties.size = run->runProperties.sizeCopy = em.height;
        run->runProperties.scale = kPercent * em.width / em.height;
    }
    flushTextBox();
    previousGlyph = currentGlyph;
}

QdDocxRunText* QdDocxPDFPageParser::addTextBoxRun(const QdString* text, float referenceAngle, float lineHeight) {
    QdRef<QdDocxRunText> run = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
    run->measurer = &measurer;
    run->fromAnnotation = state->drawingAnnotations;
    run->annotationIndex = state->annotationNumber;
    run->sourceTag = state->formDepth;
    run->zIndex = page->nextDrawingOrder++;
    if (run->firstZIndex == -1) run->firstZIndex = run->zIndex;
    run->sequenceStart = run->zIndex;
    run->runProperties = textRunProperties(referenceAngle, takeTextPaint(text));
    run->width = 0;
    run->setText(text);
    placeTextBoxRun(run.get(), lineHeight);
    return run.get();
}

void QdDocxPDFPageParser::placeTextBoxRun(QdDocxRunText* run, float lineHeight) {
    QdDocxParagraph* paragraph = page->lastParagraph();
    // The first character makes the paragraph's line; the others wait for
    // the paragraph's end.
    if (paragraph->lines && paragraph->lines->count() > 0) {
        textBoxParagraphRuns_->addObject(run);
    } else {
        QdRef<QdArray> runs = QdRef<QdArray>::adopt(new QdArray());
        runs->addObject(run);
        paragraph->addRuns(runs.get());
    }
    paragraph->paragraphProperties.lineSpacing = std::max(paragraph->paragraphProperties.lineSpacing, lineHeight);
}

void QdDocxPDFPageParser::continueTextBox(const QdString* text, float dx, float dy) {
    const QdGlyphGeometry glyph = glyphBoxUnder(characterMatrix_);
    const QdGlyphGeometry& before = previousGlyph.box;
    const QdDocxTextBoxInfo* info = page->currentTextBox->textBoxInfo();
    const float angle = snappedAngle(glyph.angle);
    if (angle != info->rotation) {
        flushTextBox();
        if (angle == 90 || angle == 270) {
            startTextBox(text, dx, dy);
        } else {
            previousGlyph = currentGlyph;
            startText(text, dx, dy);
        }
        return;
    }
    // Line step across the baseline, gap along it, the character's extent
    // along it and the line's height.
    float step = 0, gap = 0, extent = 0, height = 0;
    if (angle == 180) {
        const QdPoint advanced = transformPoint(characterMatrix_, static_cast<float>(smallestAdvance(dx)), 0);
        step = glyph.baseY - before.baseY;
        // The line runs leftwards: a gap puts the character left of where
        // the one before ended.
        gap = before.bottomPoint.x - glyph.bottomPoint.x;
        extent = std::fabs(advanced.x - glyph.topPoint.x);
        height = std::round(std::fabs(before.topPoint.y - glyph.bottomPoint.y));
    } else {
        const bool down = angle == 90;
        step = down ? glyph.baseX - before.baseX : before.baseX - glyph.baseX;
        gap = down ? glyph.bottomPoint.y - before.bottomPoint.y : before.bottomPoint.y - glyph.bottomPoint.y;
        extent = std::fabs(glyph.bottomPoint.y - glyph.topPoint.y);
        height = std::round(std::fabs(before.topPoint.x - glyph.bottomPoint.x));
    }
    const float unit = std::isfinite(extent) ? std::max(1.0f, extent) : 1.0f;
    if (step > 1) {
        if (glyph.topPoint.x < info->x || step >= kLargestLineStep) {
            restartText(text, dx, dy);
            return;
        }
        startTextBoxParagraph(step, glyph.topPoint.x - info->x);
        addToTextBox(text, dx, dy);
    } else if (step > -1) {
        if (gap < -kLargestStepBack * height || gap >= kLargestGap * unit) {
            restartText(text, dx, dy);
            return;
        }
        const float blanks = std::floor(gap / unit);
        const int32_t count = blanks > 0 ? static_cast<int32_t>(std::min<float>(blanks, kMostBlanks)) : 0;
        if (count > 0) {
            addToTextBox(joined(std::string(static_cast<size_t>(count), ' '), text).get(), dx, dy);
        } else {
            addToTextBox(text, dx, dy);
        }
    } else {
        restartText(text, dx, dy);
    }
}

void QdDocxPDFPageParser::startTextBoxParagraph(float pitch, float leftIndent) {
    closeTextBoxParagraph();
    page->newParagraph()->paragraphProperties = textBoxParagraphProperties(pitch, leftIndent);
}

void QdDocxPDFPageParser::closeTextBoxParagraph() {
    if (textBoxParagraphRuns_->count() == 0) return;
    page->lastParagraph()->addRuns(textBoxParagraphRuns_.get());
    textBoxParagraphRuns_ = QdRef<QdArray>::adopt(new QdArray());
}

void QdDocxPDFPageParser::flushTextBox() {
    if (!page || !page->textBoxMode) return;
    closeTextBoxParagraph();
    QdDocxRunTextBox* box = page->currentTextBox.get();
    QdDocxTextBoxInfo* info = box->textBoxInfo();
    float longest = 0;
    float total = 0;
    for (QdObject* item : *page->paragraphs) {
        const auto* paragraph = static_cast<const QdDocxParagraph*>(item);
        // A column of vertical writing starts its indent below the box's top.
        const float start = box->verticalWriting ? paragraph->paragraphProperties.leftIndent : 0;
        longest = std::max(longest, start + firstLineWidth(paragraph));
        total += paragraph->paragraphProperties.lineSpacing;
    }
    if (info->rotation == 90 || info->rotation == 270) {
        // Text read upwards gets room past its last line too: a reader that
        // pads it on the side its lines start from clips what the padding
        // pushed out. Columns of vertical writing fill their box as they
        // stand, and text read downwards is placed from the box's other
        // side by that reader.
        const bool readUpwards = info->rotation == 270 && !box->verticalWriting;
        info->width = total + (readUpwards ? kTextBoxSlack : 0);
        info->height = longest + kTextBoxSlack;
    } else {
        info->width = longest + kTextBoxSlack;
        info->height = total;
    }
    if (QdDocxParagraph* last = page->lastParagraph()) last->computeExactLineSpacing();
    box->zIndex = page->nextDrawingOrder++;
    if (box->firstZIndex == -1) box->firstZIndex = box->zIndex;
    // Numbered among the pictures, where the page drew it: over a banner
    // painted before it, under a mark painted after.
    box->drawingOrder = page->nextPictureNumber++;
    page->textBoxes->addObject(box);
    page->textBoxMode = 0;
    page->paragraphs = QdRef<QdArray>();
    page->currentTextBox = QdRef<QdDocxRunTextBox>();
}

void QdDocxPDFPageParser::startTextPath(const QdString* text, float dx, float dy) {
    const QdGlyphGeometry glyph = glyphBoxUnder(characterMatrix_);
    QdRef<QdDocxTextPathInfo> info = QdRef<QdDocxTextPathInfo>::adopt(new QdDocxTextPathInfo());
    info->x = glyph.topPoint.x;
    info->y = glyph.topPoint.y;
    info->width = glyph.emWidth;
    info->height = glyph.emHeight;
    // A path of unpainted text is there but not seen; outlined text is
    // stroked only.
    const QdTextPaint paint = textPaint(text);
    info->filled = paint != QdTextPaint::Outlined;
    info->stroked = paint == QdTextPaint::Outlined;
    info->lineWidth = 1.0f;
    info->strokeColor = colorOf(strokeColorBytes());
    info->fillColor = colorOf(fillColorBytes());
    const double opacity = paint == QdTextPaint::Unpainted  ? 0.0
                           : paint == QdTextPaint::Outlined ? state->strokeOpacity
                                                            : state->fillOpacity;
    info->opacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
    info->rotation = glyph.angle;

    // Slant is measured against the path's own baseline: turned text is not
    // italic for being turned.
    const QdDocxRunProperties properties = runPropertiesFromState(glyph.angle);
    QdRef<QdString> empty = QdRef<QdString>::adopt(new QdString());
    QdRef<QdDocxRunTextPath> path =
        QdRef<QdDocxRunTextPath>::adopt(new QdDocxRunTextPath(empty.get(), info.get(), &properties));
    // Kept from the opening character, as for text boxes.
    path->fromAnnotation = state->drawingAnnotations;
    path->sourceTag = state->formDepth;
    page->textPathMode = 1;
    page->currentTextPath = path;
    textPathOrigin_ = {glyph.baseX, glyph.baseY};
    const float across = std::hypot(glyph.baseX - glyph.topPoint.x, glyph.baseY - glyph.topPoint.y);
    textPathDown_ = across > 0
                        ? QdPoint{(glyph.baseX - glyph.topPoint.x) / across, (glyph.baseY - glyph.topPoint.y) / across}
                        : QdPoint{0, 1};
    // The blanks between the path's words are its text.
    atLineStart = 0;
    textPathText_.clear();
    appendToTextPath(text, dx, dy);
}

// The characters gather here and reach the path when it is closed: copying
// the path's text for each character made long slanted lines quadratic.
// A step forward along the path wider than the font's word gap parts two
// words that the text itself does not part with a blank.
void QdDocxPDFPageParser::appendToTextPath(const QdString* text, float dx, float dy) {
    if (!textPathText_.empty() && textPathText_.back() != ' ' && text->UTF8String()[0] != ' ') {
        // Measured between the glyph origins on the baseline: a change of
        // size moves the tops, not the origins.
        const QdMatrix& end = previousGlyph.matrix;
        const float stepX = characterMatrix_.tx - end.tx;
        const float stepY = characterMatrix_.ty - end.ty;
        const bool forward = stepX * characterMatrix_.a + stepY * characterMatrix_.b > 0;
        if (forward && std::hypot(stepX, stepY) >= wordGapWidth()) textPathText_ += ' ';
    }
    textPathText_.append(text->UTF8String(), static_cast<size_t>(text->byteLength()));
    previousGlyph = advancedGlyph(dx, dy);
}

void QdDocxPDFPageParser::continueTextPath(const QdString* text, float dx, float dy) {
    const QdGlyphGeometry glyph = glyphBoxUnder(characterMatrix_);
    const QdDocxTextPathInfo* info = page->currentTextPath->textPathInfo();
    const auto chord = static_cast<float>(directionInDegrees(info->x, info->y, glyph.topPoint.x, glyph.topPoint.y));
    if (std::fabs(glyph.angle - previousGlyph.box.angle) <= kPathAngleTolerance &&
        std::fabs(glyph.angle - chord) <= kPathAngleTolerance) {
        appendToTextPath(text, dx, dy);
        return;
    }
    flushTextPath();
    previousGlyph = currentGlyph;
    startText(text, dx, dy);
}

// The path runs along the baseline from its first character to the place
// after its last one. The word processor stretches a path's text to fill
// its box, so the box is the ink's: as high as the text inks above and
// below that baseline, and turned about its own centre.
void QdDocxPDFPageParser::flushTextPath() {
    if (!page || !page->textPathMode) return;
    QdDocxRunTextPath* path = page->currentTextPath.get();
    QdDocxTextPathInfo* info = path->textPathInfo();
    const InkExtent ink = inkExtentOf(textPathText_);
    path->setText(makeOwnedString(textPathText_).get());
    textPathText_.clear();
    const QdPoint end = {previousGlyph.box.baseX, previousGlyph.box.baseY};
    const float length = std::hypot(end.x - textPathOrigin_.x, end.y - textPathOrigin_.y);
    const float em = info->height;
    const float shift = (ink.below - ink.above) / 2 * em;
    const QdPoint centre = {(textPathOrigin_.x + end.x) / 2 + textPathDown_.x * shift,
                            (textPathOrigin_.y + end.y) / 2 + textPathDown_.y * shift};
    info->width = length;
    info->height = (ink.above + ink.below) * em;
    info->x = centre.x - info->width / 2;
    info->y = centre.y - info->height / 2;
    path->zIndex = page->nextDrawingOrder++;
    if (path->firstZIndex == -1) path->firstZIndex = path->zIndex;
    path->drawingOrder = page->nextPictureNumber++;
    page->textPaths->addObject(path);
    page->textPathMode = 0;
    page->currentTextPath = QdRef<QdDocxRunTextPath>();
}
