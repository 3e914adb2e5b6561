// Tab stops and leaders of a paragraph, prepared just before it is written:
// the tab runs of its groups become tab stops, and runs that draw a leader
// (dots, dashes, underscores) over another run become that run's underline.
#include <algorithm>

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunTab.h"
#include "docx/model/QdDocxRunText.h"

namespace {

// Underline kinds of the leader patterns, in the order they are looked for.
struct LeaderPattern {
    const char* text;
    int32_t underline;
};
constexpr LeaderPattern kLeaderPatterns[] = {{"__", 1}, {"==", 2}, {"..", 4}, {"._", 6}};

// The underline kind a run's text draws as a leader; 0 when it is no leader.
int32_t leaderKind(const QdDocxRunText* run) {
    const QdString* text = run->text();
    if (!text || text->length() < 2) return 0;
    for (const LeaderPattern& pattern : kLeaderPatterns) {
        if (text->containsString(pattern.text)) return pattern.underline;
    }
    return 0;
}

template <class Action>
void forEachRun(const QdRef<QdArray>& groups, Action action) {
    if (!groups) return;
    for (QdObject* group : *groups) {
        for (QdObject* run : *static_cast<QdArray*>(group)) action(run);
    }
}

// The leaders whose frames overlap the target by more than the limit.
QdRef<QdArray> leadersCovering(const QdArray* leaders, const QdDocxRunText* target) {
    QdRef<QdArray> covered = QdRef<QdArray>::adopt(new QdArray());
    float limit = std::min(5.0f, target->width - 0.1f);
    for (QdObject* item : *leaders) {
        auto* leader = static_cast<QdDocxRunText*>(item);
        if (rectIntersection(leader->frame(), target->frame()).width > limit) covered->addObject(leader);
    }
    return covered;
}

}  // namespace

QdRef<QdArray> QdDocxParagraph::tabRuns() const {
    QdRef<QdArray> tabs = QdRef<QdArray>::adopt(new QdArray());
    forEachRun(runGroups, [&](QdObject* run) {
        if (run->isMemberOfClass(typeid(QdDocxRunTab))) tabs->addObject(run);
    });
    return tabs;
}

std::vector<QdDocxTabStop> QdDocxParagraph::tabStops() const {
    std::vector<QdDocxTabStop> stops;
    QdRef<QdArray> tabs = tabRuns();
    for (QdObject* item : *tabs) {
        QdDocxTabStop stop;
        setRecordText(stop.leader, "none");
        setRecordText(stop.kind, paragraphProperties.alignment == 1 ? "right" : "left");
        stop.position = static_cast<QdDocxRunTab*>(item)->position - areaRect.x;
        stops.push_back(stop);
    }
    return stops;
}

void QdDocxParagraph::convertLeaderRuns() {
    QdRef<QdArray> leaders = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdArray> targets = QdRef<QdArray>::adopt(new QdArray());
    int32_t kind = 0;
    forEachRun(runGroups, [&](QdObject* item) {
        QdDocxRunText* run = asTextRun(item);
        if (!run) return;
        if (int32_t runKind = leaderKind(run)) {
            kind = runKind;
            leaders->addObject(run);
        } else if (run->letterSpacingTotal < 0.6f * run->width) {
            targets->addObject(run);
        }
    });
    if (leaders->count() == 0) return;

    QdRef<QdString> blank = QdRef<QdString>::adopt((new QdString())->initWithBytes(1, " "));
    for (QdObject* item : *targets) {
        auto* target = static_cast<QdDocxRunText*>(item);
        QdRef<QdArray> covered = leadersCovering(leaders.get(), target);
        if (covered->count() == 0) continue;
        float coveredWidth = 0;
        for (QdObject* leader : *covered) {
            static_cast<QdDocxRunText*>(leader)->setText(blank.get());
            coveredWidth += static_cast<QdDocxRunText*>(leader)->width;
        }
        target->runProperties.underline = kind;
        target->letterSpacingTotal += coveredWidth;
        if (target->letterSpacingTotal > 0) target->letterSpacingTotal = 0;
    }
}
