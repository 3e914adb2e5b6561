// The shared array of a PdfObjectValue.
#pragma once

#include <vector>

#include "pdf/reader/PdfObjectValue.h"

// Made by PdfObjectValue::initArray and destroyed when the last value that
// holds it is released; its count is not atomic (one document, one thread).
class PdfArrayObject {
public:
    explicit PdfArrayObject(PdfReferenceResolver* table);
    PdfArrayObject(const PdfArrayObject&) = delete;
    PdfArrayObject& operator=(const PdfArrayObject&) = delete;

    int count() const { return static_cast<int>(items_.size()); }
    // Takes the value over.
    void addItem(PdfObjectValue&& value);
    // Item i with a reference fetched (a fresh fetch chain); Null out of range.
    void itemAt(int index, PdfObjectValue& out) const;
    // Item i as stored; Null out of range.
    void rawItemAt(int index, PdfObjectValue& out) const;

    PdfReferenceResolver* table() const { return table_; }
    int incRef() { return ++referenceCount_; }
    int decRef() { return --referenceCount_; }

private:
    PdfReferenceResolver* table_;
    std::vector<PdfObjectValue> items_;
    int referenceCount_ = 1;
};
