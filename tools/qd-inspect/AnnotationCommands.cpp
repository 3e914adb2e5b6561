/*
 * Prints one line for each usable annotation of a page, combining what the annotation object
 * reports with what its dictionary says. The page's Annots are read twice: once as the annotation
 * list, and once as the raw dictionaries, which are needed for link targets. The two are matched
 * by index, so both passes must accept the same entries in the same order. Whether an annotation
 * would be drawn is found by really calling its draw method with a painter that only records the
 * request.
 */
#include "AnnotationCommands.h"

#include <cstdio>
#include <memory>

#include <string>
#include <vector>

#include "InspectedPage.h"
#include "OutlineCommands.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/reader/LinkAction.h"
#include "pdf/reader/PdfAnnotation.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfOptionalContentSet.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/PdfPageDrawing.h"

namespace {

// Indexed by the border's type value, so the order must match that enumeration.
const char* const kBorderTypes[] = {"solid", "dashed", "beveled", "inset", "underlined"};

// Draws nothing: it only notes whether the annotation asked to be drawn,
// answering for optional content as the content interpreter does.
class DrawFilterProbe : public PdfAnnotationPainter {
public:
    explicit DrawFilterProbe(PdfCoreDocument* document) { optionalContent_.initWithDocument(document); }

    bool isOptionalContentVisible(const PdfObjectValue& optionalContent) override {
        bool visible = true;
        // An annotation without an optional content entry is visible, and so is one whose entry
        // cannot be evaluated. Only a successful evaluation can hide it.
        if (!optionalContent.isNull() && !optionalContent_.isObjectVisible(optionalContent, visible)) return true;
        return visible;
    }
    void drawAnnotationForm(const PdfObjectValue&, const PdfAnnotationBorder*, double, double, double, double,
                            const char*) override {
        // Being called is the whole answer; the form, border and rectangle don't matter here.
        drawn = true;
    }

    bool drawn = false;

private:
    PdfOptionalContentSet optionalContent_;
};

bool hasAppearanceStream(const PdfAnnotation& annotation) {
    PdfObjectValue appearance;
    // The appearance may be a reference, so it is resolved before its type is tested.
    annotation.appearance().resolve(annotation.crossRefTable(), appearance, 0);
    return appearance.isStream();
}

// The dictionaries of the usable entries of the page's Annots, in the
// list's order: an entry is usable when it reads as an annotation that is ok.
std::vector<PdfObjectValue> usableDictionaries(PdfPageObject& page) {
    std::vector<PdfObjectValue> dictionaries;
    PdfObjectValue annots;
    page.annots().resolve(page.crossRefTable(), annots, 0);
    const PdfArrayObject* array = annots.arrayValue();
    // `array` is null when Annots is absent or not an array, and the result is then empty.
    for (int i = 0; array && i < array->count(); ++i) {
        PdfObjectValue item;
        array->itemAt(i, item);
        const PdfDictionaryObject* dictionary = item.dictionaryValue();
        // The annotation is built just for this test and dropped at once. `dictionary` points into
        // `item`, so it must not be used after the move below.
        if (dictionary && PdfAnnotation(page.document(), page.crossRefTable(), *dictionary, {}).isOk()) {
            dictionaries.push_back(std::move(item));
        }
    }
    return dictionaries;
}

// A Link's Dest, else its action (a relative URI joined to the document's
// base); "-" for other annotations and Links without either.
std::string linkText(const PdfAnnotation& annotation, const PdfDictionaryObject& dictionary,
                     PdfDocumentCatalog& catalog) {
    if (annotation.subtype().compareToCString("Link") != 0) return "-";
    PdfObjectValue value;
    std::unique_ptr<LinkAction> action;
    dictionary.valueForKey("Dest", value);
    if (!value.isNull()) {
        action = LinkAction::parseDestination(value);
    } else if (dictionary.valueForKey("A", value); !value.isNull()) {
        action = LinkAction::parseAction(value, &catalog.baseUri());
    }
    return linkActionText(action.get(), catalog);
}

void printAnnotation(const PdfAnnotation& annotation, const PdfDictionaryObject& dictionary, int index,
                     DrawFilterProbe& probe, PdfDocumentCatalog& catalog) {
    // One probe serves all annotations, so the result of the previous one must be cleared before
    // draw is called.
    probe.drawn = false;
    annotation.draw(probe, false, index);
    const PdfAnnotationBorder& border = annotation.border();
    printf("%d\t%d\t%s\t[%g %g %g %g]\t%d\t%d\t%d\t%s %g\t%s\n", index, annotation.reference().number,
           annotation.subtype().length() > 0 ? annotation.subtype().data() : "-", annotation.xMin(), annotation.yMin(),
           annotation.xMax(), annotation.yMax(), static_cast<int>(annotation.flags()), probe.drawn ? 1 : 0,
           hasAppearanceStream(annotation) ? 1 : 0, kBorderTypes[border.type], border.width,
           linkText(annotation, dictionary, catalog).c_str());
}

}  // namespace

// Answers 2 for wrong arguments, 1 when the page cannot be opened or the output cannot be flushed,
// and 0 otherwise. A page without annotations prints nothing and still succeeds.
int inspectAnnotations(std::span<char*> arguments) {
    PageArguments parsed;
    if (!parsePageArguments(arguments, parsed)) return 2;
    setPdfErrorQuiet(true);
    initializeInspectorStore();
    // Declared before the page, so it is destroyed after it.
    QdAutoReleasePoolScope pool;
    InspectedPage inspected(parsed);
    if (!inspected.isOk()) return 1;
    PdfPageObject& page = *inspected.page();
    const std::unique_ptr<PdfAnnotationList> annotations = readPageAnnotations(page);
    const std::vector<PdfObjectValue> dictionaries = usableDictionaries(page);
    // Shared by the whole loop, so the document's optional content is set up only once.
    DrawFilterProbe probe(page.document());
    for (int i = 0; i < annotations->count(); ++i) {
        // The index is not checked against `dictionaries`; it relies on usableDictionaries keeping
        // exactly the entries that the list keeps.
        printAnnotation(annotations->annotationAt(i), *dictionaries[static_cast<size_t>(i)].dictionaryValue(), i, probe,
                        *page.document()->catalog());
    }
    // Output is buffered, so a failed write may only show here; without the flush the command
    // could report success for a cut listing.
    return fflush(stdout) == 0 ? 0 : 1;
}
