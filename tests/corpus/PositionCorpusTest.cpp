// On the pages of the shared corpus that keep their size in the page model,
// the characters the page parser places as horizontal text runs lie where
// the reference tool's structured text puts the same characters: within a
// point for nearly all of them, rotated and cropped pages included.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CorpusFiles.h"
#include "CorpusFolder.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdString.h"
#include "pdf/fonts/FontSubstitution.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace position_corpus_test {

namespace fs = std::filesystem;

// Measures how far the page parser's characters lie from mutool's, in phases run once for the
// suite. Threads collect mutool's positions first; then forked children place the pages and write
// reports that the parent reads. Pages that the parser scanned a second time, turned, get a new
// reference with the same turn. A child that crashes or overruns on a page costs that page alone,
// since its report shows where it stopped and a new child goes on behind it. The test then looks
// for a reference character of the same code point near each placed one.
constexpr unsigned kPageTimeLimitSeconds = 10;
// Bounds both the mutool threads and the forked children. The two phases follow one another, so
// the limits do not add up.
constexpr int kParallelChildren = 3;
// Long files are sampled by their first pages.
constexpr int kMostPagesPerFile = 40;
// In points, as a straight-line distance: a character off by 0.5 and 0.8 (0.94) agrees, one off by
// 0.8 both ways (1.13) does not.
constexpr float kTolerance = 1.0f;
// Applies to all compared characters taken together, so a single page may fall below it, and pages
// with much text weigh more.
constexpr double kRequiredAgreement = 0.95;

const fs::path kCorpus = corpusPath();
const fs::path kCMapConfig = fs::path(QD_BINARY_DIR) / "bin/Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile";

// One character and its place: the left edge and baseline on the parser's side, the origin on
// mutool's. The code point repeats the map key so that hasNearby can take a character by itself.
struct PlacedChar {
    char32_t c;
    float x, y;
};

// Characters of one page by code point.
using PagePlaces = std::map<char32_t, std::vector<PlacedChar>>;

// The first code point of UTF-8 text (0 for none).
char32_t firstCodePoint(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return lead;
    // The lead byte tells how many bytes follow: one below E0, two below F0, otherwise three.
    const int extra = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask keeps the payload bits of the lead byte: 1F, 0F or 07 for one, two or three further
    // bytes. For C3 A9, C3 gives 3, and 3 shifted by six bits with 29 from A9 gives E9.
    char32_t c = lead & (0x3F >> extra);
    // Stops at the end of the text too, so a sequence cut short gives a value from the bytes
    // present instead of reading past them.
    for (int k = 1; k <= extra && k < static_cast<int>(text.size()); ++k) c = (c << 6) | (text[k] & 0x3F);
    return c;
}

// The code point of an XML attribute value: an entity or UTF-8.
char32_t attributeCodePoint(const std::string& value) {
    if (value.empty() || value[0] != '&') return firstCodePoint(value);
    // The part between "&" and ";": in "&#x41;" the semicolon is at 5, so four characters from 1
    // give "#x41".
    const std::string entity = value.substr(1, value.find(';') - 1);
    if (entity == "amp") return '&';
    if (entity == "lt") return '<';
    if (entity == "gt") return '>';
    if (entity == "quot") return '"';
    if (entity == "apos") return '\'';
    // Tested before the decimal form, which would otherwise get "x41" and make std::stoul throw.
    // "#x41" gives 0x41, the letter A.
    if (entity.size() > 2 && entity[0] == '#' && entity[1] == 'x') return std::stoul(entity.substr(2), nullptr, 16);
    if (entity.size() > 1 && entity[0] == '#') return std::stoul(entity.substr(1));
    // An entity not known here becomes 0, which isCompared rejects.
    return 0;
}

// Drops control characters, the blank, the no-break and ideographic spaces and the replacement
// character. It is applied to the reference and to the parser's output alike, so neither side
// holds them.
bool isCompared(char32_t c) {
    return c > 0x20 && c != 0xA0 && c != 0xFFFD && c != 0x3000;
}

// Nothing is special to the shell inside single quotes except the quote itself, which is closed,
// escaped and opened again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string attribute(const std::string& line, const char* name) {
    // The blank in front keeps a short name from matching the end of a longer one: the key for x
    // is not found in bbox="...". A missing attribute gives an empty string.
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return line.substr(start, line.find('"', start) - start);
}

