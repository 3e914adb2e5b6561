#include "TableCommands.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "InspectedPage.h"
#include "converter/QdDocxPDFPageParser.h"
#include "converter/QdOptionDefaults.h"
#include "converter/QdSystemFontMeasurer.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/model/QdConversionContext.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "docx/tables/QdDocxTableBorder.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"

namespace fs = std::filesystem;

namespace {

// Nested tables deeper than this are not followed: a cycle would never end.
constexpr int kDeepestNesting = 64;
// Runs further apart than this on a line hold different words.
constexpr float kWordGap = 1.0f;

struct TableArguments {
    const char* file = nullptr;
    const char* password = nullptr;
    int firstPage = 1;
    int lastPage = 0x7FFFFFFF;
};

bool parsePageNumber(const char* text, int& out) {
    char* end;
    const long value = strtol(text, &end, 10);
    if (end == text || *end || value < 1 || value > 0x7FFFFFFF) return false;
    out = static_cast<int>(value);
    return true;
}

// "N" or "N-M" with 1 <= N <= M.
bool parsePageRange(const char* text, TableArguments& out) {
    const char* dash = strchr(text, '-');
    if (!dash) {
        if (!parsePageNumber(text, out.firstPage)) return false;
        out.lastPage = out.firstPage;
        return true;
    }
    const std::string first(text, dash);
    return parsePageNumber(first.c_str(), out.firstPage) && parsePageNumber(dash + 1, out.lastPage) &&
           out.firstPage <= out.lastPage;
}

bool parseTableArguments(std::span<char*> arguments, TableArguments& out) {
    std::vector<const char*> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!strcmp(arguments[i], "--password") && i + 1 < arguments.size()) {
            out.password = arguments[++i];
        } else if (arguments[i][0] == '-') {
            return false;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.empty() || positional.size() > 2) return false;
    out.file = positional[0];
    return positional.size() == 1 || parsePageRange(positional[1], out);
}

// The conversion's options: the desktop defaults without OCR, as
// verdocta-convert makes them.
std::unique_ptr<QdPDFOptions> tableOptions() {
    QdGeneralSettings general;
    general.enableOCRTextRecognition = "0";
    return makeConversionOptions(general, QdWordSettings());
}

// A fresh temporary folder, removed with the object; empty when it could
// not be made.
class WorkFolder {
public:
    WorkFolder() {
        std::string folder = (fs::temp_directory_path() / "qd-inspect-XXXXXX").string();
        if (mkdtemp(folder.data())) path_ = folder;
    }
    ~WorkFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Tabs and line breaks would split the line's fields.
std::string singleLine(const char* text) {
    std::string line = text ? text : "";
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return line;
}

// A text run as the table step gave it. Laying a cell out merges the
// pieces of its runs in place, so the texts and frames are kept from before
// the table is prepared.
struct RunAsBuilt {
    std::string text;
    QdRect frame;
};
using RunsAsBuilt = std::unordered_map<const QdDocxRun*, RunAsBuilt>;

// The text runs of the table's cells and of its nested tables, each once.
void keepRunsAsBuilt(const QdDocxTable* table, RunsAsBuilt& kept, int depth) {
    for (QdObject* row : *table->rows) {
        for (QdObject* cell : *static_cast<QdDocxTableRow*>(row)->cells) {
            for (QdObject* item : *static_cast<QdDocxTableCell*>(cell)->textRuns) {
                const auto* run = static_cast<const QdDocxRun*>(item);
                const auto* textRun = dynamic_cast<const QdDocxRunText*>(run);
                const char* text = textRun && textRun->text() ? textRun->text()->UTF8String() : nullptr;
                kept.try_emplace(run, RunAsBuilt{text ? text : "", run->frame()});
            }
        }
    }
    if (depth >= kDeepestNesting) return;
    for (QdObject* nested : *table->nestedTables) keepRunsAsBuilt(static_cast<QdDocxTable*>(nested), kept, depth + 1);
}

// The runs' texts in reading order: lines from the top, each left to right.
// A run belongs to the line of the first run above it when its middle lies
// within that run's height. Lines and runs more than a point apart are
// parted by a space, as the layout's run merging parts them; pieces of one
// word are not.
std::string cellText(const QdArray* runs, const RunsAsBuilt& kept) {
    std::vector<const RunAsBuilt*> ordered;
    for (QdObject* item : *runs) {
        const auto found = kept.find(static_cast<const QdDocxRun*>(item));
        if (found != kept.end() && !found->second.text.empty()) ordered.push_back(&found->second);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RunAsBuilt* a, const RunAsBuilt* b) { return a->frame.y < b->frame.y; });
    std::vector<std::vector<const RunAsBuilt*>> lines;
    float lineBottom = 0;
    for (const RunAsBuilt* run : ordered) {
        const QdRect frame = run->frame;
        if (lines.empty() || frame.y + frame.height / 2 > lineBottom) {
            lines.emplace_back();
            lineBottom = frame.y + frame.height;
        }
        lines.back().push_back(run);
    }
    std::string text;
    for (std::vector<const RunAsBuilt*>& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const RunAsBuilt* a, const RunAsBuilt* b) { return a->frame.x < b->frame.x; });
        bool lineStart = true;
        float previousEnd = 0;
        for (const RunAsBuilt* run : line) {
            const QdRect frame = run->frame;
            if (!text.empty() && (lineStart || frame.x - previousEnd > kWordGap)) text += ' ';
            text += singleLine(run->text.c_str());
            lineStart = false;
            previousEnd = frame.x + frame.width;
        }
    }
    return text;
}

