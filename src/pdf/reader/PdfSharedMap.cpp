#include "pdf/reader/PdfSharedMap.h"

void PdfSharedMap::retain() {
    std::lock_guard<std::mutex> lock(lock_);
    ++references_;
}

void PdfSharedMap::release() {
    bool last;
    {
        std::lock_guard<std::mutex> lock(lock_);
        last = --references_ == 0;
    }
    // Freed outside the lock, which goes with the map.
    if (last) delete this;
}
