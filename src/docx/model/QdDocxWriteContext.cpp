/*
 * Gives the model's writers their options, text measurer and shape numbers, looked up through the
 * writer they write to. A shape number is a base set by the page position plus an atomic count.
 */
#include "docx/model/QdDocxWriteContext.h"

#include "docx/model/QdPDFOptions.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdFileWriter.h"

namespace {

// Room for the shapes of one page part before the next page's numbers.
constexpr int64_t kShapesPerPage = int64_t{1} << 32;

}  // namespace

QdDocxWriteContext::QdDocxWriteContext(const QdPDFOptions* options, int32_t pagePosition,
                                       const QdTextMeasurer& measurer)
    : options_(options), measurer_(measurer), shapeBase_(static_cast<int64_t>(pagePosition) * kShapesPerPage) {}

QdDocxWriteContext::QdDocxWriteContext(const QdPDFOptions* options, int32_t pagePosition)
    : QdDocxWriteContext(options, pagePosition, QdTextMeasurer::standIn()) {}

QdDocxWriteContext& QdDocxWriteContext::of(const QdFileWriter& writer) {
    if (auto* attached = dynamic_cast<QdDocxWriteContext*>(writer.attachment())) return *attached;
    // Built on first use and shared by writers whose attachment is absent or of another type, so
    // their shape numbers run on from one writer to the next.
    static QdDocxWriteContext withoutAPart(nullptr, 0);
    return withoutAPart;
}

const QdPDF2WordOptions* QdDocxWriteContext::wordOptions() const {
    return options_ ? options_->wordOptions.get() : nullptr;
}

int QdDocxWriteContext::layoutMode() const {
    const QdPDF2WordOptions* options = wordOptions();
    return options ? options->layoutMode : 0;
}

// For page 2 the base is 2 × 2^32 = 8589934592, so the first number is 8589934593. Relaxed order
// suffices, as only the count itself must be unique.
int64_t QdDocxWriteContext::nextShapeNumber() {
    return shapeBase_ + shapeCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}
