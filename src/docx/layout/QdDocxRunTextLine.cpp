#include "docx/layout/QdDocxRunTextLine.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdWritingScripts.h"

namespace {

QdRef<QdString> copyOfText(const QdString* text) {
    return QdRef<QdString>::adopt((new QdString())->initCopy(text));
}

QdDocxRun* runAt(const QdArray* runs, int32_t index) {
    return static_cast<QdDocxRun*>(runs->objectAtIndex(index));
}

const QdString* textOfRun(const QdDocxRun* run) {
    auto* text = dynamic_cast<const QdDocxRunText*>(run);
    return text ? text->text() : nullptr;
}

void appendText(QdString* line, const char* separator, const QdDocxRun* run, bool backwards = false) {
    line->appendBytes(separator, -1);
    const QdString* text = textOfRun(run);
    if (!text || !text->hasText()) return;
    if (backwards) {
        const std::string turned =
            readBackwards(std::string_view(text->UTF8String(), static_cast<size_t>(text->byteLength())));
        line->appendBytes(turned.data(), static_cast<int32_t>(turned.size()));
    } else {
        line->appendBytes(text->UTF8String(), text->byteLength());
    }
}

// The run after `before` was drawn right after it in the content stream.
bool continuesRun(const QdDocxRun* before, const QdDocxRun* after) {
    auto* first = dynamic_cast<const QdDocxRunText*>(before);
    auto* second = dynamic_cast<const QdDocxRunText*>(after);
    return first && second && first->sequenceStart + first->sequenceLength == second->sequenceStart;
}

// The separator that stands for the gap between two pieces of one text. A
// gap narrower than the PDF font's word gap is inside a word; without that
// measure a point is the limit.
const char* separatorWithin(const QdDocxRun* before, const QdDocxRun* after, float gap) {
    auto* text = dynamic_cast<const QdDocxRunText*>(before);
    const float wordGap = text ? text->wordGapTo(dynamic_cast<const QdDocxRunText*>(after)) : 0;
    if (gap < (wordGap > 0 ? wordGap : 1.0f)) return "";
    if (before->zIndex != after->zIndex) return " ";
    return gap < 5.0f ? " " : "\t";
}

// The text of a line that holds right-to-left text, in reading order: the
// separators of the gaps the reading crosses, between runs that continue
// each other in the content stream one way or the other.
QdRef<QdString> textInReadingOrder(const QdArray* lineRuns, const std::vector<QdReadingStep>& order) {
    const std::vector<float> gaps = gapsBetweenRuns(lineRuns);
    QdRef<QdString> lineText = copyOfText(nullptr);
    for (const QdReadingStep& step : order) {
        QdDocxRun* run = runAt(lineRuns, step.piece);
        if (step.boundary < 0) {
            appendText(lineText.get(), "", run, step.readsBackwards);
            continue;
        }
        QdDocxRun* left = runAt(lineRuns, step.boundary);
        QdDocxRun* right = runAt(lineRuns, step.boundary + 1);
        const float gap = gaps[static_cast<size_t>(step.boundary)];
        const char* separator = " | ";
        if (continuesRun(left, right)) {
            separator = separatorWithin(left, right, gap);
        } else if (continuesRun(right, left)) {
            separator = separatorWithin(right, left, gap);
        }
        appendText(lineText.get(), separator, run, step.readsBackwards);
    }
    return lineText;
}

QdRef<QdDocxRunTextLineSpace> newSpace(QdRect rect, QdDocxRun* before, QdDocxRun* after) {
    return QdRef<QdDocxRunTextLineSpace>::adopt(new QdDocxRunTextLineSpace(rect, before, after));
}

QdRef<QdDocxRunTextLineSpace> leadingSpace(QdDocxRun* run) {
    QdRect frame = run->frameRect();
    return newSpace({0, run->topY(), run->leftX(), frame.height}, nullptr, run);
}

QdRef<QdDocxRunTextLineSpace> trailingSpace(QdDocxRun* run) {
    QdRect frame = run->frameRect();
    return newSpace({run->rightX(), run->topY(), 99999.9f, frame.height}, run, nullptr);
}

QdRef<QdDocxRunTextLineSpace> spaceBetween(QdDocxRun* before, QdDocxRun* after, float gap) {
    float height = before->frameRect().height;
    if (gap > 0) return newSpace({before->rightX(), before->topY(), gap, height}, before, after);
    // Touching or overlapping runs still get a thin gap between them.
    return newSpace({after->leftX() - 0.1f, before->topY(), 0.2f, height}, before, after);
}

// A first guess at a merge group's length; the window doubles until the
// group ends inside it.
constexpr int32_t kFirstMergeWindow = 16;

// The leading merge group of the runs from `start` on that `taken` leaves,
// found in a window a little longer than the group.
QdRef<QdArray> mergeGroupAt(const QdArray* runs, int32_t start, const std::unordered_set<const QdObject*>& taken) {
    for (int32_t window = kFirstMergeWindow;; window *= 2) {
        QdRef<QdArray> slice = newArray();
        int32_t end = start;
        for (; end < runs->count() && slice->count() < window; ++end) {
            if (!taken.count(runs->objectAtIndex(end))) slice->addObject(runs->objectAtIndex(end));
        }
        QdRef<QdArray> group = leadingMergeGroup(slice.get());
        if (group->count() < slice->count() || end == runs->count()) return group;
    }
}

// The runs with the neighbours that continue each other merged into one.
// Groups are taken off the front one after the other; a run listed twice
// leaves with the first group that takes it.
QdRef<QdArray> mergedRunsByZOrder(const QdArray* runs) {
    QdRef<QdArray> sorted = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
    sortRunsByZOrder(sorted.get());
    QdRef<QdArray> merged = newArray();
    std::unordered_set<const QdObject*> taken;
    for (int32_t start = 0;; ++start) {
        while (start < sorted->count() && taken.count(sorted->objectAtIndex(start))) ++start;
        if (start == sorted->count()) return merged;
        QdRef<QdArray> group = mergeGroupAt(sorted.get(), start, taken);
        taken.insert(group->begin(), group->end());
        QdDocxRunText* run = mergeRuns(group.get(), false);
        merged->addObject(run ? static_cast<QdObject*>(run) : group->objectAtIndex(0));
    }
}

// The runs picked leftmost first, the earlier of two at one edge first, each
// run once. A run whose edge is not a number is never the leftmost, but is
// picked when it comes first of the runs left.
QdRef<QdArray> runsLeftToRight(const QdArray* runs) {
    std::vector<QdDocxRun*> inOrder;
    for (QdObject* run : *runs) inOrder.push_back(static_cast<QdDocxRun*>(run));
    std::vector<QdDocxRun*> byLeft;
    std::copy_if(inOrder.begin(), inOrder.end(), std::back_inserter(byLeft),
                 [](const QdDocxRun* run) { return !std::isnan(run->leftX()); });
    std::stable_sort(byLeft.begin(), byLeft.end(),
                     [](const QdDocxRun* a, const QdDocxRun* b) { return a->leftX() < b->leftX(); });
    QdRef<QdArray> ordered = newArray();
    std::unordered_set<const QdDocxRun*> placed;
    size_t first = 0;
    size_t leftmost = 0;
    for (;;) {
        while (first < inOrder.size() && placed.count(inOrder[first])) ++first;
        if (first == inOrder.size()) return ordered;
        QdDocxRun* next = inOrder[first];
        if (!std::isnan(next->leftX())) {
            while (placed.count(byLeft[leftmost])) ++leftmost;
            next = byLeft[leftmost];
        }
        placed.insert(next);
        ordered->addObject(next);
    }
}

constexpr std::string_view kSoftHyphen = "\xC2\xAD";

// A soft hyphen that the PDF draws is a hyphen the page shows: at the end
// of a line the hyphen of a word broken there, which the output, whose
// lines break elsewhere, would hide; amid a line a hyphen the writer's
// font or text gave as a soft one ("long-term"), which a word processor
// would hide as well. It becomes a hyphen.
void showDrawnSoftHyphens(const QdArray* runs) {
    for (QdObject* item : *runs) {
        auto* run = dynamic_cast<QdDocxRunText*>(item);
        if (!run || !run->text()) continue;
        std::string text(run->text()->UTF8String(), static_cast<size_t>(run->text()->byteLength()));
        bool changed = false;
        for (size_t at = text.find(kSoftHyphen); at != std::string::npos; at = text.find(kSoftHyphen, at + 1)) {
            text.replace(at, kSoftHyphen.size(), "-");
            changed = true;
        }
        if (changed) run->setText(makeOwnedString(text).get());
    }
}

// The measurer the line's text runs were made with; the stand-in for a
// line without text runs.
const QdTextMeasurer& measurerOf(const QdArray* runs) {
    for (QdObject* item : *runs) {
        if (auto* text = dynamic_cast<const QdDocxRunText*>(item)) return *text->measurer;
    }
    return QdTextMeasurer::standIn();
}

}  // namespace

