// The table step finds ruled tables and nothing else. `qd-inspect tables`
// runs each page as a .docx conversion does through the table step and
// prints the tables it builds; its output is checked against:
//
// - tables of known layout (tests/data/tables, made with python-docx and
//   printed by LibreOffice by make-tables.py): each truth table is found
//   once, with its rows, its columns, the text of every grid cell (a
//   merged cell's at its top-left grid cell) and its parent, and no other
//   table is found on its page;
// - pages of ruling that is no table (negatives.pdf of make-negatives.py,
//   and the corpus pages of corpus/negatives.json): no table at all;
// - tables of corpus pages counted by hand (corpus/tables.json): each is
//   found once, by its rows, columns and box, and the words of its cells
//   agree with MuPDF's words whose centre lies in the cell (F1 per table);
// - every corpus file: the step ends without a crash, a sanitizer report or
//   running out of time (under the sanitizer build this is the memory check
//   of the step over the whole corpus).
//
// The truth files are JSON; the python3 that has MuPDF's binding flattens
// them and lists MuPDF's words, so this file only compares lines of text.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "CorpusFolder.h"
#include "TestFiles.h"

namespace tables_corpus_test {

namespace fs = std::filesystem;

const fs::path kCorpus = corpusPath();
const fs::path kTruth = fs::path(QD_TEST_DATA_DIR) / "tables";
const fs::path kInspect = fs::path(QD_BINARY_DIR) / "bin" / "qd-inspect";
constexpr const char* kPython = "/usr/bin/python3";
constexpr int kParallelChildren = 2;
// CPU seconds for the table step over one whole corpus file: a hang guard,
// far above what the step takes, also under the sanitizers.
constexpr unsigned kFileTimeLimitSeconds = 300;
// How far a hand-measured table frame may lie from the detected box.
constexpr double kBoxTolerance = 6.0;
constexpr double kLeastWordF1 = 0.9;

// "flatten FILE.json" prints the truth as tab-separated lines:
//   file PATH                     (absolute)
//   page N WHAT
//   table PAGE INDEX ROWS COLS PARENT PARENT_ROW PARENT_COL X Y W H WHAT
//   cell PAGE INDEX ROW COL TEXT
// (PARENT -1 at top level; X Y W H -1 when the truth gives no box);
// "words FILE.pdf PAGE" prints MuPDF's words: X0 Y0 X1 Y1 WORD.
constexpr const char* kTruthScript = R"py(
import json, os, sys

def clean(text):
    return " ".join(str(text).split())

def flatten(path):
    truth = json.load(open(path))
    if truth.get("corpus"):
        root, documents = sys.argv[3], truth["documents"]
    else:
        root, documents = os.path.dirname(os.path.abspath(path)), [truth]
    for document in documents:
        print("file\t" + os.path.join(root, document["file"]))
        for page in document["pages"]:
            number = page["page"]
            print(f"page\t{number}\t{clean(page.get('what', ''))}")
            for index, table in enumerate(page["tables"]):
                parent = table.get("parent") or {"table": -1, "row": -1, "col": -1}
                box = table.get("box") or [-1, -1, -1, -1]
                fields = [number, index, table["rows"], table["cols"], parent["table"], parent["row"],
                          parent["col"]] + box + [clean(table.get("what", ""))]
                print("table\t" + "\t".join(str(f) for f in fields))
                for row, texts in enumerate(table.get("cells") or []):
                    for col, text in enumerate(texts):
                        print(f"cell\t{number}\t{index}\t{row}\t{col}\t{clean(text)}")

def words(path, number):
    import fitz
    document = fitz.open(path)
    for x0, y0, x1, y1, word, *_ in document[number - 1].get_text("words"):
        print(f"{x0}\t{y0}\t{x1}\t{y1}\t{word}")

if sys.argv[1] == "flatten":
    flatten(sys.argv[2])
else:
    words(sys.argv[2], int(sys.argv[3]))
)py";

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream input(line);
    while (std::getline(input, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// A word holds a character of the Basic Multilingual Plane. Flags, emoji
// and the private-use glyphs some fonts map them to lie above it, and
// MuPDF and the scanner name them differently: they are no words here.
bool isWord(const std::string& token) {
    for (size_t i = 0; i < token.size();) {
        const unsigned char lead = static_cast<unsigned char>(token[i]);
        if (lead < 0xF0) return true;
        i += 4;
    }
    return false;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream input(text);
    for (std::string word; input >> word;) {
        if (isWord(word)) list.push_back(word);
    }
    return list;
}

// The text without any blank: runs may split a cell's text anywhere.
std::string withoutBlanks(const std::string& text) {
    std::string kept;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') kept += c;
    }
    return kept;
}

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    bool holdsCentreOf(double x0, double y0, double x1, double y1) const {
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        return cx >= x && cx < x + width && cy >= y && cy < y + height;
    }
    bool near(const Box& other, double tolerance) const {
        return std::fabs(x - other.x) <= tolerance && std::fabs(y - other.y) <= tolerance &&
               std::fabs(x + width - other.x - other.width) <= tolerance &&
               std::fabs(y + height - other.y - other.height) <= tolerance;
    }
};

