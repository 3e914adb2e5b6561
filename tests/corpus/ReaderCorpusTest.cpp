// Every file of the shared corpus opens, or is refused with its error code,
// within a time limit and without a crash; its page count agrees with the
// reference tool's wherever that tool opens the file without a password; and
// the streams that the simple filters decode come out as the reference tool
// decodes them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CorpusFiles.h"
#include "CorpusFolder.h"
#include "TestFiles.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/Stream.h"

namespace reader_corpus_test {

namespace fs = std::filesystem;

// Bounds the whole life of one child: openAndReport sets it once, so opening, reading all pages
// and searching for streams share these ten seconds.
constexpr unsigned kTimeLimitSeconds = 10;
// Caps both the child processes of openAll and the worker threads of referencePageCounts.
constexpr int kParallelChildren = 3;
// Objects looked at per file for streams to compare.
constexpr int kObjectsSearched = 20000;
// Counted over the whole corpus, not per file: once five streams of a filter have been compared,
// later files are passed over for that filter.
constexpr size_t kStreamsPerFilter = 5;

const fs::path kCorpus = corpusPath();
const fs::path kInspect = fs::path(QD_BINARY_DIR) / "bin" / "qd-inspect";

// Files whose page count differs from the reference tool's for a reason.
const std::map<std::string, std::string> kKnownDifferences = {
    {"pdfjs/issue15590.pdf", "the Pages root is a JavaScript action without Count, which counts as one page"},
    {"pdfjs/poppler-91414-0-54.pdf",
     "the root's Count refers to itself; a Count that is no Integer counts as one page"},
    {"pdfjs/issue18986.pdf",
     "its cross-reference stream is corrupt: the rebuilt table finds the catalog and its page, "
     "the reference tool none"},
};

// The spellings must be the full names that fullFilterName returns. The number of entries also
// ends the search in reportStreams, and the last test demands at least one compared stream for
// each, so a filter added here needs a corpus file that uses it.
const char* const kSimpleFilters[] = {"FlateDecode", "LZWDecode", "ASCII85Decode", "ASCIIHexDecode", "RunLengthDecode"};

// What the parent knows of one file after its child has ended. The two -1 defaults stay when the
// child wrote no report; -1 pages is also what a child sends for a document that does not open.
struct OpenOutcome {
    bool finished = false;  // false: ended by a signal
    int signal = 0;
    int errorCode = -1;
    int pageCount = -1;
    // Stream objects decoded by simple filters only, by filter name.
    std::map<std::string, int> streams;
};

// Answers either a string literal or the very pointer passed in, so the result lives only as long
// as the argument does. Names that are not abbreviations come back unchanged, simple filter or
// not.
const char* fullFilterName(const char* name) {
    static const std::map<std::string, const char*> abbreviations = {{"Fl", "FlateDecode"},
                                                                     {"LZW", "LZWDecode"},
                                                                     {"A85", "ASCII85Decode"},
                                                                     {"AHx", "ASCIIHexDecode"},
                                                                     {"RL", "RunLengthDecode"}};
    const auto found = abbreviations.find(name);
    return found == abbreviations.end() ? name : found->second;
}

// The names of the stream's filters when all of them are simple ones.
std::vector<std::string> simpleFilterChain(Stream& stream) {
    // Empty stands for "not comparable": no dictionary, an empty Filter array, or one filter
    // outside the simple ones.
    std::vector<std::string> names;
    PdfDictionaryObject* dictionary = stream.streamDict();
    if (!dictionary) return names;
    PdfObjectValue filter;
    dictionary->valueForKey("Filter", filter);
    std::vector<PdfObjectValue> items;
    if (const PdfArrayObject* array = filter.arrayValue()) {
        // A Filter can be one name or an array of names; both end up in items, so that a single
        // loop checks them. Each array element is read straight into the slot just added.
        for (int i = 0; i < array->count(); ++i) array->itemAt(i, items.emplace_back());
    } else {
        items.push_back(filter);
    }
    for (const PdfObjectValue& item : items) {
        // Anything but a name becomes the empty string, which matches no simple filter and so
        // refuses the whole chain.
        const char* name = item.isName() ? fullFilterName(item.nameValue()) : "";
        if (std::find_if(std::begin(kSimpleFilters), std::end(kSimpleFilters),
                         [&](const char* simple) { return !strcmp(simple, name); }) == std::end(kSimpleFilters)) {
            // One other filter spoils the chain, even after simple ones: [ASCII85Decode DCTDecode]
            // gives nothing, because the stream's final bytes would depend on DCTDecode as well.
            return {};
        }
        names.emplace_back(name);
    }
    return names;
}

// The child's report: "code pages", then "stream FILTER NUMBER" lines.
void reportStreams(PdfCoreDocument& document, FILE* out) {
    PdfCrossRefTable& table = *document.crossRefTable();
    std::set<std::string> found;
    const int last = std::min(table.largestObjectNumber(), kObjectsSearched);
    // Starts at 1 because object 0 heads the free list in a PDF. The search ends early once every
    // simple filter has an example, or at object 20000 in a larger file.
    for (int number = 1; number <= last && found.size() < std::size(kSimpleFilters); ++number) {
        const PdfCrossRefEntry* entry = table.entryAt(number);
        // Only entries with a file position of their own matter: PDF does not allow a stream
        // inside an object stream.
        if (!entry || entry->type != PdfCrossRefEntry::Uncompressed) continue;
        PdfObjectValue object;
        table.fetchObject(number, entry->generation, object, 0);
        if (!object.isStream()) continue;
        for (const std::string& name : simpleFilterChain(*object.streamValue())) {
            // Only the first stream of each filter is reported. If object 7 has the chain
            // ASCII85Decode, FlateDecode and neither was seen before, it gives two lines, both
            // with number 7.
            if (found.insert(name).second) fprintf(out, "stream %s %d\n", name.c_str(), number);
        }
    }
}

// Runs in the forked child and never returns to the test code. It owns the descriptor `output`,
// which fclose closes through the stream made from it.
[[noreturn]] void openAndReport(const fs::path& file, int output) {
    limitCorpusChildTime(kTimeLimitSeconds);
    setPdfErrorQuiet(true);
    FILE* out = fdopen(output, "w");
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(file.c_str()), nullptr, nullptr, nullptr);
    int pages = -1;
    if (document.isOk()) {
        pages = document.catalog()->pageCount();
        // Page numbers count from 1. Each page is read and released before the next, so a crash or
        // hang in reading any page shows up as this file's failure.
        for (int n = 1; n <= pages; ++n) {
            document.catalog()->pageAtIndex(n);
            document.catalog()->releasePage(n);
        }
    }
    // Must come before the stream lines, since collect reads the two numbers first.
    fprintf(out, "%d %d\n", document.errorCode(), pages);
    if (document.isOk()) reportStreams(document, out);
    fclose(out);
    // Leaves without running the exit handlers and static destructors copied from the parent.
    // _exit does not flush stdio, so the report must be closed before it.
    _exit(0);
}

