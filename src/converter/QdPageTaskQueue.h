// The page queue of one document's run: one PageTask per valid entry of the
// page list, taken by the page workers, and the pages that failed.
//
// The queue is complete before the first worker starts, so a worker that
// finds it empty is done: nobody ever waits for a task.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/QdCancelHandle.h"

class QdArray;

struct PageTask {
    // 1-based page number of the document, as the page list gives it.
    int32_t pageNumber;
    // 0-based place among the valid entries of the page list, in list order.
    int32_t ordinal;
    // Number of valid entries of the page list: the last page converted
    // has ordinal total − 1.
    int32_t total;
};

class QdPageTaskQueue {
public:
    // One task for every entry of the list that is a number naming a page
    // 1 .. pageCount (truncated toward zero); other entries are skipped.
    // A null list gives no task.
    QdPageTaskQueue(const QdArray* pageList, int32_t pageCount);
    QdPageTaskQueue(const QdPageTaskQueue&) = delete;
    QdPageTaskQueue& operator=(const QdPageTaskQueue&) = delete;

    int32_t total() const { return total_; }
    // The front task; nothing once the queue is empty or the run is
    // cancelled (tasks still queued then are dropped).
    std::optional<PageTask> take(const QdCancelHandle& cancel);
    // Empties the queue, counting every task still in it as failed: the
    // pages that no worker could take. Answers those tasks.
    std::vector<PageTask> abandonRemaining();

    void recordFailure(int32_t pageNumber);
    // Failed page numbers, ascending, each once.
    std::vector<int32_t> failedPages();

private:
    std::mutex mutex_;
    std::deque<PageTask> tasks_;
    std::vector<int32_t> failedPages_;
    int32_t total_ = 0;
};
