// Where each widget of an interactive form inherits its field values from,
// found by one walk of the AcroForm's field tree. A page's annotations look
// their own widgets up here instead of walking the whole tree (and so
// reading every field of the document) for every page.
//
// The index holds object numbers and Kids positions only, never values read
// from the file: values share reference counts that are not atomic, while
// the index is built once and then only read.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfObjectValue.h"

class PdfDictionaryObject;
class PdfReferenceResolver;

// How a node of the field tree is reached again: from an object of the
// file (or from the Fields array when no object lies above it), then down
// Kids by position. A node that is an object of its own has no positions.
struct PdfFormFieldRoute {
    PdfObjectRef anchor;
    std::vector<int> kids;
};

class PdfFormFieldIndex {
public:
    // Walks the Fields of `acroForm` (none when null). The first place a
    // widget is met in the walk counts; a node met again is a loop in Kids,
    // reported and not walked twice.
    PdfFormFieldIndex(PdfReferenceResolver* table, const PdfDictionaryObject* acroForm);
    PdfFormFieldIndex(const PdfFormFieldIndex&) = delete;
    PdfFormFieldIndex& operator=(const PdfFormFieldIndex&) = delete;

    // The field node that the widget read from object `widget` inherits
    // through, read again from the file: the widget's own dictionary when it
    // has a Parent or stands alone at the top of the tree, else the
    // dictionary whose Kids hold it. None when the tree holds no such widget.
    // `acroForm` is the dictionary the index was built from.
    PdfObjectValue fieldOf(PdfObjectRef widget, const PdfDictionaryObject& acroForm) const;

private:
    PdfObjectValue follow(const PdfFormFieldRoute& route, const PdfDictionaryObject& acroForm) const;

    PdfReferenceResolver* table_;
    std::unordered_map<uint64_t, PdfFormFieldRoute> fields_;
};