QdDocxRunTextLineSpace::QdDocxRunTextLineSpace(QdRect rect, QdDocxRun* runBefore, QdDocxRun* runAfter)
    : rect(rect), runBefore(QdRef<QdDocxRun>::retain(runBefore)), runAfter(QdRef<QdDocxRun>::retain(runAfter)) {}

const char* QdDocxRunTextLineSpace::className() const {
    return "QdDocxRunTextLineSpace";
}

QdDocxRunTextLine::QdDocxRunTextLine() : runs(newArray()), text(copyOfText(nullptr)), spaces(newArray()) {}

QdDocxRunTextLine::QdDocxRunTextLine(const QdArray* lineRuns) : QdDocxRunTextLine() {
    if (lineRuns) runs->addObjectsFromArray(lineRuns);
    updateBounds(runs.get());
    arrangeRuns();
}

QdDocxRunTextLine* QdDocxRunTextLine::copy() const {
    auto* line = new QdDocxRunTextLine();
    line->box = box;
    line->height = height;
    line->baseline = baseline;
    line->lowestZIndex = lowestZIndex;
    line->endZIndex = endZIndex;
    line->followsDrawnBullet = followsDrawnBullet;
    line->text = copyOfText(text.get());
    if (spaces) line->spaces->addObjectsFromArray(spaces.get());
    if (runs) line->runs->addObjectsFromArray(runs.get());
    line->updateBounds(line->runs.get());
    return line;
}

