#include "docx/layout/QdDocxParagraphAlignment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunText.h"

namespace {

// Edges closer than this line up.
constexpr float kEdgeTolerance = 3.0f;
// The widest of a paragraph's wrapped lines reaches at least this share of
// its column's width.
constexpr float kShortestWrappedShare = 0.3f;

enum Alignment : int32_t { Left = 0, Right = 1, Centre = 2, Both = 3, Distribute = 4 };

struct LineEdges {
    float left, right, centre;
};

LineEdges edgesOf(QdRect box) {
    return {box.x, box.x + box.width, box.x + box.width / 2.0f};
}

float centreOf(QdRect box) {
    return box.x + box.width / 2.0f;
}

bool within(float a, float b, float tolerance) {
    return std::fabs(a - b) < tolerance;
}

bool keysAlign(const LineEdges& a, const LineEdges& b, int32_t mode) {
    switch (mode) {
        case QdLeftEdges:
            return within(a.left, b.left, kEdgeTolerance);
        case QdRightEdges:
            return within(a.right, b.right, kEdgeTolerance);
        case QdCentres:
            return within(a.centre, b.centre, kEdgeTolerance);
        default:
            return within(a.left, b.left, kEdgeTolerance) && within(a.right, b.right, kEdgeTolerance);
    }
}

const QdDocxRunTextLine* firstLineOf(const QdObject* paragraph) {
    auto* lines = static_cast<const QdDocxParagraph*>(paragraph)->lines.get();
    return lines ? static_cast<const QdDocxRunTextLine*>(lines->firstObject()) : nullptr;
}

// The search of widening tolerances for a line of a left-aligned or
// justified column; -1 when no tolerance decides.
int32_t alignmentAtToleranceFromLeft(float dl, float dr, float dc, float tolerance) {
    if (dl < tolerance) return dr < tolerance ? Both : Left;
    if (dr < tolerance) return Right;
    return dc < kEdgeTolerance ? Centre : -1;
}

int32_t alignmentAtToleranceFromRight(float dl, float dr, float dc, float tolerance) {
    if (dr < tolerance) return dl < tolerance ? Both : Right;
    if (dl < tolerance) return Left;
    return dc < kEdgeTolerance ? Centre : -1;
}

// In a centred column a line that is not centred takes the edge that lines
// up first as the tolerance widens.
int32_t alignmentAtToleranceFromCentre(float dl, float dr, float dc, float tolerance) {
    if (dc < kEdgeTolerance) return dl < kEdgeTolerance && dr < kEdgeTolerance ? Both : Centre;
    if (dl < tolerance) return dr < tolerance ? Both : Left;
    return dr < tolerance ? Right : -1;
}

// Any other alignment is kept.
int32_t searchAlignment(int32_t alignment, float dl, float dr, float dc) {
    if (alignment < Left || alignment > Both) return alignment;
    for (float tolerance = 3.0f; tolerance < 1024.0f; tolerance += 5.0f) {
        int32_t found = alignment == Right    ? alignmentAtToleranceFromRight(dl, dr, dc, tolerance)
                        : alignment == Centre ? alignmentAtToleranceFromCentre(dl, dr, dc, tolerance)
                                              : alignmentAtToleranceFromLeft(dl, dr, dc, tolerance);
        if (found >= 0) return found;
    }
    return alignment;
}

bool lineUsesSymbolFont(const QdDocxRunTextLine* line) {
    if (!line->runs || line->runs->count() == 0) return false;
    return static_cast<QdDocxRun*>(line->runs->objectAtIndex(0))->runProperties.symbolFont != 0;
}

int32_t centreRule(bool first, bool second) {
    return first && second ? Centre : Left;
}

// The width of the blank that would have gone between the line and a word
// added to it. A line's box may or may not hold a trailing blank of its
// text, so one is counted either way.
float blankAfter(const QdDocxRunTextLine* line) {
    if (!line->runs || line->runs->count() == 0) return 0;
    auto* last = dynamic_cast<const QdDocxRunText*>(line->runs->objectAtIndex(line->runs->count() - 1));
    return last ? std::max(0.0f, last->priorSpaceWidth) : 0;
}

// Where the line's text ends, without a blank it ends with: a word
// processor lets a line's last blank hang past the edge it wraps at.
float textRightOf(const QdDocxRunTextLine* line) {
    const float right = line->box.x + line->box.width;
    if (!line->runs || line->runs->count() == 0) return right;
    auto* last = dynamic_cast<const QdDocxRunText*>(line->runs->objectAtIndex(line->runs->count() - 1));
    if (!last || !last->endsWithSpace) return right;
    return right - std::max(0.0f, last->priorSpaceWidth);
}

// The width of what wraps with the paragraph's first word: the word and
// what is written against it up to the next blank ("never." and "82.2" go to
// the next line whole). Text written without blanks wraps by the character.
float wrappedWordWidth(const QdDocxParagraph* paragraph) {
    float width = paragraph->firstWordWidth;
    const QdDocxRunTextLine* line = firstLineOf(paragraph);
    if (!line || !line->text || !paragraph->firstWord) return width;
    std::string_view text(line->text->UTF8String(), static_cast<size_t>(std::max(0, line->text->byteLength())));
    std::string_view word(paragraph->firstWord->UTF8String(),
                          static_cast<size_t>(std::max(0, paragraph->firstWord->byteLength())));
    if (word.empty() || !text.starts_with(word)) return width;
    size_t end = word.size();
    while (end < text.size()) {
        auto byte = static_cast<unsigned char>(text[end]);
        if (byte == ' ' || byte == '\t' || byte >= 0xE0) break;
        ++end;
    }
    if (end == word.size()) return width;
    return width + line->widthOfString(makeOwnedString(text.substr(word.size(), end - word.size())).get());
}

}  // namespace

