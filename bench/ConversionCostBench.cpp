// ConversionCostBench: whole conversions of pages whose cost once ran away,
// each run of verdocta-convert (or qd-inspect) measured from outside: its
// CPU time (user and system, the benchmark's time) and its peak memory
// (ru_maxrss), with one page worker. The label says whether the run kept
// within its bound:
// - a slide's bar, a form of 4,000 units drawing a two-by-two image with a
//   large soft mask, forty times: under a second of CPU and 100 MB, as
//   .docx, as HTML, and listed by `qd-inspect chars`;
// - a datasheet of 35 axial shading patterns with large sampled functions,
//   each used twenty times, and a page of forms that draw forms (twelve
//   levels of transparency groups, each drawing the next four times):
//   under 10 s and 1 GB in every format.
// The documents are written here; the programs are those of this build, or
// those in the folder QD_BENCH_BIN names (another build's bin folder).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NestedFormsDocument.h"
#include "PdfFileBuilder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string deflated(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 9);
    packed.resize(size);
    return packed;
}

void addFlateStream(PdfFileBuilder& builder, int number, const std::string& entries, const std::string& data) {
    builder.addStream(number, entries + " /Filter /FlateDecode", deflated(data));
}

// Forty bars of a slide, each its own form of 4,000 x 740 units scaled to
// a 120-point bar, stretching a two-by-two 1-bit image whose soft mask has
// the form's size in samples over the form's box.
std::string slideDocument() {
    constexpr int kBars = 40;
    constexpr int kMaskWidth = 4000;
    constexpr int kMaskHeight = 740;
    std::string mask;
    mask.reserve(static_cast<size_t>(kMaskWidth) * kMaskHeight);
    for (int y = 0; y < kMaskHeight; ++y) {
        for (int x = 0; x < kMaskWidth; ++x) mask.push_back(static_cast<char>(x * 255 / kMaskWidth));
    }
    const std::string packedMask = deflated(mask);
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    std::string names;
    std::string content;
    for (int bar = 0; bar < kBars; ++bar) {
        const int form = 10 + 3 * bar;
        names += "/Fm" + std::to_string(bar) + " " + std::to_string(form) + " 0 R ";
        content += "q 0.03 0 0 0.03 " + std::to_string(40 + (bar % 4) * 160) + " " +
                   std::to_string(40 + (bar / 4) * 45) + " cm /Fm" + std::to_string(bar) + " Do Q\n";
        builder.addStream(form,
                          "/Type /XObject /Subtype /Form /BBox [0 0 4000 740] /Resources <</XObject <</Im0 " +
                              std::to_string(form + 1) + " 0 R>>>>",
                          "q 4000 0 0 740 0 0 cm /Im0 Do Q");
        builder.addStream(form + 1,
                          "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 1 /SMask " +
                              std::to_string(form + 2) + " 0 R",
                          std::string("\x40\x80", 2));
        builder.addStream(form + 2,
                          "/Type /XObject /Subtype /Image /Width " + std::to_string(kMaskWidth) + " /Height " +
                              std::to_string(kMaskHeight) +
                              " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                          packedMask);
    }
    builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 720 540] /Resources <</XObject <<" + names +
                             ">>>> /Contents 4 0 R>>");
    builder.addStream(4, "", content);
    builder.addXRefTable("/Size " + std::to_string(10 + 3 * kBars) + " /Root 1 0 R");
    return builder.bytes();
}

// A datasheet: 35 shading patterns, each with its own sampled function of
// a million samples in four outputs, and each filling twenty rows of a
// table, every fill naming its pattern again.
std::string datasheetDocument() {
    constexpr int kPatterns = 35;
    constexpr int kSamples = 1 << 20;
    std::string samples(static_cast<size_t>(kSamples) * 4, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 7 / 4096);
    const std::string packed = deflated(samples);
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    std::string patterns;
    std::string content;
    for (int i = 0; i < kPatterns; ++i) {
        const int pattern = 10 + 2 * i;
        patterns += "/P" + std::to_string(i) + " " + std::to_string(pattern) + " 0 R ";
        builder.addObject(pattern,
                          "<</PatternType 2 /Matrix [500 0 0 500 40 0] /Shading <</ShadingType 2 "
                          "/ColorSpace /DeviceCMYK /Coords [0 0 1 0] /Extend [true true] /Function " +
                              std::to_string(pattern + 1) + " 0 R>>>>");
        builder.addStream(pattern + 1,
                          "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /BitsPerSample 8 /Size [" +
                              std::to_string(kSamples) + "] /Filter /FlateDecode",
                          packed);
        for (int row = 0; row < 20; ++row) {
            const int y = 760 - (i * 20 + row) * 1;
            content += "/Pattern cs /P" + std::to_string(i) + " scn 40 " + std::to_string(y) + " 530 0.8 re f\n";
        }
    }
    content += "0 g BT /F1 10 Tf 40 20 Td (Datasheet) Tj ET\n";
    builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</Pattern <<" + patterns +
                             ">> /Font <</F1 5 0 R>>>> /Contents 4 0 R>>");
    addFlateStream(builder, 4, "", content);
    builder.addXRefTable("/Size " + std::to_string(10 + 2 * kPatterns) + " /Root 1 0 R");
    return builder.bytes();
}

