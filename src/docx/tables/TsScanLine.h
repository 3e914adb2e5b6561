// TsScanLine: the segment sweep that finds where ruling lines cross. Every
// segment is lengthened by the tolerance at both ends, so that lines that
// stop a little short of each other still meet. A line sweeps the page from
// the largest y down; segments that become neighbours on it are tested for a
// crossing. The crossings, the ends of the segments that cross and the
// missing positions of the x/y grid they span make the result points.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/QdCancelHandle.h"

// One segment as the caller gives it. `make` derives the line the sweep
// lengthens it along.
struct ScanSegment {
    // A segment on x = A * y + B; a horizontal one (both y equal) is
    // flagged instead, as no such equation holds for it.
    static ScanSegment make(uint8_t flag1, float x1, float y1, uint8_t flag2, float x2, float y2);

    // Passed on to the result point made for each end.
    uint8_t flag1 = 0;
    float x1 = 0, y1 = 0;
    uint8_t flag2 = 0;
    float x2 = 0, y2 = 0;
    float B = 0, A = 0;
    bool horizontal = false;
};

// A result point. Bits of `flags`: 1 a segment end, 2 a crossing, 4 added
// to complete the grid.
struct ScanPoint {
    uint8_t flags = 0;
    float x = 0, y = 0;
};

// A crossing of two lengthened segments, in the order the sweep found it.
struct ScanCrossing {
    float x = 0, y = 0;
    int32_t segment1 = 0, segment2 = 0;
};

class TsScanLine {
public:
    // Sweeps with more crossings, or grids with more positions, are not
    // tables: the sweep gives up on them rather than fill memory.
    static constexpr size_t kMostCrossings = 250000;
    static constexpr size_t kMostGridPositions = 1000000;

    // A negative tolerance is a programming error. The cancel handle must
    // outlive the sweep.
    TsScanLine(const std::vector<ScanSegment>& segments, int32_t tolerance,
               const QdCancelHandle& cancel = QdCancelHandle::none());
    ~TsScanLine();
    TsScanLine(const TsScanLine&) = delete;
    TsScanLine& operator=(const TsScanLine&) = delete;

    // Sweeps and collects the points, once; false, with no points, when
    // cancelled, past the limits above, or after clear.
    bool run();
    const std::vector<ScanPoint>& points() const { return points_; }
    // The crossings found by the last run, before the overshoot test.
    const std::vector<ScanCrossing>& crossings() const { return crossings_; }
    // Frees everything the sweep holds.
    void clear();

private:
    // The given segment with its lengthened ends: the sweep meets it first
    // at its start (the larger y, or the left end of a horizontal one).
    struct SweepSegment {
        ScanSegment given;
        float startX = 0, startY = 0, endX = 0, endY = 0;
        bool active = false;
    };
    enum EventKind : int32_t { kStart = 0, kEnd = 1, kCrossing = 2 };
    struct Event {
        float x = 0, y = 0;
        // The segment for a start or end; the crossing pair, left first.
        int32_t segment1 = 0, segment2 = 0;
        int32_t kind = kStart;
        // Insertion order, the last tie-break.
        uint64_t number = 0;
    };
    // By y from the largest down, then x ascending, then start before
    // crossing before end, then insertion order.
    struct EventOrder {
        bool operator()(const Event* a, const Event* b) const;
    };
    class StatusTree;

    void insertEvent(float x, float y, int32_t segment1, int32_t segment2, int32_t kind);
    void handleStart(const Event& event);
    void handleEnd(const Event& event);
    void handleCrossing(const Event& event);
    float keyAt(int32_t segment, float sweepY) const;
    void checkCrossing(int32_t first, int32_t second, const Event& current);
    bool intersectSegments(int32_t first, int32_t second, const Event& current, float& x, float& y) const;
    float overshoot(const ScanCrossing& crossing) const;
    void addPoint(uint8_t flags, float x, float y);
    bool collectPoints();
    bool completeGrid();
    bool isCancelled() const;

    // The tolerance, in points.
    int32_t m_wucha;
    const QdCancelHandle& cancel_;
    std::vector<SweepSegment> segments_;
    std::deque<Event> eventStore_;
    std::set<Event*, EventOrder> events_;
    uint64_t nextEventNumber_ = 0;
    std::unique_ptr<StatusTree> status_;
    std::vector<ScanCrossing> crossings_;
    std::unordered_set<uint64_t> recordedPairs_;
    std::vector<ScanPoint> points_;
    // Indexes into points_ by square of kPointBucket points, for the
    // nearest-first searches of addPoint and grid completion.
    std::unordered_map<uint64_t, std::vector<int32_t>> pointBuckets_;
};
