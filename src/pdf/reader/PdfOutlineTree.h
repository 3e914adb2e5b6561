// The document outline (bookmarks): its top-level items with their titles
// and targets, read once when the document is set up and kept. Children are
// not loaded: nothing in the converter reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/reader/LinkAction.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfObjectValue.h"

class PdfReferenceResolver;

class PdfOutlineItem {
public:
    PdfOutlineItem() = default;
    PdfOutlineItem(const PdfOutlineItem&) = delete;
    PdfOutlineItem& operator=(const PdfOutlineItem&) = delete;

    void initWithDictionary(const PdfDictionaryObject& dictionary);

    // Code units: UTF-16 for titles marked FE FF, else PDFDocEncoding.
    const std::vector<uint32_t>& title() const { return title_; }
    // The item's target: its Dest as a go-to action when it has one, else
    // its action A; null when it has neither or they are malformed.
    const LinkAction* action() const { return action_.get(); }
    const PdfObjectValue& first() const { return first_; }
    const PdfObjectValue& last() const { return last_; }
    const PdfObjectValue& next() const { return next_; }
    bool startsOpen() const { return startsOpen_; }

private:
    std::vector<uint32_t> title_;
    std::unique_ptr<LinkAction> action_;
    PdfObjectValue first_;
    PdfObjectValue last_;
    PdfObjectValue next_;
    bool startsOpen_ = false;
};

class PdfOutlineTree {
public:
    PdfOutlineTree() = default;
    PdfOutlineTree(const PdfOutlineTree&) = delete;
    PdfOutlineTree& operator=(const PdfOutlineTree&) = delete;

    // The catalog's Outlines value as stored.
    void initWithValue(const PdfObjectValue& outlines, PdfReferenceResolver* table);

    int itemCount() const { return static_cast<int>(items_.size()); }
    const PdfOutlineItem& itemAt(int index) const { return *items_[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<PdfOutlineItem>> items_;
};
