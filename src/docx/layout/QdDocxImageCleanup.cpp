#include "docx/layout/QdDocxImageCleanup.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <unordered_set>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxImageMerging.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdPDFOptions.h"

namespace {

// Past this many pictures a page is a scan cut into tiles or strips: one
// picture at the options' resolution shows it better than thousands.
constexpr int32_t kMostSeparateImages = 1500;

float imageDPIOf(const QdPDFOptions* options) {
    return static_cast<float>(options ? options->imageDPI : QdPDFOptions().imageDPI);
}

bool mergesImages(const QdPDFOptions* options) {
    const QdPDF2WordOptions* word = options ? options->wordOptions.get() : nullptr;
    return word ? word->isMergeImages : QdPDF2WordOptions().isMergeImages;
}

// Merging is loose only for the flowing layout of HTML output, where
// pictures are placed one under the other anyway.
bool mergesStrictly(const QdDocxPage* page, const QdPDFOptions* options) {
    const QdPDF2WordOptions* word = options ? options->wordOptions.get() : nullptr;
    const bool html = page->document && page->document->outputKind() == QdOutputHTML;
    return !(html && word && word->layoutMode == 1);
}

QdRef<QdDocxRunImage> mergedRun(const QdDocxPage* page, const QdArray* runs, const QdPDFOptions* options) {
    return QdRef<QdDocxRunImage>::adopt(mergeImageRuns(runs, imageDPIOf(options), page->pageWidth(), page->pageHeight()));
}

bool drawnNextToEachOther(const QdDocxRun* a, const QdDocxRun* b) {
    return std::llabs(static_cast<int64_t>(a->zIndex) - static_cast<int64_t>(b->zIndex)) <= 1;
}

// The growing group of touchingImageGroup. An image joins once it is
// considered (always, unless strict) and some member asks for it; both only
// become true as members join, so the group is the closure of the first
// image, and taking the earliest ready candidate each time gives the order
// in which a scan restarted after every join would find them.
class ImageGroup {
public:
    ImageGroup(const QdArray* images, bool strict) : strict_(strict), group_(newArray()) {
        auto* first = static_cast<QdDocxRunImage*>(images->objectAtIndex(0));
        group_->addObject(first);
        if (strict_ && first->isPaintedFill) return;
        std::unordered_set<const QdObject*> seen{first};
        for (QdObject* item : *images) {
            if (seen.insert(item).second) candidates_.push_back({static_cast<QdDocxRunImage*>(item)});
        }
        for (Candidate& candidate : candidates_) candidate.considered = !strict_;
        admit(first);
        while (!ready_.empty()) {
            const size_t next = *ready_.begin();
            ready_.erase(ready_.begin());
            candidates_[next].joined = true;
            group_->addObject(candidates_[next].image);
            admit(candidates_[next].image);
        }
    }

    QdRef<QdArray> members() const { return group_; }

private:
    struct Candidate {
        QdDocxRunImage* image;
        bool considered = false;
        bool asked = false;
        bool joined = false;
    };

    // What the new member makes of the images still outside.
    void admit(const QdDocxRunImage* member) {
        if (strict_ && member->isPaintedFill) return;
        for (size_t i = 0; i < candidates_.size(); ++i) {
            Candidate& candidate = candidates_[i];
            if (candidate.joined) continue;
            if (!candidate.considered && drawnNextToEachOther(candidate.image, member)) candidate.considered = true;
            if (!candidate.asked && imagesShouldMerge(candidate.image, member, strict_)) candidate.asked = true;
            if (candidate.considered && candidate.asked) ready_.insert(i);
        }
    }

    bool strict_;
    QdRef<QdArray> group_;
    std::vector<Candidate> candidates_;
    // Candidates that may join, by their place in the list.
    std::set<size_t> ready_;
};

}  // namespace

QdRef<QdArray> touchingImageGroup(const QdArray* images, bool strict) {
    if (!images || images->count() == 0) return newArray();
    return ImageGroup(images, strict).members();
}

void mergeTouchingImages(QdDocxPage* page, const QdPDFOptions* options) {
    if (page->images->count() == 0) return;
    if (page->images->count() > kMostSeparateImages) {
        QdRef<QdDocxRunImage> merged = mergedRun(page, page->images.get(), options);
        if (!merged) return;
        page->images = newArray();
        page->images->addObject(merged.get());
        page->sortObjectsByZOrder();
        return;
    }
    if (!mergesImages(options)) return;
    page->sortObjectsByZOrder();
    const bool strict = mergesStrictly(page, options);
    QdRef<QdArray> rest = QdRef<QdArray>::adopt((new QdArray())->initWithArray(page->images.get()));
    QdRef<QdArray> result = newArray();
    while (rest->count() > 0) {
        // Each merge draws a file: stop between them once cancelled, the
        // page's pictures as they were.
        if (page->isCancelled()) return;
        QdRef<QdArray> group = touchingImageGroup(rest.get(), strict);
        rest->removeObjectsInArray(group.get());
        QdRef<QdDocxRunImage> merged;
        if (group->count() >= 2) merged = mergedRun(page, group.get(), options);
        if (merged) {
            result->addObject(merged.get());
        } else {
            result->addObjectsFromArray(group.get());
        }
    }
    page->images = result;
    page->sortObjectsByZOrder();
}
