// The clip paths set at the current save level and the levels below it, in
// the order they were set; readers intersect them all. Stored paths never
// change, so saving the graphics state shares them instead of copying.
#pragma once

#include <memory>
#include <vector>

class PdfPath;

class ClipPathRing {
public:
    // More clip paths than this at once are rare and each one costs every
    // reader of the state; beyond it the oldest leaves the list and its
    // owner folds its bounding box into the clip box, so that no clip in
    // force is ever forgotten altogether.
    static constexpr int kMaxPaths = 256;

    // Appends the path; when the list was full, the oldest path leaves it
    // and is handed back, else null.
    std::shared_ptr<const PdfPath> add(std::shared_ptr<const PdfPath> path);

    int count() const { return static_cast<int>(paths_.size()); }
    const PdfPath& at(int index) const { return *paths_[index]; }

private:
    std::vector<std::shared_ptr<const PdfPath>> paths_;
};
