/*
 * Checks what a page scan hands to its delegate: characters, paths, shadings and images. Some
 * tests call the scanner's callback entry points directly on a graphics state built in the test,
 * while others write a small PDF, open it and let the interpreter drive the scanner. In both cases
 * a recording delegate gathers the reports. It keeps adding to its lists, so tests that scan more
 * than once clear or replace it, or compare counts before and after. Most image tests plug in an
 * exporter that counts its calls, which lets them tell a repeated report from a repeated export.
 */
#include "pdf/scanner/QdPdfScanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <ios>
#include <new>
#include <stdexcept>

#include "ScannerTestSupport.h"
#include "TestFiles.h"
#include "fonts/FontTestSupport.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "graphics/GraphicsTestSupport.h"
#include "pdf/graphics/ClipPathRing.h"
#include "pdf/imagekit/QdPdfImageExporter.h"
#include "pdf/imagekit/QdPdfPathConversion.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfVisibleArea.h"
#include "platform/QdBitmap.h"

namespace qd_pdf_scanner_test {

namespace {

// Callers here do not release the string. Each test that uses it keeps a QdAutoReleasePoolScope
// open for as long as the string is needed.
QdString* text(const std::string& value) {
    return QdString::stringWithUTF8String(value.c_str());
}

// Writes a blank PNG of the image's size per export and counts them.
class CountingExporter : public QdPdfImageExporter {
public:
    // The counter stays the caller's and must be alive whenever an export can happen. A scanner
    // may outlive it afterwards, since destroying the exporter does not touch the counter.
    explicit CountingExporter(int* count) : count_(count) {}
    QdString* exportImage(const QdPdfScannedImage& image, const char* safeKey, const QdString* mediaFolder) override {
        // Counting first gives the first file number 1 and makes each path unique under one
        // counter, even when two images share a key. An export that then fails to write has been
        // counted too.
        ++*count_;
        auto* path = (new QdString)->initWithFormat("%s/IMG_%s_%d.png", mediaFolder->UTF8String(), safeKey, *count_);
        const std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(image.width, image.height, QdPixelFormat::BGR24);
        // Both a bitmap that cannot be created and a PNG that cannot be saved end in an exception,
        // so a path is returned only for a file that was written.
        if (!bitmap || !bitmap->savePNG(path->UTF8String())) throw std::runtime_error("cannot write an image");
        return path;
    }

private:
    int* count_;
};

// In PDF the colorant name None makes no marks, whatever the alternate space and the tint function
// would give. Setting this space as fill or stroke colour space is how the tests make one paint
// invisible while its opacity stays 1.
std::unique_ptr<GfxColorSpace> separationNone() {
    return GfxColorSpace::parse(
        parseObject("[/Separation /None /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]"));
}

// With y pointing up, the default order runs counter-clockwise. The turn matters when one
// rectangle lies in another under the non-zero rule: equal turns add up to a winding of 2 inside,
// so it is filled, while opposite turns cancel to 0 and leave a hole.
void appendRectangle(PdfPath& path, double x, double y, double width, double height, bool clockwise = false) {
    path.moveTo(x, y);
    if (clockwise) {
        path.lineTo(x, y + height);
        path.lineTo(x + width, y + height);
        path.lineTo(x + width, y);
    } else {
        path.lineTo(x + width, y);
        path.lineTo(x + width, y + height);
        path.lineTo(x, y + height);
    }
    path.closePath();
}

// The scanner's entry points called as the interpreter calls them, on a
// state made here.
class PdfScannerEntryTest : public testing::Test {
protected:
    // The scanner keeps working with the delegate and the folder given here, so both are declared
    // before it and are ready when it is built.
    PdfScannerEntryTest() : scanner(&delegate, text(folder.path().string()), QdCancelHandle::none()) {
        // A scale of 2 and a shift by 10, 20 make the matrix easy to recognise in a report: user
        // point (1, 2) would land on (12, 24). Coordinates that were already transformed would
        // show up at once.
        state.concatCTM(2, 0, 0, 2, 10, 20);
    }

    // Each unit is one whole code point, not a UTF-16 half. The vector is taken by value so that
    // the entry point can be given a plain pointer to a local copy; an empty vector passes a count
    // of 0.
    void reportText(std::vector<uint32_t> units, double dx = 6, double dy = 0) {
        scanner.qdpdf_callBack_didScanText(&state, units.data(), static_cast<int>(units.size()), dx, dy);
    }

    // The image carries a size and no samples, which is enough because the counting exporter draws
    // a blank file from width and height. A null reference stands for an image that is no object
    // of its own, as with inline images.
    void reportImage(const PdfObjectValue* ref, bool inlineImage, const char* key) {
        QdPdfScannedImage image;
        image.width = 4;
        image.height = 3;
        image.inlineImage = inlineImage;
        scanner.qdpdf_callBack_didScanImage(&state, ref, image, key);
    }

