/*
 * Sets tables into the vertical band held by a stretch of paragraphs when those are all blank,
 * putting blank paragraphs or extra spacing where space is left over. Control runs from
 * mergeTablesWithParagraphs, which measures the band and tests it for text, to placeTablesInBand,
 * which sorts the tables and takes them one by one, measuring the gaps above and below each. Small
 * overlaps are first taken out of the spacing of the columns before and after the band, and that
 * is undone when the table is not placed. Paragraphs, tables and the passed table array are all
 * changed in place, so the order of these steps matters.
 */
#include "docx/layout/QdDocxTablePlacement.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/model/QdDocxNewArray.h"

namespace {

// The gap left between a table and the text whose spacing took an overlap.
constexpr float kOverlapGap = 0.1f;
// Larger overlaps are the table's own: never taken out of the text.
constexpr float kLargestOverlap = 10.0f;
// Smaller gaps become the table's spacing rather than blank paragraphs.
constexpr float kSmallestFilledGap = 3.1f;
// Free space left below the placed tables is filled only above this.
constexpr float kSmallestFilledRest = 5.0f;
// Two tables stand side by side when they share this much height.
constexpr float kSideBySideOverlap = 10.0f;
// Boxes widened this far to both sides overlap across the page wherever they stand, so the height
// of their intersection measures the shared height alone.
constexpr float kSideBySideReach = 3000.0f;

QdDocxParagraph* asParagraph(QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxParagraph)) ? static_cast<QdDocxParagraph*>(object) : nullptr;
}

bool hasItems(const QdArray* array) {
    return array && array->count() > 0;
}

float bottomOf(QdRect rect) {
    return rect.y + rect.height;
}

// Both ends are open: -2 is an overlap to absorb, -0.05 counts as touching, and -12 is left in the
// gap for isPlaced to judge.
bool isOverlap(float gap) {
    return gap > -kLargestOverlap && gap < -kOverlapGap;
}

// Blank for placement: nothing but white space on its first line. Anything
// else in a band (a table placed earlier, say) is not blank.
bool isBlankForPlacement(QdObject* object) {
    const QdDocxParagraph* paragraph = asParagraph(object);
    if (!paragraph) return false;
    if (!hasItems(paragraph->lines.get())) return true;
    const QdString* text = static_cast<QdDocxRunTextLine*>(paragraph->lines->objectAtIndex(0))->text.get();
    return !text || text->length() == 0 || text->isWhitespaceOnly();
}

// The section record of the blank paragraphs made for a band: one
// continuous column, no break.
QdDocxSectionProperties fillerRecord(const QdDocxParagraph* first) {
    QdDocxSectionProperties record = first->sectionProperties;
    record.hasBreak = 0;
    record.type = 1;
    record.setColumns(nullptr, 0);
    record.columnCount = 1;
    record.columnSeparator = 0;
    record.columnSpace = 0;
    record.equalColumnWidth = 0;
    return record;
}

// Fills the given height from top downwards with blanks formatted like the band's first paragraph.
// That paragraph must not be null; placeTablesInBand ensures this by clearing dropBlank without
// one, so that no table gets as far as needing blanks.
void appendBlanks(QdArray* result, const QdDocxParagraph* first, float height, float top) {
    const QdDocxParagraphProperties& properties = first->paragraphProperties;
    QdRef<QdArray> blanks =
        makeBlankParagraphs(properties.alignment, height, properties.lineSpacing, properties.leftIndent,
                            properties.rightIndent, fillerRecord(first), top, first->runProperties, first->areaRect);
    result->addObjectsFromArray(blanks.get());
}

// The spacing of every paragraph of the columns next to a band, so that the
// overlaps a table's neighbours take are kept only when the table is placed.
class SpacingTrial {
public:
    SpacingTrial(const QdArray* before, const QdArray* after) {
        record(before);
        record(after);
    }

    // Restores the values from when the trial was built. Changes kept for tables placed earlier
    // were already in those values, so only the current table's changes are reverted.
    void undo() const {
        for (const Saved& saved : saved_) {
            saved.paragraph->paragraphProperties.spaceBefore = saved.spaceBefore;
            saved.paragraph->paragraphProperties.spaceAfter = saved.spaceAfter;
            saved.paragraph->paragraphProperties.lineSpacing = saved.lineSpacing;
            saved.paragraph->spaceBeforeAddedByTables = saved.spaceBeforeAdded;
        }
    }

private:
    struct Saved {
        QdDocxParagraph* paragraph;
        float spaceBefore, spaceAfter, lineSpacing, spaceBeforeAdded;
    };