std::string describe(const Box& box) {
    char text[96];
    snprintf(text, sizeof text, "(%.0f, %.0f, %.0f x %.0f)", box.x, box.y, box.width, box.height);
    return text;
}

struct DetectedCell {
    int row = 0, col = 0, rowSpan = 1, colSpan = 1;
    Box box;
    std::string text;
};

struct DetectedTable {
    int page = 0, id = 0, parent = 0, rows = 0, cols = 0;
    Box box;
    std::vector<DetectedCell> cells;
    const DetectedCell* cell(int row, int col) const {
        for (const DetectedCell& cell : cells) {
            if (cell.row == row && cell.col == col) return &cell;
        }
        return nullptr;
    }
    // A merged cell that covers the grid cell without starting there.
    bool covers(int row, int col) const {
        for (const DetectedCell& cell : cells) {
            if (row >= cell.row && row < cell.row + cell.rowSpan && col >= cell.col && col < cell.col + cell.colSpan)
                return true;
        }
        return false;
    }
};

struct TruthTable {
    int page = 0, index = 0, rows = 0, cols = 0;
    int parent = -1, parentRow = -1, parentCol = -1;
    bool hasBox = false;
    Box box;
    std::string what;
    // Row by row; empty when the texts are MuPDF's.
    std::vector<std::vector<std::string>> cells;
};

struct TruthPage {
    int number = 0;
    std::string what;
    std::vector<TruthTable> tables;
};

struct TruthDocument {
    fs::path pdf;
    std::vector<TruthPage> pages;
};

std::vector<TruthDocument> readTruth(const fs::path& json, const fs::path& script) {
    const std::string output = commandOutput(std::string(kPython) + " " + shellQuoted(script.string()) + " flatten " +
                                             shellQuoted(json.string()) + " " + shellQuoted(kCorpus.string()));
    std::vector<TruthDocument> documents;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = splitTabs(line);
        if (f[0] == "file" && f.size() == 2) {
            documents.push_back({f[1], {}});
        } else if (f[0] == "page" && f.size() >= 2 && !documents.empty()) {
            documents.back().pages.push_back({std::stoi(f[1]), f.size() > 2 ? f[2] : "", {}});
        } else if (f[0] == "table" && f.size() >= 12 && !documents.empty() && !documents.back().pages.empty()) {
            TruthTable table;
            table.page = std::stoi(f[1]);
            table.index = std::stoi(f[2]);
            table.rows = std::stoi(f[3]);
            table.cols = std::stoi(f[4]);
            table.parent = std::stoi(f[5]);
            table.parentRow = std::stoi(f[6]);
            table.parentCol = std::stoi(f[7]);
            table.box = {std::stod(f[8]), std::stod(f[9]), std::stod(f[10]), std::stod(f[11])};
            table.hasBox = table.box.width >= 0;
            table.what = f.size() > 12 ? f[12] : "";
            documents.back().pages.back().tables.push_back(table);
        } else if (f[0] == "cell" && f.size() >= 5 && !documents.empty() && !documents.back().pages.empty() &&
                   !documents.back().pages.back().tables.empty()) {
            TruthTable& table = documents.back().pages.back().tables.back();
            const size_t row = std::stoul(f[3]);
            if (table.cells.size() <= row) table.cells.resize(row + 1);
            table.cells[row].push_back(f.size() > 5 ? f[5] : "");
        }
    }
    return documents;
}

