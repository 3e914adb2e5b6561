#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "QdAutoReleasePool.h"
#include "QdDocxNewArray.h"
#include "QdDocxTableArea.h"
#include "QdDocxTablePoint.h"

namespace {

class TableAreaTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

QdRef<QdDocxTableArea> areaWithBox(QdRect box) {
    QdRef<QdDocxTableArea> area = QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea());
    area->box = box;
    return area;
}

QdRef<QdArray> listOf(const std::vector<QdRef<QdDocxTableArea>>& areas) {
    QdRef<QdArray> list = newArray();
    for (const QdRef<QdDocxTableArea>& area : areas) list->addObject(area.get());
    return list;
}

std::vector<QdObject*> itemsOf(const QdArray* list) {
    return {list->begin(), list->end()};
}

// The grouping rule as stated: after each addition, rescan the remaining
// areas from the start for the first one that overlaps a member.
QdRef<QdArray> groupByRescanning(const QdArray* areas) {
    QdRef<QdArray> group = newArray();
    if (areas->count() == 0) return group;
    group->addObject(areas->objectAtIndex(0));
    QdRef<QdArray> working = newArray();
    working->addObjectsFromArray(areas);
    working->removeObjectsInArray(group.get());
    while (working->count() > 0) {
        QdObject* joining = nullptr;
        for (QdObject* area : *working) {
            if (findOverlappingArea(static_cast<QdDocxTableArea*>(area), 5.1f, group.get())) {
                joining = area;
                break;
            }
        }
        if (!joining) break;
        group->addObject(joining);
        working->removeObjectsInArray(group.get());
    }
    return group;
}

TEST_F(TableAreaTest, OverlapNeedsTheGrownBoxesToCoverMoreThanTheBoxRoundBoth) {
    struct Case {
        const char* name;
        QdRect box;
        QdRect other;
        bool overlaps;
    };
    const Case cases[] = {
        {"grid inside a frame it does not touch", {20, 20, 100, 100}, {0, 0, 300, 300}, true},
        {"tables side by side 2 apart", {0, 0, 100, 50}, {102, 0, 100, 50}, false},
        {"tables one above the other, touching", {0, 0, 100, 50}, {0, 50, 100, 50}, true},
        {"tables one above the other 2 apart", {0, 0, 100, 50}, {0, 52, 100, 50}, false},
        {"crossing bars cover less than the box round them", {0, 40, 100, 10}, {40, 0, 10, 100}, false},
        {"boxes 20 apart", {0, 0, 100, 50}, {0, 70, 100, 50}, false},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxTableArea> area = areaWithBox(c.box);
        QdRef<QdDocxTableArea> other = areaWithBox(c.other);
        QdRef<QdArray> list = listOf({other});
        EXPECT_EQ(findOverlappingArea(area.get(), 5.1f, list.get()) == other.get(), c.overlaps) << c.name;
    }
}

TEST_F(TableAreaTest, FindOverlappingAreaAnswersTheFirstInListOrder) {
    QdRef<QdDocxTableArea> area = areaWithBox({0, 0, 100, 100});
    QdRef<QdDocxTableArea> far = areaWithBox({500, 500, 10, 10});
    QdRef<QdDocxTableArea> inner = areaWithBox({10, 10, 20, 20});
    QdRef<QdDocxTableArea> outer = areaWithBox({-10, -10, 200, 200});
    QdRef<QdArray> list = listOf({far, inner, outer});
    EXPECT_EQ(findOverlappingArea(area.get(), 5.1f, list.get()), inner.get());
    EXPECT_EQ(findOverlappingArea(far.get(), 5.1f, listOf({inner, outer}).get()), nullptr);
    EXPECT_EQ(findOverlappingArea(area.get(), 5.1f, newArray().get()), nullptr);
}

TEST_F(TableAreaTest, GroupTakesTheFirstAreaAndWhatOverlapsItsMembersInListOrder) {
    // A chain b - a - c - d: d overlaps only c, which comes after it in the
    // list, so d joins last; e stands alone.
    QdRef<QdDocxTableArea> a = areaWithBox({0, 50, 100, 50});
    QdRef<QdDocxTableArea> b = areaWithBox({0, 0, 100, 52});
    QdRef<QdDocxTableArea> c = areaWithBox({0, 98, 100, 60});
    QdRef<QdDocxTableArea> d = areaWithBox({0, 150, 100, 50});
    QdRef<QdDocxTableArea> e = areaWithBox({400, 0, 100, 50});
    QdRef<QdArray> list = listOf({a, d, e, b, c, a});
    QdRef<QdArray> group = groupOverlappingAreas(list.get());
    EXPECT_EQ(itemsOf(group.get()), (std::vector<QdObject*>{a.get(), b.get(), c.get(), d.get()}));
    EXPECT_EQ(groupOverlappingAreas(newArray().get())->count(), 0);
    EXPECT_EQ(itemsOf(groupOverlappingAreas(listOf({e}).get()).get()), std::vector<QdObject*>{e.get()});
}

TEST_F(TableAreaTest, GroupingMatchesTheRescanOnRandomPages) {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> position(0, 600);
    std::uniform_real_distribution<float> size(1, 120);
    std::uniform_int_distribution<int> count(1, 40);
    for (int page = 0; page < 300; ++page) {
        std::vector<QdRef<QdDocxTableArea>> areas;
        const int n = count(random);
        for (int i = 0; i < n; ++i)
            areas.push_back(areaWithBox({position(random), position(random), size(random), size(random)}));
        // Repeat a few areas, as a list may hold one twice.
        for (int i = 0; i < n / 8; ++i) areas.push_back(areas[random() % areas.size()]);
        QdRef<QdArray> list = listOf(areas);
        while (list->count() > 0) {
            QdRef<QdArray> expected = groupByRescanning(list.get());
            QdRef<QdArray> group = groupOverlappingAreas(list.get());
            ASSERT_EQ(itemsOf(group.get()), itemsOf(expected.get())) << "page " << page;
            list->removeObjectsInArray(group.get());
        }
    }
}

}  // namespace