void addReferenceChar(const std::string& line, float shiftX, float shiftY, PagePlaces& page) {
    const char32_t c = attributeCodePoint(attribute(line, "c"));
    if (!isCompared(c)) return;
    page[c].push_back({c, std::stof(attribute(line, "x")) + shiftX, std::stof(attribute(line, "y")) + shiftY});
}

// The reference tool's character origins by page number, from its
// structured text with characters off the page kept.
std::map<int, PagePlaces> referencePlaces(const fs::path& file, const fs::path& scratch) {
    const std::string command = "mutool convert -F stext -O preserve-ligatures,inhibit-spaces,mediabox-clip=no -o " +
                                shellQuoted(scratch.string()) + " " + shellQuoted(file.string()) + " > /dev/null 2>&1";
    std::map<int, PagePlaces> pages;
    // A file that mutool cannot convert keeps an empty map, and the test then leaves its pages out
    // of the comparison.
    if (system(command.c_str()) != 0) return pages;
    std::ifstream lines(scratch);
    int page = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counts pages from 1 in the order of the output, like the page numbers the child uses.
        // The entry is made even when the page has no characters.
        if (line.rfind("<page ", 0) == 0) pages[++page];
        if (line.rfind("<char ", 0) == 0 && page > 0) addReferenceChar(line, 0, 0, pages[page]);
    }
    return pages;
}

// The reference tool's character origins of one page shown turned back by
// `turn` degrees, as the page parser scans a page of mostly turned text a
// second time. The tool turns about the page's origin: its coordinates are
// moved back onto the turned page.
PagePlaces turnedReferencePlaces(const fs::path& file, int page, int turn) {
    // The tool is asked for the rest of the full circle: a turn of 90 becomes -R 270.
    const std::string command = "mutool draw -R " + std::to_string(360 - turn) + " -F stext -o - " +
                                shellQuoted(file.string()) + " " + std::to_string(page) + " 2> /dev/null";
    PagePlaces places;
    std::istringstream lines(commandOutput(command));
    float shiftX = 0, shiftY = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("<page ", 0) == 0) {
            const float width = std::stof(attribute(line, "width"));
            const float height = std::stof(attribute(line, "height"));
            // A turn of 180 shifts both axes, 270 only x and 90 only y. With turn 90 and a height
            // of 800, a y of -300 becomes 500. The page line comes before its characters, so the
            // shift is set when they are read.
            shiftX = turn == 270 || turn == 180 ? width : 0;
            shiftY = turn == 90 || turn == 180 ? height : 0;
        }
        if (line.rfind("<char ", 0) == 0) addReferenceChar(line, shiftX, shiftY, places);
    }
    return places;
}

