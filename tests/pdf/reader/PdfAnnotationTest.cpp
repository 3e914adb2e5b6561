/*
 * Checks how annotations are read from a page's Annots and what they ask a painter to draw. Each
 * test writes a small PDF through the fixture's open(), which parses it and builds the annotation
 * list from page 1. The reading tests compare the list with a table of cases, matched by index, so
 * a dropped annotation would shift the later ones and the count is asserted first. The drawing
 * tests pass a painter that records calls instead of painting, and then look at those records.
 */
#include "pdf/reader/PdfAnnotation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfOptionalContentSet.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/reader/Stream.h"

namespace pdf_annotation_test {

namespace {

// What the list asked to be drawn.
struct DrawCall {
    // The key is copied into a string, so the record does not depend on how long the caller's text
    // lives.
    std::string key;
    bool stream;
    // Tells just whether a border was passed; its width and style are not recorded.
    bool border;
    double xMin, yMin, xMax, yMax;
};

// Answers optional content from the document's configuration, as the
// content interpreter does, and records every drawing asked of it.
class RecordingPainter : public PdfAnnotationPainter {
public:
    // The configuration is read once here, so the painter has to be made after open() has replaced
    // the document.
    explicit RecordingPainter(PdfCoreDocument* document) { optionalContent_.initWithDocument(document); }

    bool isOptionalContentVisible(const PdfObjectValue& value) override {
        bool visible = true;
        // Content counts as visible both when there is no optional content entry and when the set
        // cannot answer for the value. Only a definite answer can hide an annotation.
        if (!value.isNull() && !optionalContent_.isObjectVisible(value, visible)) return true;
        return visible;
    }
    void drawAnnotationForm(const PdfObjectValue& appearance, const PdfAnnotationBorder* border, double xMin,
                            double yMin, double xMax, double yMax, const char* key) override {
        calls.push_back({key, appearance.isStream(), border != nullptr, xMin, yMin, xMax, yMax});
    }

