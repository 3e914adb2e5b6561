// The annotations of a page as the page drawing draws them: one
// PdfAnnotation per usable entry of the page's Annots array, its rectangle,
// flags, border and normal appearance; and, for an interactive form that
// asks for it, appearances generated from the fields' values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfObjectValue.h"

class PdfCoreDocument;
class PdfDictionaryObject;
class PdfFormFontReader;
class PdfReferenceResolver;

// The border drawn around a Link annotation.
struct PdfAnnotationBorder {
    enum Type : int { Solid = 0, Dashed = 1, Beveled = 2, Inset = 3, Underlined = 4 };

    int type = Solid;
    double width = 1;
    std::vector<double> dash;
    double red = 0;
    double green = 0;
    double blue = 1;
};

// What draws an annotation's appearance: the page's content interpreter.
class PdfAnnotationPainter {
public:
    virtual ~PdfAnnotationPainter() = default;
    // The optional-content entry (raw) leaves the annotation visible.
    virtual bool isOptionalContentVisible(const PdfObjectValue& optionalContent) = 0;
    // Draws the appearance form onto the rectangle, in a graphics state of
    // its own, with the border when given.
    virtual void drawAnnotationForm(const PdfObjectValue& appearance, const PdfAnnotationBorder* border, double xMin,
                                    double yMin, double xMax, double yMax, const char* nameKey) = 0;
};

class PdfAnnotation {
public:
    // Reads the annotation dictionary; `reference` is (-1, -1) for a direct
    // one. Not ok without a Rect of four elements.
    PdfAnnotation(PdfCoreDocument* document, PdfReferenceResolver* table, const PdfDictionaryObject& dictionary,
                  PdfObjectRef reference);
    PdfAnnotation(const PdfAnnotation&) = delete;
    PdfAnnotation& operator=(const PdfAnnotation&) = delete;

    // Draws the appearance unless the flags or optional content hide it;
    // `index` names it ("Annot<index>").
    void draw(PdfAnnotationPainter& painter, bool printing, int index) const;

    bool isOk() const { return ok_; }
    PdfObjectRef reference() const { return reference_; }
    // Empty when the annotation has no Subtype name.
    const PdfByteString& subtype() const { return subtype_; }
    const PdfByteString& appearanceState() const { return appearanceState_; }
    // The normal appearance: a reference to a stream, a generated stream,
    // or Null.
    const PdfObjectValue& appearance() const { return appearance_; }
    // Replaces the appearance with a generated one and keeps its text.
    void setGeneratedAppearance(PdfObjectValue appearance, std::string text);
    const std::string& appearanceText() const { return appearanceText_; }
    double xMin() const { return xMin_; }
    double yMin() const { return yMin_; }
    double xMax() const { return xMax_; }
    double yMax() const { return yMax_; }
    int32_t flags() const { return flags_; }
    const PdfAnnotationBorder& border() const { return border_; }
    const PdfObjectValue& optionalContent() const { return optionalContent_; }
    PdfCoreDocument* document() const { return document_; }
    PdfReferenceResolver* crossRefTable() const { return table_; }

private:
    void readAppearance(const PdfDictionaryObject& dictionary);
    // The flags and the optional content leave it visible.
    bool isDrawn(PdfAnnotationPainter& painter, bool printing) const;

    PdfCoreDocument* document_;
    PdfReferenceResolver* table_;
    PdfObjectRef reference_;
    PdfByteString subtype_;
    PdfByteString appearanceState_;
    PdfObjectValue appearance_;
    std::string appearanceText_;
    double xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
    int32_t flags_ = 0;
    PdfAnnotationBorder border_;
    PdfObjectValue optionalContent_;
    bool ok_ = false;
};

class PdfAnnotationList {
public:
    // The usable annotations of the page's Annots value (resolved or not);
    // none for a value that is not an array.
    PdfAnnotationList(PdfCoreDocument* document, PdfReferenceResolver* table, const PdfObjectValue& annots);
    PdfAnnotationList(const PdfAnnotationList&) = delete;
    PdfAnnotationList& operator=(const PdfAnnotationList&) = delete;
    ~PdfAnnotationList();

    int count() const { return static_cast<int>(annotations_.size()); }
    PdfAnnotation& annotationAt(int index) const { return *annotations_[static_cast<size_t>(index)]; }
    // The annotation read from the object `reference`; null when none.
    PdfAnnotation* findByReference(PdfObjectRef reference) const;

    // Appearances of this list's widgets of the AcroForm's fields, from
    // their values; called when the form says NeedAppearances. The widgets
    // are looked up in the document's field index (without a document, in
    // one made for the call).
    void buildFormAppearances(const PdfDictionaryObject& acroForm, const PdfFormFontReader& fonts);
    // Appearances for the FreeText annotations that have none, from their
    // DA, Q and Contents, so that their text is drawn; `annots` is the value
    // this list was read from, `acroForm` (may be null) lends its resources.
    void buildFreeTextAppearances(const PdfObjectValue& annots, const PdfDictionaryObject* acroForm,
                                  const PdfFormFontReader& fonts);

private:
    PdfCoreDocument* document_;
    PdfReferenceResolver* table_;
    std::vector<std::unique_ptr<PdfAnnotation>> annotations_;
};