// The tables qd-inspect builds on the pages of the file, by page, each with
// its cells.
// An inspector that ends abnormally or reports a sanitizer error fails the
// test.
std::map<int, std::vector<DetectedTable>> inspectTables(const fs::path& pdf, const fs::path& errors) {
    const std::string output = commandOutput(shellQuoted(kInspect.string()) + " tables " + shellQuoted(pdf.string()) +
                                             " 2>" + shellQuoted(errors.string()) + "; echo \"status $?\"");
    const std::string report = readFile(errors);
    const size_t status = output.rfind("status ");
    const int code = status == std::string::npos ? -1 : std::stoi(output.substr(status + 7));
    if (code != 0 || report.find("Sanitizer") != std::string::npos ||
        report.find("runtime error:") != std::string::npos) {
        ADD_FAILURE() << "qd-inspect tables " << pdf.filename().string() << " ended with " << code << ": "
                      << report.substr(0, 1500);
    }
    std::map<int, std::vector<DetectedTable>> byPage;
    std::vector<std::pair<std::pair<int, int>, DetectedCell>> cells;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = splitTabs(line);
        if (f[0] == "table" && f.size() >= 10) {
            DetectedTable table;
            table.page = std::stoi(f[1]);
            table.id = std::stoi(f[2]);
            table.parent = std::stoi(f[3]);
            table.box = {std::stod(f[4]), std::stod(f[5]), std::stod(f[6]), std::stod(f[7])};
            table.rows = std::stoi(f[8]);
            table.cols = std::stoi(f[9]);
            byPage[table.page].push_back(table);
        } else if (f[0] == "cell" && f.size() >= 15) {
            DetectedCell cell;
            cell.row = std::stoi(f[3]);
            cell.col = std::stoi(f[4]);
            cell.rowSpan = std::stoi(f[5]);
            cell.colSpan = std::stoi(f[6]);
            cell.box = {std::stod(f[7]), std::stod(f[8]), std::stod(f[9]), std::stod(f[10])};
            cell.text = f.size() > 15 ? f[15] : "";
            cells.push_back({{std::stoi(f[1]), std::stoi(f[2])}, cell});
        }
    }
    for (const auto& [owner, cell] : cells) {
        for (DetectedTable& table : byPage[owner.first]) {
            if (table.id == owner.second) table.cells.push_back(cell);
        }
    }
    return byPage;
}

// The cells whose text differs from the truth, as "B3: 'x' for 'y'"; empty
// when every cell agrees. A merged cell is listed once, at its top-left
// grid cell, with the text of all its grid cells: the truth gives the
// others no text. A missing cell differs.
std::vector<std::string> differingCells(const TruthTable& truth, const DetectedTable& table) {
    std::vector<std::string> differences;
    for (size_t row = 0; row < truth.cells.size(); ++row) {
        for (size_t col = 0; col < truth.cells[row].size(); ++col) {
            const DetectedCell* cell = table.cell(static_cast<int>(row), static_cast<int>(col));
            const bool covered = !cell && table.covers(static_cast<int>(row), static_cast<int>(col));
            const std::string found = cell ? cell->text : covered ? "" : "(no cell)";
            if (withoutBlanks(found) == withoutBlanks(truth.cells[row][col])) continue;
            differences.push_back("row " + std::to_string(row) + " col " + std::to_string(col) + ": '" + found +
                                  "' for '" + truth.cells[row][col] + "'");
        }
    }
    return differences;
}