const char* QdDocxRunTextLine::className() const {
    return "QdDocxRunTextLine";
}

void QdDocxRunTextLine::updateBounds(const QdArray* lineRuns) {
    if (!lineRuns || lineRuns->count() == 0) return;
    QdDocxRun* first = runAt(lineRuns, 0);
    box = first->frameRect();
    baseline = first->baselineY();
    lowestZIndex = first->zIndex;
    endZIndex = first->zIndex + first->zSpan;
    height = box.height;
    for (int32_t i = 1; i < lineRuns->count(); ++i) {
        QdDocxRun* run = runAt(lineRuns, i);
        QdRect frame = run->frameRect();
        box = rectUnion(box, frame);
        baseline = std::max(baseline, run->baselineY());
        lowestZIndex = std::min(lowestZIndex, run->zIndex);
        endZIndex = std::max(endZIndex, run->zIndex + run->zSpan);
        height = std::max(height, frame.height);
    }
}

void QdDocxRunTextLine::arrangeRuns() {
    if (!runs || runs->count() == 0) return;
    QdRef<QdArray> merged = mergedRunsByZOrder(runs.get());
    runs = runsLeftToRight(merged.get());
    if (runs->count() == 0) return;
    showDrawnSoftHyphens(runs.get());
    updateBounds(runs.get());
    spaces = buildSpacesAndText(runs.get());
}

