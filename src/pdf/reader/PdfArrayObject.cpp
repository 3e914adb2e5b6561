/*
 * Stores array items unresolved and hands them out either resolved through the table or as stored.
 */
#include "pdf/reader/PdfArrayObject.h"

#include <utility>

PdfArrayObject::PdfArrayObject(PdfReferenceResolver* table) : table_(table) {}

void PdfArrayObject::addItem(PdfObjectValue&& value) {
    // Capacity starts at 8 and doubles, so the ninth item grows it to 16 and long arrays
    // reallocate rarely.
    if (items_.size() == items_.capacity()) items_.reserve(items_.empty() ? 8 : items_.size() * 2);
    items_.push_back(std::move(value));
}

void PdfArrayObject::itemAt(int index, PdfObjectValue& out) const {
    if (index < 0 || index >= count()) {
        out.initNull();
        return;
    }
    items_[index].resolve(table_, out, 0);
}

void PdfArrayObject::rawItemAt(int index, PdfObjectValue& out) const {
    if (index < 0 || index >= count()) {
        out.initNull();
        return;
    }
    items_[index].copyTo(out);
}