struct Child {
    pid_t pid;
    int input;
    std::string name;
};

// Waits for the child first and reads its pipe afterwards. That works because the report is one
// line and at most five stream lines, which a pipe holds; a report larger than the pipe's capacity
// would block the child in its write and the parent in waitpid.
OpenOutcome collect(const Child& child) {
    OpenOutcome outcome;
    int status = 0;
    waitpid(child.pid, &status, 0);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(child.input, buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(child.input);
    // A child that exits with a nonzero status is unfinished too, and then has signal 0.
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::istringstream lines(report);
    lines >> outcome.errorCode >> outcome.pageCount;
    std::string word;
    std::string filter;
    int number;
    while (lines >> word >> filter >> number) outcome.streams.emplace(filter, number);
    return outcome;
}

// Each file in a child process of its own, a few at a time, so that a crash
// or a hang costs that file only.
std::map<std::string, OpenOutcome> openAll(const std::vector<std::string>& names) {
    std::map<std::string, OpenOutcome> outcomes;
    std::vector<Child> running;
    // Collects the oldest child, even if a younger one has ended already. With three running, the
    // fourth file starts only after the first one's child is done.
    auto finishOne = [&] {
        outcomes[running.front().name] = collect(running.front());
        running.erase(running.begin());
    };
    for (const std::string& name : names) {
        if (static_cast<int>(running.size()) == kParallelChildren) finishOne();
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) break;
        // Writes out pending output before the fork, so that the child does not inherit a copy of
        // it in its buffers.
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeEnds[0]);
            openAndReport(kCorpus / name, pipeEnds[1]);
        }
        // The parent must give up its write end, or the read loop in collect would never see the
        // end of the report.
        close(pipeEnds[1]);
        running.push_back({pid, pipeEnds[0], name});
    }
    while (!running.empty()) finishOne();
    return outcomes;
}

bool haveReferenceTool() {
    // The shell answers a nonzero status when it cannot find the command, so zero means that the
    // tool is there and runs.
    return system("mutool -v > /dev/null 2>&1") == 0;
}

// The reference tool's page count; none when it does not open the file
// without a password.
std::optional<int> referencePageCount(const std::string& name) {
    const std::string info = commandOutput("mutool info -M " + shellQuoted((kCorpus / name).string()) + " 2>/dev/null");
    // The newline ties the match to the start of a line. The pattern is 8 characters long, so for
    // "Pages: 12" the number is read from the "1" and stops at the line's end.
    const size_t at = info.find("\nPages: ");
    if (at == std::string::npos) return std::nullopt;
    return std::stoi(info.substr(at + 8));
}

