/*
 * Takes documents through the HTML output and checks the package that results: the index, the
 * viewer files, images and thumbnails, in a folder or one zip archive. The fixture puts a small
 * viewer bundle in a temporary folder and holds the conversion options. A conversion runs
 * beginDocument, writes and joins the pages, writes the index, and then finishDocument puts the
 * package at the output path. Several tests break one step on purpose and check the error message
 * and that nothing is left behind. Others skip the document and write single image or text runs
 * through an HTML writer to check their markup and CSS.
 */
#include "docx/model/QdDocxHTMLPackage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CommaDecimalLocale.h"
#include "DocxFragments.h"
#include "PictureRunFixture.h"
#include "StandInPage.h"
#include "TestFiles.h"
#include "WordOptionsScope.h"
#include "docx/model/QdDocxCSSString.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextPath.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_html_package_test {

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A style sheet line longer than any line buffer, so that a cut shows.
const std::string kLongStyleLine = "/* " + std::string(5000, 'x') + " */";
// The first line after a byte-order mark, and lines ending in CR LF.
const std::string kStyleSheet = "\xEF\xBB\xBF.qd-pdf-page { position: relative; }\r\n" + kLongStyleLine + "\r\n";
// Two lines ending in plain LF, so that an inlined script shows the indent on both lines and no
// blank line before the closing tag.
const std::string kScript = "window.pdfViewer = {};\nconsole.log('ready');\n";

