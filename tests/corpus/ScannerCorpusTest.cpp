// Every page of the shared corpus scans without a crash and within a time
// limit, and on the pages where the reference tool extracts text the
// characters the scanner reports are the reference tool's characters (as a
// multiset of code points, white space and unmapped characters aside) on
// nearly every page.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "CorpusFiles.h"
#include "CorpusFolder.h"
#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdString.h"
#include "pdf/fonts/FontSubstitution.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"

namespace scanner_corpus_test {

namespace fs = std::filesystem;

constexpr unsigned kPageTimeLimitSeconds = 10;
constexpr int kParallelChildren = 3;
// A page agrees when its characters score at least this F1 against the
// reference tool's (both as multisets); this share of the pages must agree.
constexpr double kLeastPageScore = 0.97;
constexpr double kRequiredAgreement = 0.97;

const fs::path kCorpus = corpusPath();
const fs::path kCMapConfig = fs::path(QD_BINARY_DIR) / "bin/Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile";

// The code points of one page, sorted: a multiset.
using Characters = std::vector<char32_t>;

const std::string kZapfDingbats =
    "ZapfDingbats glyphs are the Dingbats characters (a20 is U+2714); the reference tool reports their char codes";
const std::string kMissingAppearance =
    "the appearance of a form field or annotation that carries none is not made "
    "yet; the reference tool makes one from its value";
const std::string kLigatures =
    "ligature glyph names such as f_f_i give all their letters; the reference tool keeps "
    "the first only";
const std::string kInstalledGlyphOrder =
    "a Windows face that the file does not carry is shown by glyph ids without a ToUnicode map: the scanner names "
    "the glyphs by the face's standard glyph order, the reference tool has U+FFFD";

// Pages where the reference tool is mistaken and the scanner reads what the
// page shows. They are left out of the share of agreeing pages.
const std::map<std::pair<std::string, int>, std::string> kReferenceMistakes = {
    {{"pdfjs/90ms_rksj_h_sample.pdf", 1},
     "Shift-JIS codes through the 90ms-RKSJ-H CMap decode to Japanese; the reference tool gives Latin letters"},
    {{"pdfjs/ZapfDingbats.pdf", 1}, kZapfDingbats},
    {{"pdfjs/ZapfDingbats.pdf", 2}, kZapfDingbats},
    {{"pdfjs/standard_fonts.pdf", 14}, kZapfDingbats},
    {{"pdfjs/bug1675139.pdf", 1}, kZapfDingbats},
    {{"pdfjs/issue9915_reduced.pdf", 1},
     "its ToUnicode is the font's Encoding CMap, which gives no text; the text comes from the embedded program's "
     "cmap (ISSUE 9915), where the reference tool takes the CIDs for characters"},
    {{"pdfjs/arial_unicode_ab_cidfont.pdf", 1},
     "its ToUnicode maps every code to U+FFFF, a noncharacter that is not reported; the reference tool reports it"},
    {{"pdfjs/bug1844583.pdf", 1},
     "the form asks for appearances made from the fields' values (NeedAppearances): the field shows its value "
     "'Hello World'; the reference tool shows the stale stored appearance 'Dlrow Olleh'"},
    {{"pdfjs/bug1011159.pdf", 1},
     "the Type 3 glyph names are IBM character IDs (LW010000 w, SP110000 a full stop) and read 'www.', as the "
     "page shows; the reference tool reports the full stop's EBCDIC code as 'K' and nothing for the w's"},
    {{"pdfjs/issue11016_reduced.pdf", 1}, kLigatures},
    {{"pdfjs/issue15516_reduced.pdf", 1}, kLigatures},
    {{"pdfjs/issue16553.pdf", 1},
     "an Adobe-Identity font without ToUnicode whose CIDs are Unicode values decodes to the signer's name; the "
     "reference tool has U+FFFD"},
    {{"pdfjs/issue20232.pdf", 1},
     "codes of the embedded UTF-8 CMap and ToUnicode decode to Cyrillic text; the reference tool has U+FFFD"},
    {{"pdfjs/issue13916.pdf", 1}, kInstalledGlyphOrder},
    {{"pdfjs/issue6127.pdf", 1}, kInstalledGlyphOrder},
    {{"pdfjs/issue6127.pdf", 2}, kInstalledGlyphOrder},
    {{"pdfjs/issue7835.pdf", 1}, kInstalledGlyphOrder},
    {{"pdfjs/issue5244.pdf", 1},
     "ToUnicode entries outside the stream's code space range are used (Ł, ł, ć); the reference tool drops them"},
    {{"pdfjs/visibility_expressions.pdf", 1},
     "content whose visibility expression is false ('not B' with B on) is hidden; the reference tool shows it"},
};

// Pages that no reader reaches, and why: the document opens, the page is
// reported missing.
const std::map<std::pair<std::string, int>, std::string> kUnreachablePages = {
    {{"pdfjs/Pages-tree-refs.pdf", 2},
     "the page tree refers to itself where page 2 should be; the reference tool finds a cycle there too"},
};

// Pages whose characters differ from the reference tool's because a feature
// is not built yet or the scanner reports by design what the reference tool
// leaves out. They count as pages that do not agree.
const std::map<std::pair<std::string, int>, std::string> kKnownDifferences = {
    {{"pdfjs/ContentStreamNoCycleType3insideType3.pdf", 1},
     "the glyph procedure of 'a' shows 'ccc' in a second Type 3 font; the scanner takes a Type 3 glyph's "
     "procedure for its picture and does not run it, where the reference tool reports the text it shows"},
    {{"samples/012-libreoffice-form_libreoffice-form.pdf", 1},
     "the form asks for its fields' appearances to be made from their values (NeedAppearances): the filled values "
     "are drawn; the reference tool leaves them out"},
    {{"pdfjs/bug1865341.pdf", 1}, kMissingAppearance},
    {{"pdfjs/issue11150_reduced.pdf", 1},
     "each glyph drawn twice at one place is reported twice (the page's clean-up drops overprinted runs); the "
     "reference tool drops the copies"},
};

// The F1 score of two sorted multisets of code points: twice the shared
// characters over the characters of both.
double characterScore(const Characters& ours, const Characters& reference) {
    if (ours.empty() && reference.empty()) return 1.0;
    size_t shared = 0;
    for (size_t i = 0, j = 0; i < ours.size() && j < reference.size();) {
        if (ours[i] == reference[j]) {
            ++shared, ++i, ++j;
        } else if (ours[i] < reference[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return 2.0 * static_cast<double>(shared) / static_cast<double>(ours.size() + reference.size());
}

// White space is laid out differently by every extractor, and U+FFFD marks
// a glyph without Unicode, which the scanner does not report at all.
bool isCompared(char32_t c) {
    const bool space = c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                       (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                       c == 0x3000 || c == 0xFEFF;
    return !space && c != 0xFFFD && c != 0;
}

// The code point of the UTF-8 sequence at `i`, which moves past it.
char32_t nextUtf8(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    const int extra = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra && i < text.size(); ++k) c = (c << 6) | (text[i++] & 0x3F);
    return c;
}

// The code point of the XML entity at `i` (just after its '&'), which moves
// past its ';'.
char32_t nextEntity(std::string_view text, size_t& i) {
    const size_t end = std::min(text.find(';', i), text.size());
    const std::string entity(text.substr(i, end - i));
    i = end + 1;
    if (entity == "amp") return '&';
    if (entity == "lt") return '<';
    if (entity == "gt") return '>';
    if (entity == "quot") return '"';
    if (entity == "apos") return '\'';
    if (entity.size() > 2 && entity[0] == '#' && entity[1] == 'x') return std::stoul(entity.substr(2), nullptr, 16);
    if (entity.size() > 1 && entity[0] == '#') return std::stoul(entity.substr(1));
    return 0;
}

// Appends the compared code points of UTF-8 text, with XML entities when
// `xml` is set.
void appendCharacters(std::string_view text, bool xml, Characters& out) {
    for (size_t i = 0; i < text.size();) {
        const char32_t c = xml && text[i] == '&' ? nextEntity(text, ++i) : nextUtf8(text, i);
        if (isCompared(c)) out.push_back(c);
    }
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The reference tool's characters by page number, from its structured text
// with the characters off the page left out, ligatures kept whole and no spaces
// made up; empty when it cannot read the file without a password. `scratch`
// receives the structured text on the way.
std::map<int, Characters> referenceCharacters(const fs::path& file, const fs::path& scratch) {
    const std::string command = "mutool convert -F stext -O preserve-ligatures,inhibit-spaces -o " +
                                shellQuoted(scratch.string()) + " " + shellQuoted(file.string()) + " > /dev/null 2>&1";
    std::map<int, Characters> pages;
    if (system(command.c_str()) != 0) return pages;
    std::ifstream lines(scratch);
    int page = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("<page ", 0) == 0) pages[++page];
        const size_t at = line.find(" c=\"");
        if (line.rfind("<char ", 0) != 0 || at == std::string::npos || page == 0) continue;
        const size_t end = line.find('"', at + 4);
        appendCharacters(std::string_view(line).substr(at + 4, end - at - 4), true, pages[page]);
    }
    for (auto& [number, characters] : pages) std::sort(characters.begin(), characters.end());
    return pages;
}

class CollectingDelegate : public QdPdfScannerDelegate {
public:
    void didScanText(QdPdfScanner*, const PdfGraphicsState*, QdString* text, float, float) override {
        appendCharacters(text->UTF8String(), false, characters);
    }
    void didScanImage(QdPdfScanner*, const PdfGraphicsState*, QdPdfXObjectImage*) override {}
    void didScanPath(QdPdfScanner*, const PdfGraphicsState*, QdPath*, bool, bool, bool) override {}
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState*, QdPath*, bool, bool, bool,
                            const PdfMatrix&) override {}
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState*, const GfxShading*) override {}

    Characters characters;
};

// The child's report, one line each: "start N" before page N, then
// "page N RESULT c1 c2 ..." with its code points once it is scanned.
[[noreturn]] void scanPagesFrom(const fs::path& file, int firstPage, const fs::path& report,
                                const fs::path& workFolder) {
    FILE* out = fopen(report.c_str(), "a");
    if (!out) _exit(1);
    QdAutoReleasePoolScope pool;
    limitCorpusChildTime(kPageTimeLimitSeconds);
    QdPdfDocument document(QdString::stringWithUTF8String(file.c_str()), nullptr, nullptr, nullptr);
    const int pageCount = document.isOk() ? document.getPageCount() : 0;
    for (int n = firstPage; n <= pageCount; ++n) {
        fprintf(out, "start %d\n", n);
        fflush(out);
        limitCorpusChildTime(kPageTimeLimitSeconds);
        QdAutoReleasePoolScope pagePool;
        CollectingDelegate delegate;
        QdPdfScanner scanner(&delegate, QdString::stringWithUTF8String(workFolder.c_str()), QdCancelHandle::none());
        const int result = scanner.scanPageAtIndex(document.getPage(n), n, false, true);
        document.releasePage(n);
        std::sort(delegate.characters.begin(), delegate.characters.end());
        fprintf(out, "page %d %d", n, result);
        for (char32_t c : delegate.characters) fprintf(out, " %X", static_cast<unsigned>(c));
        fprintf(out, "\n");
        fflush(out);
    }
    limitCorpusChildTime(0);
    fclose(out);
    _exit(0);
}

struct PageOutcome {
    bool scanned = false;
    // How the child that scanned the page ended, when it did not get through.
    std::string failure;
    int result = 0;
    Characters characters;
};

struct FileScan {
    std::string name;
    std::map<int, PageOutcome> pages;
    // The running child, and the page it started from.
    pid_t pid = 0;
    int firstPage = 1;
};

std::string failureOf(int status) {
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status) == kCorpusTimeLimitSignal ? "ran over the time limit"
                                                          : "ended with signal " + std::to_string(WTERMSIG(status));
    }
    return WEXITSTATUS(status) ? "exited with status " + std::to_string(WEXITSTATUS(status)) : "";
}