// The reference tool's page counts, a few files at a time.
std::map<std::string, std::optional<int>> referencePageCounts(const std::vector<std::string>& names) {
    // Sized in advance so that each worker writes only to its own element, which needs no lock.
    std::vector<std::optional<int>> counts(names.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kParallelChildren; ++i) {
        workers.emplace_back([&] {
            // The atomic increment hands each index to exactly one worker; a worker stops when it
            // draws an index past the end.
            for (size_t k; (k = next++) < names.size();) counts[k] = referencePageCount(names[k]);
        });
    }
    for (std::thread& worker : workers) worker.join();
    std::map<std::string, std::optional<int>> byName;
    // The map is filled after the joins, by one thread, because inserting into it from several
    // would not be thread-safe.
    for (size_t k = 0; k < names.size(); ++k) byName[names[k]] = counts[k];
    return byName;
}

class ReaderCorpusTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Opens the corpus once for all tests, which then only read the shared outcomes.
        if (fs::is_directory(kCorpus)) outcomes_ = openAll(corpusPdfFiles(kCorpus));
    }

    void SetUp() override {
        QD_SKIP_WITHOUT_CORPUS();
        if (outcomes_.empty()) GTEST_SKIP() << "no PDF file in " << kCorpus;
    }

    static std::map<std::string, OpenOutcome> outcomes_;
};

std::map<std::string, OpenOutcome> ReaderCorpusTest::outcomes_;

TEST_F(ReaderCorpusTest, EveryFileOpensOrFailsWithItsCodeInTime) {
    for (const auto& [name, outcome] : outcomes_) {
        const std::string failure = outcome.signal == kCorpusTimeLimitSignal
                                        ? "took longer than the time limit"
                                        : "ended abnormally (signal " + std::to_string(outcome.signal) + ")";
        EXPECT_TRUE(outcome.finished) << name << ": " << failure;
        if (!outcome.finished) continue;
        EXPECT_GE(outcome.errorCode, PdfOpenOk) << name;
        // Relies on the order of the error codes: one added after PdfOpenEncrypted fails here
        // until the bound is moved.
        EXPECT_LE(outcome.errorCode, PdfOpenEncrypted) << name;
        // Holds both ways: an opened document must have a count of 0 or more, and a refused one
        // must have kept its -1.
        EXPECT_EQ(outcome.pageCount >= 0, outcome.errorCode == PdfOpenOk) << name;
    }
}

TEST_F(ReaderCorpusTest, PageCountsAgreeWithTheReferenceTool) {
    if (!haveReferenceTool()) GTEST_SKIP() << "the reference tool (mutool) is not installed";
    std::vector<std::string> names;
    for (const auto& item : outcomes_) names.push_back(item.first);
    const std::map<std::string, std::optional<int>> references = referencePageCounts(names);
    for (const auto& [name, outcome] : outcomes_) {
        const std::optional<int>& reference = references.at(name);
        if (!reference || !outcome.finished) continue;
        // Neither finds a page when the reference tool counts none and the
        // catalog or the table cannot be read here.
        const bool agree =
            outcome.pageCount == *reference ||
            (*reference == 0 && (outcome.errorCode == PdfOpenBadCatalog || outcome.errorCode == PdfOpenDamaged));
        const auto known = kKnownDifferences.find(name);
        if (known == kKnownDifferences.end()) {
            EXPECT_TRUE(agree) << name << ": " << outcome.pageCount << " pages (open result " << outcome.errorCode
                               << "), the reference tool counts " << *reference;
        } else {
            // A listed file is expected to differ, so an entry that has become outdated fails the
            // test instead of hiding a later change.
            EXPECT_FALSE(agree) << name << " agrees now; remove it from the known differences";
        }
    }
}

TEST_F(ReaderCorpusTest, SimpleFiltersDecodeAsTheReferenceTool) {
    if (!haveReferenceTool()) GTEST_SKIP() << "the reference tool (mutool) is not installed";
    if (!fs::exists(kInspect)) GTEST_SKIP() << "qd-inspect is not built at " << kInspect;
    std::map<std::string, size_t> compared;
    for (const auto& [name, outcome] : outcomes_) {
        for (const auto& [filter, number] : outcome.streams) {
            // The first lookup of a filter creates its count as 0. Only streams with a non-empty
            // reference answer are counted, so empty ones do not use up the five.
            if (compared[filter] == kStreamsPerFilter) continue;
            const std::string arguments = shellQuoted((kCorpus / name).string()) + " " + std::to_string(number);
            const std::string reference = commandOutput("mutool show -b " + arguments + " 2>/dev/null");
            // An empty answer shows nothing of the decoder.
            if (reference.empty()) continue;
            ++compared[filter];
            const std::string ours =
                commandOutput(shellQuoted(kInspect.string()) + " stream " + arguments + " 2>/dev/null");
            // Compares inside EXPECT_TRUE so that a failure prints the two sizes and not the
            // streams' bytes.
            EXPECT_TRUE(ours == reference) << filter << " stream " << number << " of " << name << ": " << ours.size()
                                           << " bytes here, " << reference.size() << " from the reference tool";
        }
    }
    // Keeps the test from passing when nothing was compared: a filter never met has the count 0
    // here and fails.
    for (const char* filter : kSimpleFilters) EXPECT_GT(compared[filter], 0u) << "no " << filter << " stream found";
}

}  // namespace reader_corpus_test
