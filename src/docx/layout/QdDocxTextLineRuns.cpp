#include "docx/layout/QdDocxTextLineRuns.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdString.h"

namespace {

QdDocxRun* runAt(const QdArray* runs, int32_t index) {
    return static_cast<QdDocxRun*>(runs->objectAtIndex(index));
}

bool hasItems(const QdArray* array) {
    return array && array->count() > 0;
}

// The run's text bytes, or "" for a run without text.
const QdString* textOfRun(const QdDocxRun* run) {
    auto* text = dynamic_cast<const QdDocxRunText*>(run);
    return text ? text->text() : nullptr;
}

// A string of exactly these bytes, NULs included.
QdRef<QdString> stringOfBytes(const std::string& bytes) {
    QdRef<QdString> string = QdRef<QdString>::adopt(new QdString());
    string->setByteLength(static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)));
    const auto length = static_cast<size_t>(string->byteLength());
    if (length > 0) memcpy(string->mutableBuffer(), bytes.data(), length);
    return string;
}

// The union frame replaces the run's box; its edges and corners follow it,
// its baseline stays.
void moveEdgesToFrame(QdGlyphGeometry& geometry, QdRect frame) {
    geometry.bounds = frame;
    geometry.baselineStartX = frame.x;
    geometry.topPoint.x = frame.x;
    geometry.bottomPoint.x = frame.x;
    geometry.topY = geometry.topY2 = frame.y;
    geometry.topPoint.y = frame.y;
    geometry.baselineEndX = frame.x + frame.width;
    geometry.bottomY = geometry.bottomY2 = frame.y + frame.height;
    geometry.bottomPoint.y = frame.y + frame.height;
}

// Takes over the drawing order and creation sequence that `other` stands for.
void absorbOrder(QdDocxRunText* first, const QdDocxRun* other) {
    first->zIndex = std::min(first->zIndex, other->zIndex);
    if (first->firstZIndex == -1) first->firstZIndex = first->zIndex;
    first->zSpan += other->zSpan;
    if (auto* text = dynamic_cast<const QdDocxRunText*>(other)) {
        first->sequenceStart = std::min(first->sequenceStart, text->sequenceStart);
        first->sequenceLength += text->sequenceLength;
    }
}

// The narrowest gap between the two runs that parts words; 0 when unknown.
float wordGapBetween(const QdDocxRun* before, const QdDocxRun* after) {
    auto* text = dynamic_cast<const QdDocxRunText*>(before);
    auto* next = dynamic_cast<const QdDocxRunText*>(after);
    if (text) return text->wordGapTo(next);
    return next ? next->wordGapTo(nullptr) : 0;
}

// Runs closer than a point continue each other, unless the PDF font says
// that even so small a gap parts two words (text of a few points).
bool isGapWithinWord(const QdDocxRun* before, const QdDocxRun* after, float gap) {
    const float wordGap = wordGapBetween(before, after);
    return gap < (wordGap > 0 ? std::min(1.0f, wordGap) : 1.0f);
}

// A gap of more than a point parts the words of one text-showing operation
// where the PDF font's word gap is not known; where it is, that gap decides.
bool isWordGap(const QdDocxRun* before, const QdDocxRun* after, float gap) {
    const float wordGap = wordGapBetween(before, after);
    return wordGap > 0 ? gap >= wordGap : gap > 1.0f;
}

// The run's text bytes up to a NUL; empty without text.
std::string_view bytesOfRun(const QdDocxRun* run) {
    const QdString* text = textOfRun(run);
    if (!text || !text->hasText()) return {};
    return {text->UTF8String(), strnlen(text->UTF8String(), static_cast<size_t>(text->byteLength()))};
}

// Right-to-left letters merge only with right-to-left letters, and other
// text only with other text: a right-to-left word amid Latin text stays a
// piece of its own, which the line reads from its right end, and the blank
// drawn after it stays on its side. A combining mark goes with whatever it
// was drawn after.
bool keepsDirection(const QdDocxRun* last, const QdDocxRun* candidate) {
    const std::string_view text = bytesOfRun(candidate);
    if (isOnlyCombiningMarks(text)) return true;
    const auto readsRightToLeft = [](std::string_view bytes) {
        return directionOfText(bytes) == QdTextDirection::RightToLeft;
    };
    return readsRightToLeft(bytesOfRun(last)) == readsRightToLeft(text);
}