// The report file of one child: each starts at its own first page.
fs::path reportPath(const fs::path& folder, size_t file, int firstPage) {
    return folder / (std::to_string(file) + "-" + std::to_string(firstPage) + ".report");
}

// Adds what one child reported. The page started last and never finished
// is the one that ended the child; answers the page to go on from, or 0
// when the child got through.
int readReport(const fs::path& report, FileScan& scan, const std::string& failure) {
    std::ifstream in(report);
    int unfinished = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        int page = 0;
        words >> kind >> page;
        if (kind == "start") {
            unfinished = page;
        } else if (kind == "page") {
            PageOutcome& outcome = scan.pages[page];
            outcome.scanned = true;
            words >> outcome.result;
            for (unsigned c; words >> std::hex >> c;) outcome.characters.push_back(c);
            unfinished = 0;
        }
    }
    if (failure.empty()) return 0;
    // A child that ends outside a page fails the opening, counted as page 0.
    scan.pages[unfinished].failure = failure;
    return unfinished > 0 ? unfinished + 1 : 0;
}

// Every page of every file in child processes, a few at a time; a child
// that crashes or runs over the time limit costs its page only: another
// child goes on after it.
std::vector<FileScan> scanAll(const std::vector<std::string>& names, const fs::path& folder) {
    std::vector<FileScan> scans(names.size());
    std::vector<size_t> running;
    auto start = [&](size_t k) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            scanPagesFrom(kCorpus / names[k], scans[k].firstPage, reportPath(folder, k, scans[k].firstPage),
                          folder / "work");
        }
        scans[k].pid = pid;
        running.push_back(k);
    };
    for (size_t next = 0; next < names.size() || !running.empty();) {
        while (next < names.size() && static_cast<int>(running.size()) < kParallelChildren) {
            scans[next].name = names[next];
            start(next++);
        }
        int status = 0;
        const pid_t ended = wait(&status);
        const auto found =
            std::find_if(running.begin(), running.end(), [&](size_t k) { return scans[k].pid == ended; });
        if (found == running.end()) continue;
        const size_t k = *found;
        running.erase(found);
        const int restart = readReport(reportPath(folder, k, scans[k].firstPage), scans[k], failureOf(status));
        if (restart > 0) {
            scans[k].firstPage = restart;
            start(k);
        }
    }
    return scans;
}