    void record(const QdArray* columns) {
        if (!columns) return;
        for (QdObject* column : *columns) {
            for (QdObject* object : *static_cast<QdArray*>(column)) {
                if (QdDocxParagraph* paragraph = asParagraph(object)) {
                    const QdDocxParagraphProperties& p = paragraph->paragraphProperties;
                    saved_.push_back(
                        {paragraph, p.spaceBefore, p.spaceAfter, p.lineSpacing, paragraph->spaceBeforeAddedByTables});
                }
            }
        }
    }

    std::vector<Saved> saved_;
};

// Distances from a table to what lies above and below it; a negative value is an overlap.
struct Gaps {
    float above = 0, below = 0;
};

// Overlaps with the text above or below are taken out of that text's
// spacing where it can give them, else out of the other gap.
void absorbOverlaps(Gaps& gaps, const QdArray* before, const QdArray* after) {
    // With -2 above and 5 below, text above that can give 2.1 leaves a gap of 0.1. Otherwise the
    // table is taken as moved down: below becomes 5 - 2 - 0.1 = 2.9, and the sum of both gaps
    // stays 3.
    if (isOverlap(gaps.above)) {
        if (absorbOverlapAbove(before, gaps.above)) {
            gaps.above = kOverlapGap;
        } else if (gaps.below > -gaps.above) {
            gaps.below = gaps.below + gaps.above - kOverlapGap;
            gaps.above = kOverlapGap;
        }
    }
    if (isOverlap(gaps.below)) {
        if (absorbOverlapBelow(after, gaps.below)) {
            gaps.below = kOverlapGap;
        } else if (gaps.above > -gaps.below) {
            gaps.above = gaps.above + gaps.below - kOverlapGap;
            gaps.below = kOverlapGap;
        }
    }
    // Neither the text above nor the gap below could cover the overlap alone, so the gap below is
    // used up and the text below gives the rest. With -2 above and 1 below, that text is asked to
    // absorb -1. The next step mirrors this for an overlap below.
    if (isOverlap(gaps.above) && absorbOverlapBelow(after, gaps.above + gaps.below)) {
        gaps.above = kOverlapGap;
        gaps.below = 0;
    }
    if (isOverlap(gaps.below) && absorbOverlapAbove(before, gaps.above + gaps.below)) {
        gaps.above = 0;
        gaps.below = kOverlapGap;
    }
}

// The gap below table i: to the next table when it lies below, else (last,
// or the next beside it) to the band's bottom.
float gapBelowTable(const std::vector<QdDocxTable*>& sorted, size_t i, float bandBottom) {
    // Tables sharing less than 10 of height count as one below the other, so the result may be
    // slightly negative: a shared height of 4 gives -4, which absorbOverlaps can still treat.
    const QdRect box = sorted[i]->box;
    if (i + 1 == sorted.size()) return bandBottom - bottomOf(box);
    const QdRect next = sorted[i + 1]->box;
    auto widened = [](QdRect r) {
        return QdRect{r.x - kSideBySideReach, r.y, r.width + 2 * kSideBySideReach, r.height};
    };
    if (rectIntersection(widened(box), widened(next)).height < kSideBySideOverlap) return next.y - bottomOf(box);
    return bandBottom - bottomOf(box);
}

// A table that overlaps its neighbours is still placed where the overlap
// is with a table standing to its right.
bool isPlaced(const std::vector<QdDocxTable*>& sorted, size_t i, Gaps gaps) {
    if (gaps.above > -kOverlapGap && gaps.below > -kOverlapGap) return true;
    const float x = sorted[i]->box.x;
    // An absorbed gap above is exactly kOverlapGap and does not enter here, so in that case the
    // overlap below decides, by the next table.
    if (gaps.above < kOverlapGap) return i > 0 && sorted[i - 1]->box.x > x;
    return i + 1 < sorted.size() && sorted[i + 1]->box.x > x;
}

