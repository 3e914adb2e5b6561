#include "docx/model/QdDocxWriteContext.h"

#include "docx/model/QdPDFOptions.h"
#include "docx/model/QdTextMeasurer.h"

namespace {

// Room for the shapes of one page part before the next page's numbers.
constexpr int64_t kShapesPerPage = int64_t{1} << 32;

thread_local QdDocxWriteContext* inForce = nullptr;

}  // namespace

QdDocxWriteContext::QdDocxWriteContext(const QdPDFOptions* options, int32_t pagePosition,
                                       const QdTextMeasurer* measurer)
    : options_(options), measurer_(measurer), shapeBase_(static_cast<int64_t>(pagePosition) * kShapesPerPage) {}

const QdPDF2WordOptions* QdDocxWriteContext::wordOptions() const {
    return options_ ? options_->wordOptions.get() : nullptr;
}

int QdDocxWriteContext::layoutMode() const {
    const QdPDF2WordOptions* options = wordOptions();
    return options ? options->layoutMode : 0;
}

const QdTextMeasurer& QdDocxWriteContext::measurer() const {
    return measurer_ ? *measurer_ : currentTextMeasurer();
}

int64_t QdDocxWriteContext::nextShapeNumber() {
    return shapeBase_ + ++shapeCount_;
}

QdDocxWriteContext& QdDocxWriteContext::current() {
    if (inForce) return *inForce;
    thread_local QdDocxWriteContext outsideAPart(nullptr, 0);
    return outsideAPart;
}

QdDocxWriteContext::Scope::Scope(QdDocxWriteContext& context) : previous_(inForce) {
    inForce = &context;
}

QdDocxWriteContext::Scope::~Scope() {
    inForce = previous_;
}
