// verdocta-convert as a user runs it: exit status, messages and the files it
// leaves, on small documents written here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PdfFileBuilder.h"
#include "ProgramRuns.h"
#include "TestFiles.h"
#include "XmlCheck.h"

namespace verdocta_convert_test {

namespace fs = std::filesystem;

// Each test puts a small PDF in its folder or picks a stored one, starts the converter as a
// separate process, and then looks at the exit status, the two output streams and the files left
// behind. As the tests expect it, status 0 is success, 1 a failed conversion, 2 a refused command
// line and 3 a password problem. The folder holds inputs, outputs and the captured streams
// together, so tests that scan or count its entries depend on what else is written there. Two
// tests bypass run(): one needs a copied program, the other a process id to signal.
const fs::path kEncrypted = fs::path(QD_TEST_DATA_DIR) / "pdf/encrypted";

// One page whose text reaches the reader only through the glyph names of
// the font's Differences array: codes 1 to 10 show "Named text", and the
// font has no ToUnicode map.
std::string glyphNameDocument() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [4 0 R] /Count 1>>");
    // The codes carry no meaning of their own: "e" is both code 4 and code 8, and "t" both 7 and
    // 10. Only a reader that walks the Differences array from its starting code 1 gets the words.
    builder.addObject(3,
                      "<</Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding <</Type /Encoding "
                      "/Differences [1 /N /a /m /e /d /space /t /e /x /t]>>>>");
    builder.addObject(4,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</Font <</F1 3 0 R>>>> "
                      "/Contents 5 0 R>>");
    // Read as ASCII, the bytes 01 to 0A are control characters, so a converter that ignored the
    // glyph names could not produce the expected words by luck.
    builder.addStream(5, "", "BT /F1 24 Tf 72 700 Td <0102030405060708090A> Tj ET");
    // Size is one more than the highest object number, 5, because the free entry 0 counts too.
    builder.addXRefTable("/Size 6 /Root 1 0 R");
    return builder.bytes();
}

class VerdoctaConvertTest : public ProgramTest {};