// A table in one column's place decides the whole column list.
bool absorbInEveryColumn(const QdArray* columns, float amount, bool fromEnd) {
    // The first pass only asks, the second applies. If one column cannot give the amount, no
    // column has been changed, and the columns stay in step with each other.
    if (!hasItems(columns)) return false;
    for (QdObject* column : *columns) {
        if (!columnAbsorbOverlap(static_cast<QdArray*>(column), fromEnd, amount, false)) return false;
    }
    for (QdObject* column : *columns) columnAbsorbOverlap(static_cast<QdArray*>(column), fromEnd, amount, true);
    return true;
}

}  // namespace

QdRef<QdArray> mergeTablesWithParagraphs(QdArray* tables, const QdArray* paragraphs, const QdArray* columnsBefore,
                                         const QdArray* columnsAfter) {
    // Measured before any placement, from the paragraphs the tables may replace.
    const QdRect bounds = paragraphsBounds(paragraphs);
    // Text anywhere in the band keeps it: blank paragraphs only give way.
    bool dropBlank = hasItems(paragraphs);
    if (paragraphs) {
        for (QdObject* object : *paragraphs) dropBlank = dropBlank && isBlankForPlacement(object);
    }
    const QdDocxParagraph* first = paragraphs ? asParagraph(paragraphs->firstObject()) : nullptr;
    QdRef<QdArray> list = placeTablesInBand(tables, dropBlank, first, columnsBefore, columnsAfter, bounds);
    // Once a table is placed, the old blank paragraphs are left out, since the list has its own
    // blanks for the remaining space. If no table was placed, or the band holds text, the
    // paragraphs are returned as they were.
    if ((list->count() == 0 || !dropBlank) && paragraphs) list->addObjectsFromArray(paragraphs);
    return list;
}

// Returns the placed tables and the blanks between them in placement order. The passed array is
// sorted in place and ends up holding only the placed tables. With dropBlank false no table is
// placed: the result is empty and the array is emptied.
QdRef<QdArray> placeTablesInBand(QdArray* tables, bool dropBlank, const QdDocxParagraph* first,
                                 const QdArray* columnsBefore, const QdArray* columnsAfter, QdRect bounds) {
    QdRef<QdArray> result = newArray();
    if (!hasItems(tables)) return result;
    if (!first) dropBlank = false;
    sortTablesByPosition(tables);
    std::vector<QdDocxTable*> sorted;
    for (QdObject* table : *tables) sorted.push_back(static_cast<QdDocxTable*>(table));

    const float bandBottom = bottomOf(bounds);
    // The bottom of what has been placed so far. A skipped table does not move it, so the next gap
    // above also spans the space of the skipped one.
    float prevBottom = bounds.y;
    QdRef<QdArray> unplaced = newArray();
    for (size_t i = 0; i < sorted.size(); ++i) {
        QdDocxTable* table = sorted[i];
        const QdRect box = table->box;
        const bool last = i + 1 == sorted.size();
        Gaps gaps{box.y - prevBottom, gapBelowTable(sorted, i, bandBottom)};
        // Must be built before absorbOverlaps, which changes the paragraphs it records.
        SpacingTrial trial(columnsBefore, columnsAfter);
        absorbOverlaps(gaps, columnsBefore, columnsAfter);
        if (!dropBlank || !isPlaced(sorted, i, gaps)) {
            trial.undo();
            unplaced->addObject(table);
            continue;
        }

        if (gaps.above > kSmallestFilledGap) {
            // The spacing above is used only while nothing placed reaches below the band's top,
            // and only for a gap smaller than the font size: at size 12 a gap of 8 goes into the
            // spacing, one of 20 becomes blanks. addSpaceToColumns has to stay last in the
            // condition because it changes the paragraphs when called.
            const bool intoSpacingAbove = bounds.y >= prevBottom && first->runProperties.size > gaps.above &&
                                          addSpaceToColumns(columnsBefore, gaps.above, false);
            if (!intoSpacingAbove) appendBlanks(result.get(), first, gaps.above, prevBottom);
            gaps.above = 0;
        }
        result->addObject(table);
        table->setInlinePlacement();
        // Only the last table answers for the space down to the band's bottom, measured afresh
        // from its box. For the others the gap below is dropped, as the next table's gap above
        // covers the same space.
        if (last) {
            prevBottom = bandBottom;
            gaps.below = bandBottom - bottomOf(box);
        } else {
            // Of tables side by side the lowest bottom counts: after bottoms of 300 and 250 it
            // stays 300.
            prevBottom = std::max(prevBottom, bottomOf(box));
            gaps.below = 0;
        }
        if (gaps.below > kSmallestFilledGap) {
            const bool intoSpacingBelow =
                first->runProperties.size > gaps.below && addSpaceToColumns(columnsAfter, gaps.below, true);
            if (!intoSpacingBelow) appendBlanks(result.get(), first, gaps.below, bandBottom - gaps.below);
            gaps.below = 0;
        }
        // What is left here is a gap too small to fill, or an absorbed overlap's 0.1; a remaining
        // negative gap becomes 0.
        table->spaceBefore = gaps.above > 0 ? gaps.above : 0;
        table->spaceAfter = gaps.below > 0 ? gaps.below : 0;
    }
    // Reached with space left when the last table was skipped, since placing it moves prevBottom
    // to the band's bottom.
    if (unplaced->count() > 0 && dropBlank && bandBottom - prevBottom > kSmallestFilledRest) {
        appendBlanks(result.get(), first, bandBottom - prevBottom, prevBottom);
    }
    tables->removeObjectsInArray(unplaced.get());
    return result;
}

