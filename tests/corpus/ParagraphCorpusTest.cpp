// Paragraphs come back whole: documents whose paragraphs are known are made
// with python-docx (running paragraphs of varied length, numbered, lettered,
// roman, bulleted and dashed lists of short and of wrapping items, headings,
// numbers, years and abbreviations that wrapped lines start with, in one and
// in two columns), printed to PDF by LibreOffice, converted by
// verdocta-convert and read back with python-docx. A known paragraph comes
// back whole when one paragraph of the output holds its text, blanks
// collapsed. The documents are the same on every run (seeded).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace paragraph_corpus_test {

namespace {

namespace fs = std::filesystem;

// Drives a chain of outside programs through one temporary folder. The embedded script writes
// docN.docx and docN.known.txt, soffice prints docN.pdf, the converter writes docN.out.docx, and
// the script's read mode turns that into docN.out.read.txt. Each step finds its input by file
// name, so the names built in the test and in the script have to agree. Each known line is then
// looked up among the read lines of the same document, and tallies by kind and over all are held
// against the least share.
const fs::path kProgram = fs::path(QD_BINARY_DIR) / "bin" / "verdocta-convert";
// SetUp probes this same interpreter, so a python-docx installed for another python3 does not
// count.
constexpr const char* kPython = "/usr/bin/python3";
// The script sets every document with N % 3 == 2 in two columns: of these twelve, documents 2, 5,
// 8 and 11.
constexpr int kDocuments = 12;
// Document N is made from seed 1000 + N. Its random calls share one stream, so adding or moving a
// call in the script changes the text that follows it.
constexpr int kSeed = 1000;
// The least share of the known paragraphs that must come back whole.
constexpr double kLeastWholeShare = 0.97;
// Hang guards, far above what the steps take.
constexpr const char* kOfficeTimeLimit = "300";
// Seconds, as text because they are spliced into a timeout command. This limit holds for one
// document, the office limit for the single run over all of them.
constexpr const char* kConversionTimeLimit = "120";

// "make FOLDER COUNT SEED" writes docN.docx and docN.known.txt (its
// paragraphs, one a line: "paragraph", "item" or "heading", a tab, the text)
// for N below COUNT; "read FILE.docx..." writes FILE.read.txt beside each,
// the paragraphs of the file one a line. Blanks are collapsed in both.
constexpr const char* kDocumentScript = R"py(
import os, random, sys
import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches, Pt

WORDS = ("the of and a to in is was for on as with by at from that this which an be are or it "
         "table data model document system history measure value report result study group method "
         "process design market price city river paper letter reader writer number order level line "
         "page section figure chapter source course garden village station country language season "
         "project member council budget program evidence theory question answer example pattern "
         "quickly often rarely never always slowly early later further carefully clearly").split()
# Numbers inside sentences and at their ends, which wrapped lines may start
# with after a line that ends no sentence.
INSIDE = ["Section {n}.{m}", "{n}.{m} percent", "in {y} and {y2}", "about {n} people", "No. {n} of",
          "pp. {n} to {n2}", "Fig. {n} and", "p. {n} of", "part {r} of", "{n} items", "{y} reports",
          "on page {n} of", "vitamin {L} and"]
ENDING = ["founded in {y}", "shown in Fig. {n}", "on p. {n}", "in Section {n}.{m}", "of {n}.{m} metres",
          "in {y}", "on page {n}", "by {n}", "in part {r}", "of vitamin {L}", "in chapter {R}", "see No. {n}"]

def roman(n):
    return ["i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"][n - 1]

MARKERS = {
    "numbered": lambda i: f"{i}.",
    "numbered)": lambda i: f"{i})",
    "lettered": lambda i: f"{chr(96 + i)})",
    "Lettered": lambda i: f"{chr(64 + i)}.",
    "roman": lambda i: f"{roman(i)}.",
    "bullet": lambda i: "\u2022",
    "en dash": lambda i: "\u2013",
    "hyphen": lambda i: "-",
    "asterisk": lambda i: "*",
    "white bullet": lambda i: "\u25e6",
    "check": lambda i: "\u2713",
    "square": lambda i: "\u25aa",
}

def sentence(rng, low=5, high=16):
    words = [rng.choice(WORDS) for _ in range(rng.randint(low, high))]
    values = dict(y=rng.randint(1900, 2024), y2=rng.randint(1900, 2024), n=rng.randint(2, 99),
                  n2=rng.randint(100, 400), m=rng.randint(1, 9), r=roman(rng.randint(1, 10)),
                  R=roman(rng.randint(1, 10)).upper(), L=rng.choice("ABCDEK"))
    if rng.random() < 0.3:
        words.insert(rng.randint(1, len(words)), rng.choice(INSIDE).format(**values))
    if rng.random() < 0.3:
        words.append(rng.choice(ENDING).format(**values))
    text = " ".join(words)
    return text[0].upper() + text[1:] + "."

def running(rng, sentences):
    return " ".join(sentence(rng) for _ in range(sentences))

def add_list(doc, rng, known, kind):
    short = rng.random() < 0.5
    for i in range(1, rng.randint(2, 5) + 1):
        body = sentence(rng, 2, 5) if short and rng.random() < 0.8 else running(rng, rng.randint(1, 2))
        marker = MARKERS[kind](i)
        paragraph = doc.add_paragraph()
        mark = paragraph.add_run(marker)
        # A tick comes from a font that has it, and word processors set a
        # bullet of a symbol font apart with a tab.
        if marker == "\u2713":
            mark.font.name = "DejaVu Sans"
        separator = "\t" if marker == "\u2713" or rng.random() < 0.6 else " "
        paragraph.add_run(separator + body)
        if separator == "\t":
            paragraph.paragraph_format.left_indent = Inches(0.5)
            paragraph.paragraph_format.first_line_indent = Inches(-0.25)
            paragraph.paragraph_format.tab_stops.add_tab_stop(Inches(0.5))
        else:
            paragraph.paragraph_format.left_indent = Inches(0.25)
        paragraph.paragraph_format.keep_together = True
        known.append(("item", marker + " " + body))

def set_columns(section, count):
    columns = section._sectPr.find(qn("w:cols"))
    if columns is None:
        columns = OxmlElement("w:cols")
        section._sectPr.append(columns)
    columns.set(qn("w:num"), str(count))
    columns.set(qn("w:space"), "432")

def make(path, seed, columns):
    rng = random.Random(seed)
    doc = docx.Document()
    normal = doc.styles["Normal"]
    normal.font.name = rng.choice(["Liberation Serif", "Liberation Sans", "Carlito"])
    normal.font.size = Pt(rng.choice([10, 11, 12]))
    spacing = rng.choice([0, 4, 6, 8])
    normal.paragraph_format.space_after = Pt(spacing)
    if columns > 1:
        set_columns(doc.sections[0], columns)
    # Paragraphs set without space between them show where they start by an
    # indented first line, as printed text does.
    indented = spacing == 0 or rng.random() < 0.3
    known = []
    heading = False
    for _ in range(14):
        roll = rng.random()
        if roll < 0.1 and not heading:
            heading_text = sentence(rng, 2, 5).rstrip(".")
            doc.add_heading(heading_text, level=rng.choice([1, 2]))
            known.append(("heading", heading_text))
            heading = True
            continue
        if roll < 0.65:
            paragraph = doc.add_paragraph(running(rng, rng.randint(1, 5)))
            if indented:
                paragraph.paragraph_format.first_line_indent = Inches(0.3)
            # A paragraph split by a page or column break cannot come back
            # whole from a converter of single pages.
            paragraph.paragraph_format.keep_together = True
            known.append(("paragraph", paragraph.text))
        else:
            add_list(doc, rng, known, rng.choice(list(MARKERS)))
        heading = False
    doc.save(path)
    with open(path[:-len(".docx")] + ".known.txt", "w", encoding="utf-8") as out:
        for kind, text in known:
            out.write(kind + "\t" + " ".join(text.split()) + "\n")

def read(path):
    with open(path[:-len(".docx")] + ".read.txt", "w", encoding="utf-8") as out:
        for paragraph in docx.Document(path).paragraphs:
            out.write(" ".join(paragraph.text.split()) + "\n")

if sys.argv[1] == "make":
    folder, count, seed = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    for i in range(count):
        make(os.path.join(folder, f"doc{i}.docx"), seed + i, 2 if i % 3 == 2 else 1)
else:
    for path in sys.argv[2:]:
        read(path)
)py";