    // Members are destroyed in reverse order, so the scanner goes before the delegate and folder
    // it was built with, and the pool goes last of all.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    RecordingDelegate delegate;
    QdPdfScanner scanner;
    PdfGraphicsState state{PdfBox{0, 0, 200, 200}, 0};
};

TEST_F(PdfScannerEntryTest, CreatesTheMediaFolder) {
    EXPECT_TRUE(std::filesystem::is_directory(folder / "tempMedia"));
    EXPECT_EQ(std::string(scanner.tempMediaFolder()->UTF8String()), (folder / "tempMedia").string());
    // A page that is null is answered with its own result code, before anything is reported.
    EXPECT_EQ(scanner.scanPageAtIndex(nullptr, 1, false, true), QdPdfScanNoPage);
}

// An advance is no reason to drop a character: all seven calls must arrive, including those with a
// downward, a zero and a negative advance.
TEST_F(PdfScannerEntryTest, ReportsEveryCharacterThatHasText) {
    reportText({'A'}, 6.5, 0);
    // A tab reaches the delegate as a plain space, which the check on the second character
    // expects.
    reportText({'\t'});
    reportText({0x1F600, 0x1F601, 0x1F602, 0x1F603, 0x1F604, 0x1F605, 0x1F606, 0x1F607});
    std::vector<uint32_t> actualText(40, 'x');
    // Forty units in one call show that a long replacement text is not cut to a fixed length.
    reportText(actualText, 1, 0);
    reportText({'V'}, 0, -7);    // vertical writing
    reportText({0x0E48}, 0, 0);  // a Thai tone mark, drawn over its letter
    reportText({'n'}, -2, 0);    // negative character spacing
    ASSERT_EQ(delegate.chars.size(), 7u);
    EXPECT_EQ(delegate.chars[0].text, "A");
    // The advance arrives as it was given, in text units. The matrix with its scale of 2 travels
    // beside it and is not multiplied in, or this would be 13.
    EXPECT_FLOAT_EQ(delegate.chars[0].dx, 6.5f);
    EXPECT_EQ(delegate.chars[1].text, " ");
    EXPECT_EQ(delegate.chars[2].text.size(), 32u);  // every one of eight 4-byte characters
    EXPECT_EQ(delegate.chars[3].text, std::string(40, 'x'));
    EXPECT_EQ(delegate.chars[4].text, "V");
    EXPECT_FLOAT_EQ(delegate.chars[4].dy, -7);
    // The three bytes are U+0E48 in UTF-8.
    EXPECT_EQ(delegate.chars[5].text, "\xE0\xB9\x88");
    EXPECT_FLOAT_EQ(delegate.chars[6].dx, -2);
    EXPECT_EQ(delegate.chars[0].ctm, (PdfMatrix{2, 0, 0, 2, 10, 20}));
}

TEST_F(PdfScannerEntryTest, DropsCharactersThatCannotBeSeenOrHaveNoText) {
    reportText({});
    reportText({0xFEFF});  // a byte-order mark encodes to nothing
    // The opacity of the enclosing form alone can hide text. The limit lies above 0.005 and lets
    // 0.01 through.
    state.formOpacity = 0.005f;
    reportText({'A'});
    EXPECT_TRUE(delegate.chars.empty());
    // The float 0.01f is slightly smaller than the double 0.01, so a limit compared in double
    // precision would wrongly drop this character. The value tests the edge itself.
    state.formOpacity = 0.01f;
    reportText({'A'});
    EXPECT_EQ(delegate.chars.size(), 1u);
}

// The fields up to strokeOpacity set up the paint and the last three are the expected outcome.
// reportedStroke and reportedFill mean nothing when reported is false.
struct PaintCase {
    const char* name;
    bool stroke, fill, eoFill;
    bool fillNone, strokeNone;
    double fillOpacity, strokeOpacity;
    bool reported, reportedStroke, reportedFill;
};

// The two ways of hiding paint act differently. A None space removes just its own paint, so a fill
// and stroke with a None fill arrives as a stroke alone. A transparent paint stays flagged as long
// as the other one shows, and the path is dropped only when each paint it asks for is transparent.
TEST_F(PdfScannerEntryTest, JudgesEachPaintByItsOwnColourSpaceAndOpacity) {
    const PaintCase cases[] = {
        {"fill", false, true, false, false, false, 1, 1, true, false, true},
        {"stroke", true, false, false, false, false, 1, 1, true, true, false},
        {"stroke under a None fill space", true, false, false, true, false, 1, 1, true, true, false},
        {"stroke in a None space", true, false, false, false, true, 1, 1, false, false, false},
        {"fill in a None space", false, true, false, true, false, 1, 1, false, false, false},
        {"both, fill in a None space", true, true, false, true, false, 1, 1, true, true, false},
        {"transparent fill", false, true, false, false, false, 0.005, 1, false, false, false},
        {"transparent stroke", true, false, false, false, false, 1, 0.005, false, false, false},
        {"both, fill transparent", true, true, false, false, false, 0, 1, true, true, true},
        {"both transparent", true, true, false, false, false, 0, 0, false, false, false},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Colour spaces and opacities stay set in a state, so each case starts from a new one.
        PdfGraphicsState paint(PdfBox{0, 0, 200, 200}, 0);
        appendRectangle(paint.getPath(), 10, 10, 20, 20);
        if (c.fillNone) paint.setFillColorSpace(separationNone());
        if (c.strokeNone) paint.setStrokeColorSpace(separationNone());
        paint.fillOpacity = c.fillOpacity;
        paint.strokeOpacity = c.strokeOpacity;
        delegate.paths.clear();
        scanner.qdpdf_callBack_didScanPath(&paint, c.stroke, c.fill, c.eoFill);
        ASSERT_EQ(delegate.paths.size(), c.reported ? 1u : 0u);
        // Nothing was recorded for a hidden path, so there is no first element to look at.
        if (!c.reported) continue;
        EXPECT_EQ(delegate.paths[0].stroke, c.reportedStroke);
        EXPECT_EQ(delegate.paths[0].fill, c.reportedFill);
    }
}

// Points are reported untransformed, with the matrix beside them: (30, 40) stays as it is,
// although on the page it falls on (70, 100).
TEST_F(PdfScannerEntryTest, ReportsPathsInUserSpaceWithTheCtm) {
    PdfPath& path = state.getPath();
    path.moveTo(1, 2);
    path.lineTo(30, 2);
    path.lineTo(30, 40);
    scanner.qdpdf_callBack_didScanPath(&state, false, true, true);
    ASSERT_EQ(delegate.paths.size(), 1u);
    const QdPath& reported = *delegate.paths[0].path;
    // Two lines after a move make three elements. An open fill of a single subpath gets no closing
    // element; that is added only to the parts of a path that is split.
    EXPECT_EQ(reported.count(), 3);
    EXPECT_FLOAT_EQ(reported.elementAtIndex(0).x1, 1);
    EXPECT_FLOAT_EQ(reported.elementAtIndex(2).y1, 40);
    EXPECT_FLOAT_EQ(reported.transform.a, 2);
    EXPECT_FLOAT_EQ(reported.transform.tx, 10);
    EXPECT_FLOAT_EQ(reported.transform.ty, 20);
    EXPECT_EQ(reported.fillMode, QdFillEvenOdd);

    // The callback leaves the path in the state, so the second call would report the same shape
    // again if the form's opacity did not hide it.
    state.formOpacity = 0.005f;
    scanner.qdpdf_callBack_didScanPath(&state, false, true, true);
    EXPECT_EQ(delegate.paths.size(), 1u);

    // A move that is closed at once has no segment, so it is dropped even when both painted ways
    // are asked for. It needs its own state because the fixture's still holds the triangle.
    PdfGraphicsState lonePoint(PdfBox{0, 0, 200, 200}, 0);
    lonePoint.getPath().moveTo(5, 5);
    lonePoint.getPath().closePath();
    scanner.qdpdf_callBack_didScanPath(&lonePoint, true, true, false);
    EXPECT_EQ(delegate.paths.size(), 1u);
}

// The size is the side of the outer square. The inner one starts a quarter of the way in and is
// half as wide: for 10 it covers 2.5 to 7.5. With ring set it turns the other way.
struct SplitCase {
    const char* name;
    bool stroke, fill, eoFill;
    bool ring;
    double size;
    size_t reports;
};

// Each case draws two subpaths, so 2 reports mean the path was split and 1 means it stayed whole.
// A non-zero ring must stay whole, because its inner square cuts the hole only together with the
// outer one. A path that is both stroked and filled is not split either, and the limit for small
// shapes lies somewhere between a side of 2 and one of 10.
TEST_F(PdfScannerEntryTest, SplitsLargeShapesIntoTheirSubpaths) {
    const SplitCase cases[] = {
        {"even-odd fill", false, true, true, false, 10, 2},
        {"non-zero fill, same turn", false, true, false, false, 10, 2},
        {"non-zero ring", false, true, false, true, 10, 1},
        {"stroke", true, false, false, false, 10, 2},
        {"stroke and fill", true, true, false, false, 10, 1},
        {"small", false, true, true, false, 2, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        PdfGraphicsState paint(PdfBox{0, 0, 200, 200}, 0);
        appendRectangle(paint.getPath(), 0, 0, c.size, c.size);
        appendRectangle(paint.getPath(), c.size / 4, c.size / 4, c.size / 2, c.size / 2, c.ring);
        delegate.paths.clear();
        scanner.qdpdf_callBack_didScanPath(&paint, c.stroke, c.fill, c.eoFill);
        ASSERT_EQ(delegate.paths.size(), c.reports);
        for (const ScannedPath& part : delegate.paths) {
            // Both squares were closed when they were built, so this holds for a whole path as
            // well as for a part, and shows that splitting does not lose the close.
            EXPECT_EQ(part.path->elementAtIndex(part.path->count() - 1).kind, QdPathClose);
        }
    }
}

// Filling closes an open subpath implicitly, so adding the close to each part does not change what
// is painted. A stroke is different: closing the second triangle would draw a side from (30, 10)
// back to (20, 0) that the page does not have, so its last element must stay a line.
TEST_F(PdfScannerEntryTest, OpenSubpathsOfAFillAreClosedWhenSplit) {
    PdfPath& path = state.getPath();
    path.moveTo(0, 0);
    path.lineTo(10, 0);
    path.lineTo(10, 10);
    path.moveTo(20, 0);
    path.lineTo(30, 0);
    path.lineTo(30, 10);
    scanner.qdpdf_callBack_didScanPath(&state, false, true, true);
    ASSERT_EQ(delegate.paths.size(), 2u);
    for (const ScannedPath& part : delegate.paths) {
        EXPECT_EQ(part.path->elementAtIndex(part.path->count() - 1).kind, QdPathClose);
    }
    // Only the record is emptied; the state still holds both subpaths for the stroke.
    delegate.paths.clear();
    scanner.qdpdf_callBack_didScanPath(&state, true, false, false);
    ASSERT_EQ(delegate.paths.size(), 2u);
    EXPECT_EQ(delegate.paths[1].path->elementAtIndex(delegate.paths[1].path->count() - 1).kind, QdPathLineTo);
}

TEST_F(PdfScannerEntryTest, PatternPathsAndShadingsNeedVisiblePaint) {
    appendRectangle(state.getPath(), 0, 0, 10, 10);
    scanner.qdpdf_callBack_didScanPathPattern(&state, false, true, false, "Pattern", kIdentityMatrix);
    // The same call as before, now below the visible limit. The opacity stays in force for the
    // first shading call further down.
    state.fillOpacity = 0.005;
    scanner.qdpdf_callBack_didScanPathPattern(&state, false, true, false, "Pattern", kIdentityMatrix);
    ASSERT_EQ(delegate.paths.size(), 1u);
    EXPECT_TRUE(delegate.paths[0].pattern);
    // The identity passed as the pattern's matrix does not replace the path's own transform, which
    // still comes from the current matrix.
    EXPECT_FLOAT_EQ(delegate.paths[0].path->transform.a, 2);

    std::unique_ptr<GfxShading> shading = GfxShading::parse(
        parseObject("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 2 "
                    "/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"));
    // Parsing yields a null pointer when the dictionary is not accepted, and the next line uses
    // the result.
    ASSERT_TRUE(shading);
    shading->setName("Sh1");
    scanner.qdpdf_callBack_didScanShadingFill(&state, shading.get(), "Sh1");
    // One entry is expected from two calls: the first ran at 0.005 and was dropped, this one is at
    // the lowest opacity the tests know to be visible.
    state.fillOpacity = 0.01;
    scanner.qdpdf_callBack_didScanShadingFill(&state, shading.get(), "Sh1");
    EXPECT_EQ(delegate.shadings, std::vector<std::string>{"Sh1"});
}

// An image is known by its object number, not by its resource name. Objects 12 and 13 take one
// export each and the two inline images one each, which makes 4 exports for 5 reports.
TEST_F(PdfScannerEntryTest, ExportsEachImageObjectOncePerPage) {
    int exports = 0;
    // Passing null takes the exporter away altogether; the scanner does not fall back to one of
    // its own.
    scanner.setImageExporter(nullptr);
    reportImage(nullptr, true, "Inline");
    EXPECT_TRUE(delegate.images.empty());  // no exporter, no report

    // The scanner takes ownership of the exporter, while the counter remains in this test.
    scanner.setImageExporter(std::make_unique<CountingExporter>(&exports));
    PdfObjectValue first;
    first.initRef(12, 0);
    PdfObjectValue second;
    second.initRef(13, 0);
    reportImage(&first, false, "Im0");
    reportImage(&first, false, "Depth1_Fm0_Im7");  // the same object under another name
    reportImage(&second, false, "Im0");            // another object under the same name
    reportImage(nullptr, true, "Inline");
    reportImage(nullptr, true, "Inline");
    ASSERT_EQ(delegate.images.size(), 5u);
    EXPECT_EQ(exports, 4);
    EXPECT_EQ(delegate.images[0].get(), delegate.images[1].get());
    EXPECT_NE(delegate.images[0].get(), delegate.images[2].get());
    // With no reference to recognise it by, an inline image is exported each time, even under the
    // same key.
    EXPECT_NE(delegate.images[3].get(), delegate.images[4].get());

    const QdPdfXObjectImage& image = *delegate.images[0];
    // The first two reports share one object, which keeps the name from the first drawing and not
    // the longer one from the second.
    EXPECT_STREQ(image.nameKey(), "Im0");
    EXPECT_TRUE(std::filesystem::exists(image.filePath()->UTF8String()));
    EXPECT_FLOAT_EQ(image.matrix.a, 2);
    EXPECT_FLOAT_EQ(image.matrix.ty, 20);
    EXPECT_FLOAT_EQ(image.pixelWidth, 4);
    EXPECT_FLOAT_EQ(image.pixelHeight, 3);
}

// A stencil mask holds only a shape and takes its colour from the fill, so one object painted in
// two colours needs two files. Black, black again and red give 3 reports but 2 exports.
TEST_F(PdfScannerEntryTest, StencilMasksAreKnownByTheirPaintToo) {
    int exports = 0;
    scanner.setImageExporter(std::make_unique<CountingExporter>(&exports));
    PdfObjectValue mask;
    mask.initRef(20, 0);
    // The state is captured by reference, so the None colour space set on it below applies to the
    // last call.
    auto reportMask = [&](GfxColorComp red) {
        QdPdfScannedImage image;
        image.kind = QdPdfImageKind::StencilMask;
        image.width = 8;
        image.height = 8;
        image.fillColor = {red, 0, 0};
        scanner.qdpdf_callBack_didScanImage(&state, &mask, image, "Im1");
    };
    reportMask(0);
    reportMask(0);
    reportMask(kGfxColorOne);
    EXPECT_EQ(exports, 2);
    EXPECT_EQ(delegate.images.size(), 3u);

    // A fill that makes no marks leaves nothing to paint through the mask, so it is not reported,
    // although the same mask in black has been exported already.
    state.setFillColorSpace(separationNone());
    reportMask(0);
    EXPECT_EQ(delegate.images.size(), 3u);
}

// One entry point takes every kind of image; each kind keeps its own test
// of what hides it.
TEST_F(PdfScannerEntryTest, EachImageKindIsHiddenByItsOwnCondition) {
    int exports = 0;
    scanner.setImageExporter(std::make_unique<CountingExporter>(&exports));
    struct Case {
        QdPdfImageKind kind;
        bool shownUnderTransparentForm;
        bool shownInNonMarkingPaint;
    };
    // Plain images disappear with the form's opacity but ignore the fill's colour space, stencil
    // masks do the reverse, and the two masked kinds are reported in both situations.
    const Case cases[] = {
        {QdPdfImageKind::Plain, false, true},
        {QdPdfImageKind::StencilMask, true, false},
        {QdPdfImageKind::Masked, true, true},
        {QdPdfImageKind::SoftMasked, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        QdPdfScannedImage image;
        image.kind = c.kind;
        image.width = 2;
        image.height = 2;
        PdfGraphicsState faded{PdfBox{0, 0, 200, 200}, 0};
        faded.formOpacity = 0.005f;
        PdfGraphicsState unmarked{PdfBox{0, 0, 200, 200}, 0};
        unmarked.setFillColorSpace(separationNone());
        // The delegate is not cleared between kinds, so growth is measured from here. A plain
        // image must add 0 and then 1, a stencil mask 1 and then nothing more, and a masked one 1
        // each time.
        const size_t before = delegate.images.size();
        scanner.qdpdf_callBack_didScanImage(&faded, nullptr, image, "Im");
        EXPECT_EQ(delegate.images.size() - before, c.shownUnderTransparentForm ? 1u : 0u);
        scanner.qdpdf_callBack_didScanImage(&unmarked, nullptr, image, "Im");
        EXPECT_EQ(delegate.images.size() - before,
                  (c.shownUnderTransparentForm ? 1u : 0u) + (c.shownInNonMarkingPaint ? 1u : 0u));
    }
}

// Whole pages drawn by the interpreter.
class PdfScannerPageTest : public testing::Test {
protected:
    // Runs before any page is scanned, because tests here compare glyph advances and font names.
    PdfScannerPageTest() { useFontStore(); }

    // Scans a page of the bytes; the result of scanPageAtIndex.
    int scan(const std::string& bytes, bool skipImages = false, int pageNumber = 1) {
        // Each call writes over the same file and replaces the document, so a page taken from an
        // earlier scan must not be used any more.
        writeFile(folder / "page.pdf", bytes);
        document = std::make_unique<QdPdfDocument>(text((folder / "page.pdf").string()), nullptr, nullptr, nullptr);
        if (!document->isOk()) return 0;
        // The page belongs to the document. Both are kept in the fixture so that a test can still
        // examine the page when the scan is over.
        page = document->getPage(pageNumber);
        // A new scanner for each call means that no exported image is carried over from an earlier
        // scan. The delegate and the export counter do carry over.
        QdPdfScanner scanner(&delegate, text(folder.path().string()), cancelHandle);
        scanner.setImageExporter(std::make_unique<CountingExporter>(&exports));
        return scanner.scanPageAtIndex(page, pageNumber, skipImages, true);
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // The handle below takes the address of this flag, so the flag has to be declared first.
    std::atomic<bool> cancel{false};
    const QdCancelHandle cancelHandle{&cancel};
    RecordingDelegate delegate;
    std::unique_ptr<QdPdfDocument> document;
    PdfPageObject* page = nullptr;
    int exports = 0;
};

TEST_F(PdfScannerPageTest, ReportsCharactersWithTheirStateAndAdvance) {
    ASSERT_EQ(scan(onePagePdf("BT 1 0 0 rg /F1 12 Tf 1 0 0 1 20 150 Tm (Hi) Tj 3 Tr /F2 10 Tf (x) Tj ET")),
              QdPdfScanDrawn);
    ASSERT_EQ(delegate.text(), "Hix");
    const ScannedChar& h = delegate.chars[0];
    EXPECT_EQ(h.textMatrix, (PdfMatrix{1, 0, 0, 1, 20, 150}));
    EXPECT_DOUBLE_EQ(h.textX, 0);
    // Widths count in thousandths of the font size: 722 for the H at 12 points gives 8.664.
    EXPECT_NEAR(h.dx, 0.722 * 12, 1e-3);  // Helvetica's H
    EXPECT_FLOAT_EQ(h.dy, 0);
    EXPECT_DOUBLE_EQ(h.fontSize, 12);
    EXPECT_EQ(h.renderMode, 0);
    EXPECT_EQ(h.fill.r, kGfxColorOne);
    EXPECT_EQ(h.fill.g, 0);
    EXPECT_FALSE(h.fontName.empty());
    EXPECT_NEAR(delegate.chars[1].textX, 0.722 * 12, 1e-3);  // i starts where H ends

    const ScannedChar& x = delegate.chars[2];
    EXPECT_EQ(x.renderMode, 3);  // invisible text is reported; its state says so
    EXPECT_EQ(x.fontName, "Courier New");
    // Courier's glyphs are all 0.6 of the font size wide, so 10 points give 6.
    EXPECT_NEAR(x.dx, 6, 1e-3);
}

TEST_F(PdfScannerPageTest, ReportsPaintedPathsWithColoursAndLineWidths) {
    ASSERT_EQ(scan(onePagePdf("0 0 1 RG 2.5 w 10 10 100 50 re S 0 1 0 rg 20 20 30 30 re f "
                              "1 0 0 RG 0.5 g 4 w 60 60 m 90 60 l 90 90 l b*")),
              QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 3u);
    const ScannedPath& stroked = delegate.paths[0];
    EXPECT_TRUE(stroked.stroke);
    EXPECT_FALSE(stroked.fill);
    EXPECT_DOUBLE_EQ(stroked.lineWidth, 2.5);
    EXPECT_EQ(stroked.strokeColor.b, kGfxColorOne);
    // The box follows the outline alone; the 2.5 line width does not widen it.
    EXPECT_EQ(stroked.path->boundingBox(), (QdRect{10, 10, 100, 50}));

    EXPECT_TRUE(delegate.paths[1].fill);
    EXPECT_EQ(delegate.paths[1].fillColor.g, kGfxColorOne);

    // The operator b* closes the triangle, fills it by the even-odd rule and strokes it, and this
    // must arrive as one report with both paints.
    const ScannedPath& both = delegate.paths[2];
    EXPECT_TRUE(both.stroke && both.fill && both.eoFill);
    EXPECT_EQ(both.path->fillMode, QdFillEvenOdd);
    EXPECT_EQ(both.strokeColor.r, kGfxColorOne);
    EXPECT_EQ(both.fillColor.r, kGfxColorOne / 2);
    EXPECT_DOUBLE_EQ(both.lineWidth, 4);
}

// The scanner does not judge the clip for paths and text. It passes them on with the number of
// clip paths in force, and after Q that number is back to 0 for the last square.
TEST_F(PdfScannerPageTest, ClippedAwayContentIsReportedWithTheClipThatHidesIt) {
    ASSERT_EQ(scan(onePagePdf("q 0 0 20 20 re W n 100 100 50 50 re f BT /F1 12 Tf 120 120 Td (A) Tj ET Q "
                              "100 100 50 50 re f")),
              QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 2u);
    ASSERT_EQ(delegate.chars.size(), 1u);
    EXPECT_EQ(delegate.paths[0].clipPathCount, 1);
    EXPECT_EQ(delegate.chars[0].clipPathCount, 1);
    EXPECT_EQ(delegate.paths[1].clipPathCount, 0);

    // What the page parser asks of the clip: the square at 100, 100 lies
    // outside the 20-point clip square.
    PdfPath clip;
    appendRectangle(clip, 0, 0, 20, 20);
    // Stamping records the matrix and the fill rule with the path, which the clip needs besides
    // the outline.
    clip.stamp(kIdentityMatrix, clipNonZero);
    ClipPathRing ring;
    ring.add(std::make_shared<PdfPath>(clip));
    // The create function hands over a reference of its own, so it is adopted and not retained a
    // second time.
    QdRef<QdArray> clips = QdRef<QdArray>::adopt(QdPdfCreateClipPathArray(&ring, true));
    EXPECT_FALSE(QdPdfClipIsContentVisibleInClipContext(200, 200, {}, clips.get(),
                                                        delegate.paths[0].path->boundingBox(), nullptr, nullptr));
}

TEST_F(PdfScannerPageTest, ReportsPatternPathsAndShadingsUnlessImagesAreSkipped) {
    const std::string shading =
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
    const std::string bytes = onePagePdf("/Pattern cs /P1 scn 10 10 50 50 re f /Sh1 sh 0 0 1 rg 5 5 10 10 re f",
                                         "/Pattern <</P1 10 0 R>> /Shading <</Sh1 11 0 R>>",
                                         {{10, "<< /PatternType 2 /Shading " + shading + " >>"}, {11, shading}});
    ASSERT_EQ(scan(bytes), QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 2u);
    EXPECT_TRUE(delegate.paths[0].pattern);
    EXPECT_TRUE(delegate.paths[0].fill);
    EXPECT_FALSE(delegate.paths[1].pattern);
    EXPECT_EQ(delegate.shadings, std::vector<std::string>{"Sh1"});

    // Assigning an empty delegate drops the records of the first scan, and its address stays the
    // one that the next scanner is given.
    delegate = RecordingDelegate();
    ASSERT_EQ(scan(bytes, true), QdPdfScanDrawn);
    // Pattern fills and shadings count as images here, so skipping images leaves just the plain
    // blue square.
    ASSERT_EQ(delegate.paths.size(), 1u);
    EXPECT_FALSE(delegate.paths[0].pattern);
    EXPECT_TRUE(delegate.shadings.empty());
}

// A pattern is anchored to the coordinate system the page started with, so a later cm must not
// move it. The delegate therefore gets two matrices: the base for the pattern and the current one
// for the path's outline.
TEST_F(PdfScannerPageTest, PatternPathsCarryTheBaseMatrixNotThePaintingCTM) {
    const std::string shading =
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
    const std::string bytes = onePagePdf("1 0 0 -1 0 200 cm /Pattern cs /P1 scn 10 10 50 50 re f",
                                         "/Pattern <</P1 10 0 R>>",
                                         {{10, "<< /PatternType 2 /Shading " + shading + " >>"}});
    ASSERT_EQ(scan(bytes), QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 1u);
    ASSERT_EQ(delegate.patternBaseMatrices.size(), 1u);
    const PdfMatrix& base = delegate.patternBaseMatrices[0];
    const QdMatrix paintCTM = delegate.paths[0].path->transform;
    // The cm flipped y after the page began: the base matrix does not.
    EXPECT_FLOAT_EQ(static_cast<float>(base[3]), -paintCTM.d);
    // The cm multiplies the base from the left, so the painting shift is the base shift plus 200
    // times the base's y scale. Solved for the base: with a painting scale of -1 and a shift of
    // 200 it gives 200 + 200 * (-1) = 0.
    EXPECT_FLOAT_EQ(static_cast<float>(base[5]), paintCTM.ty + 200 * paintCTM.d);
}

// Pages that show parts of one content stream through their boxes. Each
// reports what lies in its crop box within its media box, in user space
// before the page's rotation: what crosses the edge stays (the W), what
// lies wholly outside goes, a split path part by part, a stroke with its
// width.
TEST_F(PdfScannerPageTest, PagesShowOnlyWhatLiesInTheirVisibleBox) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    // The order of Kids sets the page numbers: objects 3, 5, 6, 7 and 10 are pages 1 to 5,
    // matching the order of the cases. Font and image are inherited from this node, as no page has
    // Resources.
    builder.addObject(2,
                      "<</Type /Pages /Kids [3 0 R 5 0 R 6 0 R 7 0 R 10 0 R] /Count 5 /Resources <</Font "
                      "<</F1 8 0 R>> /XObject <</Im 9 0 R>>>>>>");
    builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R>>");
    // The W starts at x 195 and is about 11 wide, so it crosses 200. The first path holds squares
    // at 10 and 250 that are judged apart, and the next square spans 190 to 210. The line at 201.5
    // is 4 wide and reaches back to 199.5, so it touches the first page too. The image covers 220
    // to 240.
    builder.addStream(4, "",
                      "BT /F1 12 Tf 20 150 Td (Left) Tj 175 0 Td (W) Tj 60 0 Td (Right) Tj ET "
                      "10 10 20 20 re 250 10 20 20 re f 190 10 20 20 re f 4 w 201.5 80 m 201.5 100 l S "
                      "q 20 0 0 20 220 60 cm /Im Do Q");
    // The crop box runs past the media box, so what counts is their overlap, x 200 to 400. The W
    // and the square at 190 now cross the edge from the other side.
    builder.addObject(5,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /CropBox [200 0 500 200] "
                      "/Contents 4 0 R>>");
    // The crop is applied to the coordinates before the quarter turn. Taken after it, the strip
    // from y 152 would select by x instead.
    builder.addObject(6,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /CropBox [0 152 400 200] /Rotate 90 "
                      "/Contents 4 0 R>>");
    // Text on a baseline of 150 in 12 points ends below 170, so this strip shows nothing at all.
    builder.addObject(7,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /CropBox [0 170 400 200] "
                      "/Contents 4 0 R>>");
    builder.addObject(8, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addStream(9, "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "abcd");
    // A crop box without area stands for the media box.
    builder.addObject(10,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /CropBox [0 0 0 0] "
                      "/Contents 4 0 R>>");
    // Size is the highest object number plus one.
    builder.addXRefTable("/Size 11 /Root 1 0 R");
    struct Case {
        const char* text;
        std::vector<float> pathLefts;
        int images;
    };
    const Case cases[] = {
        {"LeftW", {10, 190, 201.5f}, 0},
        {"WRight", {250, 190, 201.5f}, 1},
        {"LeftWRight", {}, 0},  // the glyphs reach above y 152; nothing else does
        {"", {}, 0},
        {"LeftW", {10, 190, 201.5f}, 0},
    };
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const Case& c = cases[n - 1];
        delegate = RecordingDelegate();
        // The counter lives in the fixture and would otherwise add up over the pages.
        exports = 0;
        ASSERT_EQ(scan(builder.bytes(), false, n), QdPdfScanDrawn);
        EXPECT_EQ(delegate.text(), c.text);
        std::vector<float> lefts;
        for (const ScannedPath& path : delegate.paths) lefts.push_back(path.path->boundingBox().x);
        // The left edges are those of the outlines, so the line gives 201.5 and not 199.5. The
        // values are exact in binary, which permits comparing floats for equality.
        EXPECT_EQ(lefts, c.pathLefts);
        EXPECT_EQ(static_cast<int>(delegate.images.size()), c.images);
        // An image outside the visible box must not only go unreported but also cost no export.
        EXPECT_EQ(exports, c.images);
    }
}

// A font named only by the Resources of the node that the page's Parent
// names reaches the page and a form without Resources of its own, also when
// the Kids of the tree lead to the page another way.
TEST_F(PdfScannerPageTest, AFontOfThePageParentShowsOnThePageAndItsForms) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    // The root lists this page directly in its Kids, while Parent names node 5, and only node 5
    // has the font and the form. Following the Kids from the root would find neither.
    builder.addObject(3, "<</Type /Page /Parent 5 0 R /MediaBox [0 0 200 200] /Contents 4 0 R>>");
    builder.addStream(4, "", "BT /F1 12 Tf 20 150 Td (Page) Tj ET /Fm Do");
    builder.addObject(5,
                      "<</Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 "
                      "/Resources <</Font <</F1 6 0 R>> /XObject <</Fm 7 0 R>>>>>>");
    builder.addObject(6, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    // The form has no Resources, so its F1 has to be looked up in those of the page that draws it.
    builder.addStream(7, "/Subtype /Form /BBox [0 0 200 200]", "BT /F1 12 Tf 20 100 Td (Form) Tj ET");
    builder.addXRefTable("/Size 8 /Root 1 0 R");
    ASSERT_EQ(scan(builder.bytes()), QdPdfScanDrawn);
    EXPECT_EQ(delegate.text(), "PageForm");
}

// Without font metrics a character has no box: its origin decides.
TEST_F(PdfScannerPageTest, ACharacterWithoutMetricsIsJudgedByItsOrigin) {
    // The empty page is scanned only to get a page object with a box of 200 by 200.
    ASSERT_EQ(scan(onePagePdf("")), QdPdfScanDrawn);
    const QdPdfVisibleArea area(*page);
    EXPECT_EQ(area.box(), (PdfBox{0, 0, 200, 200}));
    // No font is set in this state, which is what leaves the character without metrics.
    PdfGraphicsState state{PdfBox{0, 0, 200, 200}, 0};
    state.fontSize = 12;
    state.setTextMatrix({1, 0, 0, 1, 195, 100});
    EXPECT_TRUE(area.showsCharacter(state, 10, 0));
    state.setTextMatrix({1, 0, 0, 1, 201, 100});
    EXPECT_FALSE(area.showsCharacter(state, 10, 0));
    state.setTextMatrix({1, 0, 0, 1, 100, -1});
    EXPECT_FALSE(area.showsCharacter(state, 10, 0));
    // An area made without a page has no limits: it shows the same character at y -1 that was just
    // refused.
    EXPECT_TRUE(QdPdfVisibleArea().showsCharacter(state, 10, 0));
}

// The hook runs after each reported character and raises the flag at the second, so c is held back
// although it belongs to the same Tj. The scan still ends with the ordinary result, so a caller
// cannot tell from it that it was cancelled.
TEST_F(PdfScannerPageTest, StopsReportingOnceCancelled) {
    delegate.afterText = [this] { cancel = delegate.chars.size() >= 2; };
    ASSERT_EQ(scan(onePagePdf("BT /F1 12 Tf 10 10 Td (abcdef) Tj (ghij) Tj ET 0 0 5 5 re f")), QdPdfScanDrawn);
    EXPECT_EQ(delegate.text(), "ab");
    EXPECT_TRUE(delegate.paths.empty());
}

// The file error must be told apart from the general failure although std::ios_base::failure
// derives from std::runtime_error, so the more special type has to be handled first.
TEST_F(PdfScannerPageTest, ExceptionsEndTheScanWithTheirResult) {
    struct Case {
        std::function<void()> thrower;
        int result;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, QdPdfScanOutOfMemory},
        {[] { throw std::ios_base::failure("disk"); }, QdPdfScanFileError},
        {[] { throw std::runtime_error("odd"); }, QdPdfScanFailed},
    };
    for (const Case& c : cases) {
        delegate = RecordingDelegate();
        // The hook is set after the delegate is replaced, since the assignment would wipe it out.
        delegate.afterText = c.thrower;
        // The exception is thrown inside a delegate call but must come back as a result code and
        // not leave the scan.
        EXPECT_EQ(scan(onePagePdf("BT /F1 12 Tf 10 10 Td (abc) Tj ET 0 0 5 5 re f")), c.result);
        EXPECT_EQ(delegate.text(), "a");  // what came before the failure stands
        EXPECT_TRUE(delegate.paths.empty());
    }
}

}  // namespace

// Without an exporter of its own the scanner writes its images itself,
// named alike on every run of a page and differently on another page; the
// reported size is the file's.
TEST(PdfScannerImageFiles, ExportsImagesNamedAlikeOnEveryRunOfAPage) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // Both images consist of the same six bytes, once as 2 x 1 RGB and once as 3 x 2 gray, so
    // equal data alone must not give them equal names.
    writeFile(folder / "page.pdf",
              onePagePdf("q 20 0 0 10 0 0 cm /Im0 Do Q q 5 0 0 5 50 50 cm BI /W 3 /H 2 /BPC 8 /CS /G ID abcdef EI Q",
                         "/XObject <</Im0 10 0 R>>", {},
                         {{10,
                           {"/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                            "/ColorSpace /DeviceRGB",
                            "abcdef"}}}));
    QdPdfDocument document(text((folder / "page.pdf").string()), nullptr, nullptr, nullptr);
    ASSERT_TRUE(document.isOk());
    // Each run has a delegate, a scanner and a work folder of its own, so nothing but the naming
    // rule can make two runs agree. The page scanned is the same each time and only the index
    // passed with it changes.
    auto namesOfRun = [&](const char* work, int pageIndex) {
        RecordingDelegate delegate;
        QdPdfScanner scanner(&delegate, text((folder / work).string()), QdCancelHandle::none());
        EXPECT_EQ(scanner.scanPageAtIndex(document.getPage(1), pageIndex, false, true), QdPdfScanDrawn);
        std::vector<std::string> names;
        for (const QdRef<QdPdfXObjectImage>& image : delegate.images) {
            // The folder differs from run to run, so just the file name is kept for comparison.
            names.push_back(std::filesystem::path(image->filePath()->UTF8String()).filename().string());
        }
        // The ASSERT macros return without a value and cannot be used in a lambda that returns the
        // names, so this test guards the indexing.
        if (delegate.images.size() == 2) {
            // The first image is drawn 20 units wide but has 2 samples across, and the size of the
            // file is the one reported.
            EXPECT_FLOAT_EQ(delegate.images[0]->pixelWidth, 2);
            EXPECT_FLOAT_EQ(delegate.images[1]->pixelWidth, 3);
            EXPECT_FLOAT_EQ(delegate.images[1]->pixelHeight, 2);
        }
        return names;
    };
    const std::vector<std::string> first = namesOfRun("one", 1);
    ASSERT_EQ(first.size(), 2u);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(first[0].rfind("IMG_Im0_", 0), 0u);
    EXPECT_EQ(first[1].rfind("IMG_Inline_", 0), 0u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(namesOfRun("two", 1), first);
    // Page 1 is scanned again under index 2, so the index given by the caller goes into the names.
    // The lists count as different as soon as one name differs.
    EXPECT_NE(namesOfRun("three", 2), first);
}

}  // namespace qd_pdf_scanner_test
