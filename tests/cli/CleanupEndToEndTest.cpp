// The page clean-up seen from the finished .docx: text that a producer draws
// in pieces or several times over reaches word/document.xml as a reader
// would type it.
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PdfFileBuilder.h"
#include "TestFiles.h"

namespace cleanup_end_to_end_test {

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = fs::path(QD_BINARY_DIR) / "bin" / "verdocta-convert";

// Neither text holds a parenthesis or backslash, which would need escaping in the PDF string
// literals built below.
constexpr const char* kHeading = "QUARTERLY RESULTS";
constexpr const char* kSentence = "Every clause stays in one run.";

// One page: the heading drawn three times a fraction of a point apart, the
// way producers fake a bold face, and below it the sentence shown one
// character per Tj, blanks included.
std::string cleanupDocument() {
    std::string content;
    // BT resets the text matrix, so every Td here counts from the page origin and not from the
    // copy before. The three copies lie within 0.6 points of each other at a size of 24, all on
    // the baseline at 700.
    for (const char* left : {"72", "72.3", "72.6"}) {
        content += "BT /F1 24 Tf " + std::string(left) + " 700 Td (" + kHeading + ") Tj ET\n";
    }
    content += "BT /F1 12 Tf 72 650 Td";
    // No Td stands between the shows: Tj itself moves the text position on by the width of its
    // glyph, so the 30 characters line up as one sentence although 30 operators draw them.
    for (const char character : std::string(kSentence)) content += " (" + std::string(1, character) + ") Tj";
    content += " ET\n";

    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [4 0 R] /Count 1>>");
    builder.addObject(3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    builder.addObject(4,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</Font <</F1 3 0 R>>>> "
                      "/Contents 5 0 R>>");
    builder.addStream(5, "", content);
    // Size is one more than the highest object number, 5, because the cross-reference table also
    // counts the free entry 0.
    builder.addXRefTable("/Size 6 /Root 1 0 R");
    return builder.bytes();
}

struct WordRun {
    std::string text;
    bool bold = false;
};

// The runs of word/document.xml in document order, with their text and
// whether their properties make them bold.
class RunCollector {
public:
    // The handlers are static functions because expat is a C library; the collector reaches them
    // as the user data pointer. `error` is written on a parse failure and otherwise left as it
    // was, so the caller has to pass it in empty. After a failure the runs gathered up to that
    // point are still returned.
    static std::vector<WordRun> runsOf(const std::string& xml, std::string& error) {
        RunCollector collector;
        // With a namespace separator expat reports an element as its namespace URI, the separator
        // and the local name. The prefix used in the document therefore does not matter, and kWord
        // has to end in the same '|' that is passed here.
        XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
        XML_SetUserData(parser, &collector);
        XML_SetElementHandler(parser, &RunCollector::start, &RunCollector::end);
        XML_SetCharacterDataHandler(parser, &RunCollector::characters);
        if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) {
            error = XML_ErrorString(XML_GetErrorCode(parser));
        }
        XML_ParserFree(parser);
        return collector.runs_;
    }

private:
    static constexpr const char* kWord = "http://schemas.openxmlformats.org/wordprocessingml/2006/main|";

    static bool isWord(const XML_Char* name, const char* local) {
        return std::string(name) == kWord + std::string(local);
    }

    static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<RunCollector*>(data);
        if (isWord(name, "r")) {
            // The run is added at its start tag, so the properties and text that follow inside it
            // can go to runs_.back().
            self->runs_.emplace_back();
            self->inRun_ = true;
        } else if (isWord(name, "t")) {
            // Text counts inside a run alone. This also guarantees that runs_ has an element
            // whenever characters() appends to it.
            self->inText_ = self->inRun_;
        } else if (isWord(name, "b") && self->inRun_) {
            // A w:b outside a run, such as the one in a paragraph mark's properties, says nothing
            // about the text and is passed over.
            self->runs_.back().bold = !isSwitchedOff(attributes);
        }
    }

    static void end(void* data, const XML_Char* name) {
        auto* self = static_cast<RunCollector*>(data);
        if (isWord(name, "r")) self->inRun_ = false;
        if (isWord(name, "t")) self->inText_ = false;
    }

    static void characters(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<RunCollector*>(data);
        // Expat may hand over one text in several calls, so the pieces are appended and not
        // assigned. The characters are not null-terminated, which makes `length` necessary.
        if (self->inText_) self->runs_.back().text.append(text, static_cast<size_t>(length));
    }

    // w:b with w:val "0" or "false" turns bold off.
    static bool isSwitchedOff(const XML_Char** attributes) {
        // Expat passes names and values in turn, with a null pointer after the last pair. A w:b
        // without w:val falls through to false, which means bold.
        for (int i = 0; attributes[i]; i += 2) {
            const std::string value = attributes[i + 1];
            if (isWord(attributes[i], "val")) return value == "0" || value == "false";
        }
        return false;
    }

    std::vector<WordRun> runs_;
    bool inRun_ = false;
    bool inText_ = false;
};

// Counts matches that do not overlap, since the search goes on behind the last match: "aa" occurs
// twice in "aaaa". `part` must not be empty, or the search would never move on.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The empty string is blank too. The run count in the test relies on that, because an empty text
// is found in every string.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

TEST(CleanupEndToEndTest, OverprintedHeadingIsOneBoldRunAndCharacterShowsMakeOneRun) {
    TemporaryFolder folder;
    writeFile(folder / "cleanup.pdf", cleanupDocument());
    const std::string convert = shellQuoted(kProgram.string()) + " " + shellQuoted((folder / "cleanup.pdf").string()) +
                                " -o " + shellQuoted((folder / "cleanup.docx").string()) + " >/dev/null 2>&1";
    const int status = std::system(convert.c_str());
    // system() returns a wait status and not the exit code, so it has to be taken apart before it
    // is compared.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "verdocta-convert failed: " << status;
    const std::string unzip = "unzip -p " + shellQuoted((folder / "cleanup.docx").string()) + " word/document.xml >" +
                              shellQuoted((folder / "document.xml").string()) + " 2>/dev/null";
    ASSERT_EQ(std::system(unzip.c_str()), 0) << "the package has no word/document.xml";
    std::string error;
    const std::vector<WordRun> runs = RunCollector::runsOf(readFile(folder / "document.xml"), error);
    ASSERT_TRUE(error.empty()) << error;

    std::string allText;
    // The texts are joined first, so these two checks look at the wording alone, however it is
    // divided into runs. A heading kept in all three copies would be counted three times.
    for (const WordRun& run : runs) allText += run.text;
    EXPECT_EQ(occurrences(allText, kHeading), 1u) << allText;
    EXPECT_NE(allText.find(kSentence), std::string::npos) << allText;

    size_t sentenceRuns = 0;
    for (const WordRun& run : runs) {
        if (run.text.find(kHeading) != std::string::npos) {
            EXPECT_TRUE(run.bold) << "the heading's run is not bold";
        }
        // A run counts as a piece of the sentence when its whole text occurs in it. Blank runs are
        // left out, since a single space would match as well. One run per character would give 25
        // here: 30 characters less the 5 spaces.
        if (!isBlank(run.text) && std::string(kSentence).find(run.text) != std::string::npos) ++sentenceRuns;
    }
    EXPECT_GE(sentenceRuns, 1u);
    EXPECT_LE(sentenceRuns, 2u) << "the sentence is split into " << sentenceRuns << " runs";
}

}  // namespace cleanup_end_to_end_test