// Splits at line feeds. An empty line inside the text is kept as an empty string, while the line
// feed at the end adds no further entry.
std::vector<std::string> linesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream text(readFile(path));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Plain ASCII ranges, independent of the locale. The bytes of a multi-byte UTF-8 character are not
// letters here, so a hyphen beside one is left alone.
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isLetter(char c) {
    return isLower(c) || (c >= 'A' && c <= 'Z');
}

// The text with a word hyphenated across two lines ("adip- iscing") made
// whole again; blanks are collapsed already.
std::string withoutHyphenation(const std::string& text) {
    std::string whole;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs a letter before the hyphen and a blank and a lower-case letter after it. The list
        // marker in "- item" stays because i is 0, and the dash in "a - b" stays because a blank
        // precedes it. The length test keeps the look-ahead inside the text.
        const bool hyphenated = text[i] == '-' && i > 0 && i + 2 < text.size() && isLetter(text[i - 1]) &&
                                text[i + 1] == ' ' && isLower(text[i + 2]);
        if (hyphenated) {
            // Steps from the hyphen onto the blank; the loop's own increment then passes the
            // blank. In "adip- iscing" i goes from 4 to 5 here and to 6, the second "i", in the
            // loop.
            ++i;
            continue;
        }
        whole += text[i];
    }
    return whole;
}

