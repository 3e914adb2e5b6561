#include "docx/layout/QdDocxLineBlocks.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunText.h"

namespace {

// An index or exponent set beside a letter holds at most this many
// characters ("n+1", "Nor"); a label is a word.
constexpr int32_t kLongestScript = 4;

QdRef<QdArray> arrayWith(const QdArray* items) {
    QdRef<QdArray> array = newArray();
    if (items) array->addObjectsFromArray(items);
    return array;
}

QdRef<QdArray> arrayWith(const QdArray* items, QdObject* extra) {
    QdRef<QdArray> array = arrayWith(items);
    array->addObject(extra);
    return array;
}

QdDocxRunTextLine* asLine(QdObject* object) {
    return static_cast<QdDocxRunTextLine*>(object);
}
QdDocxRun* asRun(QdObject* object) {
    return static_cast<QdDocxRun*>(object);
}

float bottomOf(const QdDocxRunTextLine* line) {
    return line->box.y + line->box.height;
}

// Every occurrence of `object` leaves the array.
void removeEvery(QdArray* array, QdObject* object) {
    QdRef<QdArray> one = newArray();
    one->addObject(object);
    array->removeObjectsInArray(one.get());
}

// A value that is not a number sorts after every number.
bool keyLess(double a, double b) {
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

// The items once each, in the order of their first occurrence, then stably
// sorted by the key: the same order as taking the smallest key out of the
// list again and again, the earlier item winning a tie.
template <class Key>
QdRef<QdArray> orderedBy(const QdArray* items, Key key) {
    QdRef<QdArray> ordered = newArray();
    if (!items) return ordered;
    // Blocks are taken from what is left of a page again and again, so this
    // runs often on short lists: the keys are read once, and the list is
    // searched for repeats only when sorting its addresses shows one.
    std::vector<QdObject*> addresses(items->begin(), items->end());
    std::sort(addresses.begin(), addresses.end());
    const bool repeats = std::adjacent_find(addresses.begin(), addresses.end()) != addresses.end();
    std::vector<std::pair<double, QdObject*>> keyed;
    keyed.reserve(addresses.size());
    std::unordered_set<const QdObject*> seen;
    for (QdObject* item : *items) {
        if (!repeats || seen.insert(item).second) keyed.emplace_back(key(item), item);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return keyLess(a.first, b.first); });
    for (const auto& entry : keyed) ordered->addObject(entry.second);
    return ordered;
}

QdRef<QdArray> runsOfLines(const QdArray* lines) {
    QdRef<QdArray> runs = newArray();
    if (!lines) return runs;
    for (QdObject* line : *lines) {
        if (asLine(line)->runs) runs->addObjectsFromArray(asLine(line)->runs.get());
    }
    return runs;
}

// The width the PDF gives the line's text, gaps left out.
float textWidth(const QdDocxRunTextLine* line) {
    float total = 0;
    if (!line->runs) return total;
    for (QdObject* run : *line->runs) {
        if (auto* text = dynamic_cast<QdDocxRunText*>(run)) total += text->frame().width;
    }
    return total;
}

bool firstLineIsRecognized(const QdArray* lines) {
    const QdArray* runs = asLine(lines->objectAtIndex(0))->runs.get();
    return runs && std::any_of(runs->begin(), runs->end(), [](QdObject* run) { return asRun(run)->isRecognized; });
}

QdDocxRunTextLine* shortestLine(const QdArray* lines) {
    QdDocxRunTextLine* best = asLine(lines->objectAtIndex(0));
    for (QdObject* item : *lines) {
        if (asLine(item)->box.height < best->box.height) best = asLine(item);
    }
    return best;
}

// The line joins the block of the reference line when the centre of the
// shorter of the two lies within the taller one's height.
bool sharesBand(const QdDocxRunTextLine* line, const QdDocxRunTextLine* reference) {
    bool lineIsShorter = line->box.height < reference->box.height;
    const QdDocxRunTextLine* shorter = lineIsShorter ? line : reference;
    const QdDocxRunTextLine* taller = lineIsShorter ? reference : line;
    float centre = shorter->box.y + shorter->box.height * 0.5f;
    return centre > taller->box.y - 1.5f && centre < bottomOf(taller) + 1.5f;
}

// Some line much shorter than the tallest sits off its baseline.
bool hasRaisedOrLoweredLine(const QdArray* lines, const QdDocxRunTextLine* tallest) {
    float tolerance = std::max(1.5f, tallest->box.height * 0.12f);
    return std::any_of(lines->begin(), lines->end(), [&](QdObject* item) {
        const QdDocxRunTextLine* line = asLine(item);
        return tallest->box.height > 1.35f * line->box.height &&
               std::fabs(line->baseline - tallest->baseline) > tolerance;
    });
}

// The line is a label in parentheses, and no other line of the block
// stands within the line's own height of it, left or right: an equation's
// number set off beside its formula is no index or exponent of any of the
// formula's letters.
bool isEquationNumber(const QdArray* lines, const QdDocxRunTextLine* line) {
    if (!line->text) return false;
    std::string_view text(line->text->UTF8String(), static_cast<size_t>(line->text->byteLength()));
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string_view::npos || last <= first || text[first] != '(' || text[last] != ')') return false;
    const float reach = line->box.height;
    return std::none_of(lines->begin(), lines->end(), [&](QdObject* item) {
        const QdDocxRunTextLine* other = asLine(item);
        const float gap =
            std::max(other->box.x - (line->box.x + line->box.width), line->box.x - (other->box.x + other->box.width));
        return other != line && gap <= reach;
    });
}

