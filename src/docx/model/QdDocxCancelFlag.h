// The converter's cancel flag as the layout and table steps poll it.
#pragma once

#include <atomic>

// Set by the converter's thread; null: never cancelled.
inline bool cancelled(const std::atomic<bool>* cancelFlag) {
    return cancelFlag && cancelFlag->load(std::memory_order_relaxed);
}
