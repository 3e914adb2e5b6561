/*
 * Turns a page's Annots value into annotation objects and passes the visible ones to a painter.
 * The list constructor resolves each array item, builds an annotation from each dictionary and
 * keeps those that report ok. Rectangle, border, flags and appearance state are read once, at
 * construction, while the appearance and the optional content stay unresolved until drawing. The
 * annotations hold the resolver as a plain pointer, so it must outlive them. A generated
 * appearance has to be set before draw to have an effect.
 */
#include "pdf/reader/PdfAnnotation.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

// Annotation flags that keep an annotation from being drawn.
constexpr int32_t kFlagHidden = 0x2;
// This flag works the other way round from its neighbours: an annotation is kept off paper when
// the bit is clear.
constexpr int32_t kFlagPrint = 0x4;
constexpr int32_t kFlagNoView = 0x20;
// Name keys ("Annot<index>") are cut to this many bytes.
constexpr size_t kMaxNameKeyLength = 127;

// Item `index` when it is a number, else 0.
double numberAt(const PdfArrayObject& array, int index) {
    PdfObjectValue item;
    array.itemAt(index, item);
    return item.isNumber() ? item.numberValue() : 0;
}

// Items that are not numbers become 0 instead of being dropped, so the result has as many entries
// as the array and the later ones keep their places.
std::vector<double> numbersOf(const PdfArrayObject& array) {
    std::vector<double> numbers;
    numbers.reserve(static_cast<size_t>(array.count()));
    for (int i = 0; i < array.count(); ++i) numbers.push_back(numberAt(array, i));
    return numbers;
}

// Any other name, and a value that is not a name, counts as Solid.
PdfAnnotationBorder::Type borderType(const PdfObjectValue& style) {
    if (style.isName("D")) return PdfAnnotationBorder::Dashed;
    if (style.isName("B")) return PdfAnnotationBorder::Beveled;
    if (style.isName("I")) return PdfAnnotationBorder::Inset;
    if (style.isName("U")) return PdfAnnotationBorder::Underlined;
    return PdfAnnotationBorder::Solid;
}

// BS when it is a dictionary, else the Border array [h v width dash?]: a
// fourth element that is not a dash array leaves no border at all. C, three
// numbers, colours it.
PdfAnnotationBorder readBorder(const PdfDictionaryObject& annotation) {
    // Entries that are absent or of the wrong type leave the defaults in place: solid, width 1,
    // blue.
    PdfAnnotationBorder border;
    PdfObjectValue value;
    annotation.valueForKey("BS", value);
    if (const PdfDictionaryObject* style = value.dictionaryValue()) {
        PdfObjectValue entry;
        style->valueForKey("S", entry);
        border.type = borderType(entry);
        style->valueForKey("W", entry);
        if (entry.isNumber()) border.width = entry.numberValue();
        style->valueForKey("D", entry);
        if (const PdfArrayObject* dash = entry.arrayValue()) border.dash = numbersOf(*dash);
    } else if (annotation.valueForKey("Border", value); value.isArray() && value.arrayValue()->count() >= 3) {
        const PdfArrayObject& array = *value.arrayValue();
        PdfObjectValue item;
        // The first two elements are not used. For example, [0 0 2 [3 1]] gives a dashed border of
        // width 2 with dashes 3 and 1, while [0 0 2 5] ends with width 0.
        array.itemAt(2, item);
        if (item.isNumber()) border.width = item.numberValue();
        if (array.count() >= 4) {
            array.itemAt(3, item);
            if (const PdfArrayObject* dash = item.arrayValue()) {
                border.type = PdfAnnotationBorder::Dashed;
                border.dash = numbersOf(*dash);
            } else {
                border.width = 0;
            }
        }
    }
    annotation.valueForKey("C", value);
    if (const PdfArrayObject* color = value.arrayValue(); color && color->count() == 3) {
        // All three components are checked before the first is stored, so one bad component leaves
        // the default colour whole instead of mixing the two.
        PdfObjectValue component[3];
        for (int i = 0; i < 3; ++i) color->itemAt(i, component[i]);
        if (component[0].isNumber() && component[1].isNumber() && component[2].isNumber()) {
            border.red = component[0].numberValue();
            border.green = component[1].numberValue();
            border.blue = component[2].numberValue();
        }
    }
    return border;
}

}  // namespace

PdfAnnotation::PdfAnnotation(PdfCoreDocument* document, PdfReferenceResolver* table,
                             const PdfDictionaryObject& dictionary, PdfObjectRef reference)
    : document_(document), table_(table), reference_(reference) {
    // Both values are set to Null before the early return below, so the getters give a defined
    // value even for an annotation that is not ok.
    appearance_.initNull();
    optionalContent_.initNull();
    PdfObjectValue value;
    dictionary.valueForKey("Subtype", value);
    if (value.isName()) subtype_ = PdfByteString(value.nameValue());

    dictionary.valueForKey("Rect", value);
    const PdfArrayObject* rect = value.arrayValue();
    if (!rect || rect->count() != 4) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Bad bounding box for annotation");
        return;
    }
    const double x1 = numberAt(*rect, 0);
    const double y1 = numberAt(*rect, 1);
    const double x2 = numberAt(*rect, 2);
    const double y2 = numberAt(*rect, 3);
    // The Rect may name any two opposite corners. [100 50 20 80] becomes x 20 to 100 and y 50 to
    // 80.
    xMin_ = std::min(x1, x2);
    xMax_ = std::max(x1, x2);
    yMin_ = std::min(y1, y2);
    yMax_ = std::max(y1, y2);

    border_ = readBorder(dictionary);
    dictionary.valueForKey("F", value);
    if (value.isInteger()) flags_ = value.integerValue();
    // Kept raw because the painter's visibility check takes the entry in its unresolved form.
    dictionary.rawValueForKey("OC", optionalContent_);
    readAppearance(dictionary);
    // Set last, so that only an annotation whose fields have all been read counts as usable.
    ok_ = true;
}

