// The OCR page parser: recognised blocks to runs of the page model, fed
// scripted blocks, and whole pages recognised by the engine from PDFs
// written here.
#include "converter/QdDocxPDFPageParserOCR.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../pdf/fonts/FontTestSupport.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFExporter.h"
#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdColor.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace qd_docx_pdf_page_parser_ocr_test {

namespace {

namespace fs = std::filesystem;

// One page per entry: its media box size, /Rotate and content (in Helvetica
// /F1), in order.
struct PageSpec {
    // Width and height go into the MediaBox as they stand, in points and before /Rotate is
    // applied, so a 612 by 792 page with rotate 90 is shown 792 wide.
    float width;
    float height;
    int rotate;
    // Raw content stream operators; an empty string gives a blank page.
    std::string content;
};

// Builds the PDF in memory with fixed object numbers: 1 is the catalog, 2 the page tree, 3 the
// font shared by all pages. Page i takes 4 + 2i and its content the number after, so two pages use
// 4 to 7.
std::string documentOf(const std::vector<PageSpec>& pages) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        const int object = 4 + 2 * static_cast<int>(i);
        kids += std::to_string(object) + " 0 R ";
        std::ostringstream page;
        page << "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " << pages[i].width << " " << pages[i].height
             << "] /Rotate " << pages[i].rotate << " /Resources <</Font <</F1 3 0 R>>>> /Contents " << object + 1
             << " 0 R>>";
        builder.addObject(object, page.str());
        builder.addStream(object + 1, "", pages[i].content);
    }
    // The page tree can be written only after the loop, once the kids are known. Its number 2 was
    // already used as /Parent by the pages, which a PDF allows because references go through the
    // cross-reference table.
    builder.addObject(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + ">>");
    // /Size must be one more than the highest object number: one page ends at object 5 and gives
    // 6.
    builder.addXRefTable("/Size " + std::to_string(4 + 2 * pages.size()) + " /Root 1 0 R");
    return builder.bytes();
}

// Makes a block whose word, line and own box coincide, with a 12-point font and English as its
// language. Tests overwrite the fields they are about.
QdRef<QdOCRRecognizedBlock> block(int32_t kind, const char* text, QdRect box, float confidence = 90) {
    QdRef<QdOCRRecognizedBlock> made =
        QdRef<QdOCRRecognizedBlock>::adopt(new QdOCRRecognizedBlock(confidence, kind, text, 3, box, 0, 0));
    made->wordBox = box;
    made->lineRect = box;
    made->fontSize = 12;
    setRecordText(made->recognitionLanguage, "eng");
    return made;
}

// Takes raw pointers, so each caller keeps its own references to the blocks for as long as it
// reads them afterwards.
QdRef<QdArray> arrayOf(std::initializer_list<QdOCRRecognizedBlock*> blocks) {
    QdRef<QdArray> array = QdRef<QdArray>::adopt(new QdArray);
    for (QdOCRRecognizedBlock* item : blocks) array->addObject(item);
    return array;
}

// The cast is unchecked: the caller must name the type that the list really holds, and an index
// within its count.
template <class Run>
Run* runAt(const QdRef<QdArray>& runs, int32_t index) {
    return static_cast<Run*>(runs->objectAtIndex(index));
}

// The words of the page's text runs, each run's text cut at blanks.
std::map<std::string, float> wordSizes(const QdDocxPage* page) {
    // A word that occurs in several runs keeps the size of the last one, so look up words that
    // occur once on the page.
    std::map<std::string, float> words;
    for (QdObject* item : *page->textRuns) {
        const auto* run = static_cast<QdDocxRunText*>(item);
        std::istringstream text(run->text()->UTF8String());
        for (std::string word; text >> word;) words[word] = run->runProperties.size;
    }
    return words;
}

// Holds what a parser needs to live: options, cancel flag, opened PDF and output document. Tests
// call open() first, then either feed scripted blocks to a parser from parserAt() or let
// parsePageOCR() do the whole page.
class OCRPageParserTest : public testing::Test {
protected:
    OCRPageParserTest() {
        useFontStore();
        // Set explicitly because the confidence test places its blocks right at this limit.
        options.ocrOptions->minimumConfidence = 10.0f;
    }