int32_t countAlignedLines(const QdArray* lines, int32_t mode) {
    if (!lines || lines->count() == 0) return 0;
    std::vector<LineEdges> edges;
    for (QdObject* line : *lines) edges.push_back(edgesOf(static_cast<QdDocxRunTextLine*>(line)->box));
    int32_t best = 0;
    for (const LineEdges& key : edges) {
        auto count = static_cast<int32_t>(std::count_if(
            edges.begin(), edges.end(), [&](const LineEdges& other) { return keysAlign(key, other, mode); }));
        best = std::max(best, count);
    }
    return best;
}

int32_t detectColumnAlignment(const QdArray* lines, QdRect linesBox, QdRect column) {
    if (!lines || lines->count() <= 1) return Left;
    // The first line is often indented or a heading.
    QdRef<QdArray> rest = QdRef<QdArray>::retain(lines->subarrayWithRange(1, lines->count() - 1));
    auto n = static_cast<float>(rest->count());
    float l = static_cast<float>(countAlignedLines(rest.get(), QdLeftEdges)) / n;
    float r = static_cast<float>(countAlignedLines(rest.get(), QdRightEdges)) / n;
    float c = static_cast<float>(countAlignedLines(rest.get(), QdCentres)) / n;
    float j = static_cast<float>(countAlignedLines(rest.get(), QdBothEdges)) / n;
    if (rest->count() <= 2) {
        if (!(std::fabs(centreOf(linesBox) - centreOf(column)) < 3.0f)) return Left;
        return c < l ? Left : Centre;
    }
    if (l < r) {
        if (c > r) return Centre;
        return c < l ? Both : Right;
    }
    if (c > l) return Centre;
    return j >= 0.5f ? Both : Left;
}

int32_t detectLineAlignment(const QdDocxRunTextLine* line, const QdDocxRunTextLine* previous, int32_t alignment,
                            QdRect region, QdRect column) {
    QdRect box = line->box;
    if (box.width <= 2.0f) return alignment;
    if (previous && std::fabs(box.x - previous->box.x) < 1.0f) return Left;
    if (std::max(box.height, 10.0f) > nonOverlappingWidth(column, box)) return alignment;
    LineEdges edges = edgesOf(box);
    LineEdges area = edgesOf(region);
    float columnCentre = centreOf(column);
    if (columnCentre > area.right) return Left;
    if (area.left > columnCentre) return Right;
    int32_t found = searchAlignment(alignment, std::fabs(edges.left - area.left), std::fabs(edges.right - area.right),
                                    std::fabs(edges.centre - area.centre));
    return found != Left && lineUsesSymbolFont(line) ? Left : found;
}

