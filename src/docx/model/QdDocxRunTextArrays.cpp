#include "docx/model/QdDocxRunTextArrays.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdArray.h"

namespace {

enum class Join { Continue, Stop };

// The smaller of two runs on consecutive lines of one text is at least
// this share of the larger's size.
constexpr float kLeastContinuedLineSize = 0.7f;

// A wrapped line starts at most this share of the text so far's width
// left of that text.
constexpr float kFarthestWrapBack = 0.5f;

// Adjusts the spacing of q and r, which share a baseline, for the gap
// between them, appending a blank run to `line` when the gap asks for one.
// Where the PDF font's word gap is known it alone tells a word gap from a
// gap inside a word; the installed font's blank only stands in for it.
Join joinOnBaseline(QdDocxRunText* q, QdDocxRunText* r, float gap, QdArray* line) {
    const float wordGap = q->wordGapTo(r);
    const bool knowsWordGap = wordGap > 0;
    float small = std::max(1.0f, q->priorSpaceWidth / 3.0f);
    if (knowsWordGap) small = std::min(small, wordGap);
    if (gap < -0.75f * q->frame().width) return Join::Stop;
    if (gap < small) {
        q->letterSpacingTotal += gap * 0.5f;
        r->letterSpacingTotal += gap * 0.5f;
        return Join::Continue;
    }
    if (gap >= q->priorSpaceWidth * 1.5f) return Join::Stop;
    bool close =
        !knowsWordGap && gap < q->extraWidth && gap + 0.1f < q->priorSpaceWidth && gap + 0.1f < r->priorSpaceWidth;
    bool withinWord = knowsWordGap ? gap < wordGap : q->characterCount() == 1 && gap < q->priorSpaceWidth * 0.5f;
    bool spaced = close || q->endsWithSpace || r->startsWithSpace;
    if (withinWord || spaced) {
        q->letterSpacingTotal += gap;
        return Join::Continue;
    }
    bool removed = false;
    QdRef<QdDocxRunText> blank = QdRef<QdDocxRunText>::adopt(q->splitTrailingSeparator(&removed));
    if (blank) {
        blank->letterSpacingTotal += gap - blank->width;
        line->addObject(blank.get());
    } else {
        float added = q->appendTrailingSpace();
        q->letterSpacingTotal += gap - added;
    }
    return Join::Continue;
}

}  // namespace

int32_t renumberSequence(QdArray* runs) {
    if (!runs) return 0;
    if (runs->count() >= 2) sortRunsByZOrder(runs);
    int32_t position = 0;
    for (QdObject* item : *runs) {
        if (auto* run = dynamic_cast<QdDocxRunText*>(item)) {
            run->sequenceStart = position;
            run->sequenceLength = 1;
        }
        ++position;
    }
    return runs->count();
}

QdRect unionOfRunFrames(const QdArray* runs) {
    if (!runs || runs->count() == 0) return QdRect{};
    QdRect frame = static_cast<QdDocxRun*>(runs->objectAtIndex(0))->frameRect();
    for (QdObject* item : *runs) frame = rectUnion(frame, static_cast<QdDocxRun*>(item)->frameRect());
    return frame;
}

QdRef<QdArray> runsOnBaselineOfFirst(const QdArray* runs) {
    if (!runs || runs->count() == 0) return {};
    QdRef<QdArray> result = newArray();
    float baseline = static_cast<QdDocxRun*>(runs->objectAtIndex(0))->baselineY();
    for (QdObject* item : *runs) {
        if (item == runs->objectAtIndex(0) || std::fabs(static_cast<QdDocxRun*>(item)->baselineY() - baseline) < 1.0f) {
            result->addObject(item);
        }
    }
    return result;
}

// One pass: an annotation run joins the group of the first run of its
// index, which heads its group; every other run heads a group of its own.
// A page of many annotations costs no more than one of a few.
QdRef<QdArray> groupAnnotationRuns(QdArray* runs) {
    QdRef<QdArray> groups = newArray();
    if (!runs) return groups;
    std::unordered_map<int32_t, QdArray*> groupOfIndex;
    for (QdObject* item : *runs) {
        auto* run = static_cast<QdDocxRun*>(item);
        const auto found = groupOfIndex.find(run->annotationIndex);
        if (run->fromAnnotation && found != groupOfIndex.end()) {
            found->second->addObject(run);
            continue;
        }
        QdRef<QdArray> group = newArray();
        group->addObject(run);
        groups->addObject(group.get());
        groupOfIndex.emplace(run->annotationIndex, group.get());
    }
    runs->removeAllObjects();
    return groups;
}

// A run continues the line before on the next line only in about that
// line's size: the small bullet that starts the next item of a list begins
// a line of its own. Nor does it start far left of the text so far, as the
// next row's label on a form's left edge after an entry's number on its
// right: wrapped text starts under the text it continues, give or take an
// indent or the centring of a longer line.
bool continuesOnNextLine(const QdDocxRunText* q, const QdDocxRunText* r, float dy, float gap, const QdRect& text) {
    const float smaller = std::min(q->verticalSize(), r->verticalSize());
    const float larger = std::max(q->verticalSize(), r->verticalSize());
    return q->verticalSize() * 1.5f > dy && r->sequenceStart == q->sequenceStart + 1 &&
           gap < q->priorSpaceWidth * 1.5f && smaller >= kLeastContinuedLineSize * larger &&
           r->leftX() >= text.x - kFarthestWrapBack * text.width;
}

QdRef<QdArray> splitRunsForLines(const QdArray* runs) {
    if (!runs || runs->count() == 0) return {};
    QdRef<QdArray> line = newArray();
    auto* q = dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(0));
    line->addObject(runs->objectAtIndex(0));
    // The frame of the line's runs so far, grown as runs join it, so that a
    // long text is not measured again at each of its lines.
    QdRect text = static_cast<QdDocxRun*>(line->objectAtIndex(0))->frameRect();
    int32_t framed = 1;
    for (int32_t i = 1; q && i < runs->count(); ++i) {
        auto* r = dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(i));
        if (!r) break;
        float dy = std::fabs(r->baselineY() - q->baselineY());
        float gap = r->leftX() - q->rightX();
        if (dy < 1.0f) {
            if (joinOnBaseline(q, r, gap, line.get()) == Join::Stop) break;
        } else {
            for (; framed < line->count(); ++framed)
                text = rectUnion(text, static_cast<QdDocxRun*>(line->objectAtIndex(framed))->frameRect());
            if (!continuesOnNextLine(q, r, dy, gap, text)) break;
        }
        line->addObject(r);
        q = r;
    }
    return line;
}