TEST_F(VerdoctaConvertTest, HelpAndBadUsage) {
    // Help that was asked for counts as success and goes to standard output; the complaints below
    // go to standard error.
    const ProgramRun help = run({"-h"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: verdocta-convert"), std::string::npos) << help.out;

    const std::string input = document(2);
    // Every row must be refused with status 2. The page ranges are judged against a document of
    // two pages: "3" lies beyond it, "2-1" runs backwards, "0-2" starts before page 1, "-2" has no
    // start and "1, 1" contains a blank. An HTML folder cannot go to standard output, and neither
    // can two inputs at once.
    const std::vector<std::vector<std::string>> badUsage = {
        {},
        {input, "--frobnicate"},
        {input, "-f", "html", "--html-layout", "wide"},
        {input, "-f", "html", "-o", "-"},
        {input, "--ocr-dpi", "100"},
        {input, "-j", "0"},
        {input, "-p", "3"},
        {input, "-p", "2-1"},
        {input, "-p", "0-2"},
        {input, "-p", "-2"},
        {input, "-p", "1, 1"},
        {input, input, "-o", "-"},
    };
    for (const auto& arguments : badUsage) {
        const ProgramRun result = run(arguments);
        // The label is the argument after the input. The size check keeps the empty row from
        // indexing past its end.
        EXPECT_EQ(result.exitCode, 2) << (arguments.size() > 1 ? arguments[1] : "no arguments") << result.err;
        EXPECT_NE(result.err.find("verdocta-convert: "), std::string::npos) << result.err;
    }
    // Most rows name no output, so a conversion that slipped through would have left its result
    // under this default name.
    EXPECT_FALSE(fs::exists(folder / "doc.docx")) << "nothing is converted on bad usage";
}

// One parser reads a range: its syntax before any document is open, its
// pages against the document the converter opened.
TEST_F(VerdoctaConvertTest, OneParserAnswersForAPageRange) {
    const std::string input = document(2);
    const ProgramRun spaced = run({input, "-p", "1, 1"});
    EXPECT_EQ(spaced.exitCode, 2);
    // The syntax message names the option and its value, while the message for a page that does
    // not fit, below, names the input file.
    EXPECT_NE(spaced.err.find("-p 1, 1: only page numbers, \",\" and \"-\" may appear"), std::string::npos)
        << spaced.err;

    const ProgramRun beyond = run({input, "-p", "1,3"});
    EXPECT_EQ(beyond.exitCode, 2);
    // The whole of standard error is compared, so a second message or a different wording fails
    // here.
    EXPECT_EQ(beyond.err, "verdocta-convert: " + input +
                              ": the page range \"1,3\" does not fit: page 3 is beyond the last page, 2\n");
    EXPECT_FALSE(fs::exists(folder / "doc.docx")) << "the name taken for the output is free again";

    // A page listed twice is written once. Text output is used so that the result can be searched
    // directly.
    const ProgramRun twice = run({input, "-f", "txt", "-p", "1,1", "-o", (folder / "twice.txt").string()});
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    const std::string written = readFile(folder / "twice.txt");
    EXPECT_NE(written.find("Page 1 of the test"), std::string::npos) << written;
    // The first and the last occurrence coincide only if there is a single one. Both would also be
    // equal if the text were absent, which the check above rules out.
    EXPECT_EQ(written.find("Page 1 of the test"), written.rfind("Page 1 of the test")) << "page 1 once";
    EXPECT_EQ(written.find("Page 2 "), std::string::npos) << written;
}

TEST_F(VerdoctaConvertTest, ConvertsBesideTheInputUnderAFreeName) {
    const std::string input = document(2, "x.pdf");
    const ProgramRun first = run({input});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, (folder / "x.docx").string() + "\n");
    // The first result now occupies x.docx, so the same command has to choose the next free name
    // and print that one.
    const ProgramRun second = run({input});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, (folder / "x (2).docx").string() + "\n");

    const std::string xml = part(folder / "x.docx", "word/document.xml");
    EXPECT_TRUE(isWellFormedXML(xml));
    EXPECT_NE(xml.find("Page 2 of the test"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("docPr"), std::string::npos) << "the view settings live in settings.xml";
    EXPECT_NE(part(folder / "x.docx", "word/settings.xml").find("w:zoom"), std::string::npos);
    // A leftover work folder would show as an entry whose name begins with a dot.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "work folder left: " << entry.path();
    }
}

TEST_F(VerdoctaConvertTest, TextOutputAndPageRanges) {
    const std::string input = document(4);
    const ProgramRun text = run({input, "-f", "txt", "-p", "2-3", "-o", (folder / "pages.txt").string()});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string written = readFile(folder / "pages.txt");
    EXPECT_NE(written.find("Page 2 of the test"), std::string::npos) << written;
    EXPECT_NE(written.find("Page 3 of the test"), std::string::npos) << written;
    EXPECT_EQ(written.find("Page 1 "), std::string::npos) << written;
    EXPECT_EQ(written.find("Page 4 "), std::string::npos) << written;
    // A missing "Page 3 " would give npos, the largest value, and satisfy this comparison, so the
    // order means something only together with the two presence checks above.
    EXPECT_LT(written.find("Page 2 "), written.find("Page 3 "));
}