    std::vector<DrawCall> calls;

private:
    PdfOptionalContentSet optionalContent_;
};

class AnnotationTest : public testing::Test {
protected:
    // A page whose Annots is `annots`; `objects` are numbered from 10 and
    // `catalog` adds entries to the catalog. Streams 8 and 9 are
    // appearances.
    void open(const std::string& annots, const std::map<int, std::string>& objects, const std::string& catalog = "") {
        // The old list was built with pointers to the old document and its cross-reference table,
        // so it goes first, before the document is replaced below.
        list.reset();
        PdfFileBuilder builder;
        builder.addObject(1, "<</Type /Catalog /Pages 2 0 R " + catalog + ">>");
        builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
        builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots " + annots + ">>");
        builder.addStream(8, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 m 10 10 l S");
        builder.addStream(9, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 10 m 10 0 l S");
        int size = 10;
        for (const auto& [number, body] : objects) {
            builder.addObject(number, body);
            // Size must be one more than the highest object number. With no extra objects it stays
            // 10, which covers stream 9; with objects 30 and 31 it becomes 32.
            size = std::max(size, number + 1);
        }
        builder.addXRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
        document = openDocument(folder, builder.bytes());
        ASSERT_TRUE(document->isOk());
        // Pages are counted from 1.
        PdfPageObject* page = document->catalog()->pageAtIndex(1);
        list = std::make_unique<PdfAnnotationList>(document.get(), document->crossRefTable(), page->annots());
    }

    // The object number of the annotation's appearance stream; 0 for none.
    int appearanceNumber(const PdfAnnotation& annotation) const {
        // Tells the two streams apart by number without fetching them. An appearance held
        // directly, not by reference, also gives 0.
        return annotation.appearance().isRef() ? annotation.appearance().refNumber() : 0;
    }

    // Members are destroyed in reverse order: the list goes before the document it points into,
    // and the document before the folder that holds its file.
    TemporaryFolder folder;
    PdfErrorCapture errors;
    std::unique_ptr<PdfCoreDocument> document;
    std::unique_ptr<PdfAnnotationList> list;
};

// Covers the rectangle, F, AS and the choice among the states in N. Without a usable AS, a lone
// state is taken whatever its name, and with two states the answer is Off. A state that AS names
// but N lacks is kept as the state, with no appearance to go with it.
TEST_F(AnnotationTest, ReadsRectangleFlagsStateAndAppearance) {
    // The coordinates are the expected ones after ordering the corners, and appearance is the
    // object number of the chosen stream, 0 for none.
    struct Case {
        const char* name;
        const char* annotation;
        double xMin, yMin, xMax, yMax;
        int flags;
        const char* state;
        int appearance;
    };
    const Case cases[] = {
        {"corners in any order", "/Rect [60 80 20 10] /F 4 /AP <</N 8 0 R>>", 20, 10, 60, 80, 4, "Off", 8},
        {"entries that are not numbers count 0", "/Rect [(a) 5 10 /x]", 0, 0, 10, 5, 0, "Off", 0},
        {"AS picks the state", "/Rect [0 0 1 1] /AS /On /AP <</N <</On 9 0 R /Off 8 0 R>>>>", 0, 0, 1, 1, 0, "On", 9},
        {"the only state without AS", "/Rect [0 0 1 1] /AP <</N <</Yes 9 0 R>>>>", 0, 0, 1, 1, 0, "Yes", 9},
        {"two states without AS: Off", "/Rect [0 0 1 1] /AP <</N <</Yes 9 0 R /Off 8 0 R>>>>", 0, 0, 1, 1, 0, "Off", 8},
        {"a state N does not hold", "/Rect [0 0 1 1] /AS /No /AP <</N <</Yes 9 0 R>>>>", 0, 0, 1, 1, 0, "No", 0},
        {"AS that is not a name", "/Rect [0 0 1 1] /AS (On) /AP <</N <</On 9 0 R>>>>", 0, 0, 1, 1, 0, "On", 9},
        {"F that is not an integer", "/Rect [0 0 1 1] /F 4.0", 0, 0, 1, 1, 0, "Off", 0},
    };
    std::string annots = "[";
    std::map<int, std::string> objects;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        // Case i becomes object 10 + i, so the reference checked below also proves that the order
        // of Annots was kept.
        objects[10 + i] = std::string("<</Type /Annot /Subtype /Widget ") + cases[i].annotation + ">>";
        annots += std::to_string(10 + i) + " 0 R ";
    }
    open(annots + "]", objects);
    ASSERT_EQ(list->count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < list->count(); ++i) {
        const Case& c = cases[i];
        const PdfAnnotation& annotation = list->annotationAt(i);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(annotation.reference(), (PdfObjectRef{10 + i, 0}));
        EXPECT_STREQ(annotation.subtype().data(), "Widget");
        EXPECT_EQ(annotation.xMin(), c.xMin);
        EXPECT_EQ(annotation.yMin(), c.yMin);
        EXPECT_EQ(annotation.xMax(), c.xMax);
        EXPECT_EQ(annotation.yMax(), c.yMax);
        EXPECT_EQ(annotation.flags(), c.flags);
        EXPECT_STREQ(annotation.appearanceState().data(), c.state);
        EXPECT_EQ(appearanceNumber(annotation), c.appearance);
    }
    // A Rect of four entries is accepted even when some are not numbers, as in the second case, so
    // no error may have been reported.
    EXPECT_EQ(errors.count("Bad bounding box for annotation"), 0);
}

// Pins the order of precedence for the border: BS, then Border, then the default of a solid blue
// line of width 1. The colour comes from C and is independent of both. Wrongly typed or wrongly
// sized entries fall back to the default, except that a fourth Border item that is not an array
// gives width 0, and a dash length that is not a number counts as 0.
TEST_F(AnnotationTest, ReadsTheBorderFromBSBeforeBorder) {
    struct Case {
        const char* name;
        const char* entries;
        int type;
        double width;
        std::vector<double> dash;
        double red, green, blue;
    };
    const Case cases[] = {
        {"no entry: solid, 1, blue", "", PdfAnnotationBorder::Solid, 1, {}, 0, 0, 1},
        {"BS wins over Border",
         "/BS <</S /D /W 3 /D [2 1]>> /Border [0 0 5]",
         PdfAnnotationBorder::Dashed,
         3,
         {2, 1},
         0,
         0,
         1},
        {"BS styles", "/BS <</S /U>>", PdfAnnotationBorder::Underlined, 1, {}, 0, 0, 1},
        {"BS beveled", "/BS <</S /B /W 0>>", PdfAnnotationBorder::Beveled, 0, {}, 0, 0, 1},
        {"BS inset", "/BS <</S /I>>", PdfAnnotationBorder::Inset, 1, {}, 0, 0, 1},
        {"an unknown BS style is solid", "/BS <</S /Z /W (x)>>", PdfAnnotationBorder::Solid, 1, {}, 0, 0, 1},
        {"Border width", "/Border [0 0 2]", PdfAnnotationBorder::Solid, 2, {}, 0, 0, 1},
        {"Border with a dash array", "/Border [0 0 2 [3 (x)]]", PdfAnnotationBorder::Dashed, 2, {3, 0}, 0, 0, 1},
        {"Border with a fourth number: none", "/Border [0 0 2 3]", PdfAnnotationBorder::Solid, 0, {}, 0, 0, 1},
        {"a short Border is ignored", "/Border [0 0]", PdfAnnotationBorder::Solid, 1, {}, 0, 0, 1},
        {"C of three numbers", "/C [1 0.5 0]", PdfAnnotationBorder::Solid, 1, {}, 1, 0.5, 0},
        {"C of four numbers is ignored", "/C [1 0 0 0]", PdfAnnotationBorder::Solid, 1, {}, 0, 0, 1},
        {"C with a name is ignored", "/C [1 /x 0]", PdfAnnotationBorder::Solid, 1, {}, 0, 0, 1},
    };
    std::string annots = "[";
    // These annotations are written directly into the array, not as numbered objects.
    for (const Case& c : cases) annots += std::string("<</Subtype /Link /Rect [0 0 10 10] ") + c.entries + ">> ";
    open(annots + "]", {});
    ASSERT_EQ(list->count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < list->count(); ++i) {
        const Case& c = cases[i];
        const PdfAnnotation& annotation = list->annotationAt(i);
        SCOPED_TRACE(c.name);
        // A direct annotation has no object number, which is expressed as -1 for both parts.
        EXPECT_EQ(annotation.reference(), (PdfObjectRef{-1, -1}));
        const PdfAnnotationBorder& border = annotation.border();
        EXPECT_EQ(border.type, c.type);
        EXPECT_EQ(border.width, c.width);
        EXPECT_EQ(border.dash, c.dash);
        EXPECT_EQ(border.red, c.red);
        EXPECT_EQ(border.green, c.green);
        EXPECT_EQ(border.blue, c.blue);
    }
}

// Of the seven entries, three survive: object 10, the direct dictionary and object 14. Objects 11
// and 12 are dictionaries with a short or absent Rect, so each reports an error. The text and the
// array in object 13 are passed over without one, which is why two errors are expected and not
// four.
TEST_F(AnnotationTest, KeepsOnlyDictionariesWithAFourNumberRect) {
    open("[10 0 R 11 0 R (text) 12 0 R 13 0 R <</Rect [1 2 3 4]>> 14 0 R]",
         {{10, "<</Subtype /Text /Rect [0 0 10 10]>>"},
          {11, "<</Subtype /Text /Rect [0 0 10]>>"},
          {12, "<</Subtype /Text>>"},
          {13, "[0 0 10 10]"},
          {14, "<</Subtype /Text /Rect 15 0 R>>"},
          {15, "[5 5 6 6]"}});
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->annotationAt(0).reference(), (PdfObjectRef{10, 0}));
    EXPECT_EQ(list->annotationAt(1).reference(), (PdfObjectRef{-1, -1}));
    EXPECT_TRUE(list->annotationAt(1).subtype().length() == 0);
    // The value 6 comes from object 15, so a Rect given by reference is followed.
    EXPECT_EQ(list->annotationAt(2).xMax(), 6);
    EXPECT_EQ(errors.count("Bad bounding box for annotation"), 2);
    // The search returns the list's own element, not a copy, so the addresses can be compared.
    EXPECT_EQ(list->findByReference({14, 0}), &list->annotationAt(2));
    // Object 11 was rejected when the list was built, so its reference finds nothing.
    EXPECT_EQ(list->findByReference({11, 0}), nullptr);
    EXPECT_EQ(list->findByReference({-1, -1}), nullptr);  // direct ones are not found by reference
}

// Object 10 is a dictionary on its own, and a single annotation is not taken as a list of one. The
// last part shows that the reference was not the reason: the same Annots entry pointing to an
// array gives its annotation.
TEST_F(AnnotationTest, AnnotsThatIsNotAnArrayGivesNoAnnotations) {
    for (const char* annots : {"10 0 R", "<</Rect [0 0 1 1]>>", "null"}) {
        SCOPED_TRACE(annots);
        open(annots, {{10, "<</Rect [0 0 1 1]>>"}});
        EXPECT_EQ(list->count(), 0);
    }
    open("10 0 R", {{10, "[11 0 R]"}, {11, "<</Rect [0 0 1 1]>>"}});
    EXPECT_EQ(list->count(), 1);
}

// Hidden (2), print (4) and no view (32) against the screen and the
// printer, and a layer turned off by the document's configuration.
TEST_F(AnnotationTest, DrawsWhatTheFlagsAndOptionalContentShow) {
    struct Case {
        const char* entries;
        bool onScreen;
        bool printed;
    };
    // Flags add up: 6 is hidden plus print, and hidden wins on both outputs; 36 is no view plus
    // print, so it shows on paper alone. Without flags an annotation appears on screen but is not
    // printed. The last three are printable, so any difference comes from OC, given once as a
    // group and once as a membership dictionary.
    const Case cases[] = {
        {"", true, false},
        {"/F 4", true, true},
        {"/F 2", false, false},
        {"/F 6", false, false},
        {"/F 32", false, false},
        {"/F 36", false, true},
        {"/F 4 /OC 30 0 R", false, false},
        {"/F 4 /OC 31 0 R", true, true},
        {"/F 4 /OC <</Type /OCMD /OCGs [30 0 R]>>", false, false},
    };
    std::string annots = "[";
    for (const Case& c : cases) {
        annots += std::string("<</Subtype /Square /Rect [0 0 10 10] /AP <</N 8 0 R>> ") + c.entries + ">> ";
    }
    // Both layers are declared, but the default configuration lists only 30 under OFF, so 31 stays
    // on.
    open(annots + "]", {{30, "<</Type /OCG /Name (Off)>>"}, {31, "<</Type /OCG /Name (On)>>"}},
         "/OCProperties <</OCGs [30 0 R 31 0 R] /D <</OFF [30 0 R]>>>>");
    ASSERT_EQ(list->count(), static_cast<int>(std::size(cases)));
    for (bool printing : {false, true}) {
        for (int i = 0; i < list->count(); ++i) {
            SCOPED_TRACE(cases[i].entries);
            // A fresh painter for each draw keeps the count at 0 or 1, which is what the expected
            // bool is compared with.
            RecordingPainter painter(document.get());
            list->annotationAt(i).draw(painter, printing, i);
            EXPECT_EQ(painter.calls.size(), printing ? cases[i].printed : cases[i].onScreen) << "printing " << printing;
        }
    }
}

// A Link without an appearance still reaches the painter, along with its border. The other two
// have an appearance and are passed without a border, even object 12, which has no Subtype at all.
TEST_F(AnnotationTest, DrawHandsOverTheResolvedAppearanceAndALinkBorder) {
    open("[10 0 R 11 0 R 12 0 R]", {{10, "<</Subtype /Link /Rect [30 40 10 20] /Border [0 0 0]>>"},
                                    {11, "<</Subtype /Square /Rect [0 0 10 10] /AP <</N 9 0 R>>>>"},
                                    {12, "<</Rect [0 0 10 10] /AP <</N 8 0 R>>>>"}});
    RecordingPainter painter(document.get());
    // The third argument ends up in the key as decimal text, so 126 gives Annot126.
    for (int i = 0; i < list->count(); ++i) list->annotationAt(i).draw(painter, false, i + 126);
    ASSERT_EQ(painter.calls.size(), 3u);
    const DrawCall& link = painter.calls[0];
    EXPECT_EQ(link.key, "Annot126");
    // There is no AP entry, so what the painter receives is not a stream.
    EXPECT_FALSE(link.stream);
    EXPECT_TRUE(link.border);  // a width of 0 is the painter's to skip
    // Rect [30 40 10 20] names its corners in reverse, and the painter gets them in order.
    EXPECT_EQ(link.xMin, 10);
    EXPECT_EQ(link.yMin, 20);
    EXPECT_EQ(link.xMax, 30);
    EXPECT_EQ(link.yMax, 40);
    EXPECT_EQ(painter.calls[1].key, "Annot127");
    EXPECT_TRUE(painter.calls[1].stream);
    EXPECT_FALSE(painter.calls[1].border);
    EXPECT_TRUE(painter.calls[2].stream);
    EXPECT_FALSE(painter.calls[2].border);
}

TEST_F(AnnotationTest, AGeneratedAppearanceReplacesTheStoredOne) {
    open("[10 0 R]", {{10, "<</Subtype /Widget /Rect [0 0 10 10] /AP <</N 8 0 R>>>>"}});
    PdfAnnotation& annotation = list->annotationAt(0);
    PdfObjectValue stream;
    // Fetching object 9 yields the stream itself, while the stored appearance is a reference to
    // object 8. That difference lets isStream() below tell the new appearance from the old.
    document->crossRefTable()->fetchObject(9, 0, stream, 0);
    annotation.setGeneratedAppearance(std::move(stream), "0 10 m 10 0 l S");
    EXPECT_TRUE(annotation.appearance().isStream());
    EXPECT_EQ(annotation.appearanceText(), "0 10 m 10 0 l S");
    RecordingPainter painter(document.get());
    annotation.draw(painter, false, 0);
    ASSERT_EQ(painter.calls.size(), 1u);
    // Drawing has to use the replaced appearance too, not one remembered from when the list was
    // built.
    EXPECT_TRUE(painter.calls[0].stream);
}

}  // namespace

}  // namespace pdf_annotation_test