bool sameShape(const TruthTable& truth, const DetectedTable& table) {
    return truth.rows == table.rows && truth.cols == table.cols &&
           (!truth.hasBox || truth.box.near(table.box, kBoxTolerance));
}

bool matches(const TruthTable& truth, const DetectedTable& table) {
    return sameShape(truth, table) && differingCells(truth, table).empty();
}

std::string describe(const DetectedTable& table) {
    return std::to_string(table.rows) + " x " + std::to_string(table.cols) + " at " + describe(table.box) +
           (table.parent ? " in table " + std::to_string(table.parent) : "");
}

const std::vector<DetectedTable> kNoTables;

// Checks one page: each truth table found once (with its parent), and no
// other table. Returns the detected table each truth table matched (null
// when none or several did).
std::vector<const DetectedTable*> checkPage(const std::string& where, const TruthPage& truth,
                                            const std::vector<DetectedTable>& detected) {
    std::vector<const DetectedTable*> found(truth.tables.size(), nullptr);
    std::vector<bool> claimed(detected.size(), false);
    for (size_t t = 0; t < truth.tables.size(); ++t) {
        const TruthTable& table = truth.tables[t];
        std::vector<size_t> hits;
        for (size_t d = 0; d < detected.size(); ++d) {
            if (matches(table, detected[d])) hits.push_back(d);
        }
        for (const size_t d : hits) claimed[d] = true;
        const std::string name = where + " table " + std::to_string(t) + " (" + table.what + ", " +
                                 std::to_string(table.rows) + " x " + std::to_string(table.cols) + ")";
        if (hits.size() == 1) {
            found[t] = &detected[hits[0]];
            printf("found   %s\n", name.c_str());
            continue;
        }
        std::string detail = hits.empty() ? "not found" : "found " + std::to_string(hits.size()) + " times";
        // What was found instead, and for a table of the right shape the
        // cells that differ.
        for (const DetectedTable& other : hits.empty() ? detected : kNoTables) {
            detail += "; detected " + describe(other);
            if (!sameShape(table, other)) continue;
            const std::vector<std::string> differences = differingCells(table, other);
            for (size_t k = 0; k < differences.size() && k < 4; ++k) detail += "; " + differences[k];
        }
        printf("MISSED  %s: %s\n", name.c_str(), detail.c_str());
        ADD_FAILURE() << name << ": " << detail;
    }
    for (size_t t = 0; t < truth.tables.size(); ++t) {
        const TruthTable& table = truth.tables[t];
        if (!found[t]) continue;
        const int parentId = table.parent < 0 ? 0 : found[table.parent] ? found[table.parent]->id : -1;
        EXPECT_EQ(found[t]->parent, parentId)
            << where << " table " << t << " (" << table.what << ") has the wrong parent";
    }
    for (size_t d = 0; d < detected.size(); ++d) {
        if (claimed[d]) continue;
        printf("EXTRA   %s: %s\n", where.c_str(), describe(detected[d]).c_str());
        ADD_FAILURE() << where << " (" << truth.what << "): a table that is none: " << describe(detected[d]);
    }
    return found;
}

// The words of `found` that the cell's truth text, blanks removed, holds,
// each taken once: a superscript or a split run makes one word of MuPDF's
// two of the cell's, or the reverse, and both still count.
size_t commonWords(const std::vector<std::string>& found, std::string truth) {
    size_t common = 0;
    for (const std::string& word : found) {
        const size_t at = truth.find(word);
        if (at == std::string::npos) continue;
        ++common;
        truth.erase(at, word.size());
    }
    return common;
}

