// Until the annotation reader is merged: the few parts of PdfAnnotation and
// PdfAnnotationList that appearance generation needs, as weak definitions
// that the real ones replace. Include in one file per test program.
#pragma once

#include <algorithm>
#include <utility>

#include "PdfAnnotation.h"
#include "PdfArrayObject.h"
#include "PdfDictionaryObject.h"

// Turns annotation dictionaries into objects holding subtype, state, appearance, flags, border and
// an ordered rectangle. The list resolves the Annots value, builds one annotation for each
// dictionary it finds there and keeps those whose constructor ran to its end and set ok_. A later
// setGeneratedAppearance overwrites the appearance that came from the dictionary.
__attribute__((weak)) PdfAnnotation::PdfAnnotation(PdfCoreDocument* document, PdfReferenceResolver* table,
                                                   const PdfDictionaryObject& dictionary, PdfObjectRef reference)
    : document_(document), table_(table), reference_(reference) {
    PdfObjectValue value;
    dictionary.valueForKey("Subtype", value);
    if (value.isName()) subtype_ = PdfByteString(value.nameValue());
    dictionary.valueForKey("AS", value);
    appearanceState_ = PdfByteString(value.isName() ? value.nameValue() : "Off");
    dictionary.valueForKey("AP", value);
    // N is taken raw, so a reference such as 8 0 R stays a reference and its object number can
    // still be read from appearance_.
    if (const PdfDictionaryObject* appearances = value.dictionaryValue()) appearances->rawValueForKey("N", appearance_);
    dictionary.valueForKey("F", value);
    flags_ = value.integerValue();
    dictionary.valueForKey("BS", value);
    if (const PdfDictionaryObject* style = value.dictionaryValue()) {
        PdfObjectValue entry;
        style->valueForKey("W", entry);
        if (entry.isNumber()) border_.width = entry.numberValue();
        style->valueForKey("D", entry);
        for (int i = 0; entry.isArray() && i < entry.arrayValue()->count(); ++i) {
            PdfObjectValue length;
            entry.arrayValue()->itemAt(i, length);
            border_.dash.push_back(length.numberValue());
        }
        style->valueForKey("S", entry);
        // A style name other than these four leaves the type at its default.
        if (entry.isName("D")) border_.type = PdfAnnotationBorder::Dashed;
        if (entry.isName("B")) border_.type = PdfAnnotationBorder::Beveled;
        if (entry.isName("I")) border_.type = PdfAnnotationBorder::Inset;
        if (entry.isName("U")) border_.type = PdfAnnotationBorder::Underlined;
    }
    dictionary.valueForKey("Rect", value);
    const PdfArrayObject* rect = value.arrayValue();
    // Returning here skips ok_ = true, which is how the list learns to drop the annotation. The
    // fields read above are already filled by then.
    if (!rect || rect->count() != 4) return;
    double corners[4];
    for (int i = 0; i < 4; ++i) {
        PdfObjectValue item;
        rect->itemAt(i, item);
        corners[i] = item.isNumber() ? item.numberValue() : 0;
    }
    // Rect may name any two opposite corners: [60 80 20 10] gives x from 20 to 60 and y from 10 to
    // 80.
    xMin_ = std::min(corners[0], corners[2]);
    xMax_ = std::max(corners[0], corners[2]);
    yMin_ = std::min(corners[1], corners[3]);
    yMax_ = std::max(corners[1], corners[3]);
    ok_ = true;
}

__attribute__((weak)) void PdfAnnotation::setGeneratedAppearance(PdfObjectValue appearance, std::string text) {
    appearance_ = std::move(appearance);
    appearanceText_ = std::move(text);
}

__attribute__((weak)) PdfAnnotationList::PdfAnnotationList(PdfCoreDocument* document, PdfReferenceResolver* table,
                                                           const PdfObjectValue& annots)
    : document_(document), table_(table) {
    PdfObjectValue array;
    annots.resolve(table, array, 0);
    if (!array.isArray()) return;
    for (int i = 0; i < array.arrayValue()->count(); ++i) {
        PdfObjectValue raw;
        PdfObjectValue item;
        // Both forms are needed: the raw item still shows whether the entry was a reference, while
        // the resolved one gives the dictionary to read.
        array.arrayValue()->rawItemAt(i, raw);
        array.arrayValue()->itemAt(i, item);
        if (!item.isDictionary()) continue;
        const PdfObjectRef reference =
            raw.isRef() ? PdfObjectRef{raw.refNumber(), raw.refGeneration()} : PdfObjectRef{};
        auto annotation = std::make_unique<PdfAnnotation>(document, table, *item.dictionaryValue(), reference);
        // Dropped entries leave no gap, so an index in the list can be lower than the entry's
        // index in Annots.
        if (annotation->isOk()) annotations_.push_back(std::move(annotation));
    }
}

__attribute__((weak)) PdfAnnotationList::~PdfAnnotationList() = default;