void moveToBaseline(const QdDocxRunTextLine* line, const QdDocxRunTextLine* tallest, float size) {
    int32_t verticalAlign = line->baseline > tallest->baseline ? 2 : 1;
    for (QdObject* item : *line->runs) {
        QdDocxRun* run = asRun(item);
        run->runProperties.size = run->runProperties.sizeCopy = size;
        run->runProperties.verticalAlign = verticalAlign;
        run->textGeometry.baseY = tallest->baseline;
    }
}

// The line stands over or under the other, as the stacked labels of a
// figure do: their widths overlap by more than half the narrower one and
// their heights by less than half the shorter one. Such lines read one
// after the other, never as one line, however a taller line beside them
// spans both.
bool stacksOn(const QdDocxRunTextLine* line, const QdDocxRunTextLine* other) {
    const float across =
        std::min(line->box.x + line->box.width, other->box.x + other->box.width) - std::max(line->box.x, other->box.x);
    const float down = std::min(bottomOf(line), bottomOf(other)) - std::max(line->box.y, other->box.y);
    return across > 0.5f * std::min(line->box.width, other->box.width) &&
           down < 0.5f * std::min(line->box.height, other->box.height);
}

// The line stacks on a line of the group.
bool stacksOnGroupLine(const QdArray* group, const QdDocxRunTextLine* line) {
    return std::any_of(group->begin(), group->end(), [line](QdObject* item) { return stacksOn(line, asLine(item)); });
}

// The line is one of a stack of lines that a seed taller than two of them
// spans, as the lines of a column run past a formula's radical or brace set
// beside them: the stack reads line after line and none of its lines joins
// the seed's, which would pull that one line out of its column.
bool standsInStackSpannedBy(const QdArray* lines, const QdDocxRunTextLine* seed, const QdDocxRunTextLine* line) {
    auto spanned = [seed](const QdDocxRunTextLine* piece) {
        const float centre = piece->box.y + piece->box.height * 0.5f;
        return centre > seed->box.y && centre < bottomOf(seed);
    };
    if (!spanned(line)) return false;
    return std::any_of(lines->begin(), lines->end(), [&](QdObject* item) {
        const QdDocxRunTextLine* other = asLine(item);
        return other != line && other != seed && spanned(other) &&
               seed->box.height > line->box.height + other->box.height && stacksOn(line, other);
    });
}

// Every run of the line is a short index or exponent that starts where a
// run of the group's tallest line ends, as a subscript set under a
// superscript starts at the letter they both belong to. Such scripts join
// their line however they stack, though stacked they take less width than
// their text; labels stacked beside a line are words, and stand apart.
bool attachesToTallestLine(const QdArray* group, const QdDocxRunTextLine* line) {
    const QdDocxRunTextLine* tallest = tallestLine(group);
    if (!line->runs || line->runs->count() == 0 || !tallest->runs) return false;
    if (!(tallest->box.height > 1.35f * line->box.height)) return false;
    const float tolerance = std::max(1.5f, tallest->box.height * 0.15f);
    return std::all_of(line->runs->begin(), line->runs->end(), [&](QdObject* script) {
        const auto* text = dynamic_cast<const QdDocxRunText*>(script);
        if (!text || text->characterCount() > kLongestScript) return false;
        const float start = asRun(script)->leftX();
        return std::any_of(tallest->runs->begin(), tallest->runs->end(),
                           [&](QdObject* letter) { return std::fabs(start - asRun(letter)->rightX()) <= tolerance; });
    });
}

}  // namespace