// The text of the cell's turned text boxes, a space between their
// paragraphs; the page parser gives their runs the blanks between words.
std::string turnedText(const QdDocxTableCell* cell) {
    std::string text;
    for (QdObject* item : *cell->turnedText) {
        const auto* box = static_cast<const QdDocxRunTextBox*>(item);
        if (!box->paragraphs) continue;
        for (QdObject* paragraph : *box->paragraphs) {
            if (!text.empty()) text += ' ';
            QdRef<QdArray> runs = static_cast<QdDocxParagraph*>(paragraph)->allLineRuns();
            for (QdObject* run : *runs) {
                const auto* textRun = dynamic_cast<const QdDocxRunText*>(run);
                if (textRun && textRun->text()) text += singleLine(textRun->text()->UTF8String());
            }
        }
    }
    return text;
}

int borderStyleOf(const QdDocxTableBorder* border) {
    return border ? border->borderStyle() : 0;
}

int columnCountOf(const QdDocxTable* table) {
    int32_t columns = 0;
    for (QdObject* row : *table->rows) columns = std::max(columns, static_cast<QdDocxTableRow*>(row)->cells->count());
    return columns;
}

double printed(float value) {
    return static_cast<double>(value);
}

// The line of a grid cell: its merged cell, printed at its top-left grid
// cell only; null for the other grid cells a merged cell covers.
const QdDocxTableCell* listedCell(const QdDocxTableCell* cell) {
    const QdDocxTableCellGroup* group = cell->group;
    if (!group) return cell;
    return group->rowIndex == cell->rowIndex && group->columnIndex == cell->columnIndex ? group : nullptr;
}

// The cell (or the merged cell) whose box a nested table is placed in; null
// when no cell of the table lists it.
const QdDocxTableCell* cellHolding(const QdDocxTable* table, const QdDocxTable* nested) {
    for (QdObject* row : *table->rows) {
        for (QdObject* item : *static_cast<QdDocxTableRow*>(row)->cells) {
            const auto* cell = static_cast<const QdDocxTableCell*>(item);
            if (!cell->nestedTables->containsObject(nested)) continue;
            return cell->group ? cell->group : cell;
        }
    }
    return nullptr;
}

// The text: the runs' in reading order, then the turned text's.
void printCell(int page, int id, const QdDocxTableCell* cell, const RunsAsBuilt& kept) {
    std::string text = cellText(cell->textRuns.get(), kept);
    const std::string turned = turnedText(cell);
    if (!text.empty() && !turned.empty()) text += ' ';
    text += turned;
    printf("cell\t%d\t%d\t%d\t%d\t%d\t%d\t%.2f\t%.2f\t%.2f\t%.2f\t%d\t%d\t%d\t%d\t%s\n", page, id, cell->rowIndex,
           cell->columnIndex, std::max(1, cell->rowSpan), std::max(1, cell->columnSpan), printed(cell->x),
           printed(cell->y), printed(cell->width), printed(cell->height), borderStyleOf(cell->topBorder.get()),
           borderStyleOf(cell->leftBorder.get()), borderStyleOf(cell->bottomBorder.get()),
           borderStyleOf(cell->rightBorder.get()), text.c_str());
}

