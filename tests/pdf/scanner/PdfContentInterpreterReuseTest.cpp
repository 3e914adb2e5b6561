// What one page drawing reads once however often it is drawn: a form's
// content, and a pattern's or shading's functions, within a bound on what
// the shadings of a page may hold.
#include <gtest/gtest.h>

#include <string>

#include "PdfContentInterpreterTestSupport.h"

namespace pdf_content_interpreter_reuse_test {

namespace {

using ReuseTest = InterpreterTest;

constexpr const char* kFormBox = "/Subtype /Form /BBox [0 0 100 100]";

// An axial shading over CMYK whose one sampled function declares `samples`
// values in each of its four outputs (its stream holds only four bytes).
std::pair<std::string, std::string> sampledFunction(int samples) {
    return {"/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /BitsPerSample 8 /Size [" +
                std::to_string(samples) + "]",
            "\x10\x20\x30\x40"};
}

std::string axialShading(int function) {
    return "<</ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 100 0] /Function " + std::to_string(function) +
           " 0 R>>";
}

// A form drawn forty times, and a form inside it drawn forty times each
// time: each is decoded once, and everything they draw is reported.
TEST_F(ReuseTest, AFormDrawnManyTimesIsDecodedOncePerDrawing) {
    std::string draws;
    for (int i = 0; i < 40; ++i) draws += "q 1 0 0 1 " + std::to_string(i) + " 0 cm /Fm0 Do Q\n";
    std::string innerDraws;
    for (int i = 0; i < 40; ++i) innerDraws += "/Fm1 Do\n";
    OnePageDocument description;
    description.content = draws;
    description.resources = "/XObject <</Fm0 10 0 R>>";
    description.streams[10] = {std::string(kFormBox) + " /Resources <</XObject <</Fm1 11 0 R>>>>",
                               "0 0 5 5 re f\n" + innerDraws};
    description.streams[11] = {kFormBox, "0 0 2 2 re f"};
    open(description);
    run(draws);
    EXPECT_EQ(interpreter->formStreamReads(), 2);
    EXPECT_EQ(delegate.paths.size(), 40u + 40u * 40u);
    EXPECT_EQ(delegate.paths[0].formDepth, 1);
    EXPECT_EQ(delegate.paths[1].formDepth, 2);
}

// The image data inside a kept form is read from the kept content, the
// same every time.
TEST_F(ReuseTest, AnInlineImageOfAKeptFormIsTheSameEveryTime) {
    OnePageDocument description;
    description.resources = "/XObject <</Fm0 10 0 R>>";
    description.streams[10] = {kFormBox, "q 10 0 0 10 0 0 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x11\x22 EI Q 0 0 1 1 re f"};
    open(description);
    run("/Fm0 Do /Fm0 Do /Fm0 Do");
    ASSERT_EQ(exported.size(), 3u);
    for (const ExportedImage& image : exported) EXPECT_EQ(image.data, "\x11\x22");
    EXPECT_EQ(delegate.paths.size(), 3u) << "the content goes on after the image";
    EXPECT_EQ(interpreter->formStreamReads(), 1);
}

// A shading named twice through one object carries each name it is drawn
// under.
TEST_F(ReuseTest, AKeptShadingCarriesTheNameItIsDrawnUnder) {
    OnePageDocument description;
    description.resources = "/Shading <</ShA 10 0 R /ShB 10 0 R>>";
    description.objects[10] = axialShading(11);
    description.streams[11] = sampledFunction(2);
    open(description);
    run("/ShA sh /ShB sh /ShA sh");
    ASSERT_EQ(delegate.shadings.size(), 3u);
    EXPECT_EQ(delegate.shadings[0].name, "ShA");
    EXPECT_EQ(delegate.shadings[1].name, "ShB");
    EXPECT_EQ(delegate.shadings[2].name, "ShA");
}

// Shadings whose functions hold millions of values: a page parses such a
// shading once however often it is used, and parses only so many of them;
// the rest are left out with one report, and small ones still come.
TEST_F(ReuseTest, ThePageParsesLargeShadingsOnceAndOnlySoMany) {
    constexpr int kSamples = 1 << 19;
    constexpr int64_t kItems = int64_t{kSamples} * 4;
    const int affordable = static_cast<int>(PdfContentInterpreter::kMaxShadingItems / kItems);
    OnePageDocument description;
    std::string shadings;
    std::string content;
    for (int i = 0; i <= affordable; ++i) {
        const int object = 10 + 2 * i;
        shadings += "/Sh" + std::to_string(i) + " " + std::to_string(object) + " 0 R ";
        description.objects[object] = axialShading(object + 1);
        description.streams[object + 1] = sampledFunction(kSamples);
        content += "/Sh" + std::to_string(i) + " sh ";
    }
    description.objects[100] = axialShading(101);
    description.streams[101] = sampledFunction(16);
    description.objects[102] = "<</PatternType 2 /Shading " + axialShading(11) + ">>";
    description.resources = "/Shading <<" + shadings + " /Small 100 0 R>> /Pattern <</P 102 0 R>>";
    open(description);

    std::string repeated;
    for (int i = 0; i < 3 * affordable; ++i) repeated += "/Sh0 sh ";
    run(repeated + content + "/Small sh");
    EXPECT_EQ(delegate.shadings.size(), static_cast<size_t>(3 * affordable + affordable + 1));
    EXPECT_EQ(exactCount(errors, "Shadings of one page hold too many function values"), 1);
    EXPECT_EQ(delegate.shadings.back().name, "Small");

    // A pattern is kept likewise: used again and again, it is parsed once.
    delegate.shadings.clear();
    delegate.paths.clear();
    std::string fills;
    for (int i = 0; i < 3 * affordable; ++i) fills += "/Pattern cs /P scn 0 0 10 10 re f ";
    run(fills);
    EXPECT_EQ(delegate.paths.size(), static_cast<size_t>(3 * affordable));
    for (const ReportedPath& path : delegate.paths) EXPECT_TRUE(path.pattern);
}

}  // namespace

}  // namespace pdf_content_interpreter_reuse_test