    // Opens the pages as a document and makes the output document beside it.
    void open(const std::vector<PageSpec>& pages, const char* format = "docx") {
        // A file of its own for each document a test opens.
        const fs::path input = folder / ("in" + std::to_string(++opened) + ".pdf");
        writeFile(input, documentOf(pages));
        pdf = std::make_unique<QdPdfDocument>(QdString::stringWithUTF8String(input.c_str()), nullptr, nullptr, nullptr);
        ASSERT_TRUE(pdf->isOk());
        // The page count given to the output document matches the pages written to the PDF.
        output = std::make_unique<QdDocxDocument>(QdString::stringWithUTF8String(format),
                                                  QdString::stringWithUTF8String((folder / "out.docx").c_str()),
                                                  static_cast<int32_t>(pages.size()));
        // Made here so that pictures can be saved, and so that listing the folder works in tests
        // where nothing is written; a directory iterator throws on a missing folder.
        fs::create_directories(mediaFolder());
    }

    // Reads the output document, so it can be used only after open().
    fs::path mediaFolder() const { return fs::path(output->workFolder()->UTF8String()) / "tempMedia"; }

    // A parser with page 1 set up for a picture of it at `dpi`.
    std::unique_ptr<QdDocxPDFPageParserOCR> parserAt(int32_t dpi, bool plain = false) {
        auto parser = std::make_unique<QdDocxPDFPageParserOCR>(output.get(), &options, cancelHandle);
        // Sets the page up without rendering or recognising it, which lets tests hand their own
        // blocks to collectRecognizedBlocks(). The last flag asks for plain text, where pictures
        // are left out.
        parser->beginPage(pdf->getPage(1), 1, true, true, plain);
        // Block boxes are in pixels of a picture at this resolution and become points by 72 / dpi:
        // 300 pixels at 300 dpi are 72 points.
        parser->setImageResolution(dpi);
        return parser;
    }

    // Members are destroyed in reverse order, so the pool goes last and the folder outlives the
    // two documents whose files lie in it. Keep both ahead of them.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    QdPDFOptions options;
    std::atomic<bool> cancel{false};
    // Points at the flag above, which must therefore be declared first. A test that sets the flag
    // cancels every parser made with this handle.
    const QdCancelHandle cancelHandle{&cancel};
    std::unique_ptr<QdPdfDocument> pdf;
    std::unique_ptr<QdDocxDocument> output;
    int opened = 0;
};

// Blank US Letter page; at 300 dpi its picture would be 2550 by 3300 pixels.
const PageSpec kLetterPage{612, 792, 0, ""};

// The comparison is strict: with the minimum at 10, a confidence of exactly 10 is dropped and
// 10.01 is kept.
TEST_F(OCRPageParserTest, ABlockMustBeAboveTheMinimumConfidence) {
    open({kLetterPage});
    auto parser = parserAt(300);
    QdRef<QdOCRRecognizedBlock> atMinimum = block(kOCRBlockText, "dropped", {100, 100, 200, 50}, 10.0f);
    QdRef<QdOCRRecognizedBlock> above = block(kOCRBlockText, "kept", {100, 200, 200, 50}, 10.01f);
    parser->collectRecognizedBlocks(arrayOf({atMinimum.get(), above.get()}).get(), nullptr);
    ASSERT_EQ(parser->page->textRuns->count(), 1);
    // The parser ends the word's text with a blank, hence the space in the expected string.
    EXPECT_STREQ(runAt<QdDocxRunText>(parser->page->textRuns, 0)->text()->UTF8String(), "kept ");
}

TEST_F(OCRPageParserTest, AWordBecomesARunInPoints) {
    open({kLetterPage});
    auto parser = parserAt(300);
    // At 300 dpi a pixel is 0.24 points, so x 300 becomes 72, y 600 becomes 144 and width 250
    // becomes 60.
    QdRef<QdOCRRecognizedBlock> word = block(kOCRBlockText, "Word", {300, 600, 250, 60});
    // Font sizes of blocks are in points already: 14 must come out as 14, not multiplied by 0.24
    // like the box.
    word->fontSize = 14;
    word->baselineX1 = 300;
    word->baselineY1 = 648;
    word->isBold = true;
    word->blockTextColor = (new QdColor)->initWithRGBA(255, 0, 0, 255);
    parser->collectRecognizedBlocks(arrayOf({word.get()}).get(), nullptr);
    ASSERT_EQ(parser->page->textRuns->count(), 1);
    const QdDocxRunText* run = runAt<QdDocxRunText>(parser->page->textRuns, 0);
    EXPECT_TRUE(run->isRecognized);
    EXPECT_NEAR(run->frame().x, 72, 1e-3);
    EXPECT_NEAR(run->frame().y, 144, 1e-3);
    EXPECT_NEAR(run->width, 60, 1e-3);
    // The baseline comes from the block's own baseline, 648 × 0.24, and not from the bottom of its
    // box, which would be 158.4.
    EXPECT_NEAR(run->baselineY(), 155.52, 1e-3);
    EXPECT_EQ(run->runProperties.size, 14.0f);
    EXPECT_TRUE(run->runProperties.bold);
    // The run counts colour from 0 to 255.
    EXPECT_EQ(run->runProperties.color.red, 255);
    EXPECT_STREQ(run->runProperties.fontNames[0], "Arial");
}

