// QdCancelHandle: what a conversion hands every long step of a page, so that
// the step stops early once the user cancels and the page's end is reported
// to whoever follows the run. The flag behind it belongs to the thread that
// runs the conversion; the handle only reads it.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

class QdCancelHandle {
public:
    // Told that a page is done, and whether it was converted.
    using PageProgress = std::function<void(bool pageSucceeded)>;

    // Never cancelled, reports to no one.
    QdCancelHandle() = default;
    // `flag` (null: never cancelled) must outlive the handle.
    explicit QdCancelHandle(const std::atomic<bool>* flag, PageProgress progress = {})
        : flag_(flag), progress_(std::move(progress)) {}

    // A handle that is never cancelled, for steps run outside a conversion.
    static const QdCancelHandle& none() {
        static const QdCancelHandle never;
        return never;
    }

    // Polled often from the page workers; the flag publishes nothing else,
    // so a relaxed load is enough.
    bool isCancelled() const { return flag_ && flag_->load(std::memory_order_relaxed); }
    void reportPageDone(bool pageSucceeded) const {
        if (progress_) progress_(pageSucceeded);
    }

private:
    const std::atomic<bool>* flag_ = nullptr;
    PageProgress progress_;
};
