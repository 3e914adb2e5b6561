/*
 * Grows the record table segment by segment. Full segments keep their records in place, while
 * resizing the last one may move its records. From empty, a count of 70,000 gives segments of
 * 65,536 and 4,464.
 */
#include "foundation/markup/QdMarkupElementTable.h"

#include <algorithm>

void QdMarkupElementTable::reserve(int32_t count) {
    while (capacity_ < count) {
        // A partly sized last segment is filled up before a new one follows.
        if (segments_.empty() || segments_.back().size() == static_cast<size_t>(kSegmentSize)) {
            segments_.emplace_back();
        }
        std::vector<QdMarkupElement>& last = segments_.back();
        const int32_t segmentStart = static_cast<int32_t>(segments_.size() - 1) * kSegmentSize;
        const int32_t wanted = std::min(count - segmentStart, kSegmentSize);
        capacity_ += wanted - static_cast<int32_t>(last.size());
        last.resize(static_cast<size_t>(wanted));
    }
}