// The child's report: "start N" before page N, "skip N" for a scaled page,
// "char N C X Y" for each placed character, "page N RESULT ROTATE CROPPED
// TURN" at its end (TURN: the second scan's turn, or 0).
[[noreturn]] void placePagesFrom(const fs::path& file, int firstPage, const fs::path& report,
                                 const fs::path& workFolder) {
    FILE* out = fopen(report.c_str(), "a");
    if (!out) _exit(1);
    QdAutoReleasePoolScope pool;
    // Set before the document is opened, so that a hang while opening is caught as well.
    limitCorpusChildTime(kPageTimeLimitSeconds);
    std::error_code ignored;
    fs::create_directories(workFolder, ignored);
    QdPdfDocument document(QdString::stringWithUTF8String(file.c_str()), nullptr, nullptr, nullptr);
    QdDocxDocument output(QdString::stringWithUTF8String("docx"),
                          QdString::stringWithUTF8String((workFolder / "out.docx").c_str()), 1);
    // A document that does not open counts as having no pages: the child then ends normally with
    // an empty report.
    const int pageCount = document.isOk() ? std::min(document.getPageCount(), kMostPagesPerFile) : 0;
    for (int n = firstPage; n <= pageCount; ++n) {
        fprintf(out, "start %d\n", n);
        // Written out before the work starts, because text still in the buffer is lost when the
        // child is killed, and the parent needs this line to know which page it was on.
        fflush(out);
        limitCorpusChildTime(kPageTimeLimitSeconds);
        QdAutoReleasePoolScope pagePool;
        PdfPageObject* page = document.getPage(n);
        // A scaled page would have its characters in other units than the reference, so only pages
        // with scale 1 are placed. A page that cannot be read is skipped in the same way.
        if (!page || !page->isOk() ||
            QdDocxPageGeometryForBoxes(QdPageBoxesOfPage(*page), page->rotate()).scale != 1.0f) {
            fprintf(out, "skip %d\n", n);
            continue;
        }
        QdDocxPDFPageParser parser(&output, QdCancelHandle::none(), nullptr);
        parser.setupPageGeometry(page, 0);
        // Scanned as for text output: the characters are placed the same,
        // and no time goes into exporting and rasterising pictures.
        int result = parser.scanPageIntoModel(page, n, n == 1, n == pageCount, true);
        // Asked after the first scan. When there is a turn, the geometry has to be set again
        // before the second scan, and the runs read below are those present after it.
        const int32_t turn = parser.correctiveRotation();
        if (turn > 0) {
            parser.setupPageGeometry(page, turn);
            result = parser.scanPageIntoModel(page, n, n == 1, n == pageCount, true);
        }
        for (QdObject* item : *parser.page->textRuns) {
            const auto* run = static_cast<const QdDocxRunText*>(item);
            const char32_t c = firstCodePoint(run->text()->UTF8String());
            if (isCompared(c)) {
                // The code point goes out in hexadecimal, and readReport has to read it back that
                // way.
                fprintf(out, "char %d %X %.3f %.3f\n", n, static_cast<unsigned>(c), run->leftX(), run->baselineY());
            }
        }
        // Read before releasePage, because page, and crop as a reference into it, are not to be
        // used afterwards.
        const PdfBox& crop = page->cropBox();
        const bool cropped = !(crop == page->mediaBox());
        const int rotate = page->rotate();
        document.releasePage(n);
        // Comes last for the page, so a "start" without a matching "page" or "skip" marks the page
        // the child ended on.
        fprintf(out, "page %d %d %d %d %d\n", n, result, rotate, cropped ? 1 : 0, turn);
        fflush(out);
    }
    limitCorpusChildTime(0);
    // Has to come before _exit, which does not write out stdio buffers.
    fclose(out);
    // Leaves without running the static destructors copied from the parent, such as the one of
    // folder_, whose folder the parent is still using.
    _exit(0);
}

// What is known of one file over all its children. Each restart adds to the same object, while pid
// and firstPage describe the latest child.
struct FilePlacing {
    std::string name;
    std::map<int, PagePlaces> pages;
    // Placed pages turned by their /Rotate, and pages with a crop box of their own.
    std::vector<int> turnedPages;
    std::vector<int> croppedPages;
    // Pages scanned a second time turned back, with the turn.
    std::map<int, int> correctiveTurns;
    // Pages whose child crashed or ran over the time limit, with why.
    std::map<int, std::string> failures;
    pid_t pid = 0;
    // Also part of the report's name, so it has to be set before the child is started and left
    // alone until its report has been read.
    int firstPage = 1;
};

// Empty text stands for a normal end with status 0. The time limit arrives as a signal of its own,
// which tells an overrun from a crash.
std::string failureOf(int status) {
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status) == kCorpusTimeLimitSignal ? "ran over the time limit"
                                                          : "ended with signal " + std::to_string(WTERMSIG(status));
    }
    return WEXITSTATUS(status) ? "exited with status " + std::to_string(WEXITSTATUS(status)) : "";
}

// File 3 started again at page 8 writes "3-8.report". With a report for each start, pages already
// read are not counted twice.
fs::path reportPath(const fs::path& folder, size_t file, int firstPage) {
    return folder / (std::to_string(file) + "-" + std::to_string(firstPage) + ".report");
}