bool joinsMergeGroup(const QdDocxRun* first, const QdDocxRun* last, const QdDocxRun* candidate, int32_t step,
                     float right) {
    return std::fabs(candidate->baselineY() - first->baselineY()) < 1.0f && candidate->zIndex == first->zIndex + step &&
           runPropertiesEqual(candidate->runProperties, first->runProperties) && candidate->leftX() > first->leftX() &&
           isGapWithinWord(last, candidate, candidate->leftX() - right) && keepsDirection(last, candidate);
}

// A copy printed over a run starts within a point and a half of it, and
// within half the run's length: in fine print a letter's neighbour can
// start closer than that point and a half ("ll" at 5 points).
bool repeatsRun(const QdDocxRun* first, const QdDocxRun* candidate) {
    const QdString* text = textOfRun(first);
    const QdString* other = textOfRun(candidate);
    if (!text || !other) return false;
    const float length = std::min(first->rightX() - first->leftX(), candidate->rightX() - candidate->leftX());
    const float reach = std::min(1.5f, 0.5f * length);
    return other->isEqualToString(text) && std::fabs(candidate->leftX() - first->leftX()) <= reach &&
           std::fabs(candidate->baselineY() - first->baselineY()) <= 1.0f &&
           runPropertiesEqual(candidate->runProperties, first->runProperties);
}

}  // namespace

QdDocxRunText* asTextRun(QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxRunText)) ? static_cast<QdDocxRunText*>(object) : nullptr;
}

const QdDocxRunText* asTextRun(const QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxRunText)) ? static_cast<const QdDocxRunText*>(object)
                                                                    : nullptr;
}

bool isBlankRun(const QdObject* object) {
    auto* run = dynamic_cast<const QdDocxRunText*>(object);
    if (!run || run->runProperties.underline != 0 || run->runProperties.strike != 0) return false;
    return run->text() && run->text()->isWhitespaceOnly();
}

QdRef<QdArray> trimBlankRuns(const QdArray* runs) {
    QdRef<QdArray> blanks = newArray();
    if (!runs) return blanks;
    for (QdObject* run : *runs) {
        if (isBlankRun(run)) blanks->addObject(run);
    }
    return blanks;
}

bool allRunsBlank(const QdArray* runs) {
    if (!runs) return true;
    return std::all_of(runs->begin(), runs->end(), [](const QdObject* run) { return isBlankRun(run); });
}

bool setAsideBlankRuns(QdArray* line, QdArray* putAside, bool trimBlanks) {
    if (allRunsBlank(line)) {
        putAside->addObjectsFromArray(line);
        return false;
    }
    if (trimBlanks) {
        QdRef<QdArray> blanks = trimBlankRuns(line);
        putAside->addObjectsFromArray(blanks.get());
        line->removeObjectsInArray(blanks.get());
    }
    return line->count() > 0;
}

QdDocxRun* leftmostRun(const QdArray* runs) {
    if (!hasItems(runs)) return nullptr;
    QdDocxRun* best = runAt(runs, 0);
    for (QdObject* item : *runs) {
        auto* run = static_cast<QdDocxRun*>(item);
        if (run->leftX() < best->leftX()) best = run;
    }
    return best;
}

QdDocxRun* earliestRun(const QdArray* runs) {
    if (!hasItems(runs)) return nullptr;
    QdDocxRun* best = runAt(runs, 0);
    for (QdObject* item : *runs) {
        auto* run = static_cast<QdDocxRun*>(item);
        if (run->zIndex < best->zIndex) best = run;
    }
    return best;
}

bool sortRunsByZIndex(QdArray* runs) {
    if (!hasItems(runs)) return false;
    QdRef<QdArray> rest = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
    QdRef<QdArray> taken = newArray();
    runs->removeAllObjects();
    while (rest->count() > 0) {
        QdRef<QdDocxRun> next = QdRef<QdDocxRun>::retain(earliestRun(rest.get()));
        taken->removeAllObjects();
        taken->addObject(next.get());
        rest->removeObjectsInArray(taken.get());
        runs->addObject(next.get());
    }
    for (int32_t i = 1; i < runs->count(); ++i) {
        auto* before = dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(i - 1));
        auto* after = dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(i));
        if (!before || !after || before->sequenceStart + before->sequenceLength != after->sequenceStart) return false;
    }
    return true;
}

