// The document's index of its form's widgets: walked once for all pages and
// for every thread that asks.
#include "pdf/reader/PdfFormFieldIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DocumentTestSupport.h"
#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"
#include "pdf/reader/PdfAnnotation.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfFormAppearances.h"
#include "pdf/reader/PdfPageObject.h"

namespace pdf_form_field_index_test {

namespace {

// Supplies no fonts at all, so a generated appearance owes nothing to the form's resources; the
// tests look only at the text it shows.
class NoFonts : public PdfFormFontReader {
public:
    std::unique_ptr<PdfFormFonts> read(PdfReferenceResolver*, const PdfDictionaryObject&) const override {
        return nullptr;
    }
};

// Two pages of one widget each; field 20 holds the first page's widget and
// comes back to itself through its Kids.
class FormFieldIndexTest : public testing::Test {
protected:
    // Object 11 is field and widget in one and carries its own type and value, while widget 10 has
    // neither and can get (First) only through field 20. Field 20 listed in its own Kids makes a
    // walk of the tree report a loop, and the tests count walks by that report.
    void SetUp() override {
        PdfFileBuilder builder;
        builder.addObject(1, "<</Type /Catalog /Pages 2 0 R /AcroForm 5 0 R>>");
        builder.addObject(2, "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2>>");
        builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R]>>");
        builder.addObject(4, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [11 0 R]>>");
        builder.addObject(5, "<</Fields [20 0 R 11 0 R] /NeedAppearances true /DA (/Helv 10 Tf 0 g)>>");
        builder.addObject(10, "<</Subtype /Widget /Rect [0 0 100 20]>>");
        builder.addObject(11, "<</Subtype /Widget /Rect [0 0 100 20] /FT /Tx /V (Second)>>");
        builder.addObject(20, "<</FT /Tx /V (First) /Kids [10 0 R 20 0 R]>>");
        builder.addXRefTable("/Size 21 /Root 1 0 R");
        document = openDocument(folder, builder.bytes());
        ASSERT_TRUE(document->isOk());
    }

    // The generated appearance text of the one widget of page `number`.
    std::string appearanceOfPage(int number) {
        PdfPageObject* page = document->catalog()->pageAtIndex(number);
        PdfAnnotationList list(document.get(), document->crossRefTable(), page->annots());
        list.buildFormAppearances(*document->catalog()->acroForm().dictionaryValue(), NoFonts());
        // Any count other than one gives empty text, so the caller's search for the shown string
        // fails instead of reading a wrong annotation.
        return list.count() == 1 ? list.annotationAt(0).appearanceText() : "";
    }

    // Members are destroyed in reverse order, so the document goes first, while its folder and the
    // error capture still exist.
    TemporaryFolder folder;
    PdfErrorCapture errors;
    std::unique_ptr<PdfCoreDocument> document;
};

TEST_F(FormFieldIndexTest, EachPageFindsItsWidgetsInOneWalkOfTheTree) {
    EXPECT_NE(appearanceOfPage(1).find("(First) Tj"), std::string::npos);
    EXPECT_NE(appearanceOfPage(2).find("(Second) Tj"), std::string::npos);
    EXPECT_NE(appearanceOfPage(1).find("(First) Tj"), std::string::npos);
    // Three annotation lists were built above, page 1 twice; a walk for each would have reported
    // the loop three times.
    EXPECT_EQ(errors.count("Loop in the Kids of form fields"), 1) << "the tree is walked once";
}

TEST_F(FormFieldIndexTest, ThreadsAskingAtOnceShareOneIndex) {
    // Sized before the threads start, so the element each thread writes through its reference
    // never moves.
    std::vector<const PdfFormFieldIndex*> indexes(4);
    {
        // The jthreads join when this block ends, so all four pointers are written before they are
        // compared below.
        std::vector<std::jthread> threads;
        for (const PdfFormFieldIndex*& index : indexes) {
            threads.emplace_back([this, &index] { index = &document->formFieldIndex(); });
        }
    }
    for (const PdfFormFieldIndex* index : indexes) EXPECT_EQ(index, indexes[0]);
    EXPECT_EQ(errors.count("Loop in the Kids of form fields"), 1);
}

}  // namespace

}  // namespace pdf_form_field_index_test
