// The objects of one object stream, parsed all at once.
#pragma once

#include <vector>

#include "pdf/reader/PdfObjectValue.h"

class PdfReferenceResolver;

class PdfObjectStreamTable {
public:
    // More objects than this in one object stream are refused.
    static constexpr int kMaxObjects = 1000000;

    PdfObjectStreamTable() = default;
    PdfObjectStreamTable(const PdfObjectStreamTable&) = delete;
    PdfObjectStreamTable& operator=(const PdfObjectStreamTable&) = delete;

    // Fetches object stream `number` through the table and parses its
    // objects; false (and isOk false) when it is not a sound object stream.
    bool initWithTable(PdfReferenceResolver* table, int number, int recursion);

    int number() const { return number_; }
    int count() const { return static_cast<int>(objects_.size()); }
    bool isOk() const { return ok_; }
    // The object number recorded for index i; −1 outside.
    int objectNumberAt(int index) const;
    // A copy of object i when its recorded number is `objectNumber`; else Null.
    void objectAt(int index, int objectNumber, PdfObjectValue& out) const;

private:
    bool readHeader(PdfReferenceResolver* table, Stream* data, int count, int first, std::vector<int>& offsets);
    void readObjects(PdfReferenceResolver* table, Stream* data, const std::vector<int>& offsets);

    int number_ = -1;
    std::vector<PdfObjectValue> objects_;
    std::vector<int> objectNumbers_;
    bool ok_ = false;
};
