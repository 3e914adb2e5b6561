/*
 * Keeps pointers in order in a vector, answering an index outside the list with null instead of
 * failing.
 */
#include "pdf/reader/PdfPtrList.h"

PdfPtrList::PdfPtrList() {
    items_.reserve(8);
}

void* PdfPtrList::item(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return items_[index];
}

void PdfPtrList::append(void* pointer) {
    items_.push_back(pointer);
}

void PdfPtrList::appendList(const PdfPtrList& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

// Later pointers move down by one, so a loop that removes while counting upwards must look at the
// same index again.
void* PdfPtrList::removeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    void* removed = items_[index];
    items_.erase(items_.begin() + index);
    // Gives memory back once the list has shrunk to half its capacity.
    if (items_.size() > 8 && items_.size() * 2 <= items_.capacity()) items_.shrink_to_fit();
    return removed;
}
