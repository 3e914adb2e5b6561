#include "AnnotationCommands.h"

#include <cstdio>
#include <memory>

#include "InspectedPage.h"
#include "PdfAnnotation.h"
#include "PdfErrorReporter.h"
#include "PdfOptionalContentSet.h"
#include "PdfPageDrawing.h"
#include "PdfPageObject.h"
#include "QdAutoReleasePool.h"

namespace {

const char* const kBorderTypes[] = {"solid", "dashed", "beveled", "inset", "underlined"};

// Draws nothing: it only notes whether the annotation asked to be drawn,
// answering for optional content as the content interpreter does.
class DrawFilterProbe : public PdfAnnotationPainter {
public:
    explicit DrawFilterProbe(PdfCoreDocument* document) { optionalContent_.initWithDocument(document); }

    bool isOptionalContentVisible(const PdfObjectValue& optionalContent) override {
        bool visible = true;
        if (!optionalContent.isNull() && !optionalContent_.isObjectVisible(optionalContent, visible)) return true;
        return visible;
    }
    void drawAnnotationForm(const PdfObjectValue&, const PdfAnnotationBorder*, double, double, double, double,
                            const char*) override {
        drawn = true;
    }

    bool drawn = false;

private:
    PdfOptionalContentSet optionalContent_;
};

bool hasAppearanceStream(const PdfAnnotation& annotation) {
    PdfObjectValue appearance;
    annotation.appearance().resolve(annotation.crossRefTable(), appearance, 0);
    return appearance.isStream();
}

void printAnnotation(const PdfAnnotation& annotation, int index, DrawFilterProbe& probe) {
    probe.drawn = false;
    annotation.draw(probe, false, index);
    const PdfAnnotationBorder& border = annotation.border();
    printf("%d\t%d\t%s\t[%g %g %g %g]\t%d\t%d\t%d\t%s %g\t-\n", index, annotation.reference().number,
           annotation.subtype().length() > 0 ? annotation.subtype().data() : "-", annotation.xMin(), annotation.yMin(),
           annotation.xMax(), annotation.yMax(), static_cast<int>(annotation.flags()), probe.drawn ? 1 : 0,
           hasAppearanceStream(annotation) ? 1 : 0, kBorderTypes[border.type], border.width);
}

}  // namespace

int inspectAnnotations(std::span<char*> arguments) {
    PageArguments parsed;
    if (!parsePageArguments(arguments, parsed)) return 2;
    setPdfErrorQuiet(true);
    initializeInspectorStore();
    QdAutoReleasePoolScope pool;
    InspectedPage inspected(parsed);
    if (!inspected.isOk()) return 1;
    PdfPageObject& page = *inspected.page();
    const std::unique_ptr<PdfAnnotationList> annotations = readPageAnnotations(page);
    DrawFilterProbe probe(page.document());
    for (int i = 0; i < annotations->count(); ++i) printAnnotation(annotations->annotationAt(i), i, probe);
    return 0;
}