TEST_F(OCRPageParserTest, RulesKeepTheirThicknessInPointsAndAtLeastATenth) {
    // Two pixels at 300 dpi are 0.48 points and pass unchanged. One pixel at 1200 dpi is 0.06
    // points and is raised to the least width of 0.1.
    const struct {
        int32_t dpi;
        float pixels;
        float points;
    } cases[] = {{300, 2, 0.48f}, {1200, 1, 0.1f}};
    open({kLetterPage});
    for (const auto& example : cases) {
        auto parser = parserAt(example.dpi);
        QdRef<QdOCRRecognizedBlock> rule = block(kOCRBlockRulingLine, "", {0, 100, 600, example.pixels});
        // Block type 12 is a horizontal rule and 13 a vertical one; the parser picks the kind of
        // path from it.
        rule->blockType = 12;
        rule->thickness = example.pixels;
        parser->collectRecognizedBlocks(arrayOf({rule.get()}).get(), nullptr);
        ASSERT_EQ(parser->page->paths->count(), 1) << example.dpi;
        const QdDocxPathInfo* info = runAt<QdDocxRunPath>(parser->page->paths, 0)->pathInfo();
        EXPECT_NEAR(info->lineWidth, example.points, 1e-3) << example.dpi;
        // The height of the path follows the same limit as the line width, so a thin rule is not
        // left with a height of 0.06.
        EXPECT_NEAR(info->height, example.points, 1e-3) << example.dpi;
        EXPECT_TRUE(info->stroked);
        EXPECT_EQ(runAt<QdDocxRunPath>(parser->page->paths, 0)->kind, QdDocxRunPath::HorizontalLine);
    }
}

TEST_F(OCRPageParserTest, TheSpaceWidthFollowsTheLanguage) {
    // With the 12-point font of the helper, a space is a third of the size for German, half for
    // Spanish and the full size for Korean. Monospaced text takes the full size even in English.
    const struct {
        const char* language;
        bool monospace;
        float width;
    } cases[] = {{"deu", false, 4}, {"kor", false, 12}, {"spa", false, 6}, {"eng", true, 12}};
    open({kLetterPage});
    for (const auto& example : cases) {
        auto parser = parserAt(300);
        QdRef<QdOCRRecognizedBlock> word = block(kOCRBlockText, "x", {100, 100, 50, 50});
        setRecordText(word->recognitionLanguage, example.language);
        word->isMonospace = example.monospace;
        parser->collectRecognizedBlocks(arrayOf({word.get()}).get(), nullptr);
        // The width is written back to the block as well as passed to the run, so both are
        // checked.
        EXPECT_FLOAT_EQ(word->spaceWidth, example.width) << example.language;
        EXPECT_FLOAT_EQ(runAt<QdDocxRunText>(parser->page->textRuns, 0)->spaceWidth, example.width);
    }
}

// Adds a picture of one colour for the parser to cut picture blocks from. It is larger than the
// 100-point pages of these tests, so a block can lie off the page and still have pixels.
class PictureBlockTest : public OCRPageParserTest {
protected:
    PictureBlockTest() {
        image = pixCreate(400, 400, 32);
        pixSetAllArbitrary(image, 0x8040C000);
    }
    ~PictureBlockTest() override { pixDestroy(&image); }

    // The order of a directory listing is unspecified, so tests count the names or ask for a file
    // by its path.
    std::vector<std::string> mediaFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mediaFolder())) names.push_back(entry.path().filename());
        return names;
    }

    PIX* image = nullptr;
};

