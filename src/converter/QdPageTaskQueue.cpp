/*
 * Filters the page list into tasks at construction, hands them out from the front and gathers the
 * pages that failed. The tasks and the failures share one mutex, as several workers reach them at
 * once; the total is fixed by the constructor and is read without it.
 */
#include "converter/QdPageTaskQueue.h"

#include <algorithm>

#include "foundation/QdArray.h"
#include "foundation/QdDiagnostics.h"
#include "foundation/QdNumber.h"

QdPageTaskQueue::QdPageTaskQueue(const QdArray* pageList, int32_t pageCount) {
    if (!pageList) return;
    std::vector<int32_t> pages;
    for (QdObject* entry : *pageList) {
        const auto* number = dynamic_cast<const QdNumber*>(entry);
        // An entry that is no QdNumber counts as page 0, which the range test refuses.
        const int32_t page = number ? number->intValue() : 0;
        if (page >= 1 && page <= pageCount) {
            pages.push_back(page);
        } else {
            debugLog("Invalid page index: %d", page);
        }
    }
    total_ = static_cast<int32_t>(pages.size());
    // Built after the filtering, since each task carries the final total. With 5 pages, the list
    // 3, 9, 1 gives page 3 ordinal 0 and page 1 ordinal 1, both with total 2.
    for (int32_t ordinal = 0; ordinal < total_; ++ordinal) tasks_.push_back({pages[ordinal], ordinal, total_});
}

std::optional<PageTask> QdPageTaskQueue::take(const QdCancelHandle& cancel) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancel.isCancelled() || tasks_.empty()) return std::nullopt;
    const PageTask task = tasks_.front();
    tasks_.pop_front();
    return task;
}

std::vector<PageTask> QdPageTaskQueue::abandonRemaining() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<PageTask> abandoned(tasks_.begin(), tasks_.end());
    tasks_.clear();
    for (const PageTask& task : abandoned) failedPages_.push_back(task.pageNumber);
    return abandoned;
}

void QdPageTaskQueue::recordFailure(int32_t pageNumber) {
    std::lock_guard<std::mutex> lock(mutex_);
    failedPages_.push_back(pageNumber);
}

std::vector<int32_t> QdPageTaskQueue::failedPages() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sorted as a copy, so the record keeps its order and its repeats; a page listed twice can
    // fail twice.
    std::vector<int32_t> pages = failedPages_;
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}