// The reference tool's characters of every file, a few files at a time.
std::vector<std::map<int, Characters>> referenceAll(const std::vector<std::string>& names, const fs::path& folder) {
    std::vector<std::map<int, Characters>> references(names.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kParallelChildren; ++i) {
        workers.emplace_back([&] {
            for (size_t k; (k = next++) < names.size();) {
                references[k] = referenceCharacters(kCorpus / names[k], folder / (std::to_string(k) + ".stext"));
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    return references;
}

class ScannerCorpusTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::is_directory(kCorpus) || system("mutool -v > /dev/null 2>&1") != 0) return;
        names_ = corpusPdfFiles(kCorpus);
        references_ = referenceAll(names_, folder_->path());
        // Set up once here, so that every child starts with the CMaps and
        // the installed fonts read.
        setPdfErrorQuiet(true);
        QdPdfInitializeGlobalParams(fs::exists(kCMapConfig) ? kCMapConfig.c_str() : "", &PdfFontMapLoader::instance());
        FontSubstitution::shared();
        scans_ = scanAll(names_, folder_->path());
    }

    void SetUp() override {
        QD_SKIP_WITHOUT_CORPUS();
        if (scans_.empty()) GTEST_SKIP() << "the reference tool (mutool) is missing";
    }

    static std::vector<std::string> names_;
    static std::vector<std::map<int, Characters>> references_;
    static std::vector<FileScan> scans_;
    static std::unique_ptr<TemporaryFolder> folder_;
};

std::vector<std::string> ScannerCorpusTest::names_;
std::vector<std::map<int, Characters>> ScannerCorpusTest::references_;
std::vector<FileScan> ScannerCorpusTest::scans_;
std::unique_ptr<TemporaryFolder> ScannerCorpusTest::folder_ = std::make_unique<TemporaryFolder>();

TEST_F(ScannerCorpusTest, EveryPageScansInTime) {
    for (const FileScan& scan : scans_) {
        for (const auto& [page, outcome] : scan.pages) {
            EXPECT_TRUE(outcome.failure.empty()) << scan.name << " page " << page << " " << outcome.failure;
            if (!outcome.scanned) continue;
            if (kUnreachablePages.contains({scan.name, page})) {
                EXPECT_NE(outcome.result, QdPdfScanDrawn) << scan.name << " page " << page << " is reached now";
            } else {
                EXPECT_EQ(outcome.result, QdPdfScanDrawn) << scan.name << " page " << page;
            }
        }
    }
}

TEST_F(ScannerCorpusTest, CharactersAgreeWithTheReferenceTool) {
    int compared = 0;
    int agreeing = 0;
    for (size_t k = 0; k < scans_.size(); ++k) {
        for (const auto& [page, reference] : references_[k]) {
            if (reference.empty()) continue;
            const auto scanned = scans_[k].pages.find(page);
            const Characters none;
            const Characters& ours = scanned == scans_[k].pages.end() ? none : scanned->second.characters;
            const double score = characterScore(ours, reference);
            const bool agrees = score >= kLeastPageScore;
            const bool mistaken = kReferenceMistakes.contains({scans_[k].name, page});
            compared += mistaken ? 0 : 1;
            agreeing += agrees && !mistaken ? 1 : 0;
            const bool known = mistaken || kKnownDifferences.contains({scans_[k].name, page});
            if (known) {
                EXPECT_FALSE(agrees) << scans_[k].name << " page " << page
                                     << " agrees now; remove it from the known differences";
            } else if (!agrees) {
                ADD_FAILURE() << scans_[k].name << " page " << page << ": character F1 " << score << ", " << ours.size()
                              << " characters here, " << reference.size() << " from the reference tool";
            }
        }
    }
    ASSERT_GT(compared, 0);
    const double agreement = static_cast<double>(agreeing) / compared;
    printf(
        "characters agree (F1 >= %.2f) on %d of %d pages with text (%.1f%%); %zu differ for a known reason; "
        "%zu more where the reference tool is mistaken are not counted\n",
        kLeastPageScore, agreeing, compared, 100 * agreement, kKnownDifferences.size(), kReferenceMistakes.size());
    EXPECT_GE(agreement, kRequiredAgreement);
}

}  // namespace scanner_corpus_test