// Adds what one child reported; answers the page to go on from after a
// child that ended on a page, or 0.
int readReport(const fs::path& report, FilePlacing& placing, const std::string& failure) {
    std::ifstream in(report);
    int unfinished = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        int page = 0;
        words >> kind >> page;
        if (kind == "start") {
            unfinished = page;
        } else if (kind == "char") {
            unsigned c = 0;
            float x = 0, y = 0;
            words >> std::hex >> c >> std::dec >> x >> y;
            placing.pages[page][c].push_back({c, x, y});
        } else if (kind == "page" || kind == "skip") {
            // A "skip" line has no further numbers, so these stay 0 and the page is listed neither
            // as turned nor as cropped.
            int result = 0, rotation = 0, cropped = 0, turn = 0;
            words >> result >> rotation >> cropped >> turn;
            // Makes the entry for a page on which no character was placed.
            placing.pages[page];
            if (rotation != 0 || turn != 0) placing.turnedPages.push_back(page);
            if (cropped) placing.croppedPages.push_back(page);
            if (turn != 0) placing.correctiveTurns[page] = turn;
            unfinished = 0;
        }
    }
    if (failure.empty()) return 0;
    // Key 0 holds a failure outside any page, such as while opening the file. No restart follows
    // then, which keeps a file that always fails there from being tried forever. A child that
    // ended on page 7 gives failures[7] and the answer 8.
    placing.failures[unfinished] = failure;
    return unfinished > 0 ? unfinished + 1 : 0;
}

// Keeps up to three children running, waits for whichever ends first, reads its report and starts
// the file again behind a failed page. The first page grows with each restart, so the restarts
// come to an end. Results stay in the order of names.
std::vector<FilePlacing> placeAll(const std::vector<std::string>& names, const fs::path& folder) {
    std::vector<FilePlacing> placings(names.size());
    std::vector<size_t> running;
    auto start = [&](size_t k) {
        // Empties the stdio buffers so that the child does not inherit a copy of output still
        // waiting in the parent.
        fflush(nullptr);
        const pid_t pid = fork();
        // placePagesFrom does not return, so only the parent goes on past this block.
        if (pid == 0) {
            placePagesFrom(kCorpus / names[k], placings[k].firstPage, reportPath(folder, k, placings[k].firstPage),
                           folder / ("work-" + std::to_string(k)));
        }
        placings[k].pid = pid;
        running.push_back(k);
    };
    for (size_t next = 0; next < names.size() || !running.empty();) {
        while (next < names.size() && static_cast<int>(running.size()) < kParallelChildren) {
            placings[next].name = names[next];
            start(next++);
        }
        int status = 0;
        const pid_t ended = wait(&status);
        const auto found =
            std::find_if(running.begin(), running.end(), [&](size_t k) { return placings[k].pid == ended; });
        // wait answers for any child of the process; one that was not started here is passed over.
        if (found == running.end()) continue;
        const size_t k = *found;
        running.erase(found);
        const int restart = readReport(reportPath(folder, k, placings[k].firstPage), placings[k], failureOf(status));
        if (restart > 0) {
            placings[k].firstPage = restart;
            // Takes the place just freed, before the loop above fills up again, so the limit on
            // children still holds.
            start(k);
        }
    }
    return placings;
}