struct WordScore {
    // Words of the cells found in MuPDF's text of the cell, and MuPDF's
    // words found in the cell's text.
    size_t truth = 0, detected = 0, detectedFound = 0, truthFound = 0;
    double f1() const {
        if (truth == 0 && detected == 0) return 1.0;
        const double precision = detected ? detectedFound / static_cast<double>(detected) : 0.0;
        const double recall = truth ? truthFound / static_cast<double>(truth) : 0.0;
        return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0.0;
    }
};

// MuPDF's words whose centre lies in each cell against the cell's words.
WordScore scoreWords(const DetectedTable& table, const std::string& wordLines) {
    struct Word {
        double x0, y0, x1, y1;
        std::string text;
    };
    std::vector<Word> pageWords;
    std::istringstream lines(wordLines);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = splitTabs(line);
        if (f.size() == 5)
            pageWords.push_back({std::stod(f[0]), std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), f[4]});
    }
    WordScore score;
    for (const DetectedCell& cell : table.cells) {
        std::string expected;
        for (const Word& word : pageWords) {
            if (isWord(word.text) && cell.box.holdsCentreOf(word.x0, word.y0, word.x1, word.y1)) {
                expected += word.text + " ";
            }
        }
        score.truth += words(expected).size();
        score.detected += words(cell.text).size();
        score.detectedFound += commonWords(words(cell.text), withoutBlanks(expected));
        score.truthFound += commonWords(words(expected), withoutBlanks(cell.text));
    }
    return score;
}

class TablesCorpusTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kInspect)) GTEST_SKIP() << "qd-inspect is not built at " << kInspect;
        const std::string usage = commandOutput(shellQuoted(kInspect.string()) + " --help");
        if (usage.find("qd-inspect tables") == std::string::npos) GTEST_SKIP() << "qd-inspect has no tables command";
        if (system((std::string(kPython) + " -c 'import fitz' 2>/dev/null").c_str()) != 0) {
            GTEST_SKIP() << "MuPDF's Python binding is missing for " << kPython;
        }
        writeFile(script_, kTruthScript);
    }

    std::vector<TruthDocument> truth(const fs::path& json) const { return readTruth(json, script_); }

    void checkDocuments(const std::vector<TruthDocument>& documents) const {
        for (const TruthDocument& document : documents) {
            const std::map<int, std::vector<DetectedTable>> detected =
                inspectTables(document.pdf, folder_ / "errors.txt");
            for (const TruthPage& page : document.pages) {
                const auto at = detected.find(page.number);
                checkPage(document.pdf.filename().string() + " page " + std::to_string(page.number), page,
                          at == detected.end() ? kNoTables : at->second);
            }
        }
    }

    TemporaryFolder folder_;
    fs::path script_ = folder_ / "truth.py";
};

TEST_F(TablesCorpusTest, TablesOfKnownLayoutAreFoundOnceWithTheirCells) {
    for (const char* name : {"grids.json", "merged.json", "styles.json", "layouts.json"}) {
        const std::vector<TruthDocument> documents = truth(kTruth / name);
        ASSERT_FALSE(documents.empty()) << "cannot read " << name;
        checkDocuments(documents);
    }
}

TEST_F(TablesCorpusTest, RulingThatIsNoTableMakesNoTable) {
    checkDocuments(truth(kTruth / "negatives.json"));
    QD_SKIP_WITHOUT_CORPUS();
    checkDocuments(truth(kTruth / "corpus" / "negatives.json"));
}

