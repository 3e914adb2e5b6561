/*
 * Appends clip paths in order, first moving the front one out to the caller when 256 are held.
 */
#include "pdf/graphics/ClipPathRing.h"

std::shared_ptr<const PdfPath> ClipPathRing::add(std::shared_ptr<const PdfPath> path) {
    std::shared_ptr<const PdfPath> oldest;
    if (count() >= kMaxPaths) {
        oldest = std::move(paths_.front());
        paths_.erase(paths_.begin());
    }
    paths_.push_back(std::move(path));
    return oldest;
}