namespace {

bool holdsRightToLeftText(const QdArray* group) {
    return std::any_of(group->begin(), group->end(), [](const QdObject* run) {
        return directionOfText(bytesOfRun(static_cast<const QdDocxRun*>(run))) == QdTextDirection::RightToLeft;
    });
}

// The group's text as drawn, left to right in drawing order.
std::string textInDrawingOrder(const QdArray* group, bool insertSpaces) {
    const QdString* firstText = textOfRun(runAt(group, 0));
    std::string text =
        firstText ? std::string(firstText->UTF8String(), static_cast<size_t>(firstText->byteLength())) : std::string();
    float right = runAt(group, 0)->rightX();
    for (int32_t i = 1; i < group->count(); ++i) {
        QdDocxRun* run = runAt(group, i);
        if (insertSpaces) {
            if (isWordGap(runAt(group, i - 1), run, run->leftX() - right)) text += ' ';
            right = run->rightX();
        }
        text += bytesOfRun(run);
    }
    return text;
}

// A piece of a group's text: a run and the combining marks drawn right
// after it, which belong to its letter wherever they stand.
struct Cluster {
    QdDocxRun* lead;
    std::string text;
    float right;
};

// The group's text in reading order, which sets right-to-left text from
// the right end of what the page shows.
std::string textInReadingOrder(const QdArray* group, bool insertSpaces) {
    std::vector<Cluster> clusters;
    for (QdObject* item : *group) {
        auto* run = static_cast<QdDocxRun*>(item);
        const std::string_view text = bytesOfRun(run);
        if (!clusters.empty() && isOnlyCombiningMarks(text)) {
            clusters.back().text += text;
            clusters.back().right = std::max(clusters.back().right, run->rightX());
        } else {
            clusters.push_back({run, std::string(text), run->rightX()});
        }
    }
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const Cluster& a, const Cluster& b) { return a.lead->leftX() < b.lead->leftX(); });
    std::vector<QdTextDirection> directions;
    for (const Cluster& cluster : clusters) directions.push_back(directionOfText(cluster.text));
    // The rightmost edge reached up to each cluster.
    std::vector<float> reach;
    for (const Cluster& cluster : clusters) {
        reach.push_back(reach.empty() ? cluster.right : std::max(reach.back(), cluster.right));
    }
    std::string text;
    for (const QdReadingStep& step : readingOrderOfPieces(directions)) {
        const auto boundary = static_cast<size_t>(step.boundary);
        if (insertSpaces && step.boundary >= 0) {
            const Cluster& after = clusters[boundary + 1];
            if (isWordGap(clusters[boundary].lead, after.lead, after.lead->leftX() - reach[boundary])) text += ' ';
        }
        const std::string& piece = clusters[static_cast<size_t>(step.piece)].text;
        text += step.readsBackwards ? readBackwards(piece) : piece;
    }
    return text;
}

// The reading order of the pieces from `first` to `last` read from the
// right: one piece at a time, but a stretch that starts and ends with a
// piece read left to right (digits, and letters when `keepsLetters`) and
// holds no other pieces but neutral ones reads left to right. `entering` is
// the gap the first piece read is read after.
void appendReadFromTheRight(const std::vector<QdTextDirection>& directions, int32_t first, int32_t last,
                            int32_t entering, bool keepsLetters, std::vector<QdReadingStep>& steps) {
    const auto at = [&directions](int32_t i) { return directions[static_cast<size_t>(i)]; };
    const auto kept = [&](int32_t i) {
        return at(i) == QdTextDirection::Digits || (keepsLetters && at(i) == QdTextDirection::LeftToRight);
    };
    int32_t boundary = entering;
    for (int32_t end = last; end >= first;) {
        int32_t start = end;
        if (kept(end)) {
            for (int32_t p = end - 1; p >= first && (kept(p) || at(p) == QdTextDirection::Neutral); --p) {
                if (kept(p)) start = p;
            }
        }
        for (int32_t i = start; i <= end; ++i) {
            steps.push_back({i, i == start ? boundary : i - 1, start == end && at(i) == QdTextDirection::Neutral});
        }
        boundary = start - 1;
        end = start - 1;
    }
}

}  // namespace

std::vector<QdReadingStep> readingOrderOfPieces(const std::vector<QdTextDirection>& directions) {
    const auto count = static_cast<int32_t>(directions.size());
    std::vector<QdReadingStep> steps;
    steps.reserve(directions.size());
    const auto rightToLeft = std::count(directions.begin(), directions.end(), QdTextDirection::RightToLeft);
    const auto leftToRight = std::count(directions.begin(), directions.end(), QdTextDirection::LeftToRight);
    if (rightToLeft > leftToRight) {
        appendReadFromTheRight(directions, 0, count - 1, -1, true, steps);
        return steps;
    }
    for (int32_t i = 0; i < count;) {
        if (directions[static_cast<size_t>(i)] != QdTextDirection::RightToLeft) {
            steps.push_back({i, i - 1, false});
            ++i;
            continue;
        }
        int32_t last = i;
        for (int32_t j = i + 1; j < count && directions[static_cast<size_t>(j)] != QdTextDirection::LeftToRight; ++j) {
            if (directions[static_cast<size_t>(j)] == QdTextDirection::RightToLeft) last = j;
        }
        appendReadFromTheRight(directions, i, last, i - 1, false, steps);
        i = last + 1;
    }
    return steps;
}