// The documents, written once into a folder of their own.
class Documents {
public:
    Documents() {
        char pattern[] = "/tmp/qd-cost-bench-XXXXXX";
        folder_ = mkdtemp(pattern) ? fs::path(pattern) : fs::path();
        write("slide.pdf", slideDocument());
        write("datasheet.pdf", datasheetDocument());
        write("forms.pdf", nestedFormsDocument(400, 100, 100));
    }
    ~Documents() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;

    const fs::path& folder() const { return folder_; }

private:
    void write(const char* name, const std::string& bytes) { std::ofstream(folder_ / name, std::ios::binary) << bytes; }

    fs::path folder_;
};

Documents& documents() {
    static Documents shared;
    return shared;
}

struct Usage {
    bool ran = false;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

// One run of the program, its output streams discarded.
Usage runProgram(const char* program, const std::vector<std::string>& arguments) {
    const char* folder = getenv("QD_BENCH_BIN");
    const std::string path = (folder ? std::string(folder) : std::string(QD_BINARY_DIR) + "/bin") + "/" + program;
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Usage usage;
    int status = 0;
    struct rusage used {};
    if (started != 0 || wait4(pid, &status, 0, &used) != pid) return usage;
    usage.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usage.cpuSeconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                       static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    usage.peakMegabytes = static_cast<double>(used.ru_maxrss) / 1024;
    return usage;
}

void measure(benchmark::State& state, const char* program, const std::vector<std::string>& arguments, double maxSeconds,
             double maxMegabytes) {
    Usage worst;
    for (auto _ : state) {
        const Usage usage = runProgram(program, arguments);
        if (!usage.ran) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(usage.cpuSeconds);
        worst.cpuSeconds = std::max(worst.cpuSeconds, usage.cpuSeconds);
        worst.peakMegabytes = std::max(worst.peakMegabytes, usage.peakMegabytes);
    }
    state.counters["cpu_s"] = worst.cpuSeconds;
    state.counters["peak_MB"] = worst.peakMegabytes;
    const bool within = worst.cpuSeconds < maxSeconds && worst.peakMegabytes < maxMegabytes;
    state.SetLabel((within ? "within " : "OVER ") + std::to_string(static_cast<int>(maxSeconds)) + " s, " +
                   std::to_string(static_cast<int>(maxMegabytes)) + " MB");
}

void convert(benchmark::State& state, const char* document, const char* format, double maxSeconds,
             double maxMegabytes) {
    const fs::path input = documents().folder() / document;
    const fs::path output = documents().folder() / (std::string(document) + "." + format);
    measure(state, "verdocta-convert", {input.string(), "-f", format, "-j", "1", "-o", output.string()}, maxSeconds,
            maxMegabytes);
    std::error_code ignored;
    fs::remove_all(output, ignored);
}

void SlideAsDocx(benchmark::State& state) {
    convert(state, "slide.pdf", "docx", 1, 100);
}
void SlideAsHTML(benchmark::State& state) {
    convert(state, "slide.pdf", "html", 1, 100);
}
void SlideCharacters(benchmark::State& state) {
    measure(state, "qd-inspect", {"chars", (documents().folder() / "slide.pdf").string(), "1"}, 1, 100);
}
void DatasheetAsDocx(benchmark::State& state) {
    convert(state, "datasheet.pdf", "docx", 10, 1024);
}
void DatasheetAsText(benchmark::State& state) {
    convert(state, "datasheet.pdf", "txt", 10, 1024);
}
void FormsOfFormsAsDocx(benchmark::State& state) {
    convert(state, "forms.pdf", "docx", 10, 1024);
}
void FormsOfFormsAsHTML(benchmark::State& state) {
    convert(state, "forms.pdf", "html", 10, 1024);
}

}  // namespace

BENCHMARK(SlideAsDocx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SlideAsHTML)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SlideCharacters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DatasheetAsDocx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DatasheetAsText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FormsOfFormsAsDocx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FormsOfFormsAsHTML)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