// The union of the paragraphs' extents, each reaching over its space above and below. Items that
// are not paragraphs, and extents not more than 0.5 wide and high, are ignored; when none remains
// the default rectangle is returned.
QdRect paragraphsBounds(const QdArray* paragraphs) {
    QdRect bounds;
    if (!paragraphs) return bounds;
    for (QdObject* object : *paragraphs) {
        const QdDocxParagraph* paragraph = asParagraph(object);
        if (!paragraph) continue;
        const float height = paragraph->spaceAbove + paragraph->contentHeight + paragraph->spaceBelow;
        if (!(paragraph->textRect.width > 0.5f) || !(height > 0.5f)) continue;
        const QdRect extent{paragraph->textRect.x, paragraph->textRect.y - paragraph->spaceAbove,
                            paragraph->textRect.width, height};
        bounds = bounds.height > 0 ? rectUnion(bounds, extent) : extent;
    }
    return bounds;
}

QdRef<QdArray> tablesInsideRect(const QdArray* tables, QdRect rect) {
    QdRef<QdArray> result = newArray();
    if (!tables) return result;
    for (QdObject* object : *tables) {
        const QdRect box = static_cast<QdDocxTable*>(object)->box;
        // The box's edges are ruling lines that may stick out a little.
        QdRect inner = box;
        // Takes the largest inset, from 20 down to 2, that leaves more than 1 in both directions.
        // A box too thin even for an inset of 2 is tested at full size.
        for (float inset = 20.0f; inset >= 2.0f; inset -= 2.0f) {
            const QdRect shrunk = rectInset(box, inset, inset);
            if (shrunk.width > 1.0f && shrunk.height > 1.0f) {
                inner = shrunk;
                break;
            }
        }
        // The union equals rect only when the inner box adds nothing to it, that is, lies within
        // it.
        if (rectUnion(rect, inner) == rect) result->addObject(object);
    }
    return result;
}

// Negative when a comes first. Boxes apart vertically go top to bottom, else boxes apart
// horizontally go left to right, else the tops decide with a tolerance of 1.
int compareTablePositions(const QdDocxTable* a, const QdDocxTable* b) {
    const QdRect A = a->box, B = b->box;
    if (B.y > bottomOf(A)) return -1;
    if (A.y > bottomOf(B)) return 1;
    if (B.x > A.x + A.width) return -1;
    if (A.x > B.x + B.width) return 1;
    if (B.y - 1.0f > A.y) return -1;
    if (A.y > B.y + 1.0f) return 1;
    return 0;
}

// The order is not transitive, so std::sort, which requires that, cannot be used. Take A at x
// 0-50, y 100-200, B at x 100-150, y 40-120 and C at x 200-250, y 0-50: A precedes B, B precedes
// C, yet C precedes A. Insertion by neighbouring swaps ends whatever the comparison returns, and
// keeps equal tables in their order.
void sortTablesByPosition(QdArray* tables) {
    if (!tables || tables->count() < 2) return;
    std::vector<QdRef<QdObject>> order;
    // These references keep the tables alive while the array is emptied and refilled.
    for (QdObject* table : *tables) order.push_back(QdRef<QdObject>::retain(table));
    for (size_t i = 1; i < order.size(); ++i) {
        for (size_t j = i; j > 0; --j) {
            const auto* left = static_cast<const QdDocxTable*>(order[j - 1].get());
            const auto* right = static_cast<const QdDocxTable*>(order[j].get());
            if (compareTablePositions(left, right) <= 0) break;
            std::swap(order[j - 1], order[j]);
        }
    }
    tables->removeAllObjects();
    for (const QdRef<QdObject>& table : order) tables->addObject(table.get());
}