// The state is AS, or the only state N offers, or "Off"; the appearance is
// the reference to that state's stream, or to N itself when N is a stream.
void PdfAnnotation::readAppearance(const PdfDictionaryObject& dictionary) {
    PdfObjectValue appearances;
    dictionary.valueForKey("AP", appearances);
    PdfObjectValue normal;
    PdfObjectValue resolvedNormal;
    if (const PdfDictionaryObject* entries = appearances.dictionaryValue()) {
        // Both forms of N are needed: the resolved one tells whether it is a dictionary of states,
        // the raw one supplies the reference to keep.
        entries->rawValueForKey("N", normal);
        normal.resolve(table_, resolvedNormal, 0);
    }
    const PdfDictionaryObject* states = resolvedNormal.dictionaryValue();
    PdfObjectValue state;
    dictionary.valueForKey("AS", state);
    if (state.isName()) {
        appearanceState_ = PdfByteString(state.nameValue());
    } else if (states && states->count() == 1) {
        // With a single state and no AS, that state is chosen whatever its name is.
        appearanceState_ = PdfByteString(states->keyAt(0));
    } else {
        appearanceState_ = PdfByteString("Off");
    }
    if (states) {
        PdfObjectValue entry;
        states->rawValueForKey(appearanceState_.data(), entry);
        // A state that is missing or stored directly leaves the appearance Null. AS is not checked
        // against the states, so appearanceState() can name one that N lacks.
        if (entry.isRef()) appearance_ = std::move(entry);
    } else if (normal.isRef()) {
        appearance_ = std::move(normal);
    }
}

void PdfAnnotation::setGeneratedAppearance(PdfObjectValue appearance, std::string text) {
    appearance_ = std::move(appearance);
    appearanceText_ = std::move(text);
}

bool PdfAnnotation::isDrawn(PdfAnnotationPainter& painter, bool printing) const {
    if (flags_ & kFlagHidden) return false;
    // Printing demands the Print flag and ignores NoView; on screen NoView hides and Print is
    // ignored. Flags of 0 therefore show on screen but do not print.
    if (printing ? !(flags_ & kFlagPrint) : (flags_ & kFlagNoView) != 0) return false;
    return painter.isOptionalContentVisible(optionalContent_);
}

void PdfAnnotation::draw(PdfAnnotationPainter& painter, bool printing, int index) const {
    if (!isDrawn(painter, printing)) return;
    char key[kMaxNameKeyLength + 1];
    // The longest key, "Annot" with an 11-character int, takes 16 bytes, well within the buffer.
    snprintf(key, sizeof key, "Annot%d", index);
    PdfObjectValue appearance;
    // Resolving here covers a stored reference as well as a generated stream set later. The
    // painter is called whatever comes out, so a Link without an appearance still hands over its
    // border.
    appearance_.resolve(table_, appearance, 0);
    const bool link = subtype_.compareToCString("Link") == 0;
    painter.drawAnnotationForm(appearance, link ? &border_ : nullptr, xMin_, yMin_, xMax_, yMax_, key);
}

PdfAnnotationList::PdfAnnotationList(PdfCoreDocument* document, PdfReferenceResolver* table,
                                     const PdfObjectValue& annots)
    : document_(document), table_(table) {
    PdfObjectValue list;
    annots.resolve(table, list, 0);
    const PdfArrayObject* array = list.arrayValue();
    if (!array) return;
    annotations_.reserve(static_cast<size_t>(array->count()));
    PdfObjectValue raw;
    PdfObjectValue item;
    for (int i = 0; i < array->count(); ++i) {
        // The raw item is read first because resolving loses the object number that
        // findByReference needs.
        array->rawItemAt(i, raw);
        raw.resolve(table, item, 0);
        const PdfDictionaryObject* dictionary = item.dictionaryValue();
        if (!dictionary) continue;
        const PdfObjectRef reference =
            raw.isRef() ? PdfObjectRef{raw.refNumber(), raw.refGeneration()} : PdfObjectRef{};
        auto annotation = std::make_unique<PdfAnnotation>(document, table, *dictionary, reference);
        // Skipped entries leave no gap, so an index into this list can be lower than the one in
        // the Annots array.
        if (annotation->isOk()) annotations_.push_back(std::move(annotation));
    }
}

PdfAnnotationList::~PdfAnnotationList() = default;

PdfAnnotation* PdfAnnotationList::findByReference(PdfObjectRef reference) const {
    // Direct annotations all carry the reference (-1, -1), so a negative number must not match the
    // first of them.
    if (reference.number < 0) return nullptr;
    for (const std::unique_ptr<PdfAnnotation>& annotation : annotations_) {
        if (annotation->reference() == reference) return annotation.get();
    }
    return nullptr;
}