// A 100 × 100 point page at 72 dpi: 100 pixels of a 400-pixel picture.
TEST_F(PictureBlockTest, APictureOffThePageKeepsOnlyItsFile) {
    open({{100, 100, 0, ""}});
    auto parser = parserAt(72);
    QdRef<QdOCRRecognizedBlock> inside = block(kOCRBlockPicture, "", {10, 10, 50, 40}, 100);
    // The word index becomes the last number of the file name, as in image-1-1.png, so two
    // pictures on a page need different ones.
    inside->wordIndex = 1;
    // From 200 to 260 the box is past the 100-point page but inside the 400-pixel picture: the
    // file can be written, yet no run may be placed.
    QdRef<QdOCRRecognizedBlock> outside = block(kOCRBlockPicture, "", {200, 200, 60, 60}, 100);
    outside->wordIndex = 2;
    parser->collectRecognizedBlocks(arrayOf({inside.get(), outside.get()}).get(), image);
    EXPECT_EQ(mediaFiles().size(), 2u);
    EXPECT_TRUE(fs::exists(mediaFolder() / "image-1-2.png"));
    ASSERT_EQ(parser->page->images->count(), 1);
    const QdDocxRunImage* run = runAt<QdDocxRunImage>(parser->page->images, 0);
    EXPECT_EQ(fs::path(run->imageFile->UTF8String()), mediaFolder() / "image-1-1.png");
    EXPECT_TRUE(run->isRecognized);
    // At 72 dpi pixels and points are the same, so the width stays 50.
    EXPECT_EQ(run->frame().width, 50);
}

TEST_F(PictureBlockTest, PlainTextMakesNoPictures) {
    open({{100, 100, 0, ""}}, "txt");
    // The block below is the one that gives a file and a run in the test above; the plain flag and
    // the txt format make the difference here.
    auto parser = parserAt(72, true);
    QdRef<QdOCRRecognizedBlock> picture = block(kOCRBlockPicture, "", {10, 10, 50, 40}, 100);
    parser->collectRecognizedBlocks(arrayOf({picture.get()}).get(), image);
    EXPECT_TRUE(mediaFiles().empty());
    EXPECT_EQ(parser->page->images->count(), 0);
}

// The model's page is at most 1583 points long: a 3000 × 2000 point page is
// scaled by 0.5277, and its recognised runs with it.
TEST_F(OCRPageParserTest, AHugePageKeepsItsRunsOnThePage) {
    open({{3000, 2000, 0, ""}});
    auto parser = parserAt(300);
    // The longer side decides: 3000 points become 1583, and the 2000-point side becomes about
    // 1055.3 by the same factor.
    const float scale = 1583.0f / 3000;
    EXPECT_NEAR(parser->cropBox.width, 1583, 1e-2);
    EXPECT_NEAR(parser->page->pageHeight(), 2000 * scale, 1e-2);
    // The bottom right corner of a 12500 × 8333 pixel picture.
    QdRef<QdOCRRecognizedBlock> word = block(kOCRBlockText, "corner", {12000, 8000, 450, 300});
    // On a scaled page the font size shrinks with everything else, 40 to about 21.1, although it
    // is not converted from pixels.
    word->fontSize = 40;
    QdRef<QdOCRRecognizedBlock> rule = block(kOCRBlockRulingLine, "", {12400, 100, 8, 8000});
    rule->blockType = 13;
    rule->thickness = 8;
    parser->collectRecognizedBlocks(arrayOf({word.get(), rule.get()}).get(), nullptr);

    // Uniting a frame with the page gives the page back only if the frame lies wholly inside it,
    // which checks all four edges at once.
    const QdRect page{0, 0, parser->page->pageWidth(), parser->page->pageHeight()};
    const QdDocxRunText* run = runAt<QdDocxRunText>(parser->page->textRuns, 0);
    EXPECT_EQ(rectUnion(run->frame(), page), page) << "the word lies on the page";
    // The word's right edge is 12000 + 450 = 12450 pixels, 2988 points on the original page and
    // about 1576.7 on the scaled one. Without the factor it would lie far beyond 1583.
    EXPECT_NEAR(run->frame().x + run->frame().width, (12450 / 300.0f * 72) * scale, 1e-2);
    EXPECT_NEAR(run->runProperties.size, 40 * scale, 1e-3);
    const QdDocxRunPath* path = runAt<QdDocxRunPath>(parser->page->paths, 0);
    EXPECT_EQ(rectUnion(path->pathFrame, page), page) << "the rule lies on the page";
    // Eight pixels are 1.92 points, about 1.01 once scaled.
    EXPECT_NEAR(path->pathInfo()->lineWidth, 8 / 300.0f * 72 * scale, 1e-3);
}