// Counts for one kind of paragraph or for all of them. Both counters change through add, so whole
// does not exceed known.
struct Tally {
    size_t known = 0;
    size_t whole = 0;

    void add(bool isWhole) {
        ++known;
        whole += isWhole ? 1 : 0;
    }
    // An empty tally answers 1.0, which avoids a division by zero and lets a kind that did not
    // occur pass. Against the limit of 0.97, 33 of 34 (0.9706) passes and 32 of 33 (0.9697) fails.
    double share() const { return known == 0 ? 1.0 : static_cast<double>(whole) / static_cast<double>(known); }
};

// True only when the shell reports status 0. A command stopped by timeout reports another status
// and so counts as failed. Both output streams are discarded, so callers need a message of their
// own.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Holds the folder that the steps pass their files through; googletest builds a new fixture
// object, and with it a new folder, for each test.
class ParagraphCorpusTest : public testing::Test {
protected:
    // Probes the converter, then the Python module, then the office program. The first one missing
    // skips the test, and a skip in SetUp keeps the test body from running.
    void SetUp() override {
        if (!fs::exists(kProgram)) GTEST_SKIP() << "verdocta-convert is not built at " << kProgram;
        if (!run(std::string(kPython) + " -c 'import docx'")) {
            GTEST_SKIP() << "python-docx is not installed for " << kPython;
        }
        if (!run("command -v soffice")) GTEST_SKIP() << "LibreOffice (soffice) is missing";
    }

    TemporaryFolder folder;
};