// Gives the whole amount to one paragraph per column, the first or the last, passing over items
// that are not paragraphs. True means at least one column took it; a column without paragraphs is
// left as it is.
bool addSpaceToColumns(const QdArray* columns, float amount, bool atStart) {
    if (amount < 0 || !hasItems(columns)) return false;
    bool changed = false;
    for (QdObject* item : *columns) {
        const auto* column = static_cast<const QdArray*>(item);
        const int32_t n = column->count();
        for (int32_t k = 0; k < n; ++k) {
            QdDocxParagraph* paragraph = asParagraph(column->objectAtIndex(atStart ? k : n - 1 - k));
            if (!paragraph) continue;
            if (atStart) {
                paragraph->paragraphProperties.spaceBefore += amount;
                paragraph->spaceBeforeAddedByTables += amount;
            } else {
                paragraph->paragraphProperties.spaceAfter += amount;
            }
            changed = true;
            break;
        }
    }
    return changed;
}

bool absorbOverlapAbove(const QdArray* columns, float amount) {
    return absorbInEveryColumn(columns, amount, true);
}

bool absorbOverlapBelow(const QdArray* columns, float amount) {
    return absorbInEveryColumn(columns, amount, false);
}

// The first paragraph from the table's side that can give the whole amount takes it; the amount is
// never split between paragraphs.
bool columnAbsorbOverlap(const QdArray* column, bool fromEnd, float amount, bool apply) {
    if (!column) return false;
    const int32_t n = column->count();
    for (int32_t k = 0; k < n; ++k) {
        QdDocxParagraph* paragraph = asParagraph(column->objectAtIndex(fromEnd ? n - 1 - k : k));
        if (paragraph && paragraphAbsorbOverlap(paragraph, fromEnd, amount, apply)) return true;
    }
    return false;
}

bool paragraphAbsorbOverlap(QdDocxParagraph* paragraph, bool fromEnd, float amount, bool apply) {
    // The amount is negative for an overlap, so -2 needs 2.1: the overlap itself plus the gap to
    // leave.
    const float need = kOverlapGap - amount;
    QdDocxParagraphProperties& properties = paragraph->paragraphProperties;
    float before = properties.spaceBefore, after = properties.spaceAfter, pitch = properties.lineSpacing;
    const int32_t lineCount = paragraph->lines ? paragraph->lines->count() : 0;
    if (fromEnd && after >= need) {
        after -= need;
    } else if (!fromEnd && before >= need) {
        before -= need;
    } else if (after + before >= need) {
        // The spacing on the table's side goes first, the rest from the other.
        (fromEnd ? before : after) = before + after - need;
        (fromEnd ? after : before) = 0;
    } else if ((!paragraph->text || paragraph->text->length() == 0) && pitch >= need) {
        // A paragraph without text has no glyphs to crowd, so its line pitch may shrink by the
        // full need.
        pitch -= need;
    } else if ((before + pitch + after - 0.9f * paragraph->runProperties.size) * static_cast<float>(lineCount) >=
               need) {
        // Spreads over the lines what the spacing cannot give. At size 10, pitch 12, spacing 0 and
        // 1, four lines and a need of 2.1, the test gives (13 - 9) * 4 = 16, and the pitch becomes
        // 12 - 1.1 / 4 = 11.725. The total falls from 49 to 46.9, exactly the need.
        pitch += (before + after - need) / static_cast<float>(std::max(lineCount, 1));
        before = after = 0;
    } else {
        return false;
    }
    if (apply) {
        // Has to run before spaceBefore is overwritten, because it records the difference from the
        // old value.
        paragraph->spaceBeforeAddedByTables += before - properties.spaceBefore;
        properties.spaceBefore = before;
        properties.spaceAfter = after;
        properties.lineSpacing = pitch;
    }
    return true;
}