std::vector<QdReadingStep> readingOrderOfRuns(const QdArray* runs) {
    if (!hasItems(runs) || !holdsRightToLeftText(runs)) return {};
    std::vector<QdTextDirection> directions;
    for (QdObject* run : *runs) directions.push_back(directionOfText(bytesOfRun(static_cast<QdDocxRun*>(run))));
    return readingOrderOfPieces(directions);
}

std::vector<float> gapsBetweenRuns(const QdArray* runs) {
    std::vector<float> gaps;
    if (!hasItems(runs)) return gaps;
    float reach = runAt(runs, 0)->rightX();
    for (int32_t i = 1; i < runs->count(); ++i) {
        gaps.push_back(runAt(runs, i)->leftX() - reach);
        reach = std::max(reach, runAt(runs, i)->rightX());
    }
    return gaps;
}

QdDocxRunText* mergeRuns(const QdArray* group, bool insertSpaces) {
    if (!hasItems(group)) return nullptr;
    auto* first = dynamic_cast<QdDocxRunText*>(group->objectAtIndex(0));
    if (!first || group->count() == 1) return first;

    // Gathered as bytes and made a string once: a group holds a character
    // per run.
    const std::string text =
        holdsRightToLeftText(group) ? textInReadingOrder(group, insertSpaces) : textInDrawingOrder(group, insertSpaces);
    float total = first->width;
    QdRect frame = first->frame();
    for (int32_t i = 1; i < group->count(); ++i) {
        QdDocxRun* run = runAt(group, i);
        if (auto* textRun = dynamic_cast<QdDocxRunText*>(run)) {
            total += textRun->width;
            // The gap after the merged run follows its last piece.
            if (textRun->wordGap > 0) first->wordGap = textRun->wordGap;
        }
        frame = rectUnion(frame, run->frameRect());
        absorbOrder(first, run);
    }
    moveEdgesToFrame(first->textGeometry, frame);
    first->shareText(stringOfBytes(text).get());
    first->width = total;
    first->extraWidth = frame.width - total;
    first->runProperties.characterSpacing = frame.width - total;
    first->roundFontSizeToHalfPoints();
    return first;
}

QdRef<QdArray> leadingMergeGroup(const QdArray* runs) {
    QdRef<QdArray> group = newArray();
    if (!hasItems(runs)) return group;
    QdDocxRun* first = runAt(runs, 0);
    group->addObject(first);
    float right = first->rightX();
    for (int32_t i = 1; i < runs->count(); ++i) {
        QdDocxRun* run = runAt(runs, i);
        if (!joinsMergeGroup(first, runAt(runs, i - 1), run, i, right)) break;
        group->addObject(run);
        right = run->rightX();
    }
    return group;
}

bool continuesMergeGroup(const QdDocxRun* first, const QdDocxRun* next) {
    return joinsMergeGroup(first, first, next, 1, first->rightX());
}

QdRef<QdArray> runsOfSameShowText(const QdArray* runs) {
    QdRef<QdArray> group = newArray();
    if (!hasItems(runs)) return group;
    auto* first = dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(0));
    group->addObject(runs->objectAtIndex(0));
    if (!first) return group;
    for (int32_t i = 1; i < runs->count(); ++i) {
        auto* run = dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(i));
        if (run && run->showTextIndex == first->showTextIndex) group->addObject(run);
    }
    return group;
}

QdRef<QdArray> overprintedCopies(const QdArray* runs) {
    QdRef<QdArray> copies = newArray();
    if (!hasItems(runs)) return copies;
    QdDocxRun* first = runAt(runs, 0);
    copies->addObject(first);
    for (int32_t i = 1; i < runs->count(); ++i) {
        if (repeatsRun(first, runAt(runs, i))) copies->addObject(runAt(runs, i));
    }
    return copies;
}

void insertObjectAtIndex(QdArray* array, QdObject* object, int32_t index) {
    if (!array || !object) return;
    index = std::clamp(index, 0, array->count());
    QdRef<QdArray> tail = newArray();
    for (int32_t i = index; i < array->count(); ++i) tail->addObject(array->objectAtIndex(i));
    while (array->count() > index) array->removeObjectAtIndex(array->count() - 1, false);
    array->addObject(object);
    array->addObjectsFromArray(tail.get());
}
