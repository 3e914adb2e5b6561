/*
 * Guards the loading of objects against cycles, deep nesting and lack of memory. The chain of
 * object numbers being loaded is shared by nested calls of fetchObject, which run inside
 * loadObject; each failure caught here leaves Null in the result.
 */
#include "pdf/reader/PdfReferenceResolver.h"

#include <algorithm>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"

namespace {

// Keeps an object on the fetch chain for the time it is being loaded, also
// when loading throws.
class FetchScope {
public:
    FetchScope(std::vector<int>& chain, int number) : chain_(chain) { chain_.push_back(number); }
    ~FetchScope() { chain_.pop_back(); }
    FetchScope(const FetchScope&) = delete;
    FetchScope& operator=(const FetchScope&) = delete;

private:
    std::vector<int>& chain_;
};

}  // namespace

PdfReferenceResolver::~PdfReferenceResolver() = default;

bool PdfReferenceResolver::isBeingFetched(int number) const {
    return std::find(fetching_.begin(), fetching_.end(), number) != fetching_.end();
}

void PdfReferenceResolver::fetchObject(int number, int generation, PdfObjectValue& out, int recursion) {
    out.initNull();
    if (isBeingFetched(number)) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Object {0:d} {1:d} refers to itself while it is read",
                       number, generation);
        return;
    }
    // The two limits are separate: the caller's recursion count also covers nested containers,
    // while the chain counts only fetches. With 32 objects on the chain, the next one is refused.
    if (recursion >= kMaxRecursion || static_cast<int>(fetching_.size()) >= kMaxNestedFetches) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Objects nested too deeply at object {0:d} {1:d}", number,
                       generation);
        return;
    }
    try {
        FetchScope scope(fetching_, number);
        loadObject(number, generation, out, recursion);
    } catch (const std::bad_alloc&) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Object {0:d} {1:d} is too large to be read", number,
                       generation);
        // Loading may have filled part of the value before it failed. The scope has already taken
        // the number off the chain here.
        out.initNull();
    }
}

void PdfReferenceResolver::noteNoEndstreamFrom(int64_t position) {
    // Only the smallest position is kept: after 900 and then 400, a search from 500 is known to
    // fail.
    noEndstreamFrom_ = std::min(noEndstreamFrom_, position);
}