// The threads mostly wait for mutool processes. Each writes only to the slots whose index it drew,
// in a vector that already has its full size, so no lock is needed.
std::vector<std::map<int, PagePlaces>> referenceAll(const std::vector<std::string>& names, const fs::path& folder) {
    std::vector<std::map<int, PagePlaces>> references(names.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kParallelChildren; ++i) {
        workers.emplace_back([&] {
            // The atomic counter hands out each index once, and a thread stops at the first one
            // past the end.
            for (size_t k; (k = next++) < names.size();) {
                references[k] = referencePlaces(kCorpus / names[k], folder / (std::to_string(k) + ".stext"));
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    return references;
}

// Several placed characters may be met by the same reference character: this tests places, not
// counts.
bool hasNearby(const PagePlaces& reference, const PlacedChar& placed) {
    const auto found = reference.find(placed.c);
    if (found == reference.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const PlacedChar& c) { return std::hypot(c.x - placed.x, c.y - placed.y) <= kTolerance; });
}

// The results are static because gathering them takes a run over the whole corpus; tests added to
// the suite would share them.
class PositionCorpusTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves placings_ empty, which SetUp turns into a skip.
        if (!fs::is_directory(kCorpus) || system("mutool -v > /dev/null 2>&1") != 0) return;
        names_ = corpusPdfFiles(kCorpus);
        references_ = referenceAll(names_, folder_->path());
        setPdfErrorQuiet(true);
        // The parser's global state is set up in the parent, before placeAll forks, so that each
        // child starts with it in place.
        QdPdfInitializeGlobalParams(fs::exists(kCMapConfig) ? kCMapConfig.c_str() : "", &PdfFontMapLoader::instance());
        FontSubstitution::shared();
        placings_ = placeAll(names_, folder_->path());
        for (size_t k = 0; k < placings_.size(); ++k) {
            // The turn is known only once the parser has run, so these pages replace the upright
            // reference gathered earlier.
            for (const auto& [page, turn] : placings_[k].correctiveTurns) {
                references_[k][page] = turnedReferencePlaces(kCorpus / names_[k], page, turn);
            }
        }
    }

    void SetUp() override {
        QD_SKIP_WITHOUT_CORPUS();
        if (placings_.empty()) GTEST_SKIP() << "the reference tool (mutool) is missing";
    }

    static std::vector<std::string> names_;
    static std::vector<std::map<int, PagePlaces>> references_;
    static std::vector<FilePlacing> placings_;
    static std::unique_ptr<TemporaryFolder> folder_;
};

std::vector<std::string> PositionCorpusTest::names_;
std::vector<std::map<int, PagePlaces>> PositionCorpusTest::references_;
std::vector<FilePlacing> PositionCorpusTest::placings_;
std::unique_ptr<TemporaryFolder> PositionCorpusTest::folder_ = std::make_unique<TemporaryFolder>();

// Every page is placed without a crash and in time, and its characters lie
// where the reference tool puts them.
TEST_F(PositionCorpusTest, CharactersLieWhereTheReferenceToolPutsThem) {
    int64_t compared = 0;
    int64_t agreeing = 0;
    // Characters of turned or cropped pages: compared and agreeing.
    int64_t shapedCompared = 0;
    int64_t shapedAgreeing = 0;
    std::vector<std::pair<double, std::string>> worst;
    for (size_t k = 0; k < placings_.size(); ++k) {
        for (const auto& [page, failure] : placings_[k].failures) {
            ADD_FAILURE() << placings_[k].name << " page " << page << " " << failure;
        }
        const FilePlacing& placing = placings_[k];
        for (const auto& [page, places] : placings_[k].pages) {
            const auto reference = references_[k].find(page);
            // Pages without reference characters are left out altogether instead of counting as
            // disagreement.
            if (reference == references_[k].end() || reference->second.empty()) continue;
            int64_t pageCompared = 0;
            int64_t pageAgreeing = 0;
            for (const auto& [c, chars] : places) {
                for (const PlacedChar& placed : chars) {
                    ++pageCompared;
                    pageAgreeing += hasNearby(reference->second, placed);
                }
            }
            compared += pageCompared;
            agreeing += pageAgreeing;
            const auto listed = [page](const std::vector<int>& pages) {
                return std::find(pages.begin(), pages.end(), page) != pages.end();
            };
            // A page that is both turned and cropped is still counted once.
            if (listed(placing.turnedPages) || listed(placing.croppedPages)) {
                shapedCompared += pageCompared;
                shapedAgreeing += pageAgreeing;
            }
            // Holds only when at least one character was compared, so the division below has a
            // nonzero divisor.
            if (pageAgreeing < pageCompared) {
                worst.emplace_back(static_cast<double>(pageAgreeing) / pageCompared,
                                   placings_[k].name + " page " + std::to_string(page) + ": " +
                                       std::to_string(pageAgreeing) + " of " + std::to_string(pageCompared));
            }
        }
    }
    // Also guards the division that gives the agreement.
    ASSERT_GT(compared, 0);
    // Pairs sort by share first, so the pages with the lowest agreement lead the list, of which at
    // most 40 are shown.
    std::sort(worst.begin(), worst.end());
    std::ostringstream differences;
    for (size_t i = 0; i < std::min<size_t>(worst.size(), 40); ++i) differences << worst[i].second << "\n";
    const double agreement = static_cast<double>(agreeing) / compared;
    printf(
        "characters within %.0f pt of the reference tool's: %lld of %lld (%.2f%%); on turned or cropped pages "
        "%lld of %lld\n",
        static_cast<double>(kTolerance), static_cast<long long>(agreeing), static_cast<long long>(compared),
        100 * agreement, static_cast<long long>(shapedAgreeing), static_cast<long long>(shapedCompared));
    // Only the overall share is tested; the figures for turned and cropped pages are printed for
    // information.
    EXPECT_GE(agreement, kRequiredAgreement) << differences.str();
}

}  // namespace position_corpus_test