QdRef<QdArray> runsOrderedByZIndex(const QdArray* runs) {
    return orderedBy(runs, [](QdObject* run) { return static_cast<double>(asRun(run)->zIndex); });
}

QdRef<QdArray> linesOrderedByLowestZIndex(const QdArray* lines) {
    return orderedBy(lines, [](QdObject* line) { return static_cast<double>(asLine(line)->lowestZIndex); });
}

QdRef<QdArray> linesOrderedByTop(const QdArray* lines) {
    return orderedBy(lines, [](QdObject* line) { return static_cast<double>(asLine(line)->box.y); });
}

QdRef<QdArray> linesOrderedByBaseline(const QdArray* lines) {
    return orderedBy(lines, [](QdObject* line) { return static_cast<double>(asLine(line)->baseline); });
}

QdRef<QdArray> nextLineBlock(const QdArray* lines) {
    QdRef<QdArray> byTop = linesOrderedByTop(lines);
    QdRef<QdArray> block = newArray();
    if (byTop->count() == 0) return block;
    QdDocxRunTextLine* reference = asLine(byTop->objectAtIndex(0));
    block->addObject(reference);
    for (int32_t i = 1; i < byTop->count(); ++i) {
        QdDocxRunTextLine* line = asLine(byTop->objectAtIndex(i));
        if (!sharesBand(line, reference)) break;
        block->addObject(line);
        if (!(line->box.height < reference->box.height)) reference = line;
    }
    return linesOrderedByBaseline(block.get());
}

QdRef<QdArray> cutLineIntoPieces(const QdDocxRunTextLine* line) {
    QdRef<QdArray> pieces = newArray();
    if (!line || !line->runs || line->runs->count() == 0) return pieces;
    QdRef<QdArray> rest = runsOrderedByZIndex(line->runs.get());
    while (rest->count() > 0) {
        QdRef<QdArray> piece = newArray();
        piece->addObject(rest->objectAtIndex(0));
        for (int32_t i = 1; i < rest->count(); ++i) {
            QdObject* run = rest->objectAtIndex(i);
            piece->addObject(run);
            if (!sortRunsByZIndex(piece.get())) removeEvery(piece.get(), run);
        }
        rest->removeObjectsInArray(piece.get());
        pieces->addObject(QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine(piece.get())).get());
    }
    return linesOrderedByBaseline(pieces.get());
}

QdRef<QdArray> nextSequenceGroup(const QdArray* pieces) {
    QdRef<QdArray> group = newArray();
    if (!pieces || pieces->count() == 0) return group;
    QdRef<QdArray> ordered = linesOrderedByLowestZIndex(pieces);
    group->addObject(ordered->objectAtIndex(0));
    for (int32_t i = 1; i < ordered->count(); ++i) {
        QdObject* piece = ordered->objectAtIndex(i);
        if (blockIsUnbrokenSequence(arrayWith(group.get(), piece).get())) group->addObject(piece);
    }
    return group;
}

bool blockIsUnbrokenSequence(const QdArray* lines) {
    QdRef<QdArray> runs = runsOfLines(lines);
    return sortRunsByZIndex(runs.get());
}

QdRef<QdArray> nextSubGroup(const QdArray* lines, bool startFromTallest) {
    QdRef<QdArray> group = newArray();
    if (!lines || lines->count() == 0) return group;
    QdRef<QdArray> rest = linesOrderedByBaseline(lines);
    QdDocxRunTextLine* seed = startFromTallest ? tallestLine(rest.get()) : asLine(rest->objectAtIndex(0));
    group->addObject(seed);
    removeEvery(rest.get(), seed);
    QdRect bounds = seed->box;
    for (QdObject* item : *rest) {
        const QdDocxRunTextLine* line = asLine(item);
        QdRect grown = rectUnion(bounds, line->box);
        float growth = std::fabs(grown.height - bounds.height);
        if (!(std::max(5.0f, line->box.height * 0.5f + 1.5f) > growth)) continue;
        const bool scripts = attachesToTallestLine(group.get(), line);
        if (!scripts && (stacksOnGroupLine(group.get(), line) || standsInStackSpannedBy(rest.get(), seed, line))) {
            continue;
        }
        QdRef<QdArray> trial = arrayWith(group.get(), item);
        if ((!scripts && !linesSideBySide(trial.get())) || !linesShareBand(trial.get())) continue;
        group->addObject(item);
        bounds = grown;
    }
    return group;
}

