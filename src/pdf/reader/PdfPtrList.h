// A growable list of untyped pointers; it does not own what they point to.
#pragma once

#include <vector>

class PdfPtrList {
public:
    PdfPtrList();

    int count() const { return static_cast<int>(items_.size()); }
    // Null outside 0 .. count−1.
    void* item(int index) const;
    void append(void* pointer);
    void appendList(const PdfPtrList& other);
    // The pointer at `index`, closing the gap; null outside the list.
    void* removeAt(int index);

private:
    std::vector<void*> items_;
};