// Every file under the folder, relative to it.
std::set<std::string> filesUnder(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are not listed, so an empty one leaves no trace in the set.
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

// The HTML output of a document: the viewer bundle in a folder of the test,
// the options in the conversion context, pages written and joined as the
// converter does.
class HTMLPackageTest : public ::testing::Test {
protected:
    // The three files must be in place before a test begins a document, because beginDocument
    // refuses to start when one of them is missing.
    HTMLPackageTest() : options_(0) {
        writeFile(bundle() / kHTMLViewerStyleSheetName, kStyleSheet);
        writeFile(bundle() / kHTMLViewerScriptName, kScript);
        writeFile(bundle() / kHTMLExampleName, "<!DOCTYPE html><title>example</title>");
    }

    fs::path bundle() const { return folder_ / "bundle"; }
    QdPDF2WordOptions* options() { return options_.wordOptions(); }

    // The bundle folder has to be set before beginDocument, which looks for the viewer files
    // there. `pageCount` is the number of pages the document is made for, which may be more than
    // the test writes.
    std::unique_ptr<QdDocxDocument> makeDocument(const fs::path& output, int32_t pageCount) {
        auto document = std::make_unique<QdDocxDocument>(QdString::stringWithUTF8String("html"),
                                                         QdString::stringWithUTF8String(output.c_str()), pageCount);
        document->setHTMLBundleFolder(bundle().string());
        document->options = options_.options();
        return document;
    }

    // Writes the pages of the positions given, joins them and writes
    // index.html; with `withThumbnails_`, each page's thumbnail first, as the
    // exporter renders it.
    void writePages(QdDocxDocument* document, const std::vector<int32_t>& positions) {
        for (const int32_t position : positions) {
            if (withThumbnails_) {
                char name[32];
                // Position 1 gives IMG_P00001.JPEG, the name the package looks for when it inlines
                // thumbnails. The content need not be a real picture, since it is just copied or
                // encoded.
                snprintf(name, sizeof name, "IMG_P%05d.JPEG", position);
                writeFile(fs::path(document->workFolder()->UTF8String()) / "tempMedia/thumbnails" / name, "jpeg");
            }
            StandInPage page(position, "page " + std::to_string(position));
            // A failure here returns from writePages alone: the pages are then neither joined nor
            // indexed, and the calling test goes on.
            ASSERT_TRUE(document->writePage(&page)) << document->errorMessage();
        }
        document->appendFinishedPages();
        // The size goes into the index as the page width and height, so it must be set before the
        // index is written.
        document->updateMaxPageSize(612.5f, 792.0f);
        writeHTMLIndex(document);
    }

    // A two-page document converted to `output`; answers finishDocument.
    bool convertTwoPages(const fs::path& output, std::string* error = nullptr) {
        auto document = makeDocument(output, 2);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(document->beginDocument()) << document->errorMessage();
        writePages(document.get(), {1, 2});
        const bool finished = document->finishDocument();
        // Copied out now, because the document and its message go when this function returns. It
        // is filled after a success as well.
        if (error) *error = document->errorMessage();
        return finished;
    }

    // Converts with the current options and returns the text of index.html. The counter gives each
    // conversion a new output name, since a document refuses an output path that already exists; a
    // test can therefore call this in a loop.
    std::string convertedIndex() {
        const fs::path output = folder_ / ("doc" + std::to_string(++conversions_) + ".html");
        std::string error;
        EXPECT_TRUE(convertTwoPages(output, &error)) << error;
        return readFile(output / "index.html");
    }

    // Declared first, so it is destroyed last and outlives the folder and the options.
    QdAutoReleasePoolScope pool_;
    TemporaryFolder folder_;
    WordOptionsScope options_;
    int conversions_ = 0;
    bool withThumbnails_ = false;
};

TEST_F(HTMLPackageTest, IndexOfTwoPagesWithTheDefaultsMatchesTheGoldenFile) {
    const std::string index = convertedIndex();
    const std::string golden = readFile(fs::path(QD_TEST_DATA_DIR) / "html/index-two-pages.html");
    // Stops here when the golden text came back empty, instead of comparing the index with
    // nothing.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(index, golden);
}

TEST_F(HTMLPackageTest, TheOutputFolderHasTheModeOfANewFolder) {
    // A new folder gets 0777 without the mask bits, so 027 leaves 0750. A folder first made
    // private, with 0700, and then moved to the output path would show up here.
    const mode_t mask = umask(027);
    const fs::path output = folder_ / "doc.html";
    std::string error;
    const bool converted = convertTwoPages(output, &error);
    // The mask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(mask);
    ASSERT_TRUE(converted) << error;
    struct stat status;
    ASSERT_EQ(stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0750u);
}

TEST_F(HTMLPackageTest, OptionsChangeTheIndexAsTheyShould) {
    struct Case {
        int32_t layoutMode;
        int32_t showNavigationBar;
        int32_t resourceMode;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // What becomes of kStyleSheet when inlined: the byte-order mark is gone, CR LF has become LF,
    // both lines are indented by three tabs, and the long line is whole.
    const std::string inlineStyle =
        "\n\t\t\t.qd-pdf-page { position: relative; }\n\t\t\t" + kLongStyleLine + "\n\t\t</style>";
    const std::string inlineScript = "\n\t\t\t\twindow.pdfViewer = {};\n\t\t\t\tconsole.log('ready');\n\t\t\t</script>";
    const std::string fileStyle = "<link rel=\"stylesheet\" href=\"qd-pdf-viewer.css\"></link>";
    const std::string fileScript = "<script src=\"qd-pdf-viewer.min.js\"></script>";
    const std::string zoom = "pdfViewer.zoomIn()";
    const std::string narrow = "@media (max-width: 576px)";
    // Layout 0 is the exact layout with zoom buttons; 1 and 2 are the text flow with the
    // narrow-screen rule and no zoom, and 1 is also checked for font size buttons. Resource mode 0
    // links the viewer files, while 1 to 3 put them into the index. Without the navigation bar,
    // the panel and the 42px of padding go too.
    const Case cases[] = {
        {0,
         1,
         0,
         {fileStyle, fileScript, "exact-page-layout", zoom, "style=\"padding-top: 42px;\""},
         {inlineStyle, narrow, "text-flow-layout"}},
        {0, 1, 1, {inlineStyle, inlineScript}, {fileStyle, fileScript}},
        {0, 1, 2, {inlineStyle, inlineScript}, {fileStyle, fileScript}},
        {0, 1, 3, {inlineStyle, inlineScript}, {fileStyle, fileScript}},
        {0, 0, 0, {"exact-page-layout"}, {"qd-pdf-navbar", "qd-pdf-panel", "padding-top", zoom}},
        {1,
         1,
         0,
         {"text-flow-layout", narrow, "qd-pdf-navbar-item-center\"></div>", "pdfViewer.increaseFontSize()"},
         {zoom, "exact-page-layout"}},
        {2, 1, 0, {"text-flow-layout", narrow}, {zoom}},
    };
    // Resource modes 2 and 3 read the thumbnails to inline them, and the conversion fails when one
    // is missing.
    withThumbnails_ = true;
    for (const Case& example : cases) {
        options()->layoutMode = example.layoutMode;
        options()->showNavigationBar = example.showNavigationBar;
        options()->htmlResourceMode = example.resourceMode;
        const std::string index = convertedIndex();
        const std::string label = "layout " + std::to_string(example.layoutMode) + ", bar " +
                                  std::to_string(example.showNavigationBar) + ", resources " +
                                  std::to_string(example.resourceMode);
        for (const std::string& part : example.present) EXPECT_TRUE(contains(index, part)) << label << ": " << part;
        for (const std::string& part : example.absent) EXPECT_FALSE(contains(index, part)) << label << ": " << part;
    }
}

// Two images, one listed twice, and a thumbnail per page.
class HTMLPackageContentsTest : public HTMLPackageTest {
protected:
    // Puts images of the given sizes into the work folder and registers them with the document, so
    // it is called after beginDocument. It writes the thumbnails of pages 1 and 2 itself, which is
    // why these tests leave `withThumbnails_` off.
    void addMedia(QdDocxDocument* document, const std::vector<std::pair<std::string, size_t>>& images) {
        const fs::path media = fs::path(document->workFolder()->UTF8String()) / "tempMedia";
        for (const auto& [name, size] : images) {
            // The size alone matters, because it decides whether an image is inlined.
            writeFile(media / name, std::string(size, 'i'));
            const QdRef<QdString> path = stringOf((media / name).string());
            // The call hands over a string that the caller owns; adopting it and dropping the
            // result releases it.
            QdRef<QdString>::adopt(document->addImageRelationship(path.get()));
        }
        for (int32_t position : {1, 2}) writeFile(media / "thumbnails" / thumbnail(position), "jpeg");
    }

    // The four zeros are fixed, so this matches the five-digit name for positions 1 to 9.
    static std::string thumbnail(int32_t position) { return "IMG_P0000" + std::to_string(position) + ".JPEG"; }

    // The package's files, and its index.html through `index`.
    std::set<std::string> convertWithMedia(const std::vector<std::pair<std::string, size_t>>& images,
                                           std::string* index) {
        const fs::path output = folder_ / ("media" + std::to_string(++conversions_) + ".html");
        auto document = makeDocument(output, 2);
        EXPECT_TRUE(document->beginDocument()) << document->errorMessage();
        addMedia(document.get(), images);
        writePages(document.get(), {1, 2});
        EXPECT_TRUE(document->finishDocument()) << document->errorMessage();
        // A finished conversion removes its work folder, though the document can still tell its
        // path.
        EXPECT_FALSE(fs::exists(document->workFolder()->UTF8String()));
        *index = readFile(output / "index.html");
        return filesUnder(output);
    }
};

TEST_F(HTMLPackageContentsTest, EachResourceModeShipsItsFiles) {
    // 20000 bytes is below the inlining limit of 32768 and 50000 is above it, so mode 2 has to
    // treat the two images differently.
    const std::vector<std::pair<std::string, size_t>> images = {
        {"small.png", 20000}, {"large.png", 50000}, {"small.png", 20000}};
    const std::set<std::string> common = {"index.html", "example.html"};
    const std::set<std::string> thumbnails = {"images/thumbnails/" + thumbnail(1), "images/thumbnails/" + thumbnail(2)};
    struct Case {
        int32_t resourceMode;
        std::set<std::string> extra;
        bool inlineThumbnails;
    };
    std::set<std::string> mode0 = {"qd-pdf-viewer.css", "qd-pdf-viewer.min.js", "images/small.png", "images/large.png"};
    mode0.insert(thumbnails.begin(), thumbnails.end());
    std::set<std::string> mode1 = {"images/small.png", "images/large.png"};
    mode1.insert(thumbnails.begin(), thumbnails.end());
    // Files shipped besides index.html and example.html. Mode 0 ships everything as files, and
    // mode 1 inlines just the style sheet and the script. Mode 2 also inlines the thumbnails and
    // the small image, so large.png remains. In mode 3 nothing extra is left.
    const Case cases[] = {
        {0, mode0, false},
        {1, mode1, false},
        {2, {"images/large.png"}, true},
        {3, {}, true},
    };
    for (const Case& example : cases) {
        options()->htmlResourceMode = example.resourceMode;
        std::string index;
        std::set<std::string> expected = common;
        expected.insert(example.extra.begin(), example.extra.end());
        EXPECT_EQ(convertWithMedia(images, &index), expected) << "resource mode " << example.resourceMode;
        // Looks at the index as well as the files: a thumbnail must be either inlined or referred
        // to by its path, in step with what the package ships.
        EXPECT_EQ(contains(index, "src=\"data:image/jpeg;base64,"), example.inlineThumbnails) << example.resourceMode;
        EXPECT_EQ(contains(index, "src=\"images/thumbnails/IMG_P00002.JPEG\""), !example.inlineThumbnails);
    }
}

TEST_F(HTMLPackageContentsTest, WithoutImagesOrBarThereIsNoImagesFolder) {
    // addMedia still writes two thumbnails, but without the bar nothing shows them, so they must
    // not be shipped.
    options()->showNavigationBar = 0;
    std::string index;
    EXPECT_EQ(convertWithMedia({}, &index),
              (std::set<std::string>{"index.html", "example.html", "qd-pdf-viewer.css", "qd-pdf-viewer.min.js"}));
}

// The package and the image writer agree on the limit: what a page inlines
// stays out of the images folder, and what it refers to is there.
TEST_F(HTMLPackageContentsTest, ModeTwoInlinesImagesUpTo32768Bytes) {
    options()->htmlResourceMode = 2;
    std::string index;
    // The limit is inclusive: 32768 bytes are inlined and stay out of the folder, while one byte
    // more makes a file.
    const std::set<std::string> files = convertWithMedia({{"at.png", 32768}, {"over.png", 32769}}, &index);
    EXPECT_EQ(files.count("images/at.png"), 0u);
    EXPECT_EQ(files.count("images/over.png"), 1u);

    // The second half asks the image writer about the same two sizes. It gets files of its own,
    // since the work folder of the conversion is already gone.
    TemporaryFolder media;
    for (const auto& [name, size, inlined] : {std::tuple{"at.png", 32768, true}, {"over.png", 32769, false}}) {
        writeFile(media / name, std::string(size, 'i'));
        QdRef<QdDocxRunImage> run = imageRunIn({10, 20, 30, 40});
        run->imageFile = stringOf((media / name).string());
        const std::string html = htmlFragment([&](QdHTMLFileWriter* writer) { run->writeHTML(writer, false); });
        EXPECT_EQ(contains(html, "src=\"data:image/png;base64,"), inlined) << name;
        EXPECT_EQ(contains(html, std::string("src=\"./images/") + name + "\""), !inlined) << name;
    }
}

TEST_F(HTMLPackageTest, ZipModeWritesOneArchiveOfThePackage) {
    options()->zipHTMLOutput = 1;
    const fs::path output = folder_ / "doc.zip";
    std::string error;
    ASSERT_TRUE(convertTwoPages(output, &error)) << error;
    ASSERT_TRUE(fs::is_regular_file(output));
    // `-Z1` prints bare names, one to a line, and sorting makes the check independent of the order
    // in the archive. The names have no leading folder: the files sit at the top of the archive.
    std::string names = commandOutput("unzip -Z1 " + shellQuoted(output.string()) + " | sort");
    EXPECT_EQ(names, "example.html\nindex.html\nqd-pdf-viewer.css\nqd-pdf-viewer.min.js\n");
    EXPECT_EQ(filesUnder(folder_.path()).count("doc.zip"), 1u);
    // Just the archive and the bundle may remain beside each other; a work folder or an unzipped
    // package here would be a leftover.
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
        EXPECT_TRUE(entry.path() == output || entry.path() == bundle()) << "left over: " << entry.path();
    }
}

TEST_F(HTMLPackageTest, TheThumbnailsListOnlyPagesTheContentShows) {
    const fs::path output = folder_ / "gaps.html";
    auto document = makeDocument(output, 4);
    ASSERT_TRUE(document->beginDocument());
    // The document is made for four pages. Page 2 is skipped by this call and page 4 is simply not
    // written; neither may appear in the index.
    document->skipPage(2);
    writePages(document.get(), {1, 3});
    ASSERT_TRUE(document->finishDocument()) << document->errorMessage();
    const std::string index = readFile(output / "index.html");
    for (const int32_t position : {1, 3}) {
        EXPECT_TRUE(contains(index, "data-page-number=\"" + std::to_string(position) + "\"")) << position;
        EXPECT_TRUE(contains(index, "page " + std::to_string(position))) << position;
    }
    for (const int32_t position : {2, 4}) {
        EXPECT_FALSE(contains(index, "data-page-number=\"" + std::to_string(position) + "\"")) << position;
    }
}

TEST_F(HTMLPackageTest, AMissingViewerFileStopsTheConversionBeforeThePages) {
    for (const char* name : {kHTMLViewerStyleSheetName, kHTMLViewerScriptName, kHTMLExampleName}) {
        // The file is taken away and put back with the same content, so that one file is missing
        // at a time and the message has to name that one.
        const std::string saved = readFile(bundle() / name);
        fs::remove(bundle() / name);
        auto document = makeDocument(folder_ / "doc.html", 1);
        EXPECT_FALSE(document->beginDocument()) << name;
        EXPECT_EQ(document->errorMessage(), "Missing viewer file " + (bundle() / name).string());
        // Finishing after a failed start fails too, and must not create the output.
        EXPECT_FALSE(document->finishDocument());
        EXPECT_FALSE(fs::exists(folder_ / "doc.html"));
        writeFile(bundle() / name, saved);
    }
}

TEST_F(HTMLPackageTest, AViewerFileLostDuringTheConversionFailsItNamingTheFile) {
    auto document = makeDocument(folder_ / "doc.html", 2);
    ASSERT_TRUE(document->beginDocument());
    // Removed after beginDocument has found it, so the failure comes when finishDocument copies
    // the file. The index does not need the example page, so the pages are still written normally.
    fs::remove(bundle() / kHTMLExampleName);
    writePages(document.get(), {1, 2});
    EXPECT_FALSE(document->finishDocument());
    EXPECT_TRUE(
        contains(document->errorMessage(), "Cannot copy the viewer file " + (bundle() / kHTMLExampleName).string()))
        << document->errorMessage();
    EXPECT_FALSE(fs::exists(folder_ / "doc.html"));
    EXPECT_FALSE(fs::exists(document->workFolder()->UTF8String())) << "an incomplete package is no use";
}

// What is at the output path is the user's: the package never replaces it,
// and a package made in vain goes with its work folder.
TEST_F(HTMLPackageTest, AnOutputThatExistsIsNeverReplaced) {
    for (const bool zip : {false, true}) {
        options()->zipHTMLOutput = zip;
        const fs::path output = folder_ / (zip ? "doc.zip" : "doc.html");
        // Writing a file below the output path turns that path into a folder, which blocks the zip
        // archive just as it blocks the package folder.
        writeFile(output / "mine.txt", "the user's");
        auto early = makeDocument(output, 1);
        EXPECT_FALSE(early->beginDocument()) << "known before the first page";
        EXPECT_EQ(early->errorMessage(),
                  "Cannot write the output " + output.string() + ": something of that name exists");
        fs::remove_all(output);

        auto late = makeDocument(output, 2);
        ASSERT_TRUE(late->beginDocument());
        writePages(late.get(), {1, 2});
        // The path was free when beginDocument looked, so finishDocument has to look again. The
        // file must keep its content, and the finished package is thrown away with the work
        // folder.
        writeFile(output, "the user's");
        EXPECT_FALSE(late->finishDocument());
        EXPECT_EQ(late->errorMessage(),
                  "Cannot write the output " + output.string() + ": something of that name exists");
        EXPECT_EQ(readFile(output), "the user's");
        EXPECT_FALSE(fs::exists(late->workFolder()->UTF8String()));
        fs::remove_all(output);
    }
}

TEST_F(HTMLPackageTest, AFailedZipSaysWhyAndLeavesNothing) {
    options()->zipHTMLOutput = 1;
    const fs::path output = folder_ / "doc.zip";
    auto document = makeDocument(output, 2);
    ASSERT_TRUE(document->beginDocument());
    writePages(document.get(), {1, 2});
    // Kept as a copy, since the path is needed after finishDocument to check that the folder is
    // gone.
    const std::string work = document->workFolder()->UTF8String();
    // The archive cannot take its name: a folder has it.
    fs::create_directories(work + "/package.zip/blocked");
    EXPECT_FALSE(document->finishDocument());
    // The message names the output the user asked for, not package.zip in the work folder, and
    // ends with the system's text for the error.
    EXPECT_EQ(document->errorMessage(), "Cannot zip the package into " + output.string() + ": Is a directory");
    EXPECT_FALSE(fs::exists(output));
    EXPECT_FALSE(fs::exists(work));
}

// In the resource modes that inline them, a thumbnail the package cannot
// read would leave its page's entry pointing to a file the package lacks.
TEST_F(HTMLPackageTest, AnInlineThumbnailThatCannotBeReadFailsThePackage) {
    // `withThumbnails_` stays false, so there are no thumbnails on disk, and the first one looked
    // for, that of page 1, stops the package.
    options()->htmlResourceMode = 2;
    const fs::path output = folder_ / "doc.html";
    std::string error;
    EXPECT_FALSE(convertTwoPages(output, &error));
    // The middle of the path is the work folder, so the test checks just the start and the end of
    // the message.
    EXPECT_TRUE(error.starts_with("Cannot read the thumbnail ")) << error;
    EXPECT_TRUE(error.ends_with("/tempMedia/thumbnails/IMG_P00001.JPEG: No such file or directory")) << error;
    EXPECT_FALSE(fs::exists(output));
}

TEST(CSSStringTest, DocumentTextStaysInsideOneString) {
    // Quotes and backslashes get a backslash in front, control characters are dropped, and UTF-8
    // letters pass unchanged. The length 13 takes in the literal's closing NUL after its 12
    // characters, so four characters must vanish: the line feed, 0x7F, 0x01 and the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"Arial", "'Arial'"},
        {"Evil'; background: url(http://x/y.png); x:'", "'Evil\\'; background: url(http://x/y.png); x:\\''"},
        {"back\\slash", "'back\\\\slash'"},
        {std::string("line\nbreak\x7F\x01", 13), "'linebreak'"},
        {"Grüße", "'Grüße'"},
        {"", "''"},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(cssString(text), quoted) << text;
}

TEST(CSSStringTest, FontNamesFromTheDocumentCannotAddDeclarations) {
    QdAutoReleasePoolScope pool;
    WordOptionsScope options(0);
    // The quote after Evil would end the CSS string if it were written as it is, and the rest
    // would then be read as a declaration of its own.
    const char* baseFont = "Evil', serif; background: url(http://x/y.png); x:'";
    const std::string family = "font-family: 'Evil\\', serif; background: url(http://x/y.png); x:\\'';";

    QdRef<QdDocxRunText> text = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
    text->setText(QdString::stringWithUTF8String("word"));
    setRecordText(text->runProperties.fontNames[0], baseFont);
    const std::string span = htmlFragment([&](QdHTMLFileWriter* writer) { text->writeHTML(writer, false); });
    // `font-size` has to follow directly, which shows that the whole name stayed inside the one
    // font-family value.
    EXPECT_TRUE(contains(span, "style=\"" + family + "font-size")) << span;

    QdRef<QdDocxTextPathInfo> info = QdRef<QdDocxTextPathInfo>::adopt(new QdDocxTextPathInfo());
    info->width = 100;
    info->height = 20;
    QdDocxRunProperties properties = makeDefaultRunProperties();
    setRecordText(properties.fontNames[0], baseFont);
    QdRef<QdDocxRunTextPath> path = QdRef<QdDocxRunTextPath>::adopt(
        new QdDocxRunTextPath(QdString::stringWithUTF8String("word"), info.get(), &properties));
    const std::string box = htmlFragment([&](QdHTMLFileWriter* writer) { path->writeHTML(writer, false); });
    // The text path writes font-family without a space after the colon, so `family` cannot be
    // reused here. The escaping must be the same.
    EXPECT_TRUE(contains(box, "font-family:'Evil\\', serif; background: url(http://x/y.png); x:\\'';")) << box;
}

TEST(HTMLImageTest, PlacesAndTransformsThePicture) {
    QdAutoReleasePoolScope pool;
    WordOptionsScope options(0);
    QdRef<QdDocxRunImage> run = imageRunIn({12.5, 20, 100, 50});
    run->imageFile = stringOf("/tmp/media/picture 1.png");
    run->drawingOrder = 7;
    run->imageInfo()->flipX = 1;
    run->imageInfo()->opacity = 0.5f;
    // Lengths in rem are a tenth of the page units: 12.5 becomes 1.25rem and 100 becomes 10.00rem.
    // Behind the text, 1000000 is taken from the drawing order, so 7 gives -999993; that keeps the
    // order among such pictures while placing them below everything with a normal index.
    EXPECT_EQ(htmlFragment([&](QdHTMLFileWriter* writer) { run->writeHTML(writer, false); }),
              "\n<img class=\"image\" qd-pdf-x=\"12.50\" qd-pdf-y=\"20.00\" qd-pdf-width=\"100.00\" "
              "qd-pdf-height=\"50.00\" style=\"left: 1.25rem;top: 2.00rem;width: 10.00rem;height: 5.00rem;"
              "transform:scaleX(-1);opacity:0.50;z-index: -999993;\" src=\"./images/picture 1.png\"></img>")
        << "behind the text, under the page's text";
    // In front of the text, the drawing order is the z-index as it stands.
    run->wrapMode = QdDocxRunPict::InFrontOfText;
    EXPECT_TRUE(contains(htmlFragment([&](QdHTMLFileWriter* writer) { run->writeHTML(writer, false); }),
                         "opacity:0.50;z-index: 7;\""));

    options.wordOptions()->layoutMode = 1;
    // In the text flow, place and width are percentages of this node. The picture starts 12.5 -
    // 2.5 = 10 from its left edge, and 10 / 400 is 2.50%; its width is 100 / 400, or 25.00%. The
    // exact size remains as the upper limit.
    run->nodeRect = {2.5, 0, 400, 100};
    const std::string flow = htmlFragment([&](QdHTMLFileWriter* writer) { run->writeHTML(writer, false); });
    EXPECT_TRUE(contains(flow,
                         "style=\"position: static;display: inline-block;margin-left: 2.50%;width: 25.00%;"
                         "max-width: 10.00rem;max-height: 5.00rem;"))
        << flow;

    // Layout 2 writes neither place nor size, but the flip, the opacity and the z-index stay.
    options.wordOptions()->layoutMode = 2;
    EXPECT_TRUE(contains(htmlFragment([&](QdHTMLFileWriter* writer) { run->writeHTML(writer, false); }),
                         "style=\"transform:scaleX(-1);opacity:0.50;z-index: 7;\""));

    // A strip far taller than wide stays out of the text flow.
    options.wordOptions()->layoutMode = 1;
    QdRef<QdDocxRunImage> strip = imageRunIn({0, 0, 10, 200});
    EXPECT_EQ(htmlFragment([&](QdHTMLFileWriter* writer) { strip->writeHTML(writer, false); }), "");
}

TEST_F(HTMLPackageTest, NumbersUseDotsWhateverTheLocale) {
    // In such a locale printf writes 612,50, which neither CSS nor a script reads as that number.
    // The locale is in force for the conversion and for the single image below.
    CommaDecimalLocale locale;
    // Without a comma locale on the machine the checks would pass whatever the code did, so the
    // test is skipped instead.
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale here";
    const std::string index = convertedIndex();
    EXPECT_TRUE(contains(index, "qd-pdf-page-width=\"612.50\" qd-pdf-page-height=\"792.00\"")) << index;
    QdRef<QdDocxRunImage> run = imageRunIn({12.5, 20, 100, 50});
    EXPECT_TRUE(contains(htmlFragment([&](QdHTMLFileWriter* writer) { run->writeHTML(writer, false); }),
                         "qd-pdf-x=\"12.50\" qd-pdf-y=\"20.00\" qd-pdf-width=\"100.00\" qd-pdf-height=\"50.00\" "
                         "style=\"left: 1.25rem;top: 2.00rem;width: 10.00rem;height: 5.00rem;"));
}

}  // namespace

}  // namespace qd_docx_html_package_test
