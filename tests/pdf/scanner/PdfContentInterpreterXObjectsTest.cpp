/*
 * Checks what a page draws through Do, sh and inline images, and through its annotations. Most
 * tests describe a one-page document, scan it, and compare the lists filled by the fixture's
 * delegate and exporter; those that need the interpreter's state afterwards, or write inline
 * images, run the content directly. Bad input is expected to leave a message in the error capture
 * while the content after it still draws, so many contents end in a short line that must arrive.
 * The lists last for the whole test, so loops over cases clear those they count in every pass.
 */
#include <gtest/gtest.h>

#include <string>

#include "PdfContentInterpreterTestSupport.h"

namespace pdf_content_interpreter_x_objects_test {

namespace {

using XObjectTest = InterpreterTest;

// Two by two pixels of one 8-bit component make 4 bytes, hence the four-letter data of these
// images. The constants are plain pointers, so a std::string has to be made of one before a
// literal can be added.
constexpr const char* kGrayImage = "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8";
constexpr const char* kFormBox = "/Subtype /Form /BBox [0 0 100 100]";

// Keeps the order of export, so a comparison checks the drawing order as well as the names.
std::vector<std::string> exportedKeys(const std::vector<ExportedImage>& images) {
    std::vector<std::string> keys;
    for (const ExportedImage& image : images) keys.push_back(image.key);
    return keys;
}

// Images are named by where they are drawn in the form tree; the form name
// comes back to the enclosing form's after a nested form ends.
TEST_F(XObjectTest, ImageKeysRecordTheFormNesting) {
    OnePageDocument description;
    description.content = "/Im0 Do /Fm1 Do";
    description.resources = "/XObject <</Im0 10 0 R /Fm1 11 0 R>>";
    description.streams[10] = {kGrayImage, "abcd"};
    description.streams[11] = {
        std::string(kFormBox) + " /Resources <</XObject <</ImA 12 0 R /Fm2 13 0 R /ImC 15 0 R>>>>",
        "/ImA Do /Fm2 Do /ImC Do"};
    description.streams[12] = {kGrayImage, "efgh"};
    description.streams[13] = {std::string(kFormBox) + " /Resources <</XObject <</ImB 14 0 R>>>>", "/ImB Do"};
    description.streams[14] = {kGrayImage, "ijkl"};
    description.streams[15] = {kGrayImage, "mnop"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    // A key holds the depth, the innermost form and the image's name. ImB is drawn by Fm2 inside
    // Fm1, so its key starts with Depth2_Fm2 and does not mention Fm1. An image on the page itself
    // has no prefix.
    EXPECT_EQ(exportedKeys(exported),
              (std::vector<std::string>{"Im0", "Depth1_Fm1_ImA", "Depth2_Fm2_ImB", "Depth1_Fm1_ImC"}));
    EXPECT_EQ(exported[0].data, "abcd");
    EXPECT_EQ(delegate.images.size(), 4u);
}

TEST_F(XObjectTest, FormsDrawUnderTheirMatrixClippedToTheirBox) {
    OnePageDocument description;
    description.content = "q 1 0 0 1 10 20 cm /Fm1 Do Q 0 0 m 5 5 l S";
    description.resources = "/XObject <</Fm1 10 0 R>>";
    // The unknown form type is reported but the form still draws. Its q has no matching Q, to show
    // that a form cannot leave its state to the page.
    description.streams[10] = {"/Subtype /Form /FormType 2 /BBox [0 0 50 40] /Matrix [2 0 0 2 0 0]",
                               "q 0 0 m 10 10 l S"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    EXPECT_EQ(errors.count("Unknown form type"), 1);
    ASSERT_EQ(delegate.paths.size(), 2u);
    const ReportedPath& inside = delegate.paths[0];
    // The form's scale of 2 applies first, then the page's shift by 10 and 20.
    EXPECT_EQ(inside.ctm, (PdfMatrix{2, 0, 0, 2, 10, 20}));
    EXPECT_EQ(inside.clipPaths, 1);
    // The corner 50, 40 of the box doubles to 100, 80 and is then shifted to 110, 100; the corner
    // 0, 0 lands on 10, 20.
    EXPECT_EQ(inside.clipBox, (PdfBox{10, 20, 110, 100}));
    EXPECT_EQ(inside.formKey, "Fm1");
    EXPECT_EQ(inside.formDepth, 1);
    const ReportedPath& after = delegate.paths[1];  // the form's open q ends with it
    EXPECT_EQ(after.ctm, kIdentityMatrix);
    EXPECT_EQ(after.clipPaths, 0);
    EXPECT_EQ(after.formKey, "");
    EXPECT_EQ(after.formDepth, 0);
}

TEST_F(XObjectTest, AFormThatDrawsItselfIsDrawnOnce) {
    OnePageDocument description;
    description.content = "/Fm1 Do";
    description.resources = "/XObject <</Fm1 10 0 R>>";
    // The form finds itself under its own name and under /Again. A guard that compared only names
    // would let the second one through.
    description.streams[10] = {std::string(kFormBox) + " /Resources <</XObject <</Fm1 10 0 R /Again 10 0 R>>>>",
                               "0 0 m 5 5 l S /Fm1 Do /Again Do /Again Do"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    EXPECT_EQ(delegate.paths.size(), 1u);
}

TEST_F(XObjectTest, FormNestingStopsPastItsDepthLimit) {
    OnePageDocument description;
    description.content = "/F Do";
    description.resources = "/XObject <</F 10 0 R>>";
    // Form i calls object 11 + i, and the last one calls an object that does not exist. The chain
    // has to stay longer than kMaxFormDepth + 1, or it would end by itself before the limit is
    // met.
    for (int i = 0; i < 110; ++i) {
        description.streams[10 + i] = {
            std::string(kFormBox) + " /Resources <</XObject <</F " + std::to_string(11 + i) + " 0 R>>>>",
            "0 0 m 5 5 l S /F Do"};
    }
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    // Each form strokes its line before it calls the next, so the number of paths is the number of
    // forms drawn. The first form has depth 1, and the one at kMaxFormDepth + 1 is the last to
    // draw.
    EXPECT_EQ(delegate.paths.size(), static_cast<size_t>(PdfContentInterpreter::kMaxFormDepth + 1));
    EXPECT_EQ(delegate.paths.back().formDepth, PdfContentInterpreter::kMaxFormDepth + 1);
    EXPECT_EQ(errors.count("Form XObjects nest too deeply"), 1);
}

// A form draws with a state of its own; the path under construction waits
// for the page's painting operator and is not copied for every form drawn.
TEST_F(XObjectTest, ALongPathUnderConstructionOutlivesManyForms) {
    // Copying the path for each form would mean 200000 × 2000, or 400 million, points. No time is
    // measured; the sizes alone make such a copy felt.
    constexpr int kPoints = 200000;
    constexpr int kForms = 2000;
    std::string content = "0 0 m";
    for (int i = 1; i <= kPoints; ++i) content += " " + std::to_string(i % 500) + " " + std::to_string(i % 700) + " l";
    for (int i = 0; i < kForms; ++i) content += " /F Do";
    content += " S";
    OnePageDocument description;
    description.content = content;
    description.resources = "/XObject <</F 10 0 R>>";
    description.streams[10] = {kFormBox, "0 0 m 5 5 l S"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    // Each form reports its own line at once. The page's path comes last, because its S follows
    // all the Do operators.
    ASSERT_EQ(delegate.paths.size(), static_cast<size_t>(kForms + 1));
    EXPECT_EQ(delegate.paths.front().path->count(), 2);
    // The opening m counts as an element beside the kPoints lines.
    EXPECT_EQ(delegate.paths.back().path->count(), kPoints + 1);
}

TEST_F(XObjectTest, TransparencyGroupsLowerTheFormOpacity) {
    OnePageDocument description;
    // The same form is drawn at full alpha, at 0.5 and at a fill alpha of 0.005.
    description.content = "/Fm1 Do /Half gs /Fm1 Do /Faint gs /Fm1 Do";
    description.resources =
        "/XObject <</Fm1 10 0 R>> /ExtGState <</Half <</ca 0.5 /CA 0.5>> /Faint <</ca 0.005>>>>";
    description.streams[10] = {std::string(kFormBox) + " /Group <</S /Transparency>>", "0 0 m 5 5 l S"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    // The third draw is so faint that nothing of it is reported.
    ASSERT_EQ(delegate.paths.size(), 2u);
    // A transparency group drawn at full alpha reports 0.8; at an alpha of 0.5 this becomes 0.8 ×
    // 0.5 = 0.4.
    EXPECT_FLOAT_EQ(delegate.paths[0].formOpacity, 0.8f);
    // The group takes the alpha at Do once; its content is opaque inside it.
    EXPECT_FLOAT_EQ(delegate.paths[1].formOpacity, 0.4f);
    // Were the 0.5 still in the fill opacity too, it would be applied to the content twice.
    EXPECT_EQ(delegate.paths[1].fillOpacity, 1.0);
}

TEST_F(XObjectTest, XObjectsInHiddenLayersAndBadFormsAreNotDrawn) {
    OnePageDocument description;
    description.content = "/Hidden Do /NoBox Do /ShortBox Do /Shown Do /HiddenImage Do";
    // Group 20 is switched off by the default configuration, which hides both the form and the
    // image that name it in /OC.
    description.catalog = "/OCProperties <</OCGs [20 0 R] /D <</OFF [20 0 R]>>>>";
    description.objects[20] = "<</Type /OCG /Name (Off)>>";
    description.resources =
        "/XObject <</Hidden 10 0 R /NoBox 11 0 R /ShortBox 12 0 R /Shown 13 0 R /HiddenImage 14 0 R>>";
    description.streams[14] = {std::string(kGrayImage) + " /OC 20 0 R", "abcd"};
    description.streams[10] = {std::string(kFormBox) + " /OC 20 0 R", "0 0 m 1 1 l S"};
    description.streams[11] = {"/Subtype /Form", "0 0 m 2 2 l S"};
    description.streams[12] = {"/Subtype /Form /BBox [0 0 (x) 4]", "0 0 m 3 3 l S"};
    description.streams[13] = {kFormBox, "0 0 m 4 4 l S"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    // One report for the form without a /BBox and one for the box with a string among its numbers.
    // The hidden form has a good box and adds none.
    EXPECT_EQ(errors.count("Bad form bounding box"), 2);
    ASSERT_EQ(delegate.paths.size(), 1u);
    EXPECT_EQ(delegate.paths[0].formKey, "Shown");
    EXPECT_TRUE(exported.empty());
}

TEST_F(XObjectTest, XObjectsOfOtherKindsAreReported) {
    OnePageDocument description;
    description.content = "/Missing Do /Dict Do /Odd Do /None Do /Post Do";
    description.resources = "/XObject <</Dict 10 0 R /Odd 11 0 R /None 12 0 R /Post 13 0 R>>";
    // A plain dictionary without stream data is of the wrong type, even though its subtype says
    // Form.
    description.objects[10] = "<</Subtype /Form>>";
    description.streams[11] = {"/Subtype /Strange", ""};
    description.streams[12] = {"/Subtype 5", ""};
    description.streams[13] = {"/Subtype /PS", "showpage"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    EXPECT_EQ(errors.count("XObject 'Missing' is unknown"), 1);
    EXPECT_EQ(errors.count("XObject 'Dict' is wrong type"), 1);
    EXPECT_EQ(errors.count("Unknown XObject subtype 'Strange'"), 1);
    EXPECT_EQ(errors.count("XObject subtype is missing or wrong type"), 1);
    // Five names but four messages: the PostScript XObject is passed over without a report.
    EXPECT_EQ(errors.errors().size(), 4u);
}

TEST_F(XObjectTest, ShadingsAreClippedToTheirBoxForTheReportOnly) {
    OnePageDocument description;
    description.content = "/Sh1 sh /Missing sh";
    description.resources = "/Shading <</Sh1 10 0 R>>";
    description.objects[10] =
        "<</ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /BBox [10 10 90 50] "
        "/Function <</FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1>>>>";
    open(description);
    // Run directly, because state() below looks at the fixture's own interpreter, which a scan
    // would not create.
    run(description.content);
    ASSERT_EQ(delegate.shadings.size(), 1u);
    EXPECT_EQ(delegate.shadings[0].name, "Sh1");
    // The shading's /BBox is added as a clip path while the report is made, so the delegate sees
    // both the path and the narrowed box.
    EXPECT_EQ(delegate.shadings[0].clipPaths, 1);
    EXPECT_EQ(delegate.shadings[0].clipBox, (PdfBox{10, 10, 90, 50}));
    EXPECT_EQ(delegate.shadings[0].fillSpace, GfxColorSpaceKind::DeviceRGB);
    // The clip is taken away again after sh. Left in place, it would cut whatever the page draws
    // next to the shading's box.
    EXPECT_EQ(state().getClipPaths().count(), 0);
    EXPECT_EQ(state().getClipBox(), (PdfBox{0, 0, 200, 200}));
    EXPECT_EQ(errors.count("Unknown shading 'Missing'"), 1);
}

// The data of an inline image is taken by its size when unfiltered, so the
// bytes E I inside it do not end it, and the content goes on after it.
TEST_F(XObjectTest, InlineImagesAreReadToTheirEnd) {
    // The first image is 4 × 1 bytes: after the one space that ends ID come space, E, I, space,
    // and only then the real EI. The second is 2 × 1 × 3 = 6 bytes, written in hex up to the >. In
    // the third, the line break also ends the \x80 escape, which would take a directly following E
    // as another digit.
    run("BI /W 4 /H 1 /CS /G /BPC 8 ID  EI  EI 0 0 m 5 5 l S "
        "BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID 00FF00 0000FF> EI 0 0 m 6 6 l S "
        "BI /W 1 /H 1 /IM true ID \x80\nEI 0 0 m 7 7 l S");
    ASSERT_EQ(exported.size(), 3u);
    EXPECT_EQ(exported[0].data, " EI ");
    EXPECT_TRUE(exported[0].inlineImage);
    EXPECT_EQ(exported[0].key, "Inline");
    // The length is given because the data starts with a zero byte, at which a string made from
    // the literal alone would end.
    EXPECT_EQ(exported[1].data, std::string("\x00\xFF\x00\x00\x00\xFF", 6));
    EXPECT_EQ(exported[2].kind, QdPdfImageKind::StencilMask);
    // One line follows each image, so three paths mean that none of the images swallowed the
    // content behind it.
    EXPECT_EQ(delegate.paths.size(), 3u);
    EXPECT_TRUE(errors.errors().empty());
}

// Ten bytes of data under dimensions that claim gigabytes, or whose product
// overflows: the image is skipped once its EI is found, and what follows runs.
TEST_F(XObjectTest, OversizedInlineImagesAreSkippedAndTheContentGoesOn) {
    // 60000 × 60000 is 3.6 billion, more than a 32-bit int holds. The second case, at 48 bits a
    // pixel, overflows even 64 bits. The last one repeats the first with a filter, where the end
    // cannot be found by counting raw bytes.
    const char* cases[] = {
        "/W 60000 /H 60000 /CS /G /BPC 8",
        "/W 2147483647 /H 2147483647 /CS /RGB /BPC 16",
        "/W 2147483647 /H 2147483647 /IM true",
        "/W 60000 /H 60000 /CS /G /BPC 8 /F /AHx",
    };
    for (const char* entries : cases) {
        SCOPED_TRACE(entries);
        // The error, path and text lists start empty in each pass. exported is left alone, so the
        // single check after the loop covers all the cases.
        errors.clear();
        delegate.paths.clear();
        delegate.texts.clear();
        run(std::string("BI ") + entries + " ID 0123456789 EI 0 0 m 5 5 l S BT /F1 10 Tf (A) Tj ET");
        EXPECT_EQ(errors.count("Inline image is too large"), 1);
        EXPECT_EQ(delegate.paths.size(), 1u);
        EXPECT_EQ(delegate.text(), "A");
    }
    EXPECT_TRUE(exported.empty());
}

TEST_F(XObjectTest, InlineImagesWithMaskStreamsAreRefused) {
    OnePageDocument description;
    description.streams[10] = {"/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x"};
    open(description);
    // The first image names a soft mask, the second lacks its bit depth. Both give the same
    // message, and both are skipped up to their EI so that the line after them is drawn.
    run("BI /W 1 /H 1 /CS /G /BPC 8 /SMask 10 0 R ID x EI BI /W 1 /H 1 /CS /G ID x EI 0 0 m 5 5 l S");
    EXPECT_EQ(errors.count("Bad image parameters"), 2);
    EXPECT_TRUE(exported.empty());
    EXPECT_EQ(delegate.paths.size(), 1u);
}

// The image is /Im, object 10, and the entries may refer to objects from 11 on, which the caller
// adds. The resources name a colour space /Gray, so that a mask can refer to it by that name.
OnePageDocument maskedImageDocument(const std::string& imageEntries) {
    OnePageDocument description;
    description.content = "/Im Do";
    description.resources = "/XObject <</Im 10 0 R>> /ColorSpace <</Gray /DeviceGray>>";
    description.streams[10] = {std::string(kGrayImage) + " " + imageEntries, "abcd"};
    return description;
}

// An empty maskColors means that no colour key is expected to reach the exporter.
struct MaskCase {
    const char* entries;
    QdPdfImageKind kind;
    std::vector<int> maskColors;
};

TEST_F(XObjectTest, ImageMasksOfEveryKind) {
    // One 8-bit component allows a single range within 0 to 255. So [10 20] is kept, while [0 256]
    // goes past the end, [20 10] runs backwards and [1 2 3 4] has a pair too many; these three
    // images are exported unmasked. In the last case the soft mask wins over the explicit one.
    const MaskCase cases[] = {
        {"/Mask [10 20]", QdPdfImageKind::Plain, {10, 20}},
        {"/Mask [0 256]", QdPdfImageKind::Plain, {}},
        {"/Mask [20 10]", QdPdfImageKind::Plain, {}},
        {"/Mask [1 2 3 4]", QdPdfImageKind::Plain, {}},
        {"/Mask 11 0 R", QdPdfImageKind::Masked, {}},
        {"/Mask 12 0 R", QdPdfImageKind::Masked, {}},
        {"/Mask 14 0 R", QdPdfImageKind::Masked, {}},
        {"/SMask 13 0 R /Mask 11 0 R", QdPdfImageKind::SoftMasked, {}},
    };
    for (const MaskCase& test : cases) {
        SCOPED_TRACE(test.entries);
        OnePageDocument description = maskedImageDocument(test.entries);
        // An 8-bit explicit mask without a colour space, and a 1-bit one
        // without a bit depth, read as gray.
        description.streams[11] = {"/Width 2 /Height 2 /ImageMask true /BitsPerComponent 8 /Decode [1 0]", "wxyz"};
        // /Gray is no built-in name; it is found through the page's colour space resources.
        description.streams[12] = {"/Width 2 /Height 2 /ImageMask true", "\xC0\x40"};
        description.streams[13] = {"/Width 2 /Height 2 /ColorSpace /Gray /BitsPerComponent 8", "mask"};
        // A one-bit image that does not say ImageMask still serves as one.
        description.streams[14] = {"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1", "\xC0\x40"};
        // Emptied in each pass, so that entry 0 is the image of the current case.
        exported.clear();
        open(description);
        EXPECT_EQ(scan(), QdPdfScanDrawn);
        ASSERT_EQ(exported.size(), 1u);
        EXPECT_EQ(exported[0].kind, test.kind);
        EXPECT_EQ(exported[0].maskColors, test.maskColors);
        // A plain image is left out because the recorder notes DeviceGray for a missing mask as
        // well.
        if (test.kind != QdPdfImageKind::Plain) {
            EXPECT_EQ(exported[0].maskSpace, GfxColorSpaceKind::DeviceGray);
            EXPECT_EQ(exported[0].maskWidth, 2);
        }
        // Only object 11 has /Decode [1 0]. The whole entry is compared because the last case also
        // names object 11 but uses the soft mask 13. Without the std::string, two pointers would
        // be compared instead of the text.
        EXPECT_EQ(exported[0].maskInvert, std::string(test.entries) == "/Mask 11 0 R");
    }
    // The colour keys that were passed over in the loop left no message either.
    EXPECT_TRUE(errors.errors().empty());
}

TEST_F(XObjectTest, BadImagesAreSkippedWithAReport) {
    // The first seven cases break one thing each: a zero width, no bit depth, no colour space, an
    // unknown one, an /ImageMask that is not a boolean, a stencil mask of 8 bits, and a soft mask
    // in RGB.
    const char* cases[] = {
        "/Subtype /Image /Width 0 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray",
        "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /Nowhere /BitsPerComponent 8",
        "/Subtype /Image /Width 2 /Height 2 /ImageMask 1 /BitsPerComponent 1",
        "/Subtype /Image /Width 2 /Height 2 /ImageMask true /BitsPerComponent 8",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 11 0 R",
        // Depths an image cannot have, refused before the colour-key ranges,
        // whose bounds follow from the depth, are read.
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Mask [0 1] /BitsPerComponent 0",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Mask [0 1] /BitsPerComponent 3",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Mask [0 1] /BitsPerComponent 5",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Mask [0 1] /BitsPerComponent 12",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Mask [0 1] /BitsPerComponent 17",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Mask [0 1] /BitsPerComponent 32",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Mask [0 1] /BitsPerComponent -1",
        "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Mask [0 1] /BitsPerComponent -2147483647",
    };
    for (const char* entries : cases) {
        SCOPED_TRACE(entries);
        OnePageDocument description;
        // The line after the image has to arrive in every case, which shows that a refused image
        // does not stop the page.
        description.content = "/Im Do 0 0 m 5 5 l S";
        description.resources = "/XObject <</Im 10 0 R>>";
        description.streams[10] = {entries, "abcd"};
        // Present in all the documents but named only by the /SMask case. Its three colour
        // components are what make it unfit as a soft mask.
        description.streams[11] = {"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", "rgb"};
        errors.clear();
        delegate.paths.clear();
        open(description);
        EXPECT_EQ(scan(), QdPdfScanDrawn);
        EXPECT_EQ(errors.count("Bad image parameters"), 1);
        EXPECT_EQ(delegate.paths.size(), 1u);
    }
    // Never cleared in the loop, so this holds for all the cases together.
    EXPECT_TRUE(exported.empty());
}

TEST_F(XObjectTest, SoftMasksKeepAMatteOnlyWhenItFits) {
    OnePageDocument description = maskedImageDocument("/SMask 11 0 R");
    // A matte needs one number for each component of the image it belongs to. This one has two,
    // and the image is gray with one.
    description.streams[11] = {"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Matte [0.5 0.5]",
                               "mask"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    EXPECT_EQ(errors.count("Invalid Matte entry in soft mask"), 1);
    // Only the matte is dropped; the image itself is still exported.
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_FALSE(exported[0].hasMatte);
}

TEST_F(XObjectTest, StencilMasksTakeTheFillColourOrPattern) {
    OnePageDocument description;
    // The same mask is drawn twice, first with a plain blue fill and then with a shading pattern
    // as the fill.
    description.content = "0 0 1 rg /Msk Do /Pattern cs /P1 scn /Msk Do";
    description.resources = "/XObject <</Msk 10 0 R>> /Pattern <</P1 11 0 R>>";
    // Eight pixels of one bit fit in a single byte. /Decode [1 0] swaps painted and unpainted
    // bits, which arrives as invert.
    description.streams[10] = {"/Subtype /Image /Width 8 /Height 1 /ImageMask true /Decode [1 0]", "\xF0"};
    description.objects[11] =
        "<</PatternType 2 /Shading <</ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] "
        "/Function <</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>>>>>>";
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    // Only the draw in a plain colour goes to the exporter. The one with a pattern is reported as
    // a shading fill instead.
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].kind, QdPdfImageKind::StencilMask);
    EXPECT_TRUE(exported[0].invert);
    ASSERT_EQ(delegate.shadings.size(), 1u);
    EXPECT_EQ(delegate.shadings[0].clipPaths, 1);  // the image's unit square
    // No cm comes before the image, so the unit square keeps its size of 1 × 1 on the page.
    EXPECT_EQ(delegate.shadings[0].clipBox, (PdfBox{0, 0, 1, 1}));
}

// The page entry replaces the default one and therefore repeats /Contents. The page's own line is
// drawn first, so it is paths[0] and the annotations' paths follow it.
OnePageDocument annotatedDocument(const std::string& annotations) {
    OnePageDocument description;
    description.content = "0 0 m 5 5 l S";
    description.page = "/Contents 4 0 R /Annots [" + annotations + "]";
    return description;
}

// A document without OCProperties has no optional content: marked content,
// forms, images and annotations of a group or membership dictionary show,
// whatever the dictionary asks of its groups.
TEST_F(XObjectTest, OptionalContentWithoutAConfigurationIsShown) {
    OnePageDocument description = annotatedDocument("12 0 R");
    // C and D are the telling ones: with the layer on, a /Not expression and an /AllOff policy
    // would hide them if they were evaluated. D gives its dictionary in the content itself instead
    // of naming a property.
    description.content =
        "BT /F1 10 Tf /OC /Group BDC (A) Tj EMC /OC /Member BDC (B) Tj EMC /OC /Not BDC (C) Tj EMC "
        "/OC <</Type /OCMD /OCGs [10 0 R] /P /AllOff>> BDC (D) Tj EMC ET /Fm Do /Im Do";
    description.resources =
        "/Properties <</Group 10 0 R /Member 11 0 R /Not 13 0 R>> /XObject <</Fm 14 0 R /Im 15 0 R>>";
    description.objects[10] = "<</Type /OCG /Name (Layer)>>";
    description.objects[11] = "<</Type /OCMD /OCGs [10 0 R]>>";
    description.objects[12] = "<</Type /Annot /Subtype /Square /Rect [0 0 50 50] /OC 11 0 R /AP <</N 16 0 R>>>>";
    description.objects[13] = "<</Type /OCMD /VE [/Not 10 0 R]>>";
    description.streams[14] = {std::string(kFormBox) + " /OC 11 0 R", "0 0 m 4 4 l S"};
    description.streams[15] = {std::string(kGrayImage) + " /OC 11 0 R", "abcd"};
    description.streams[16] = {"/BBox [0 0 10 10]", "0 0 m 1 1 l S"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    EXPECT_EQ(delegate.text(), "ABCD");
    // The page's own line is gone, because the content was replaced above. What remains is the
    // form's path and the annotation's.
    ASSERT_EQ(delegate.paths.size(), 2u);
    EXPECT_EQ(delegate.paths[0].formKey, "Fm");
    EXPECT_TRUE(delegate.paths[1].drawingAnnotations);
    EXPECT_EQ(exported.size(), 1u);
}

TEST_F(XObjectTest, AnnotationAppearancesAreFittedIntoTheirRectangle) {
    OnePageDocument description = annotatedDocument("10 0 R 11 0 R 12 0 R");
    // The corners are given in reverse, and the annotation must still land in the square from 20,
    // 20 to 60, 60.
    description.objects[10] = "<</Type /Annot /Subtype /Square /Rect [60 60 20 20] /AP <</N 20 0 R>>>>";
    // Flag value 2 marks the annotation as hidden, so its otherwise usable appearance is not
    // drawn.
    description.objects[11] = "<</Type /Annot /Subtype /Square /F 2 /Rect [0 0 50 50] /AP <</N 20 0 R>>>>";
    // /AS picks the /On appearance, whose box is bad. Taking /Off by mistake would draw a third
    // path and leave the expected message out.
    description.objects[12] =
        "<</Type /Annot /Subtype /Widget /Rect [0 0 50 50] /AS /On "
        "/AP <</N <</On 21 0 R /Off 20 0 R>>>>>>";
    description.streams[20] = {"/BBox [0 0 0 10] /Resources <<>>", "0 0 m 0 10 l S"};
    description.streams[21] = {"/BBox [0 0 (x) 10]", "0 0 m 1 1 l S"};
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 2u);
    EXPECT_FALSE(delegate.paths[0].drawingAnnotations);
    const ReportedPath& appearance = delegate.paths[1];
    EXPECT_TRUE(appearance.drawingAnnotations);
    // The rectangle is 40 high and the box 10, which gives the vertical scale of 4; the shift
    // moves the box's corner to 20, 20.
    EXPECT_EQ(appearance.ctm, (PdfMatrix{1, 0, 0, 4, 20, 20}));  // a zero-width box keeps the scale 1
    EXPECT_EQ(appearance.formKey, "Annot0");
    EXPECT_EQ(appearance.formDepth, 1);
    EXPECT_EQ(errors.count("Bad form bounding box"), 1);
    delegate.paths.clear();
    // With annotations off, the second scan reports just the page's own line. The list was cleared
    // because it still held the first scan's paths.
    EXPECT_EQ(scan(false), QdPdfScanDrawn);
    EXPECT_EQ(delegate.paths.size(), 1u);
}

TEST_F(XObjectTest, LinkBordersAreStrokedAndLeaveTheStateAlone) {
    OnePageDocument description = annotatedDocument("10 0 R 11 0 R 12 0 R");
    // In /Border the third number is the width and the array after it the dash pattern, so this
    // border is 2 wide, dashed 3 on and 1 off, and red through /C.
    description.objects[10] = "<</Type /Annot /Subtype /Link /Rect [10 10 50 30] /Border [0 0 2 [3 1]] /C [1 0 0]>>";
    description.objects[11] = "<</Type /Annot /Subtype /Link /Rect [10 40 50 60] /BS <</S /U /W 1.5>>>>";
    // The dash entry is a number where an array belongs, and this link gets no border: the three
    // paths below are the page's line and the other two links.
    description.objects[12] = "<</Type /Annot /Subtype /Link /Rect [10 70 50 90] /Border [0 0 2 3]>>";
    open(description);
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 3u);
    const ReportedPath& dashed = delegate.paths[1];
    EXPECT_TRUE(dashed.stroke && !dashed.fill);
    EXPECT_DOUBLE_EQ(dashed.lineWidth, 2);
    EXPECT_EQ(dashed.dash, (std::vector<double>{3, 1}));
    // Colour components are fixed-point numbers in which 0x10000 is full intensity.
    EXPECT_EQ(dashed.strokeColor.r, 0x10000);
    EXPECT_EQ(dashed.path->count(), 5);  // moveTo, three lines and the close
    const ReportedPath& underline = delegate.paths[2];
    EXPECT_DOUBLE_EQ(underline.lineWidth, 1.5);
    // The link before it was dashed and red. A solid line here shows that its settings did not
    // carry over.
    EXPECT_TRUE(underline.dash.empty());
    // The annotation names no colour, and its border comes out blue.
    EXPECT_EQ(underline.strokeColor.b, 0x10000);
    // An underline is a single segment, a moveTo and one line, where the full border goes round
    // the rectangle.
    EXPECT_EQ(underline.path->count(), 2);
}

}  // namespace

}  // namespace pdf_content_interpreter_x_objects_test