bool wrapsLikeOneParagraph(const QdArray* paragraphs, int32_t alignment) {
    if (!paragraphs || paragraphs->count() == 0) return false;
    QdRect bounds = static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(0))->textRect;
    float shape = 0;
    for (QdObject* item : *paragraphs) {
        QdRect box = static_cast<QdDocxParagraph*>(item)->textRect;
        bounds = rectUnion(bounds, box);
        // A box without height adds nothing to the measure of text shape.
        if (box.height > 0) shape += box.width / box.height;
    }
    if (shape < 3.0f || bounds.width < 15.0f) return false;
    // The lines wrapped at the edge their widest text reaches.
    float boundsRight = bounds.x;
    for (QdObject* item : *paragraphs) {
        const auto* paragraph = static_cast<QdDocxParagraph*>(item);
        const bool oneLine = paragraph->lines && paragraph->lines->count() == 1;
        const QdRect box = paragraph->textRect;
        boundsRight = std::max(boundsRight, oneLine ? textRightOf(firstLineOf(item)) : box.x + box.width);
    }
    // Lines that all stop short of a third of their column, as an
    // address or a signature block, were broken where they end.
    const QdRect area = static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(0))->areaRect;
    const bool flushLeft = alignment == Left || alignment == Both || alignment == Distribute;
    if (flushLeft && boundsRight - bounds.x < kShortestWrappedShare * area.width) return false;
    for (int32_t i = 1; i < paragraphs->count(); ++i) {
        const QdDocxRunTextLine* before = firstLineOf(paragraphs->objectAtIndex(i - 1));
        if (!before) return false;
        // The next word needed a blank before it as well as its own width.
        float word = wrappedWordWidth(static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(i))) + blankAfter(before);
        LineEdges edges = edgesOf(before->box);
        switch (alignment) {
            case Right:
                if (i >= 2 && edges.left - word > bounds.x - 0.5f) return false;
                break;
            case Centre:
                if (bounds.width + 0.5f > before->box.width + word) return false;
                break;
            case Left:
            case Both:
            case Distribute:
                if (textRightOf(before) + word - boundsRight < 1.0f) return false;
                break;
            default:
                break;
        }
    }
    return true;
}

int32_t alignmentOfThreeParagraphs(const QdArray* paragraphs) {
    if (!paragraphs || paragraphs->count() != 3) return Left;
    const QdDocxRunTextLine* lines[3];
    for (int32_t i = 0; i < 3; ++i) {
        lines[i] = firstLineOf(paragraphs->objectAtIndex(i));
        if (!lines[i]) return Left;
    }
    float tolerance = std::max(1.0f, lines[0]->box.height / 10.0f);
    LineEdges e0 = edgesOf(lines[0]->box), e1 = edgesOf(lines[1]->box), e2 = edgesOf(lines[2]->box);
    bool l01 = within(e0.left, e1.left, tolerance), l12 = within(e1.left, e2.left, tolerance),
         l02 = within(e0.left, e2.left, tolerance);
    bool r01 = within(e0.right, e1.right, tolerance), r12 = within(e1.right, e2.right, tolerance),
         r02 = within(e0.right, e2.right, tolerance);
    bool c01 = within(e0.centre, e1.centre, tolerance), c12 = within(e1.centre, e2.centre, tolerance),
         c02 = within(e0.centre, e2.centre, tolerance);
    int32_t centre = centreRule(c01, c02);
    int32_t lowerCentre = centreRule(c12, c02);
    if (l01 || l12) {
        if (l01 && !l12) return r01 && r12 ? Right : centre;
        if (r01 || r12 || r02) return Both;
        // Lines that share their left edge are not centred, however close
        // their widths come.
        return l01 ? Left : centre;
    }
    if (r01) return r12 ? Right : lowerCentre;
    if (c01) return lowerCentre;
    if (r12) return l02 ? Both : Right;
    if (c12) return Centre;
    if (c02) return static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(1))->paragraphProperties.alignment;
    return Left;
}