// An HTML package: the folder "name.html" with its index page, the viewer
// files and a thumbnail per page; zipped into "name.zip" on request.
TEST_F(VerdoctaConvertTest, HTMLOutputIsAFolderOrAnArchive) {
    const std::string input = document(2);
    const ProgramRun folderRun = run({input, "-f", "html"});
    ASSERT_EQ(folderRun.exitCode, 0) << folderRun.err;
    const fs::path package = folder / "doc.html";
    // The printed path is the package folder, not the index page inside it.
    EXPECT_EQ(folderRun.out, package.string() + "\n");
    const std::string index = readFile(package / "index.html");
    EXPECT_NE(index.find("Page 1 of the test"), std::string::npos) << index;
    EXPECT_NE(index.find("Page 2 of the test"), std::string::npos) << index;
    EXPECT_NE(index.find("class=\"qd-pdf-viewer exact-page-layout\""), std::string::npos);
    // Thumbnail names count pages from 1, padded to five digits.
    for (const char* file : {"qd-pdf-viewer.css", "qd-pdf-viewer.min.js", "example.html",
                             "images/thumbnails/IMG_P00001.JPEG", "images/thumbnails/IMG_P00002.JPEG"}) {
        EXPECT_TRUE(fs::is_regular_file(package / file)) << file;
    }

    // The opposite of the defaults checked above: flowing text instead of the exact layout,
    // resources inside the page, and no navigation bar.
    const ProgramRun plain = run({input, "-f", "html", "--html-layout", "flow", "--html-resources", "3",
                                  "--no-html-navbar", "-o", (folder / "plain.html").string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string flowing = readFile(folder / "plain.html/index.html");
    EXPECT_NE(flowing.find("text-flow-layout"), std::string::npos);
    EXPECT_EQ(flowing.find("id=\"qd-pdf-navbar\""), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "plain.html/images")) << "no pictures and no thumbnails";
    EXPECT_FALSE(fs::exists(folder / "plain.html/qd-pdf-viewer.css")) << "inline in mode 3";

    const ProgramRun zipped = run({input, "-f", "html", "--html-zip"});
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
    EXPECT_EQ(zipped.out, (folder / "doc.zip").string() + "\n");
    // Entries sit at the root of the archive, without a leading "doc.html/".
    EXPECT_NE(part(folder / "doc.zip", "index.html").find("Page 2 of the test"), std::string::npos);
    EXPECT_FALSE(part(folder / "doc.zip", "images/thumbnails/IMG_P00002.JPEG").empty());
}

TEST_F(VerdoctaConvertTest, ThreadsAndRangesGiveTheSameDocument) {
    const std::string input = document(12);
    // The test does not create this folder, so the first run has to make it for its output.
    const fs::path out = folder / "out";
    ASSERT_EQ(run({input, "-j", "1", "-o", (out / "one.docx").string()}).exitCode, 0);
    ASSERT_EQ(run({input, "-j", "8", "-o", (out / "eight.docx").string()}).exitCode, 0);
    ASSERT_EQ(run({input, "-j", "8", "-p", "2-3", "-o", (out / "range8.docx").string()}).exitCode, 0);
    // "3,2" on one worker must equal "2-3" on eight: the order in which pages are requested does
    // not change the order in which they are written.
    ASSERT_EQ(run({input, "-j", "1", "-p", "3,2", "-o", (out / "range1.docx").string()}).exitCode, 0);
    const std::string one = part(out / "one.docx", "word/document.xml");
    // Without this, two unreadable results could compare as equal empty strings.
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, part(out / "eight.docx", "word/document.xml"));
    const std::string range = part(out / "range8.docx", "word/document.xml");
    EXPECT_EQ(range, part(out / "range1.docx", "word/document.xml"));
    EXPECT_NE(range.find("Page 3 of"), std::string::npos);
    EXPECT_EQ(range.find("Page 4 of"), std::string::npos);
}