QdRef<QdArray> QdDocxRunTextLine::buildSpacesAndText(const QdArray* lineRuns) {
    QdRef<QdArray> gaps = newArray();
    if (!lineRuns || lineRuns->count() == 0) return gaps;
    QdDocxRun* first = runAt(lineRuns, 0);
    QdRef<QdString> lineText = copyOfText(textOfRun(first));
    gaps->addObject(leadingSpace(first).get());
    for (int32_t i = 1; i < lineRuns->count(); ++i) {
        QdDocxRun* before = runAt(lineRuns, i - 1);
        QdDocxRun* after = runAt(lineRuns, i);
        float gap = after->leftX() - before->rightX();
        if (continuesRun(before, after)) {
            appendText(lineText.get(), separatorWithin(before, after, gap), after);
        } else {
            appendText(lineText.get(), " | ", after);
            gaps->addObject(spaceBetween(before, after, gap).get());
        }
    }
    gaps->addObject(trailingSpace(runAt(lineRuns, lineRuns->count() - 1)).get());
    const std::vector<QdReadingStep> order = readingOrderOfRuns(lineRuns);
    text = order.empty() ? lineText : textInReadingOrder(lineRuns, order);
    return gaps;
}

float QdDocxRunTextLine::widthOfString(const QdString* string) const {
    if (!runs || runs->count() == 0 || !string) return 0;
    const QdDocxRunProperties& properties = runAt(runs.get(), 0)->runProperties;
    return measurerOf(runs.get())
        .widthOfString(properties.fontNames[0], properties.size, false, false, string->UTF8String());
}

namespace {

// Signs and blanks amid right-to-left text keep their characters in the
// order the page shows them, and are read backwards: the blank that now
// stands at the run's left goes first, so that it is read after the signs.
void putBlankFirstWhenReadBackwards(QdDocxRunText* run) {
    const QdString* text = run->text();
    const std::string_view bytes(text->UTF8String(), static_cast<size_t>(text->byteLength()));
    if (directionOfText(bytes) != QdTextDirection::Neutral || bytes.empty() || bytes.back() != ' ') return;
    const std::string turned = " " + std::string(bytes.substr(0, bytes.size() - 1));
    run->setText(makeOwnedString(turned.c_str()).get());
}

}  // namespace

int32_t QdDocxRunTextLine::indexOfRunReadLast() const {
    const std::vector<QdReadingStep> order = readingOrderOfRuns(runs.get());
    return order.empty() ? runs->count() - 1 : order.back().piece;
}

void QdDocxRunTextLine::appendSpaceToLastRun() {
    if (!runs || runs->count() == 0) return;
    const int32_t index = indexOfRunReadLast();
    if (auto* last = dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(index))) {
        const float width = last->frameRect().width;
        const float end = last->rightX();
        last->appendTrailingSpace();
        if (index == 0 && runs->count() > 1) {
            QdGlyphGeometry& geometry = last->textGeometry;
            const float added = geometry.bounds.width - width;
            geometry.bounds.x -= added;
            geometry.baselineStartX -= added;
            geometry.baselineEndX = end;
            putBlankFirstWhenReadBackwards(last);
        }
    }
    updateBounds(runs.get());
}

void QdDocxRunTextLine::appendBreakOpportunityToLastRun() {
    if (!runs || runs->count() == 0) return;
    if (auto* last = dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(indexOfRunReadLast())))
        last->appendBreakOpportunity();
}

QdRect boundingBoxOfTextLines(const QdArray* lines) {
    if (!lines || lines->count() == 0) return QdRect{};
    QdRect box = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(0))->box;
    for (QdObject* line : *lines) box = rectUnion(box, static_cast<QdDocxRunTextLine*>(line)->box);
    return box;
}

QdDocxRunTextLine* tallestLine(const QdArray* lines) {
    if (!lines || lines->count() == 0) return nullptr;
    auto* best = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(0));
    for (QdObject* item : *lines) {
        auto* line = static_cast<QdDocxRunTextLine*>(item);
        if (line->box.height > best->box.height) best = line;
    }
    return best;
}

QdDocxRunTextLine* lowestLine(const QdArray* lines) {
    if (!lines || lines->count() == 0) return nullptr;
    auto* best = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(0));
    for (QdObject* item : *lines) {
        auto* line = static_cast<QdDocxRunTextLine*>(item);
        if (line->box.y + line->box.height > best->box.y + best->box.height) best = line;
    }
    return best;
}