bool linesSideBySide(const QdArray* lines) {
    if (!lines || lines->count() == 0) return false;
    QdRect bounds;
    float fill = 1.0f;
    float total = 0;
    for (int32_t i = 0; i < lines->count(); ++i) {
        const QdDocxRunTextLine* line = asLine(lines->objectAtIndex(i));
        QdRect box = line->box;
        QdRect stretched{box.x, box.y - 1000.0f, std::max(box.width, 0.0f), std::max(box.height + 2000.0f, 0.0f)};
        bounds = i == 0 ? stretched : rectUnion(bounds, stretched);
        float width = textWidth(line);
        if (width > 0) fill = std::min(fill, box.width / width);
        total += width;
    }
    return bounds.width > (std::max(fill, 0.5f) - 0.1f) * total;
}

bool linesShareBand(const QdArray* lines) {
    if (!lines || lines->count() == 0) return false;
    const QdDocxRunTextLine* tallest = tallestLine(lines);
    auto stretch = [](QdRect box) {
        return QdRect{box.x - 1000.0f, box.y, std::max(box.width + 2000.0f, 0.0f), std::max(box.height, 0.0f)};
    };
    QdRect united = stretch(tallest->box);
    QdRect common = united;
    float lowest = tallest->box.height;
    float sum = tallest->box.height;
    for (QdObject* item : *lines) {
        const QdDocxRunTextLine* line = asLine(item);
        if (line == tallest) continue;
        united = rectUnion(united, stretch(line->box));
        common = rectIntersection(common, stretch(line->box));
        lowest = std::min(lowest, line->box.height);
        sum += line->box.height;
    }
    return common.height > (lowest - 1.5f) * 0.5f || sum - 5.0f > united.height;
}

bool blockNeedsCorrection(const QdArray* lines) {
    if (!lines || lines->count() < 2 || firstLineIsRecognized(lines)) return false;
    QdRect bounds = boundingBoxOfTextLines(lines);
    float widths = 0;
    for (QdObject* line : *lines) widths += asLine(line)->box.width;
    // A block without height has nothing raised or lowered in it.
    if (!(bounds.height > 0)) return false;
    if ((bounds.height - shortestLine(lines)->box.height) / bounds.height < 0.3f) return false;
    if (bounds.width - widths > 35.0f) return false;
    if (!hasRaisedOrLoweredLine(lines, tallestLine(lines))) return false;
    return !runsOverlapStrongly(runsOfLines(lines).get());
}

bool runsOverlapStrongly(const QdArray* runs) {
    if (!runs || runs->count() < 2) return false;
    QdRef<QdArray> ordered = orderedBy(runs, [](QdObject* run) { return static_cast<double>(asRun(run)->leftX()); });
    float smallestGap = 0;
    float size = asRun(ordered->objectAtIndex(0))->horizontalSize();
    for (int32_t i = 1; i < ordered->count(); ++i) {
        const QdDocxRun* before = asRun(ordered->objectAtIndex(i - 1));
        const QdDocxRun* after = asRun(ordered->objectAtIndex(i));
        float gap = after->leftX() - before->rightX();
        if (gap < smallestGap) {
            smallestGap = gap;
            size = std::min(before->horizontalSize(), after->horizontalSize());
        }
    }
    return smallestGap < -size;
}

void correctBlock(const QdArray* lines) {
    if (!lines || lines->count() < 2 || firstLineIsRecognized(lines)) return;
    const QdDocxRunTextLine* tallest = tallestLine(lines);
    if (!tallest->runs || tallest->runs->count() == 0) return;
    float firstSize = asRun(tallest->runs->objectAtIndex(0))->runProperties.size;
    for (QdObject* item : *lines) {
        const QdDocxRunTextLine* line = asLine(item);
        if (line == tallest || !line->runs || isEquationNumber(lines, line)) continue;
        if (!(line->box.height - tallest->box.height < -2.0f) ||
            !(std::fabs(tallest->baseline - line->baseline) > 0.99f)) {
            continue;
        }
        float size = firstSize;
        if (tallest->box.height / 1.9f > line->box.height) {
            size = std::ceil(line->box.height / tallest->box.height * firstSize);
        }
        moveToBaseline(line, tallest, size);
    }
}

QdRef<QdDocxRunTextLine> mergeLines(const QdArray* lines) {
    if (!lines || lines->count() == 0) return QdRef<QdDocxRunTextLine>();
    if (lines->count() == 1) return QdRef<QdDocxRunTextLine>::retain(asLine(lines->objectAtIndex(0)));
    QdRef<QdArray> runs = runsOfLines(lines);
    return QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine(runs.get()));
}
