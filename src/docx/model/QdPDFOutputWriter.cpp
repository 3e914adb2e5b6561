/*
 * Grows the stored page width and height separately, so 612 × 792 followed by 792 × 612 gives 792
 * × 792; a NaN never replaces a number.
 */
#include "docx/model/QdPDFOutputWriter.h"

#include <cmath>

namespace {

float larger(float stored, float given) {
    if (std::isnan(given)) return stored;
    if (std::isnan(stored)) return given;
    return given > stored ? given : stored;
}

}  // namespace

void QdPDFOutputWriter::updateMaxPageSize(float width, float height) {
    maxPageWidth = larger(maxPageWidth, width);
    maxPageHeight = larger(maxPageHeight, height);
}
