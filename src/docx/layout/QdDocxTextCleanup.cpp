#include "QdDocxTextCleanup.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "QdDocxLeadingRunGroup.h"
#include "QdDocxPage.h"
#include "QdDocxRunText.h"
#include "QdDocxTextLineRuns.h"

namespace {

QdRef<QdArray> newArray() { return QdRef<QdArray>::adopt(new QdArray()); }

// Only runs of one text can repeat each other, so each text's runs are
// matched among themselves: the groups are the ones a walk over the whole
// list finds, without comparing every run with every other.
std::vector<QdRef<QdArray>> runsByText(const QdArray* runs) {
    std::unordered_map<std::string, size_t> slots;
    std::vector<QdRef<QdArray>> buckets;
    for (QdObject* item : *runs) {
        auto* run = dynamic_cast<const QdDocxRunText*>(item);
        const QdString* text = run ? run->text() : nullptr;
        if (!text) continue;
        auto [slot, added] = slots.try_emplace(std::string(text->UTF8String(), text->byteLength()), buckets.size());
        if (added) buckets.push_back(newArray());
        buckets[slot->second]->addObject(item);
    }
    return buckets;
}

// Empties `rest` group by group; every copy but the last of each group goes
// into `dropped`.
void collectOverprintedCopies(QdArray* rest, QdArray* dropped, bool emboldenKept) {
    while (rest->count() > 0) {
        QdRef<QdArray> group = overprintedCopies(rest);
        auto* kept = static_cast<QdDocxRun*>(group->objectAtIndex(group->count() - 1));
        if (emboldenKept && group->count() > 1) kept->runProperties.bold = 1;
        rest->removeObjectsInArray(group.get());
        for (int32_t i = 0; i + 1 < group->count(); ++i) dropped->addObject(group->objectAtIndex(i));
    }
}

}  // namespace

void mergeOverprintedRuns(QdDocxPage* page) {
    QdRef<QdArray> dropped = overprintedDuplicates(page->textRuns.get(), true);
    page->textRuns->removeObjectsInArray(dropped.get());
    page->sortObjectsByZOrder();
}

QdRef<QdArray> overprintedDuplicates(const QdArray* runs, bool emboldenKept) {
    QdRef<QdArray> dropped = newArray();
    if (!runs) return dropped;
    for (const QdRef<QdArray>& bucket : runsByText(runs))
        collectOverprintedCopies(bucket.get(), dropped.get(), emboldenKept);
    return dropped;
}

void mergeAdjacentRuns(QdDocxPage* page) {
    page->textRuns->sort(compareRunsByZOrder);
    QdRef<QdArray> runs = page->textRuns;
    page->textRuns = newArray();
    for (int32_t start = 0; start < runs->count();) {
        QdRef<QdArray> group = leadingRunGroupAt(runs.get(), start, leadingMergeGroup);
        start += group->count();
        if (group->count() == 1) {
            page->textRuns->addObject(group->objectAtIndex(0));
            continue;
        }
        QdRef<QdArray> pieces = splitAtBlankRuns(group.get());
        for (QdObject* piece : *pieces) page->textRuns->addObject(mergeRuns(static_cast<QdArray*>(piece), false));
    }
}

QdRef<QdArray> splitAtBlankRuns(const QdArray* runs) {
    enum class Seen { Text, OneBlank, Blanks };
    QdRef<QdArray> pieces = newArray();
    if (!runs || runs->count() == 0) return pieces;
    if (runs->count() == 1) {
        pieces->addObject(QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs)).get());
        return pieces;
    }
    Seen seen = Seen::Text;
    QdObject* pendingBlank = nullptr;
    QdArray* piece = nullptr;
    for (QdObject* run : *runs) {
        if (isBlankRun(run)) {
            pendingBlank = seen == Seen::Text ? run : nullptr;
            seen = seen == Seen::Text ? Seen::OneBlank : Seen::Blanks;
            continue;
        }
        if (seen == Seen::Blanks || !piece) {
            pieces->addObject(newArray().get());
            piece = static_cast<QdArray*>(pieces->objectAtIndex(pieces->count() - 1));
        } else if (seen == Seen::OneBlank) {
            piece->addObject(pendingBlank);
        }
        piece->addObject(run);
        seen = Seen::Text;
    }
    return pieces;
}