TEST_F(TablesCorpusTest, CorpusTablesAreFoundWithMuPDFsWordsInTheirCells) {
    QD_SKIP_WITHOUT_CORPUS();
    const std::vector<TruthDocument> documents = truth(kTruth / "corpus" / "tables.json");
    ASSERT_FALSE(documents.empty());
    for (const TruthDocument& document : documents) {
        const std::map<int, std::vector<DetectedTable>> detected = inspectTables(document.pdf, folder_ / "errors.txt");
        for (const TruthPage& page : document.pages) {
            const auto at = detected.find(page.number);
            const std::string where = document.pdf.filename().string() + " page " + std::to_string(page.number);
            const std::vector<const DetectedTable*> found =
                checkPage(where, page, at == detected.end() ? kNoTables : at->second);
            const std::string pageWords =
                commandOutput(std::string(kPython) + " " + shellQuoted(script_.string()) + " words " +
                              shellQuoted(document.pdf.string()) + " " + std::to_string(page.number));
            for (size_t t = 0; t < found.size(); ++t) {
                if (!found[t]) continue;
                const WordScore score = scoreWords(*found[t], pageWords);
                printf(
                    "words   %s table %zu: F1 %.3f (%zu of %zu words of the cells in MuPDF's, %zu of MuPDF's %zu in "
                    "the cells)\n",
                    where.c_str(), t, score.f1(), score.detectedFound, score.detected, score.truthFound, score.truth);
                EXPECT_GE(score.f1(), kLeastWordF1) << where << " table " << t << " (" << page.tables[t].what << ")";
            }
        }
    }
}

struct StepOutcome {
    int status = 0;
    std::string errors;
};

// qd-inspect tables over the whole file in a child with a CPU time limit;
// its error output kept for the report.
struct StepChild {
    pid_t pid = -1;
    std::string name;
    fs::path errors;
};

StepChild startStep(const std::string& name, const fs::path& errors) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        limitCorpusChildTime(kFileTimeLimitSeconds);
        if (!freopen("/dev/null", "w", stdout) || !freopen(errors.c_str(), "w", stderr)) _exit(125);
        execl(kInspect.c_str(), "qd-inspect", "tables", (kCorpus / name).c_str(), static_cast<char*>(nullptr));
        _exit(126);
    }
    return {pid, name, errors};
}

StepOutcome finishStep(const StepChild& child) {
    StepOutcome outcome;
    waitpid(child.pid, &outcome.status, 0);
    outcome.errors = readFile(child.errors);
    fs::remove(child.errors);
    return outcome;
}

// A crash, a hang, a sanitizer report or an unexpected exit status.
std::string stepFailure(const StepOutcome& outcome) {
    if (WIFSIGNALED(outcome.status)) {
        return WTERMSIG(outcome.status) == kCorpusTimeLimitSignal
                   ? "ran over the time limit"
                   : "ended by signal " + std::to_string(WTERMSIG(outcome.status));
    }
    const size_t report = outcome.errors.find("Sanitizer");
    const size_t runtime = outcome.errors.find("runtime error:");
    const size_t first = std::min(report, runtime);
    if (first != std::string::npos) return "sanitizer: " + outcome.errors.substr(first > 200 ? first - 200 : 0, 1200);
    const int code = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
    // 0: done; 1: the file could not be read, which the reader's tests check.
    if (code != 0 && code != 1) return "exit status " + std::to_string(code) + ": " + outcome.errors.substr(0, 400);
    return "";
}

TEST_F(TablesCorpusTest, EveryCorpusFilePassesTheTableStep) {
    QD_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> names = corpusPdfFiles(kCorpus);
    std::vector<StepChild> running;
    size_t failures = 0;
    auto finishOne = [&] {
        const StepChild child = running.front();
        running.erase(running.begin());
        const std::string failure = stepFailure(finishStep(child));
        if (failure.empty()) return;
        ++failures;
        ADD_FAILURE() << child.name << ": " << failure;
    };
    for (size_t k = 0; k < names.size(); ++k) {
        if (static_cast<int>(running.size()) == kParallelChildren) finishOne();
        running.push_back(startStep(names[k], folder_ / ("errors-" + std::to_string(k) + ".txt")));
    }
    while (!running.empty()) finishOne();
    printf("the table step ran over %zu corpus files, %zu failed\n", names.size(), failures);
}

}  // namespace tables_corpus_test