// Turned words become text boxes: their shape ids must not follow the order
// in which the workers finish pages, nor repeat from page to page.
TEST_F(VerdoctaConvertTest, EightWorkersWriteTheBytesOfOneShapeIdsIncluded) {
    const fs::path input = folder / "boxes.pdf";
    // The matrix 0 1 -1 0 turns text by a quarter. Each page also holds a picture of two RGB
    // pixels, six bytes written as twelve hex digits, whose colours alternate between odd and even
    // pages, so the document has two different pictures to keep in order.
    writeFile(input, pagesOfContent(16, [](int page) {
                  return "BT /F1 12 Tf 72 700 Td (Body text of page " + std::to_string(page) +
                         ") Tj ET\n"
                         "BT /F1 14 Tf 0 1 -1 0 300 200 Tm (Turned words one) Tj ET\n"
                         "BT /F1 14 Tf 0 1 -1 0 400 200 Tm (Turned words two) Tj ET\n"
                         "q 100 0 0 60 72 500 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID " +
                         std::string(page % 2 ? "ff000000ff00>" : "0000ffffff00>") + " EI Q";
              }));
    const fs::path out = folder / "out";
    ASSERT_EQ(run({input.string(), "-j", "1", "-o", (out / "one.docx").string()}).exitCode, 0);
    ASSERT_EQ(run({input.string(), "-j", "8", "-o", (out / "eight.docx").string()}).exitCode, 0);
    const std::string one = part(out / "one.docx", "word/document.xml");
    EXPECT_EQ(one, part(out / "eight.docx", "word/document.xml"));
    // The pictures' relationships name the same media in the same order.
    const std::string relationships = part(out / "one.docx", "word/_rels/document.xml.rels");
    EXPECT_EQ(relationships, part(out / "eight.docx", "word/_rels/document.xml.rels"));
    EXPECT_NE(relationships.find("media/"), std::string::npos) << relationships;
    std::set<std::string> ids;
    size_t boxes = 0;
    // Starting the next search one character further on finds each box once and ends at npos.
    for (size_t at = one.find("id=\"TextBox "); at != std::string::npos; at = one.find("id=\"TextBox ", at + 1)) {
        // The offset 4 skips id=" so that the search finds the closing quote, not the opening one.
        // For id="TextBox 7" at position 100 it starts at 104, finds the quote at 113 and takes 13
        // characters: id="TextBox 7.
        ids.insert(one.substr(at, one.find('"', at + 4) - at));
        ++boxes;
    }
    // Only a lower bound: the two turned strings of a page may share a box or have one each.
    EXPECT_GE(boxes, 16u) << "every page has its turned words in a box";
    // The set drops repeats, so an id used twice makes it smaller than the count.
    EXPECT_EQ(ids.size(), boxes) << "every box of the document has an id of its own";
}