// The table prepared in `section`, its cells, then its nested tables;
// `nextId` numbers them.
void printTable(int page, QdDocxTable* table, const QdDocxSectionProperties& section, const RunsAsBuilt& kept,
                int parent, int& nextId, int depth) {
    table->sectionProperties = section;
    table->prepareForOutput();
    const int id = nextId++;
    const QdRect box = table->box;
    printf("table\t%d\t%d\t%d\t%.2f\t%.2f\t%.2f\t%.2f\t%d\t%d\n", page, id, parent, printed(box.x), printed(box.y),
           printed(box.width), printed(box.height), table->rows->count(), columnCountOf(table));
    for (QdObject* row : *table->rows) {
        for (QdObject* cell : *static_cast<QdDocxTableRow*>(row)->cells) {
            if (const QdDocxTableCell* listed = listedCell(static_cast<QdDocxTableCell*>(cell)))
                printCell(page, id, listed, kept);
        }
    }
    if (depth >= kDeepestNesting) return;
    for (QdObject* item : *table->nestedTables) {
        auto* nested = static_cast<QdDocxTable*>(item);
        const QdDocxTableCell* holder = cellHolding(table, nested);
        printTable(page, nested, holder ? holder->nestedSectionProperties() : table->sectionProperties, kept, id,
                   nextId, depth + 1);
    }
}

// Lays the page out through the table step and prints its tables. False
// when the page was not drawn to its end.
bool inspectPageTables(QdPdfDocument& pdf, int pageNumber, QdDocxDocument& document, QdPDFOptions* options) {
    QdAutoReleasePoolScope pool;
    QdDocxPDFPageParser parser(&document, QdCancelHandle::none(), options);
    const int result = parser.scanPage(pdf.getPage(pageNumber), 1, true, true, false);
    if (parser.page) {
        QdRef<QdArray> tables = QdRef<QdArray>::adopt(new QdArray());
        parser.page->layoutThroughTables(options, false, tables.get());
        int nextId = 1;
        RunsAsBuilt kept;
        for (QdObject* table : *tables) keepRunsAsBuilt(static_cast<QdDocxTable*>(table), kept, 0);
        for (QdObject* table : *tables) {
            printTable(pageNumber, static_cast<QdDocxTable*>(table), parser.page->sectionProperties, kept, 0, nextId,
                       0);
        }
    }
    pdf.releasePage(pageNumber);
    if (result == QdPdfScanDrawn) return true;
    fprintf(stderr, "qd-inspect: page %d ended with %d\n", pageNumber, result);
    return false;
}

}  // namespace

int inspectTables(std::span<char*> arguments) {
    TableArguments parsed;
    if (!parseTableArguments(arguments, parsed)) return 2;
    setPdfErrorQuiet(true);
    initializeInspectorStore();
    QdAutoReleasePoolScope pool;
    QdString* password = parsed.password ? QdString::stringWithUTF8String(parsed.password) : nullptr;
    QdPdfDocument pdf(QdString::stringWithUTF8String(parsed.file), nullptr, password, password);
    if (!pdf.isOk()) {
        fprintf(stderr, "qd-inspect: cannot open %s (error %d)\n", parsed.file, pdf.errorCode());
        return 1;
    }
    WorkFolder folder;
    if (folder.path().empty()) {
        perror("qd-inspect: work folder");
        return 1;
    }
    const std::unique_ptr<QdPDFOptions> options = tableOptions();
    QdConversionContext::resetSharedContext();
    QdConversionContext::sharedContext()->options = options.get();
    const std::string output = folder.path() + "/tables.docx";
    QdDocxDocument document(QdString::stringWithUTF8String("docx"), QdString::stringWithUTF8String(output.c_str()), 1,
                            QdSystemFontMeasurer::shared());
    if (!document.beginDocument()) {
        fprintf(stderr, "qd-inspect: cannot begin a document: %s\n", document.errorMessage().c_str());
        return 1;
    }
    const int lastPage = std::min(parsed.lastPage, pdf.getPageCount());
    bool allDrawn = true;
    for (int page = parsed.firstPage; page <= lastPage; ++page) {
        if (!inspectPageTables(pdf, page, document, options.get())) allDrawn = false;
    }
    return allDrawn ? 0 : 1;
}