// A page that cannot be rendered (here: at 0 dpi) would come out blank.
TEST_F(OCRPageParserTest, APageWithoutAPictureFails) {
    // The parser reads the options through a pointer, and parsePageOCR() renders at this value.
    options.ocrOptions->dpi = 0;
    open({kLetterPage});
    QdDocxPDFPageParserOCR parser(output.get(), &options, cancelHandle);
    EXPECT_FALSE(parser.parsePageOCR(pdf->getPage(1), 1, true, true, false));
    // The reason joins the parser's own sentence to the message from the drawing step, so a change
    // to either wording shows here.
    EXPECT_EQ(parser.failureReason(), "Page 1 could not be rendered for recognition: page 1 cannot be drawn at 0 dpi.");
}

// Recognition by the engine. A parser that keeps the words of its runs as
// they are made (the layout then gathers them into lines), and can cancel
// the conversion at the engine's first progress report.
class RecordingParser : public QdDocxPDFPageParserOCR {
public:
    using QdDocxPDFPageParserOCR::QdDocxPDFPageParserOCR;

    // Called with the recognised blocks. The base class must run first, as it turns them into the
    // runs whose words are read here; after parsePageOCR() the layout has already regrouped them.
    void ProcessProgress(QdOCRTesseractAPI* api, int32_t pageIndex, QdArray* blocks) override {
        QdDocxPDFPageParserOCR::ProcessProgress(api, pageIndex, blocks);
        words = wordSizes(page);
    }
    // The overload for progress numbers. Without a flag to set it does nothing.
    void ProcessProgress(QdOCRTesseractAPI*, int32_t, int32_t) override {
        if (cancelOnProgress) cancelOnProgress->store(true);
    }

    std::map<std::string, float> words;
    std::atomic<bool>* cancelOnProgress = nullptr;
};

// Lines of 20-point text, black on white, then white on a dark band.
std::string textLines(float x, float y) {
    // The four dark lines have baselines 26 points apart from y down to y - 78. The band covers y
    // - 150 to y - 100, clear of them, and holds the white line at y - 132.
    std::ostringstream content;
    content << "BT /F1 20 Tf " << x << " " << y << " Td 26 TL (Recognition reads these printed words) Tj"
            << " T* (from a picture of the page alone) Tj T* (and every line keeps its size) Tj"
            << " T* (quick brown foxes jump over lazy dogs) Tj ET"
            << " 0.1 0.1 0.3 rg " << x - 10 << " " << y - 150 << " 420 50 re f"
            << " 1 g BT /F1 20 Tf " << x << " " << y - 132 << " Td (White letters stand out) Tj ET";
    return content.str();
}

// Words from each of the five lines, so a line lost in recognition is noticed; the last two come
// from the dark band.
const std::vector<std::string> kShownWords = {"Recognition", "printed", "picture", "every",  "keeps",
                                              "brown",       "foxes",   "White",   "letters"};

class OCREngineTest : public OCRPageParserTest {
protected:
    // Recognises page 1; the words of its runs, with their sizes.
    bool recognise(RecordingParser& parser) { return parser.parsePageOCR(pdf->getPage(1), 1, true, true, false); }

    // Call it after recognise(), which fills the words. Sizes are estimated from the picture, so
    // anything from 16 to 24 points passes for the 20 that were drawn.
    void expectShownWords(const RecordingParser& parser) {
        for (const std::string& word : kShownWords) {
            const auto found = parser.words.find(word);
            ASSERT_NE(found, parser.words.end()) << word;
            EXPECT_NEAR(found->second, 20, 4) << word;
        }
    }
};

TEST_F(OCREngineTest, WordsComeBackWithTheirSizes) {
    open({{612, 792, 0, textLines(72, 700)}});
    RecordingParser parser(output.get(), &options, cancelHandle);
    ASSERT_TRUE(recognise(parser)) << parser.failureReason();
    expectShownWords(parser);
    EXPECT_EQ(parser.failureReason(), "");
    EXPECT_FALSE(parser.engineModeFellBack());
    // Sections appear once the layout has run, which the cancel test uses the other way round.
    EXPECT_GT(parser.page->sections->count(), 0) << "the layout ran";
}