TEST_F(ParagraphCorpusTest, KnownParagraphsComeBackWhole) {
    const fs::path script = folder / "documents.py";
    // Python gets the script as a file, so the quotes and backslashes in it need no shell quoting.
    writeFile(script, kDocumentScript);
    const std::string python = std::string(kPython) + " " + shellQuoted(script.string());
    ASSERT_TRUE(run(python + " make " + shellQuoted(folder.path().string()) + " " + std::to_string(kDocuments) + " " +
                    std::to_string(kSeed)))
        << "python-docx could not make the documents";

    // One office run for all documents, with a profile and home of its own.
    const fs::path profile = folder / "office-profile";
    // An soffice started on a profile already in use passes its files to the running instance. The
    // separate profile keeps this run apart from an office the user has open.
    std::string office = "HOME=" + shellQuoted(profile.string()) + " timeout " + kOfficeTimeLimit +
                         " soffice -env:UserInstallation=file://" + profile.string() +
                         " --headless --convert-to pdf --outdir " + shellQuoted(folder.path().string());
    for (int i = 0; i < kDocuments; ++i) {
        office += " " + shellQuoted((folder / ("doc" + std::to_string(i) + ".docx")).string());
    }
    // The result is not looked at here. The loop below asks for each PDF by name, so a failed or
    // timed-out run is reported with the first document that is missing.
    run(office);

    // Gathers all converted files into one command, so Python starts once for the whole reading
    // step.
    std::string read = python + " read";
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "doc" + std::to_string(i);
        ASSERT_TRUE(fs::exists(folder / (name + ".pdf"))) << "LibreOffice made no PDF of " << name;
        // The script swaps the ending ".docx" for ".read.txt", so doc0.out.docx gives
        // doc0.out.read.txt. The ".out" also keeps the converter from writing over the source
        // doc0.docx.
        const fs::path output = folder / (name + ".out.docx");
        // Only recorded, so the remaining documents are still tried and each one that does not
        // convert is named.
        EXPECT_TRUE(run(std::string("timeout ") + kConversionTimeLimit + " " + shellQuoted(kProgram.string()) + " " +
                        shellQuoted((folder / (name + ".pdf")).string()) + " -o " + shellQuoted(output.string())))
            << name << " does not convert";
        read += " " + shellQuoted(output.string());
    }
    ASSERT_TRUE(run(read)) << "python-docx could not read the converted documents";

    // Keyed by the kind written in the known file: "heading", "item" or "paragraph".
    std::map<std::string, Tally> kinds;
    Tally all;
    std::string broken;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "doc" + std::to_string(i);
        // Order and repetition do not matter in a set: two known paragraphs with the same text are
        // both met by one output paragraph.
        std::set<std::string> found;
        for (const std::string& line : linesOf(folder / (name + ".out.read.txt")))
            found.insert(withoutHyphenation(line));
        for (const std::string& line : linesOf(folder / (name + ".known.txt"))) {
            // The first tab parts the kind from the text: "item", tab, "1. The table." gives the
            // kind "item" and the text "1. The table.". The script has collapsed the blanks, so
            // the text itself holds no tab.
            const size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << "a known paragraph without its kind: " << line;
            const std::string paragraph = line.substr(tab + 1);
            // Whole lines are compared, so a paragraph that was split, or joined with its
            // neighbour, is not found. Both sides lose their hyphenation in the same way, so a
            // known text that itself holds such a pattern can still match.
            const bool isWhole = found.count(withoutHyphenation(paragraph)) > 0;
            kinds[line.substr(0, tab)].add(isWhole);
            all.add(isWhole);
            if (!isWhole) broken += "\n  " + name + ": " + paragraph;
        }
    }
    // Without this a run with no known paragraphs would pass, because the share of an empty tally
    // is 1.0.
    ASSERT_GT(all.known, 0u);
    for (const auto& [kind, tally] : kinds) {
        printf("%s: %zu of %zu come back whole (%.1f%%)\n", kind.c_str(), tally.whole, tally.known,
               100.0 * tally.share());
    }
    printf("all: %zu of %zu known paragraphs come back whole (%.1f%%)\n", all.whole, all.known, 100.0 * all.share());
    EXPECT_GE(all.share(), kLeastWholeShare) << "paragraphs that do not come back whole:" << broken;
    // Starting paragraphs at list items must not cost running text.
    EXPECT_GE(kinds["paragraph"].share(), kLeastWholeShare) << "paragraphs that do not come back whole:" << broken;
}

}  // namespace

}  // namespace paragraph_corpus_test
