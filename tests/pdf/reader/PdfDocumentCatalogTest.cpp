/*
 * Tests how a document's catalog answers for its pages, base URI and embedded files. fileWith
 * writes a complete small file around the objects a test gives, openDocument opens it in a
 * TemporaryFolder, and the checks go through document->catalog(), where pages are numbered from 1.
 * Many of the trees are wrong on purpose; apart from a catalog that cannot be used at all, the
 * document must still open and give a defined result, such as a blank page, a message or an end to
 * a loop.
 */
#include "pdf/reader/PdfDocumentCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfPageObject.h"

namespace pdf_document_catalog_test {

namespace {

// A file whose catalog is object 1 with the extra entries and whose page
// tree root is object 2; the objects are given by number.
std::string fileWith(const std::vector<std::pair<int, std::string>>& objects, const std::string& catalog = "") {
    PdfFileBuilder file;
    file.addObject(1, "<</Type /Catalog /Pages 2 0 R " + catalog + ">>");
    for (const auto& [number, body] : objects) file.addObject(number, body);
    // Size is 100 for each file, also for the deep trees, whose object numbers run to 310.
    file.addXRefTable("/Size 100 /Root 1 0 R");
    return file.bytes();
}

// Brings no Parent and no MediaBox of its own, so a bare page shows what it inherits or, with
// nothing to inherit, the default box [0 0 612 792].
std::string page(const std::string& entries = "") {
    return "<</Type /Page " + entries + ">>";
}

std::vector<double> corners(const PdfBox& box) {
    return {box.x1, box.y1, box.x2, box.y2};
}

}  // namespace

TEST(PdfDocumentCatalogTest, ThePageCountComesFromTheRootOrACount) {
    struct Case {
        const char* name;
        std::string root;
        int pages;
    };
    // A missing Count gives one page. A Count of 0, or one beyond what the file holds, gives way
    // to the number of kids, which is 3 although the file has five objects.
    const Case cases[] = {
        {"Count", "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3>>", 3},
        {"Count 0 with three kids", "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 0>>", 3},
        {"no Count", "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R]>>", 1},
        {"Count beyond the objects of the file", "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 2147483647>>", 3},
        {"a root that is a page", page("/MediaBox [0 0 10 10]"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const auto document = openDocument(folder, fileWith({{2, c.root}, {3, page()}, {4, page()}, {5, page()}}));
        ASSERT_TRUE(document->isOk());
        EXPECT_EQ(document->catalog()->pageCount(), c.pages);
        for (int n = 1; n <= c.pages; ++n) EXPECT_NE(document->catalog()->pageAtIndex(n), nullptr);
    }
}

TEST(PdfDocumentCatalogTest, AWrongRootOrANegativeCountFailsTheCatalog) {
    // The cross-reference table is intact in both files, so the failure comes from the catalog: a
    // negative Count, and a page tree root that is an array instead of a dictionary.
    for (const std::string& root : {std::string("<</Type /Pages /Kids [] /Count -2>>"), std::string("[3 0 R]")}) {
        SCOPED_TRACE(root);
        TemporaryFolder folder;
        const auto document = openDocument(folder, fileWith({{2, root}}));
        EXPECT_FALSE(document->isOk());
        EXPECT_EQ(document->errorCode(), PdfOpenBadCatalog);
    }
}

// Every kid keeps its place, so that the pages after one that cannot be
// read keep their numbers; a kid written in the Kids array is read.
TEST(PdfDocumentCatalogTest, KidsKeepTheirPlacesAndPagesOutsideTheTreeAreBlankAndNotOk) {
    TemporaryFolder folder;
    PdfErrorCapture errors;
    // Count promises 5 pages, but Kids has four places: object 3, a page written in place, object
    // 9, which does not exist, and object 4. The differing box widths tell which page came out at
    // which number.
    const auto document = openDocument(
        folder, fileWith({{2,
                           "<</Type /Pages /Kids [3 0 R <</Type /Page /MediaBox [0 0 350 350]>> 9 0 R 4 0 R] "
                           "/Count 5>>"},
                          {3, page("/MediaBox [0 0 300 300]")},
                          {4, page("/MediaBox [0 0 400 400]")}}));
    ASSERT_TRUE(document->isOk());
    PdfDocumentCatalog& catalog = *document->catalog();
    ASSERT_EQ(catalog.pageCount(), 5);
    EXPECT_EQ(catalog.pageAtIndex(1)->mediaBox().x2, 300);
    const PdfPageObject* direct = catalog.pageAtIndex(2);
    EXPECT_TRUE(direct->isOk());
    EXPECT_EQ(direct->mediaBox().x2, 350);
    const PdfPageObject* missing = catalog.pageAtIndex(3);
    EXPECT_FALSE(missing->isOk());
    EXPECT_EQ(errors.count("Page tree object is wrong type (Null)"), 1);
    EXPECT_EQ(catalog.pageAtIndex(4)->mediaBox().x2, 400);
    // Page 5 is within Count but has no kid. The caller still gets a page object and no null
    // pointer, marked as not ok and with a box smaller than the default.
    const PdfPageObject* blank = catalog.pageAtIndex(5);
    ASSERT_NE(blank, nullptr);
    EXPECT_FALSE(blank->isOk());
    EXPECT_EQ(errors.count("Invalid page count in page tree"), 1);
    EXPECT_EQ(corners(blank->mediaBox()), (std::vector<double>{0, 0, 50, 50}));
    EXPECT_TRUE(blank->contents().isNull());
    EXPECT_EQ(catalog.pageAtIndex(0), nullptr);
    EXPECT_EQ(catalog.pageAtIndex(6), nullptr);
    // A page written in the Kids array has no object number, so its reference is the empty one, as
    // it is for the blank page 5.
    EXPECT_EQ(catalog.pageReference(2), PdfObjectRef{});
    EXPECT_EQ(catalog.pageReference(4), (PdfObjectRef{4, 0}));
    EXPECT_EQ(catalog.pageReference(5), PdfObjectRef{});
}

TEST(PdfDocumentCatalogTest, PagesInheritBoxesRotationAndResources) {
    TemporaryFolder folder;
    // Object 2 is the root, 3 an inner node, 4 and 5 the pages. The nearest value wins: page 4
    // replaces the root's Rotate of 90 with -90, which comes out as -90 + 360 = 270, while page 5
    // has none and keeps 90.
    const auto document = openDocument(
        folder, fileWith({{2,
                           "<</Type /Pages /Kids [3 0 R] /Count 2 /MediaBox [0 0 600 800] /Rotate 90 "
                           "/Resources <</Font <<>>>>>>"},
                          {3, "<</Type /Pages /Kids [4 0 R 5 0 R] /Count 2 /CropBox [10 10 500 700]>>"},
                          {4, page("/CropBox [-10 -10 700 900] /Rotate -90 /Contents 6 0 R")},
                          {5, page("/MediaBox [612 792 0 0] /Resources 7 0 R /Annots [] /TrimBox [1 2 3 4]")},
                          {6, "<</Length 0>>\nstream\n\nendstream"},
                          {7, "<</XObject <<>>>>"}}));
    ASSERT_TRUE(document->isOk());
    const PdfPageObject* first = document->catalog()->pageAtIndex(1);
    ASSERT_TRUE(first && first->isOk());
    EXPECT_EQ(corners(first->mediaBox()), (std::vector<double>{0, 0, 600, 800}));
    EXPECT_EQ(corners(first->cropBox()), (std::vector<double>{0, 0, 600, 800})) << "clamped into the MediaBox";
    EXPECT_TRUE(first->attributes().hasCropBox());
    EXPECT_EQ(first->rotate(), 270);
    ASSERT_TRUE(first->resources().isDictionary());
    EXPECT_NE(first->resources().dictionaryValue()->findEntry("Font"), nullptr);
    EXPECT_TRUE(first->contents().isRef());
    EXPECT_TRUE(first->annots().isNull());

    const PdfPageObject* second = document->catalog()->pageAtIndex(2);
    ASSERT_TRUE(second && second->isOk());
    // Written as [612 792 0 0], the box comes out with its corners sorted.
    EXPECT_EQ(corners(second->mediaBox()), (std::vector<double>{0, 0, 612, 792}));
    EXPECT_EQ(corners(second->cropBox()), (std::vector<double>{10, 10, 500, 700})) << "inherited";
    EXPECT_EQ(corners(second->attributes().trimBox()), (std::vector<double>{1, 2, 3, 4}));
    // Page 5 has no ArtBox, so it gets the CropBox, which itself comes from node 3.
    EXPECT_EQ(corners(second->attributes().artBox()), (std::vector<double>{10, 10, 500, 700}));
    EXPECT_EQ(second->rotate(), 90);
    EXPECT_NE(second->resources().dictionaryValue()->findEntry("XObject"), nullptr);
    EXPECT_TRUE(second->annots().isArray());
}

// A page inherits from the node its Parent names, also when the Kids walk
// came another way: a tree whose Kids skip the node, or a catalog whose
// Pages names the page itself. Without an inherited Resources the page would
// show no word.
TEST(PdfDocumentCatalogTest, PagesInheritThroughTheirParentWhereTheKidsDisagree) {
    const std::string parent =
        "<</Type /Pages /Kids [3 0 R] /Count 1 /Resources <</Font <</F1 8 0 R>>>> /Rotate 90 /Parent 9 0 R>>";
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
        std::vector<double> mediaBox;
    };
    // Object 7 brings Font and Rotate but no MediaBox, so the box shows where the search went on.
    // In the first case Parent leads from 7 to 9, whose 500 beats the 300 of the Kids walk. In the
    // second, 9 names itself and has no box, so the walk's 300 stays. In the last two nothing
    // gives a box and the default remains.
    const Case cases[] = {
        {"Kids that skip the parent",
         {{2, "<</Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300]>>"},
          {3, page("/Parent 7 0 R")},
          {7, parent},
          {9, "<</Type /Pages /Kids [7 0 R] /Count 1 /MediaBox [0 0 500 500]>>"}},
         {0, 0, 500, 500}},
        {"a parent of its own box under a walk of another",
         {{2, "<</Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300]>>"},
          {3, page("/Parent 7 0 R")},
          {7, parent},
          {9, "<</Type /Pages /Parent 9 0 R>>"}},
         {0, 0, 300, 300}},
        {"a catalog that names the page",
         {{2, page("/Parent 7 0 R")}, {7, parent}, {9, "<</Type /Pages /Kids [7 0 R] /Count 1>>"}},
         {0, 0, 612, 792}},
        {"a parent that names itself",
         {{2, page("/Parent 7 0 R")},
          {7,
           "<</Type /Pages /Parent 7 0 R /Resources "
           "<</Font <</F1 8 0 R>>>> /Rotate 90>>"}},
         {0, 0, 612, 792}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const auto document = openDocument(folder, fileWith(c.objects));
        ASSERT_TRUE(document->isOk());
        const PdfPageObject* first = document->catalog()->pageAtIndex(1);
        ASSERT_TRUE(first && first->isOk());
        ASSERT_TRUE(first->resources().isDictionary());
        // Object 8, the font itself, is not in the file; what counts is that the Font entry was
        // inherited.
        EXPECT_NE(first->resources().dictionaryValue()->findEntry("Font"), nullptr);
        EXPECT_EQ(first->rotate(), 90);
        EXPECT_EQ(corners(first->mediaBox()), c.mediaBox);
    }
}

TEST(PdfDocumentCatalogTest, RotationIsBroughtToAQuarterTurn) {
    struct Case {
        const char* rotate;
        int expected;
        bool reported;
    };
    // Angles go to the nearest quarter turn within 0 to 270. 45 is exactly half and goes up to 90;
    // 314 is 3.49 quarters, so 270. 2147483647 leaves 127 after whole turns, 1.41 quarters, so 90;
    // -2147483648 leaves -128, the same as 232, 2.58 quarters, so 270. The value 90.0 is a real
    // number, not an integer, and counts as no rotation without a message.
    for (const Case& c : {Case{"0", 0, false}, Case{"-90", 270, false}, Case{"450", 90, false}, Case{"-720", 0, false},
                          Case{"45", 90, true}, Case{"100", 90, true}, Case{"314", 270, true},
                          Case{"2147483647", 90, true}, Case{"-2147483648", 270, true}, Case{"90.0", 0, false}}) {
        SCOPED_TRACE(c.rotate);
        TemporaryFolder folder;
        PdfErrorCapture errors;
        const auto document = openDocument(folder, fileWith({{2, "<</Type /Pages /Kids [3 0 R] /Count 1>>"},
                                                             {3, page("/Rotate " + std::string(c.rotate))}}));
        ASSERT_TRUE(document->isOk());
        EXPECT_EQ(document->catalog()->pageAtIndex(1)->rotate(), c.expected);
        EXPECT_EQ(errors.count("is not a multiple of 90"), c.reported ? 1 : 0);
    }
}

TEST(PdfDocumentCatalogTest, AReleasedPageIsReadAgain) {
    TemporaryFolder folder;
    const auto document = openDocument(
        folder, fileWith({{2, "<</Type /Pages /Kids [3 0 R] /Count 1>>"}, {3, page("/MediaBox [0 0 80 90]")}}));
    ASSERT_TRUE(document->isOk());
    PdfDocumentCatalog& catalog = *document->catalog();
    const PdfPageObject* first = catalog.pageAtIndex(1);
    // The same pointer comes back, so a page is kept between calls. After the release below, the
    // old pointer is not used again.
    EXPECT_EQ(catalog.pageAtIndex(1), first);
    catalog.releasePage(1);
    // Releasing a page twice, or a number beyond the pages, must do nothing.
    catalog.releasePage(1);
    catalog.releasePage(7);
    const PdfPageObject* again = catalog.pageAtIndex(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(corners(again->mediaBox()), (std::vector<double>{0, 0, 80, 90}));
    EXPECT_EQ(again->number(), 1);
}

TEST(PdfDocumentCatalogTest, LoopingAndDeepTreesEnd) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
        const char* report;
    };
    std::vector<std::pair<int, std::string>> deep;
    // Objects 10 to 309 are nodes whose one kid is the next number, and object 310 is the page,
    // 301 levels below the root.
    constexpr int kLevels = 300;
    for (int level = 0; level < kLevels; ++level) {
        deep.emplace_back(10 + level, "<</Type /Pages /Kids [" + std::to_string(11 + level) + " 0 R] /Count 1>>");
    }
    deep.emplace_back(10 + kLevels, page());
    deep.emplace_back(2, "<</Type /Pages /Kids [10 0 R] /Count 1>>");
    std::vector<std::pair<int, std::string>> deepUncounted = deep;
    // The root was appended last, so back() is the root. Its Count of 0 makes the catalog count
    // the pages itself, which sends the counting down the deep chain too.
    deepUncounted.back().second = "<</Type /Pages /Kids [10 0 R] /Count 0>>";
    const Case cases[] = {
        {"a kid naming the root",
         {{2, "<</Type /Pages /Kids [3 0 R] /Count 2>>"},
          {3, "<</Type /Pages /Kids [2 0 R 4 0 R] /Count 2>>"},
          {4, page()}},
         "Loop in Pages tree"},
        {"a kid naming itself, counted",
         {{2, "<</Type /Pages /Kids [3 0 R 2 0 R 3 0 R] /Count 0>>"}, {3, page()}},
         nullptr},
        {"a chain deeper than the limit", deep, "Page tree too deep"},
        {"a chain deeper than the limit, counted", deepUncounted, "Page tree too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        PdfErrorCapture errors;
        const auto document = openDocument(folder, fileWith(c.objects));
        ASSERT_TRUE(document->isOk());
        PdfDocumentCatalog& catalog = *document->catalog();
        for (int n = 1; n <= catalog.pageCount(); ++n) EXPECT_NE(catalog.pageAtIndex(n), nullptr);
        // At least one message, since more than one request may meet the same fault. A case with a
        // null report only has to end.
        if (c.report) {
            EXPECT_GE(errors.count(c.report), 1);
        }
    }
}

TEST(PdfDocumentCatalogTest, TheBaseUriComesFromTheCatalogOrTheFileFolder) {
    TemporaryFolder folder;
    const std::string tree = "<</Type /Pages /Kids [] /Count 0>>";
    const auto named = openDocument(folder, fileWith({{2, tree}}, "/URI <</Base (http://example.org/)>>"));
    ASSERT_TRUE(named->isOk());
    EXPECT_STREQ(named->catalog()->baseUri().data(), "http://example.org/");
    const auto fromFile = openDocument(folder, fileWith({{2, tree}}, "/URI <</Base ()>>"));
    ASSERT_TRUE(fromFile->isOk());
    // The fallback is the folder of the opened file, not the path of the file itself.
    EXPECT_EQ(std::string(fromFile->catalog()->baseUri().data()), "file://localhost" + folder.path().string());
}

TEST(PdfDocumentCatalogTest, EmbeddedFilesComeFromTheNameTreeAndAttachments) {
    TemporaryFolder folder;
    // The name tree starts at object 4, whose Kids names object 4 again before the leaf, object 5,
    // so the walk has to pass over the repeated node and go on.
    const auto document = openDocument(
        folder, fileWith({{2, "<</Type /Pages /Kids [3 0 R] /Count 1>>"},
                          {3, page("/Annots [<</Subtype /FileAttachment /FS <</EF <</F 9 0 R>>>> /Contents (note)>> "
                                   "<</Subtype /Link>>]")},
                          {4, "<</Kids [4 0 R 5 0 R]>>"},
                          {5,
                           "<</Names [(a) <</UF <FEFF00E9> /EF <</F 8 0 R>>>> (b) <</F <80> /EF <</F 7 0 R>>>> "
                           "(c) <</EF <</F (not a reference)>>>>]>>"}},
                         "/Names <</EmbeddedFiles 4 0 R>>"));
    ASSERT_TRUE(document->isOk());
    // The name tree's files come first, then the page's attachment. Entry c is left out because
    // its F is no reference, and the Link annotation is no attachment. Objects 7, 8 and 9 are not
    // in the file, so the list needs their numbers but not their streams.
    const std::vector<PdfEmbeddedFile>& files = document->catalog()->embeddedFiles();
    ASSERT_EQ(files.size(), 3u);
    // FEFF marks UTF-16 with the high byte first, so the name is the single character 00E9.
    EXPECT_EQ(files[0].name, (std::vector<uint32_t>{0xE9}));
    EXPECT_EQ(files[0].refNumber, 8);
    // Without that mark the byte is read in PDFDocEncoding, where 80 is the bullet, U+2022.
    EXPECT_EQ(files[1].name, (std::vector<uint32_t>{0x2022}));
    // The attachment has no file name, so its Contents text serves as the name.
    EXPECT_EQ(files[2].name, (std::vector<uint32_t>{'n', 'o', 't', 'e'}));
    EXPECT_EQ(files[2].refNumber, 9);
}

// Both trees are walked down their Kids to the leaves, each node once and
// no deeper than the limit; only the name tree's walk reports its end (the
// page tree's is reported when its pages are read).
TEST(PdfDocumentCatalogTest, EmbeddedFileWalksReachTheLeavesWithinTheDepthLimit) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
        size_t files;
        int tooDeepReports;
    };
    const std::string attachment = "<</Subtype /FileAttachment /FS <</EF <</F 9 0 R>>>>>>";
    const std::string leaf = "<</Names [(a) <</EF <</F 8 0 R>>>>]>>";
    std::vector<std::pair<int, std::string>> deepNames = {{2, "<</Type /Pages /Kids [] /Count 0>>"},
                                                          {4, "<</Kids [10 0 R]>>"}};
    std::vector<std::pair<int, std::string>> deepPages = {{3, page("/Annots [" + attachment + "]")}};
    // One node more than the limit, so both walks have to stop before they reach the leaf or the
    // page, and no file is found.
    const int levels = PdfDocumentCatalog::kMaxTreeDepth + 1;
    for (int level = 0; level < levels; ++level) {
        const std::string kid = std::to_string(level + 1 == levels ? 5 : 11 + level);
        deepNames.emplace_back(10 + level, "<</Kids [" + kid + " 0 R]>>");
        deepPages.emplace_back(10 + level, "<</Type /Pages /Kids [" + std::to_string(11 + level) + " 0 R] /Count 1>>");
    }
    deepNames.emplace_back(5, leaf);
    // Must come before the root is appended, while back() is still the chain's last node. The loop
    // made that node name a number without an object; now it leads to page 3.
    deepPages.back().second = "<</Type /Pages /Kids [3 0 R] /Count 1>>";
    deepPages.emplace_back(2, "<</Type /Pages /Kids [10 0 R] /Count 1>>");
    // The page tree case has no object 4, so its 0 concerns attachments alone. In the last case
    // the leaf gives one file, and the annotation named by both pages is listed once, which makes
    // 2.
    const Case cases[] = {
        {"a name tree deeper than the limit", deepNames, 0, 1},
        {"a page tree deeper than the limit", deepPages, 0, 0},
        {"one attachment on two pages of an inner node",
         {{2, "<</Type /Pages /Kids [6 0 R] /Count 2>>"},
          {6, "<</Type /Pages /Kids [3 0 R 7 0 R] /Count 2>>"},
          {3, page("/Annots [11 0 R]")},
          {7, page("/Annots [11 0 R]")},
          {11, attachment},
          {4, "<</Kids [5 0 R]>>"},
          {5, leaf}},
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        PdfErrorCapture errors;
        const auto document = openDocument(folder, fileWith(c.objects, "/Names <</EmbeddedFiles 4 0 R>>"));
        ASSERT_TRUE(document->isOk());
        EXPECT_EQ(document->catalog()->embeddedFiles().size(), c.files);
        EXPECT_EQ(errors.count("Embedded file tree too deep"), c.tooDeepReports);
    }
}

}  // namespace pdf_document_catalog_test
