// Vertical writing: a font in writing mode 1 shows its characters upright,
// each one below the one before, and its columns follow one another
// leftwards. A column read downwards is a line whose text flows down the
// page, as text turned a quarter turn clockwise does, so a run of columns
// becomes a text box of that flow, one paragraph per column; its characters
// keep their own upright properties. A producer may also set a column with
// a horizontal font, placing each character below the one before: those
// characters join a column too.
#include <algorithm>
#include <cmath>
#include <string>

#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "foundation/QdArray.h"
#include "foundation/QdString.h"
#include "foundation/QdWritingScripts.h"
#include "pdf/fonts/GfxCIDFont.h"
#include "pdf/graphics/PdfGraphicsState.h"

namespace {

// The flow of a box of vertical writing: down the page, lines leftwards.
constexpr float kColumnFlow = 90.0f;
// Upright glyphs have their baseline within this many degrees of the page's
// x axis.
constexpr float kUprightTolerance = 5.0f;
// A character whose centre lies within this share of an em of the last
// one's stays in its column.
constexpr float kSameColumn = 0.5f;
// Going back up the column by more than this share of an em ends the box.
constexpr float kLargestStepBack = 0.6f;
// A gap down the column of this many ems ends a word, one ideographic space
// standing for each em of it; a gap of this many ems ends the column's line.
constexpr float kWordGap = 0.8f;
constexpr float kLineGap = 4.5f;
constexpr int32_t kMostBlanks = 255;
// A character of a horizontal font starts a column with the one above it
// when it lies less than this share of an em below it (lines of text are
// set farther apart) and their ems differ by less than this share (a
// reading set above a character is much smaller).
constexpr float kStackedGap = 0.25f;
constexpr float kStackedSizeChange = 0.2f;
// The next column lies less than this far left of the last one, points.
constexpr float kLargestColumnStep = 96.0f;
// Where a font without vertical metrics has its vertical origin: this many
// ems above the baseline, half an em right of the glyph's origin.
constexpr double kDefaultVerticalOrigin = 0.88;
// Full width: one em in a column, as the gap it stands for.
constexpr const char* kIdeographicSpace = "\xE3\x80\x80";

float centreX(QdRect rect) {
    return rect.x + rect.width / 2;
}

float bottomOf(QdRect rect) {
    return rect.y + rect.height;
}

bool isOneByteBlank(const QdString* text) {
    return text->byteLength() == 1 && static_cast<unsigned char>(text->UTF8String()[0]) <= ' ';
}

// The em square of a glyph of a horizontal font: one em wide from its
// origin, one em high about the middle of its box.
QdRect emCell(const QdGlyphGeometry& glyph) {
    const float em = glyph.emWidth;
    return {glyph.baseX, (glyph.topY + glyph.bottomY - em) / 2, em, em};
}

// One character of a script set in cells without blanks (CJK).
bool isOneCellCharacter(const QdString* text) {
    if (!text || text->length() != 1) return false;
    return isWrittenWithoutBlanks(
        firstCodePoint(std::string_view(text->UTF8String(), static_cast<size_t>(text->byteLength()))));
}

bool isFinite(QdRect rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

QdRef<QdString> withLeadingSpaces(int32_t count, const QdString* text) {
    std::string joined;
    for (int32_t i = 0; i < count; ++i) joined += kIdeographicSpace;
    joined.append(text->UTF8String(), static_cast<size_t>(text->byteLength()));
    return makeOwnedString(joined);
}

}  // namespace

bool QdDocxPDFPageParser::takeVerticalCharacter(const QdString* text, float dx, float dy) {
    const bool boxOpen = page->textBoxMode && page->currentTextBox->verticalWriting;
    const bool verticalFont = state->font && state->font->getWritingMode() == 1;
    // Most text is neither: it is left alone before its glyph is measured.
    if (!boxOpen && !verticalFont && !isOneCellCharacter(text)) return false;
    if (!isUprightCharacter()) {
        if (boxOpen) flushTextBox();
        return false;
    }
    if (!verticalFont) {
        const QdRect cell = emCell(glyphBoxUnder(characterMatrix_));
        if (!isFinite(cell)) return false;
        if (boxOpen && continueVerticalText(text, cell, dx, dy, false)) return true;
        if (boxOpen) flushTextBox();
        return stackUnderLastRun(text, cell, dx, dy);
    }
    const QdRect cell = verticalCell(dy);
    const float middleY = cell.y + cell.height / 2;
    if (!isFinite(cell) || centreX(cell) < 0 || centreX(cell) > page->pageWidth() || middleY < 0 ||
        middleY > page->pageHeight()) {
        return true;
    }
    if (!boxOpen) {
        startVerticalTextBox(text, cell, dx, dy);
    } else if (!continueVerticalText(text, cell, dx, dy, true)) {
        // Back up the column, rightwards or far away: a box of its own.
        flushTextBox();
        startVerticalTextBox(text, cell, dx, dy);
    }
    return true;
}

// A glyph drawn turned or mirrored on the page is left to the modes of
// turned text.
bool QdDocxPDFPageParser::isUprightCharacter() const {
    const float angle = glyphBoxUnder(characterMatrix_).angle;
    const bool level = angle < kUprightTolerance || angle > 360 - kUprightTolerance;
    const QdPoint origin = transformPoint(characterMatrix_, 0, 0);
    const QdPoint up = transformPoint(characterMatrix_, 0, 1);
    return level && up.y < origin.y;
}

bool QdDocxPDFPageParser::isUprightVerticalCharacter() const {
    return state->font && state->font->getWritingMode() == 1 && isUprightCharacter();
}

QdRect QdDocxPDFPageParser::verticalCell(float dy) const {
    const double size = std::fabs(state->fontSize);
    const auto half = static_cast<float>(size * std::fabs(state->horizScaling) / 2);
    // An advance that does not lead down still takes one em.
    const float down = dy < 0 ? dy : static_cast<float>(-size);
    const QdPoint corners[] = {transformPoint(characterMatrix_, -half, 0), transformPoint(characterMatrix_, half, 0),
                               transformPoint(characterMatrix_, -half, down),
                               transformPoint(characterMatrix_, half, down)};
    QdRect cell{corners[0].x, corners[0].y, 0, 0};
    for (const QdPoint& corner : corners) {
        const float right = std::max(cell.x + cell.width, corner.x);
        const float bottom = std::max(cell.y + cell.height, corner.y);
        cell.x = std::min(cell.x, corner.x);
        cell.y = std::min(cell.y, corner.y);
        cell.width = right - cell.x;
        cell.height = bottom - cell.y;
    }
    return cell;
}

void QdDocxPDFPageParser::startVerticalTextBox(const QdString* text, QdRect cell, float dx, float dy) {
    // Drawing order: a turned box or a path still open was drawn before.
    flushTextBox();
    flushTextPath();
    if (isOneByteBlank(text)) return;
    // The page's text has begun: its blanks count from here on.
    atLineStart = 0;
    QdDocxRunTextBox* box = openTextBox({cell.x + cell.width, cell.y}, kColumnFlow, cell.width);
    box->verticalWriting = 1;
    addToVerticalColumn(text, cell, cell.y, dx, dy);
}

bool QdDocxPDFPageParser::continueVerticalText(const QdString* text, QdRect cell, float dx, float dy,
                                               bool mayStartColumn) {
    const QdRect last = verticalCell_;
    const float em = std::max(cell.width, last.width);
    // Leftwards from the last character, and down the column from its end.
    const float step = centreX(last) - centreX(cell);
    const float gap = cell.y - bottomOf(last);
    if (std::fabs(step) < kSameColumn * em && gap >= -kLargestStepBack * em) {
        if (gap >= kLineGap * em) {
            if (!mayStartColumn) return false;
            if (isOneByteBlank(text)) return true;
            startVerticalColumn(cell.width, cell.y);
            addToVerticalColumn(text, cell, cell.y, dx, dy);
            return true;
        }
        const int32_t blanks =
            gap >= kWordGap * em ? static_cast<int32_t>(std::min<float>(std::round(gap / em), kMostBlanks)) : 0;
        if (blanks > 0) {
            addToVerticalColumn(withLeadingSpaces(blanks, text).get(), cell, bottomOf(last), dx, dy);
        } else {
            addToVerticalColumn(text, cell, bottomOf(last), dx, dy);
        }
        return true;
    }
    if (mayStartColumn && step >= kSameColumn * em && step < kLargestColumnStep) {
        if (isOneByteBlank(text)) return true;
        startVerticalColumn(step, cell.y);
        addToVerticalColumn(text, cell, cell.y, dx, dy);
        return true;
    }
    return false;
}

// Only a character below the last one tells that a horizontal font sets a
// column: the run drawn for the one above it is taken back from the page.
bool QdDocxPDFPageParser::stackUnderLastRun(const QdString* text, QdRect cell, float dx, float dy) {
    const int32_t count = page->textRuns->count();
    if (count == 0 || !isOneCellCharacter(text)) return false;
    auto* above = dynamic_cast<QdDocxRunText*>(page->textRuns->objectAtIndex(count - 1));
    if (!above || above->zIndex != page->nextDrawingOrder - 1 || !isOneCellCharacter(above->text())) return false;
    const QdRect aboveCell = emCell(above->textGeometry);
    const float em = std::max(cell.width, aboveCell.width);
    const float gap = cell.y - bottomOf(aboveCell);
    if (!isFinite(aboveCell) || std::fabs(centreX(aboveCell) - centreX(cell)) >= kSameColumn * em ||
        std::fabs(aboveCell.width - cell.width) >= kStackedSizeChange * em || gap < -kLargestStepBack * em ||
        gap >= kStackedGap * em) {
        return false;
    }
    QdRef<QdDocxRunText> first = QdRef<QdDocxRunText>::retain(above);
    page->textRuns->removeObjectAtIndex(count - 1, false);
    if (!reopenVerticalBox(first.get(), aboveCell)) {
        flushTextPath();
        openTextBox({aboveCell.x + aboveCell.width, aboveCell.y}, kColumnFlow, aboveCell.width)->verticalWriting = 1;
    }
    first->width = aboveCell.height;
    first->textGeometry.bounds = aboveCell;
    first->textGeometry.baselineEndX = aboveCell.x + aboveCell.width;
    placeTextBoxRun(first.get(), aboveCell.width);
    QdDocxTextBoxInfo* info = page->currentTextBox->textBoxInfo();
    info->x = std::max(info->x, aboveCell.x + aboveCell.width);
    verticalCell_ = aboveCell;
    addToVerticalColumn(text, cell, bottomOf(aboveCell), dx, dy);
    return true;
}

bool QdDocxPDFPageParser::reopenVerticalBox(const QdDocxRunText* run, QdRect cell) {
    const int32_t count = page->textBoxes->count();
    auto* box = count > 0 ? dynamic_cast<QdDocxRunTextBox*>(page->textBoxes->objectAtIndex(count - 1)) : nullptr;
    const float step = centreX(verticalCell_) - centreX(cell);
    const float em = std::max(cell.width, verticalCell_.width);
    if (!box || !box->verticalWriting || box->zIndex != run->zIndex - 1 || step < kSameColumn * em ||
        step >= kLargestColumnStep) {
        return false;
    }
    page->currentTextBox = QdRef<QdDocxRunTextBox>::retain(box);
    page->textBoxes->removeObjectAtIndex(count - 1, false);
    page->textBoxMode = 1;
    page->paragraphs = box->paragraphs;
    textBoxParagraphRuns_ = QdRef<QdArray>::adopt(new QdArray());
    startVerticalColumn(step, cell.y);
    return true;
}

void QdDocxPDFPageParser::startVerticalColumn(float pitch, float top) {
    QdDocxTextBoxInfo* info = page->currentTextBox->textBoxInfo();
    // A column starting above the box raises its top; the columns before
    // keep their place, lower in it.
    if (top < info->y) {
        const float rise = info->y - top;
        for (QdObject* item : *page->paragraphs) {
            static_cast<QdDocxParagraph*>(item)->paragraphProperties.leftIndent += rise;
        }
        info->y = top;
    }
    startTextBoxParagraph(pitch, top - info->y);
}

void QdDocxPDFPageParser::addToVerticalColumn(const QdString* text, QdRect cell, float columnEnd, float dx, float dy) {
    QdDocxTextBoxInfo* info = page->currentTextBox->textBoxInfo();
    // Upright: the glyph's own up is the reference, as for horizontal text.
    QdDocxRunText* run = addTextBoxRun(text, 0, cell.width);
    run->width = std::max(0.0f, bottomOf(cell) - columnEnd);
    // A vertical font's glyph stands on its baseline below the vertical
    // origin, a horizontal font's at its own origin; its box is the cell.
    if (isUprightVerticalCharacter()) {
        const auto* font = dynamic_cast<const GfxCIDFont*>(state->font);
        const double origin = font ? font->defaultVerticalOrigin() : kDefaultVerticalOrigin;
        const double size = std::fabs(state->fontSize);
        run->textGeometry = glyphBoxUnder(glyphMatrixAt(-size * std::fabs(state->horizScaling) / 2, -size * origin));
    } else {
        run->textGeometry = glyphBoxUnder(characterMatrix_);
    }
    run->textGeometry.bounds = cell;
    run->textGeometry.baselineEndX = cell.x + cell.width;
    info->x = std::max(info->x, cell.x + cell.width);
    verticalCell_ = cell;
    previousGlyph = advancedGlyph(dx, dy);
}
