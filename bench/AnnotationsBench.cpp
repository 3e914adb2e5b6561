// AnnotationsBench: a generated form of 200 pages and 10,000 text fields
// whose AcroForm asks for NeedAppearances, each page scanned with a counting
// delegate with its annotations drawn and without them. Drawing them builds
// the page's annotation list, generates the widgets' appearances from the
// fields' values and runs them through the content interpreter; it should
// add at most 20 ms to a page. The first page drawn also indexes the form's
// fields for the document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdString.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 200;
constexpr int kFieldsPerPage = 50;
constexpr int kRowsPerColumn = kFieldsPerPage / 2;
// Catalog, page tree, AcroForm and font come first; then per page the page,
// its content stream and its widgets.
constexpr int kFirstPageObject = 5;
constexpr int kObjectsPerPage = 2 + kFieldsPerPage;

int pageObject(int page) {
    return kFirstPageObject + page * kObjectsPerPage;
}

int widgetObject(int page, int field) {
    return pageObject(page) + 2 + field;
}

std::string format(const char* pattern, auto... values) {
    char text[512];
    snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Column and row of a field, its label before it: every fifth field is
// multiline, so that both generators run.
void appendPage(std::vector<std::string>& objects, int page) {
    std::string kids, content = "BT /F1 10 Tf\n";
    for (int field = 0; field < kFieldsPerPage; ++field) {
        const int number = page * kFieldsPerPage + field;
        const double x = 40 + (field / kRowsPerColumn) * 280;
        const double y = 750 - (field % kRowsPerColumn) * 28;
        content += format("1 0 0 1 %.0f %.0f Tm (Field %d) Tj\n", x, y + 5, number);
        kids += format("%d 0 R ", widgetObject(page, field));
        const bool multiline = field % 5 == 4;
        objects[static_cast<size_t>(widgetObject(page, field))] = format(
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f%d) /V (Value of field %d%s) /Ff %d /F 4 "
            "/Rect [%.0f %.0f %.0f %.0f] /P %d 0 R /DA (/Helv %d Tf 0 g) >>",
            number, number, multiline ? "\\nand its second line" : "", multiline ? 4096 : 0, x + 70, y, x + 250,
            y + (multiline ? 24 : 18), pageObject(page), multiline ? 0 : 10);
    }
    content += "ET";
    objects[static_cast<size_t>(pageObject(page))] =
        format(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
            "/Resources << /Font << /F1 4 0 R >> >> /Annots [",
            pageObject(page) + 1) +
        kids + "] >>";
    objects[static_cast<size_t>(pageObject(page) + 1)] =
        format("<< /Length %zu >>\nstream\n", content.size()) + content + "\nendstream";
}

std::string formDocument() {
    std::vector<std::string> objects(static_cast<size_t>(kFirstPageObject + kPages * kObjectsPerPage));
    std::string pages, fields;
    for (int page = 0; page < kPages; ++page) {
        appendPage(objects, page);
        pages += format("%d 0 R ", pageObject(page));
        for (int field = 0; field < kFieldsPerPage; ++field) fields += format("%d 0 R ", widgetObject(page, field));
    }
    objects[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>";
    objects[2] = format("<< /Type /Pages /Count %d /Kids [", kPages) + pages + "] >>";
    objects[3] =
        "<< /NeedAppearances true /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 4 0 R >> >> /Fields [" + fields + "] >>";
    objects[4] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

    std::string file = "%PDF-1.7\n";
    std::vector<size_t> offsets(objects.size());
    for (size_t i = 1; i < objects.size(); ++i) {
        offsets[i] = file.size();
        file += format("%zu 0 obj\n", i) + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += format("xref\n0 %zu\n0000000000 65535 f \n", objects.size());
    for (size_t i = 1; i < objects.size(); ++i) file += format("%010zu 00000 n \n", offsets[i]);
    file += format("trailer\n<< /Size %zu /Root 1 0 R >>\nstartxref\n%zu\n%%%%EOF\n", objects.size(), xref);
    return file;
}

// The generated file and a work folder for the scanner, removed at exit.
class FormFile {
public:
    FormFile() : folder_(fs::temp_directory_path() / "qd-bench-annotations") {
        fs::create_directories(folder_);
        std::ofstream(path()) << formDocument();
        setPdfErrorQuiet(true);
        QdPdfInitializeGlobalParams("", &PdfFontMapLoader::instance());
    }
    ~FormFile() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string path() const { return (folder_ / "form.pdf").string(); }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

const FormFile& formFile() {
    static const FormFile file;
    return file;
}

class CountingDelegate : public QdPdfScannerDelegate {
public:
    void didScanText(QdPdfScanner*, const PdfGraphicsState*, QdString*, float, float) override { ++characters; }
    void didScanImage(QdPdfScanner*, const PdfGraphicsState*, QdPdfXObjectImage*) override {}
    void didScanPath(QdPdfScanner*, const PdfGraphicsState*, QdPath*, bool, bool, bool) override { ++paths; }
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState*, QdPath*, bool, bool, bool,
                            const PdfMatrix&) override {}
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState*, const GfxShading*) override {}

    long characters = 0;
    long paths = 0;
};

// Scans the pages in turn, one per iteration; the counters give the
// characters and paths a page reports on average.
void scanFormPages(benchmark::State& state, bool drawAnnotations) {
    const FormFile& file = formFile();
    QdAutoReleasePoolScope documentPool;
    QdPdfDocument document(QdString::stringWithUTF8String(file.path().c_str()), nullptr, nullptr, nullptr);
    if (!document.isOk() || document.getPageCount() != kPages) {
        state.SkipWithError("the generated form does not open");
        return;
    }
    QdString* folder = QdString::stringWithUTF8String(file.folder().c_str());
    CountingDelegate delegate;
    int page = 0;
    for (auto _ : state) {
        QdAutoReleasePoolScope pool;
        QdPdfScanner scanner(&delegate, folder, QdCancelHandle::none());
        const int number = page % kPages + 1;
        if (scanner.scanPageAtIndex(document.getPage(number), number, false, drawAnnotations) != QdPdfScanDrawn) {
            state.SkipWithError("a page was not drawn to its end");
            return;
        }
        ++page;
    }
    state.counters["characters"] =
        benchmark::Counter(static_cast<double>(delegate.characters), benchmark::Counter::kAvgIterations);
    state.counters["paths"] =
        benchmark::Counter(static_cast<double>(delegate.paths), benchmark::Counter::kAvgIterations);
}

void Annotations_FormPageWithAnnotations(benchmark::State& state) {
    scanFormPages(state, true);
}

void Annotations_FormPageWithoutAnnotations(benchmark::State& state) {
    scanFormPages(state, false);
}

}  // namespace

BENCHMARK(Annotations_FormPageWithAnnotations)->Unit(benchmark::kMillisecond);
BENCHMARK(Annotations_FormPageWithoutAnnotations)->Unit(benchmark::kMillisecond);