TEST_F(OCREngineTest, TurnedPagesReadUprightWithPreProcessing) {
    options.ocrOptions->isScanPreProcess = true;
    // The expected size is that of the upright page for both turns, since pre-processing turns the
    // picture back before the runs are made.
    const struct {
        int rotate;
        float width;
        float height;
    } cases[] = {{90, 612, 792}, {180, 612, 792}};
    for (const auto& example : cases) {
        // Replaces the documents of the previous pass. The parser of that pass has gone out of
        // scope by then, so nothing still points at them.
        open({{612, 792, example.rotate, textLines(72, 700)}});
        RecordingParser parser(output.get(), &options, cancelHandle);
        ASSERT_TRUE(recognise(parser)) << parser.failureReason();
        expectShownWords(parser);
        // Shown turned, the page is 792 wide; upright it is 612 again.
        EXPECT_NEAR(parser.cropBox.width, example.width, 0.5) << example.rotate;
        EXPECT_NEAR(parser.page->pageWidth(), example.width, 0.5) << example.rotate;
        EXPECT_NEAR(parser.page->pageHeight(), example.height, 0.5) << example.rotate;
    }
}

TEST_F(OCREngineTest, AnEngineModeWithoutModelsFallsBack) {
    options.ocrOptions->engineMode = 0;
    open({{612, 792, 0, textLines(72, 700)}});
    RecordingParser parser(output.get(), &options, cancelHandle);
    ASSERT_TRUE(recognise(parser)) << parser.failureReason();
    // The fallback is a success, reported apart from failures: the mode asked for stays readable
    // as 0 and the words still come back.
    EXPECT_TRUE(parser.engineModeFellBack());
    EXPECT_EQ(parser.requestedEngineMode(), 0);
    expectShownWords(parser);
}

TEST_F(OCREngineTest, ACancelDuringRecognitionSkipsTheLayout) {
    open({{612, 792, 0, textLines(72, 700)}});
    RecordingParser parser(output.get(), &options, cancelHandle);
    // The same flag the cancel handle points at, so the parser sees the cancel while the engine is
    // still working.
    parser.cancelOnProgress = &cancel;
    EXPECT_FALSE(recognise(parser));
    // Nothing else sets the flag in this test, so it also proves that recognition got as far as a
    // progress report.
    EXPECT_TRUE(cancel.load()) << "the engine reported progress";
    EXPECT_EQ(parser.failureReason(), "") << "a cancel is no failure";
    EXPECT_EQ(parser.page->sections->count(), 0);
}

// The exporter checks the language data before it makes anything: without
// it every page would come out blank.
TEST(OCRExporterTest, MissingLanguageDataFailsTheBeginStep) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // This folder offers English alone, so the German asked for below is missing whatever the
    // machine has installed.
    fs::create_directories(folder / "tessdata");
    fs::create_symlink("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata", folder / "tessdata/eng.traineddata");
    setenv("VERDOCTA_TESSDATA", (folder / "tessdata").c_str(), 1);
    QdPDFOptions options;
    options.isOCREnabled = true;
    options.ocrOptions->setLanguages("eng+deu");
    QdDocxPDFExporter exporter;
    // The exporter is given a pointer, so the options are declared before it and outlive it.
    exporter.options = &options;
    // The outputs folder is deliberately not created: its absence at the end shows that the check
    // came before any file work.
    const fs::path output = folder / "outputs" / "scan.docx";
    EXPECT_FALSE(exporter.convertPDFBegin(QdString::stringWithUTF8String("docx"),
                                          QdString::stringWithUTF8String(output.c_str()), 1));
    // The variable holds for the whole process; it is cleared before the checks so that later
    // tests find their usual language data.
    unsetenv("VERDOCTA_TESSDATA");
    // The message has to name the missing language and the package that brings it, not just report
    // a failure.
    EXPECT_NE(exporter.failureMessage().find("deu (install tesseract-ocr-deu)"), std::string::npos)
        << exporter.failureMessage();
    EXPECT_EQ(exporter.document(), nullptr);
    EXPECT_FALSE(fs::exists(output.parent_path())) << "no output folder, no work folder";
}

}  // namespace

}  // namespace qd_docx_pdf_page_parser_ocr_test