TEST_F(VerdoctaConvertTest, PasswordsAndFailures) {
    const std::string locked = (kEncrypted / "r4-aes-user.pdf").string();
    const fs::path out = folder.path();
    const ProgramRun needed = run({locked, "-o", (out / "a.docx").string()});
    EXPECT_EQ(needed.exitCode, 3);
    EXPECT_NE(needed.err.find("needs a password"), std::string::npos) << needed.err;
    // A wrong password shares its status with a missing one; only the message tells them apart.
    const ProgramRun wrong = run({locked, "--password", "guess", "-o", (out / "b.docx").string()});
    EXPECT_EQ(wrong.exitCode, 3);
    EXPECT_NE(wrong.err.find("password does not open"), std::string::npos) << wrong.err;
    EXPECT_FALSE(fs::exists(out / "a.docx") || fs::exists(out / "b.docx"));

    // Either of the document's two passwords opens it.
    for (const char* password : {"user", "owner"}) {
        const ProgramRun opened = run({locked, "--password", password, "-o", (out / "opened.docx").string()});
        EXPECT_EQ(opened.exitCode, 0) << password << opened.err;
    }
    const ProgramRun plain = run({(kEncrypted / "plain.pdf").string(), "-o", (out / "plain.docx").string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Decryption must not alter the content: the locked file has to give the same body as its
    // unencrypted twin.
    EXPECT_EQ(part(out / "opened.docx", "word/document.xml"), part(out / "plain.docx", "word/document.xml"));

    writeFile(out / "broken.pdf", "not a PDF at all");
    // One bad input does not stop the others: each is reported, and the status is 3 although a
    // missing file alone gives 1, as the last check shows.
    const ProgramRun missing = run({(out / "missing.pdf").string(), (out / "broken.pdf").string(), locked});
    EXPECT_EQ(missing.exitCode, 3) << "the password problem is the most telling";
    EXPECT_NE(missing.err.find("missing.pdf: The PDF file does not exist."), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("broken.pdf: The PDF document cannot be opened."), std::string::npos) << missing.err;
    EXPECT_EQ(run({(out / "missing.pdf").string()}).exitCode, 1);
}

// The CMap configuration lives beside the program: a program copied alone
// says so through the conversion's result, once, and converts nothing.
TEST_F(VerdoctaConvertTest, AMissingCMapConfigurationFailsTheConversion) {
    const std::string input = document(1);
    const fs::path alone = folder / "alone";
    fs::create_directory(alone);
    // copy_file carries the permissions over, so the copy stays executable, while the resources
    // stay behind.
    fs::copy_file(kProgram, alone / "verdocta-convert");
    // The command passes through a shell, so every path is quoted.
    const std::string command = shellQuoted((alone / "verdocta-convert").string()) + " " + shellQuoted(input) + " 2>" +
                                shellQuoted((folder / "stderr").string());
    // This is a wait status, not an exit code; it has to be taken apart with the macros below.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string cmapFile = (alone / "Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile").string();
    EXPECT_EQ(readFile(folder / "stderr"),
              "verdocta-convert: " + input + ": The CMap configuration file is missing: " + cmapFile + "\n");
    EXPECT_FALSE(fs::exists(folder / "doc.docx"));
}

TEST_F(VerdoctaConvertTest, AnInterruptedRunLeavesNoWorkFilesAndTheOldOutput) {
    // The page is still being drawn when the interruption comes.
    writeFile(folder / "slow.pdf", slowDocument());
    const std::string input = (folder / "slow.pdf").string();
    const fs::path output = folder / "old.docx";
    writeFile(output, "the previous output");
    // Named strings keep the pointers in the argument array valid until the process has been
    // started.
    const std::string program = kProgram.string();
    const std::string outputText = output.string();
    const char* arguments[] = {program.c_str(), input.c_str(), "-j", "2", "-o", outputText.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // ASSERT matters here: if the start failed and the test went on, pid could still be -1, and
    // kill would then signal every process it may reach.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(arguments), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The work folder shows that the conversion, and so the handler, runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // After 60 seconds the wait gives up and the signal is sent anyway, so a stuck program cannot
    // hold the test in this loop.
    while (hiddenEntries(folder.path()).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGINT);
    int status = 0;
    // Files are examined only after the process has ended, since it cleans up while stopping.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Exiting normally shows that the program handled the signal; the default action would have
    // ended it by SIGINT.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(output), "the previous output");
    EXPECT_TRUE(hiddenEntries(folder.path()).empty());
}

TEST_F(VerdoctaConvertTest, TextKnownOnlyByGlyphNamesIsConverted) {
    writeFile(folder / "named.pdf", glyphNameDocument());
    const ProgramRun text = run({(folder / "named.pdf").string(), "-f", "txt", "-o", (folder / "named.txt").string()});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string written = readFile(folder / "named.txt");
    EXPECT_NE(written.find("Named text"), std::string::npos) << written;
}

TEST_F(VerdoctaConvertTest, RefusesAnOutputThatIsItsOwnInput) {
    const std::string input = document(1, "in.pdf");
    const std::string original = readFile(input);
    fs::create_symlink(input, folder / "link.docx");
    fs::create_directory(folder / "sub");
    // One file under four spellings: the plain path, one through ".", one through "sub/..", which
    // needs sub to exist, and a symbolic link. Comparing the path strings would catch only the
    // first.
    const std::vector<std::string> sameFiles = {
        input,
        (folder / "." / "in.pdf").string(),
        (folder / "sub" / ".." / "in.pdf").string(),
        (folder / "link.docx").string(),
    };
    for (const std::string& output : sameFiles) {
        // The refusal must not depend on the format or on whether the output's extension matches
        // it.
        for (const char* format : {"docx", "txt"}) {
            const ProgramRun result = run({input, "-f", format, "-o", output});
            EXPECT_EQ(result.exitCode, 2) << output << " " << format;
            EXPECT_NE(result.err.find("is the input itself"), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(readFile(input), original);
    // The link must not have been replaced by a regular file of the same name.
    EXPECT_TRUE(fs::is_symlink(folder / "link.docx"));
    // Eight refused runs leave a single pair of captured streams, so any sixth entry would be
    // something the converter left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 5)
        << "in.pdf, link.docx, sub and the two captured streams only";
}

}  // namespace verdocta_convert_test
