// The function kinds evaluated at their edges, their construction errors,
// and the bounds that keep a hostile function tree small.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "pdf/graphics/Function.h"

namespace function_test {

namespace {

// Used as a function input: the first sampled case expects it to give the value at the lower end
// of the domain.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the inputs into a zero-filled array of fixed size, so the list must not be longer than
// FunctionValues. Only the first getOutputSize() values come back, which lets callers compare
// sizes as well as values.
std::vector<double> evaluate(Function& function, const std::vector<double>& inputs) {
    FunctionValues in{};
    FunctionValues out{};
    std::copy(inputs.begin(), inputs.end(), in.begin());
    function.transform(in, out);
    return std::vector<double>(out.begin(), out.begin() + function.getOutputSize());
}

// One row of inputs with the outputs it must give. The inputs must not be empty, because the
// failure message reads the first one.
struct Evaluation {
    std::vector<double> inputs;
    std::vector<double> outputs;
};

// The size check has to stop the helper before the loop indexes both lists. As a gtest ASSERT it
// returns from this helper alone, and the calling test carries on.
void expectEvaluations(Function& function, const std::vector<Evaluation>& evaluations, const std::string& name) {
    for (const Evaluation& evaluation : evaluations) {
        const std::vector<double> outputs = evaluate(function, evaluation.inputs);
        ASSERT_EQ(outputs.size(), evaluation.outputs.size()) << name;
        for (size_t j = 0; j < outputs.size(); ++j) {
            EXPECT_NEAR(outputs[j], evaluation.outputs[j], 1e-9)
                << name << " at input " << evaluation.inputs[0] << ", output " << j;
        }
    }
}

// The entries go into the stream's dictionary and data is its body. Data holding zero bytes needs
// a std::string built with an explicit length, since a plain literal would end at the first zero.
struct SampledCase {
    const char* name;
    std::string entries;
    std::string data;
    std::vector<Evaluation> evaluations;
};

// Inputs are clamped to the domain, scaled to a position among the samples and interpolated
// between neighbours. The upper edge needs care: at input 1 with two samples the position is
// exactly the last sample, and there is no neighbour after it to read.
TEST(FunctionTest, SampledFunctionsInterpolateUpToTheirUpperEdges) {
    const std::string one = "/FunctionType 0 /Domain [0 1] /Range [0 1] ";
    // With two inputs the first varies fastest: the samples 00 FF 33 66 stand for (0,0), (1,0),
    // (0,1) and (1,1), so (0.5, 0.5) gives (0 + 1 + 0.2 + 0.4) / 4 = 0.4. In the 4-bit case the
    // bytes 0F A5 split into 0, 15, 10 and 5, so input 2.5 gives 7.5 / 15 = 0.5. In the 16-bit
    // case input 0.25 lands at position 0.5 of 0 to 2, halfway between the first two samples.
    const std::vector<SampledCase> cases = {
        {"8-bit, 1 input",
         one + "/Size [2] /BitsPerSample 8",
         std::string("\x00\xff", 2),
         {{{0}, {0}}, {{0.5}, {0.5}}, {{1}, {1}}, {{2}, {1}}, {{-1}, {0}}, {{kNaN}, {0}}}},
        {"16-bit, 3 samples",
         one + "/Size [3] /BitsPerSample 16",
         std::string("\x00\x00\xff\xff\x80\x00", 6),
         {{{0.25}, {0.5}}, {{0.75}, {(1 + 32768 / 65535.0) / 2}}, {{1}, {32768 / 65535.0}}}},
        {"8-bit, 2 inputs",
         "/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8",
         std::string("\x00\xff\x33\x66", 4),
         {{{0, 0}, {0}}, {{1, 0}, {1}}, {{0, 1}, {0.2}}, {{1, 1}, {0.4}}, {{0.5, 0.5}, {0.4}}, {{0.25, 0.75}, {0.25}}}},
        {"4-bit bit stream",
         "/FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample 4",
         "\x0f\xa5",
         {{{1}, {1}}, {{2}, {2 / 3.0}}, {{2.5}, {0.5}}, {{3}, {1 / 3.0}}}},
        {"32-bit",
         one + "/Size [2] /BitsPerSample 32",
         std::string("\x00\x00\x00\x00\xff\xff\xff\xff", 8),
         {{{0.5}, {0.5}}, {{1}, {1}}}},
        {"two outputs",
         "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 8",
         std::string("\x00\xff\xff\x00", 4),
         {{{0.25}, {0.25, 0.75}}}},
        {"decode reversed",
         one + "/Size [2] /BitsPerSample 8 /Decode [1 0]",
         std::string("\x00\xff", 2),
         {{{0.25}, {0.75}}}},
        {"encode reversed",
         one + "/Size [2] /BitsPerSample 8 /Encode [1 0]",
         std::string("\x00\xff", 2),
         {{{0.25}, {0.75}}}},
        {"range clamps",
         "/FunctionType 0 /Domain [0 1] /Range [0 0.5] /Size [2] /BitsPerSample 8",
         std::string("\x00\xff", 2),
         {{{1}, {0.5}}}},
        {"single sample", one + "/Size [1] /BitsPerSample 8", "\x80", {{{0}, {128 / 255.0}}, {{0.9}, {128 / 255.0}}}},
        {"short stream reads zeros",
         "/FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample 8",
         "\xff",
         {{{0}, {1}}, {{2}, {0}}, {{3}, {0}}}},
    };
    // The last two rows cover thin data. A size of 1 leaves a single sample for every input, and a
    // stream shorter than its declared size counts as zeros past its end instead of failing to
    // parse.
    for (const SampledCase& c : cases) {
        const auto function = Function::parse(streamObject(c.entries, c.data));
        ASSERT_NE(function, nullptr) << c.name;
        EXPECT_EQ(function->getType(), FunctionType::Sampled);
        expectEvaluations(*function, c.evaluations, c.name);
    }
}

// The message must match the reported text, and the tests expect it exactly once per parse.
struct ErrorCase {
    const char* name;
    std::string entries;
    const char* message;
};

// The streams here are empty, so a refusal has to come from the parameters and not from missing
// sample data.
TEST(FunctionTest, SampledFunctionsRefuseBadParametersBeforeAllocating) {
    const std::string head = "/FunctionType 0 /Domain [0 1] /Range [0 1] ";
    // The sizes 65536 x 65536 x 65536 with four outputs make 2^50 samples, which is 0 modulo 2^32,
    // so a product kept in 32 bits would look harmlessly small. The size 2147483647 still fits an
    // int and has to be caught by the cap instead. The row with 17 inputs leaves out Size and
    // BitsPerSample, so its message also shows that the input count is checked before those are
    // read.
    const std::vector<ErrorCase> cases = {
        {"no range", "/FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8", "Type 0 function is missing range"},
        {"17 inputs",
         "/FunctionType 0 /Range [0 1] /Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1]",
         "Sampled functions with more than 16 inputs are unsupported"},
        {"size count", head + "/Size [2 2] /BitsPerSample 8", "Function has missing or invalid size array"},
        {"size kind", head + "/Size [2.5] /BitsPerSample 8", "Illegal value in function size array"},
        {"size zero", head + "/Size [0] /BitsPerSample 8", "Illegal non-positive value in function size array"},
        {"bits missing", head + "/Size [2]", "Function has missing or invalid BitsPerSample"},
        {"bits zero", head + "/Size [2] /BitsPerSample 0", "Function has missing or invalid BitsPerSample"},
        {"bits 33", head + "/Size [2] /BitsPerSample 33", "Function has missing or invalid BitsPerSample"},
        {"bits negative", head + "/Size [2] /BitsPerSample -8", "Function has missing or invalid BitsPerSample"},
        {"sizes overflow 32 bits",
         "/FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [65536 65536 65536] /BitsPerSample 8",
         "Sampled function is too large"},
        {"sizes above the cap", head + "/Size [2147483647] /BitsPerSample 1", "Sampled function is too large"},
        {"encode entry", head + "/Size [2] /BitsPerSample 8 /Encode [0 /One]",
         "Illegal value in function encode array"},
        {"decode entry", head + "/Size [2] /BitsPerSample 8 /Decode [(x) 1]", "Illegal value in function decode array"},
    };
    for (const ErrorCase& c : cases) {
        // A fresh capture per row keeps the count of 1 from including messages of earlier rows.
        PdfErrorCapture errors;
        EXPECT_EQ(Function::parse(streamObject(c.entries, "")), nullptr) << c.name;
        EXPECT_EQ(errors.count(c.message), 1) << c.name;
    }
    PdfErrorCapture errors;
    // The entries are valid, but the object is a plain dictionary with no sample data behind it.
    EXPECT_EQ(Function::parse(parseObject("<< " + head + "/Size [2] /BitsPerSample 8 >>")), nullptr);
    EXPECT_EQ(errors.count("Type 0 function isn't a stream"), 1);
}

TEST(FunctionTest, ExponentialFunctions) {
    struct Case {
        const char* name;
        std::string entries;
        std::vector<Evaluation> evaluations;
    };
    // The output is C0 + x^N * (C1 - C0) after the input is clamped to the domain, so -1 counts as
    // 0 and 3 as 1. Without C0 and C1 the function runs from 0 to 1. For "range clamps", input 1
    // gives 4, cut to 2; for the fractional power, 0.25^0.5 = 0.5 gives 1 - 0.5 = 0.5.
    const std::vector<Case> cases = {
        {"square", "/C0 [0] /C1 [1] /N 2", {{{0.5}, {0.25}}, {{-1}, {0}}, {{3}, {1}}}},
        {"defaults", "/N 1", {{{0.3}, {0.3}}}},
        {"two outputs", "/C0 [0 1] /C1 [1 0] /N 1", {{{0.25}, {0.25, 0.75}}}},
        {"range clamps", "/C0 [0] /C1 [4] /N 1 /Range [0 2]", {{{0.25}, {1}}, {{1}, {2}}}},
        {"fractional power of zero", "/C0 [1] /C1 [0] /N 0.5", {{{0}, {1}}, {{0.25}, {0.5}}}},
    };
    for (const Case& c : cases) {
        const auto function = Function::parse(parseObject("<< /FunctionType 2 /Domain [0 1] " + c.entries + " >>"));
        ASSERT_NE(function, nullptr) << c.name;
        expectEvaluations(*function, c.evaluations, c.name);
    }

    // 33 entries are one more than the 32 outputs allowed.
    std::string wide = "[";
    for (int i = 0; i < 33; ++i) wide += "0 ";
    wide += "]";
    // The output count has to agree between Range, C0 and C1. A missing array stands for a single
    // value, so leaving out C0 beside a two-output Range, or C1 beside a two-entry C0, is reported
    // as a wrong length and not filled up.
    const std::vector<ErrorCase> errorCases = {
        {"two inputs", "/Domain [0 1 0 1] /N 1", "Exponential function with more than one input"},
        {"C0 against range", "/Domain [0 1] /Range [0 1 0 1] /C0 [0] /N 1", "Function's C0 array is wrong length"},
        {"range without C0", "/Domain [0 1] /Range [0 1 0 1] /N 1", "Function's C0 array is wrong length"},
        {"C0 entry", "/Domain [0 1] /C0 [/A] /N 1", "Illegal value in function C0 array"},
        {"C1 length", "/Domain [0 1] /C0 [0 0] /C1 [1] /N 1", "Function's C1 array is wrong length"},
        {"C1 missing for two", "/Domain [0 1] /C0 [0 0] /N 1", "Function's C1 array is wrong length"},
        {"C1 entry", "/Domain [0 1] /C1 [true] /N 1", "Illegal value in function C1 array"},
        {"N missing", "/Domain [0 1]", "Function has missing or invalid N"},
        {"33 outputs", "/Domain [0 1] /C0 " + wide + " /C1 " + wide + " /N 1",
         "Functions with more than 32 outputs are unsupported"},
    };
    for (const ErrorCase& c : errorCases) {
        PdfErrorCapture errors;
        EXPECT_EQ(Function::parse(parseObject("<< /FunctionType 2 " + c.entries + " >>")), nullptr) << c.name;
        EXPECT_EQ(errors.count(c.message), 1) << c.name;
    }
}

// Linear sub-functions tell which one ran and at what t: f0(t) = t,
// f1(t) = 10 + t, f2(t) = 20 + t.
std::string linear(int offset) {
    return "<< /FunctionType 2 /Domain [0 1] /C0 [" + std::to_string(offset) + "] /C1 [" + std::to_string(offset + 1) +
           "] /N 1 >>";
}

TEST(FunctionTest, StitchingFunctionsSelectBySubdomain) {
    // Input 0.25 lies halfway through the first subdomain, so it runs f0 at t = 0.5. The bound
    // itself belongs to the subdomain above it, so 0.5 runs the second function at t = 0 and gives
    // 10. Inputs -3 and 7 are clamped to 0 and 1 first.
    const auto two = Function::parse(parseObject("<< /FunctionType 3 /Domain [0 1] /Functions [" + linear(0) +
                                                 linear(10) + "] /Bounds [0.5] /Encode [0 1 0 1] >>"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getOutputSize(), 1);
    expectEvaluations(*two, {{{0.25}, {0.5}}, {{0.5}, {10}}, {{1}, {11}}, {{-3}, {0}}, {{7}, {11}}}, "two");

    // Two equal bounds leave the middle subdomain empty. Input 0.5 must skip it and run the third
    // function at t = 0, which gives 20, without dividing by the subdomain's zero width.
    const auto equalBounds =
        Function::parse(parseObject("<< /FunctionType 3 /Domain [0 1] /Functions [" + linear(0) + linear(10) +
                                    linear(20) + "] /Bounds [0.5 0.5] /Encode [0 1 0 1 0 1] >>"));
    ASSERT_NE(equalBounds, nullptr);
    expectEvaluations(*equalBounds, {{{0.25}, {0.5}}, {{0.5}, {20}}, {{1}, {21}}}, "equal bounds");

    // A valid pair of sub-functions for the rows whose fault lies in another entry.
    const std::string functions = "/Functions [" + linear(0) + linear(10) + "] ";
    // Bounds must have one entry fewer than Functions, and an empty function list can't meet that,
    // which is why it is reported as a Bounds error. In the last row the message comes from
    // parsing the sub-function; the outer parse then fails as well.
    const std::vector<ErrorCase> cases = {
        {"two inputs", "/Domain [0 1 0 1] " + functions + "/Bounds [0.5] /Encode [0 1 0 1]",
         "Stitching function with more than one input"},
        {"no functions", "/Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1]",
         "Missing 'Functions' entry in stitching function"},
        {"outputs differ",
         "/Domain [0 1] /Functions [" + linear(0) +
             "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1 >>] /Bounds [0.5] /Encode [0 1 0 1]",
         "Incompatible subfunctions in stitching function"},
        {"bounds count", "/Domain [0 1] " + functions + "/Bounds [0.2 0.5] /Encode [0 1 0 1]",
         "Missing or invalid 'Bounds' entry in stitching function"},
        {"no sub-functions", "/Domain [0 1] /Functions [] /Bounds [] /Encode []",
         "Missing or invalid 'Bounds' entry in stitching function"},
        {"bounds entry", "/Domain [0 1] " + functions + "/Bounds [/Half] /Encode [0 1 0 1]",
         "Invalid type in 'Bounds' array in stitching function"},
        {"encode count", "/Domain [0 1] " + functions + "/Bounds [0.5] /Encode [0 1]",
         "Missing or invalid 'Encode' entry in stitching function"},
        {"encode entry", "/Domain [0 1] " + functions + "/Bounds [0.5] /Encode [0 1 0 ()]",
         "Invalid type in 'Encode' array in stitching function"},
        {"bad sub-function", "/Domain [0 1] /Functions [" + linear(0) + "5] /Bounds [0.5] /Encode [0 1 0 1]",
         "Expected function dictionary or stream"},
    };
    for (const ErrorCase& c : cases) {
        PdfErrorCapture errors;
        EXPECT_EQ(Function::parse(parseObject("<< /FunctionType 3 " + c.entries + " >>")), nullptr) << c.name;
        EXPECT_EQ(errors.count(c.message), 1) << c.name;
    }
}

// levels stitching functions, each around the next, around one linear one.
std::string nestedStitching(int levels) {
    // The result is levels + 1 functions deep, counting the linear one in the middle. A single
    // sub-function needs an empty Bounds, and Encode [0 1] hands the input on unchanged, so any
    // depth that parses evaluates like linear(0).
    std::string text = linear(0);
    for (int i = 0; i < levels; ++i) {
        text = "<< /FunctionType 3 /Domain [0 1] /Functions [" + text + "] /Bounds [] /Encode [0 1] >>";
    }
    return text;
}

// Counting the outermost function as depth 0, eight levels put the linear function at depth 8,
// which is accepted; nine levels put it at depth 9, which is refused.
TEST(FunctionTest, NestingStopsAtDepthNine) {
    PdfErrorCapture errors;
    const auto eight = Function::parse(parseObject(nestedStitching(8)));
    ASSERT_NE(eight, nullptr);
    expectEvaluations(*eight, {{{0.3}, {0.3}}}, "eight levels");
    // Has to run before the next parse, because the same capture collects that parse's error too.
    EXPECT_EQ(errors.errors().size(), 0u);
    EXPECT_EQ(Function::parse(parseObject(nestedStitching(9))), nullptr);
    // The message speaks of a loop, but the limit is on depth alone: this tree is finite and
    // contains no loop.
    EXPECT_EQ(errors.count("Loop detected in function objects"), 1);
}

TEST(FunctionTest, ParseRecognisesKindsAndCommonEntries) {
    const auto identity = Function::parse(parseObject("/Identity"));
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->getType(), FunctionType::Identity);
    FunctionValues in{};
    // Gives the input slots different values, so an output taken from the wrong slot shows. The
    // comparison covers the whole array, not just the first output.
    for (int i = 0; i < kFunctionMaxInputs; ++i) in[i] = i * 0.5;
    FunctionValues out{};
    identity->transform(in, out);
    EXPECT_EQ(out, in);

    // 33 pairs, one more than the limit of 32 that applies to inputs and to outputs.
    std::string manyPairs;
    for (int i = 0; i < 33; ++i) manyPairs += "0 1 ";
    // The first two rows have empty entries, because their text comes from oddObjects at the same
    // index. New rows belong after them, or the two lists no longer line up.
    const std::vector<ErrorCase> cases = {
        {"not a dictionary", "", "Expected function dictionary or stream"},
        {"other name", "", "Expected function dictionary or stream"},
        {"no type", "<< /Domain [0 1] >>", "Function type is missing or wrong type"},
        {"type 1", "<< /FunctionType 1 /Domain [0 1] >>", "Unimplemented function type (1)"},
        {"no domain", "<< /FunctionType 2 /N 1 >>", "Function is missing domain"},
        {"domain entry", "<< /FunctionType 2 /Domain [0 /One] /N 1 >>", "Illegal value in function domain array"},
        {"66 domain entries", "<< /FunctionType 2 /N 1 /Domain [" + manyPairs + "] >>",
         "Functions with more than 32 inputs are unsupported"},
        {"66 range entries", "<< /FunctionType 2 /N 1 /Domain [0 1] /Range [" + manyPairs + "] >>",
         "Functions with more than 32 outputs are unsupported"},
        {"range entry", "<< /FunctionType 2 /N 1 /Domain [0 1] /Range [0 (1)] >>",
         "Illegal value in function range array"},
    };
    const char* const oddObjects[] = {"12", "/Other"};
    for (size_t i = 0; i < cases.size(); ++i) {
        const ErrorCase& c = cases[i];
        PdfErrorCapture errors;
        // The first two rows are bare objects, a number and an unknown name; the others bring
        // their whole dictionary as text.
        const std::string text = i < 2 ? oddObjects[i] : c.entries;
        EXPECT_EQ(Function::parse(parseObject(text)), nullptr) << c.name;
        EXPECT_EQ(errors.count(c.message), 1) << c.name;
    }
}

TEST(FunctionTest, CopiesAreDeepAndEvaluateAlike) {
    auto original = Function::parse(parseObject("<< /FunctionType 3 /Domain [0 1] /Functions [" + linear(0) +
                                                linear(10) + "] /Bounds [0.5] /Encode [0 1 0 1] >>"));
    ASSERT_NE(original, nullptr);
    // The copy is evaluated after the original has been destroyed, so a copy that merely pointed
    // at the original's sub-functions would read freed memory.
    const auto copy = original->copy();
    original.reset();
    EXPECT_TRUE(copy->isOk());
    EXPECT_EQ(copy->getType(), FunctionType::Stitching);
    // Input 0.75 lies halfway through the second subdomain, so the copied second function gives 10
    // + 0.5.
    expectEvaluations(*copy, {{{0.25}, {0.5}}, {{0.75}, {10.5}}}, "stitching copy");

    auto sampled = Function::parse(streamObject("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8",
                                                std::string("\x00\xff", 2)));
    ASSERT_NE(sampled, nullptr);
    // The same check for a function that owns a table of samples instead of sub-functions.
    const auto sampledCopy = sampled->copy();
    sampled.reset();
    expectEvaluations(*sampledCopy, {{{0.5}, {0.5}}}, "sampled copy");
}

// One parse may not build more than a bounded tree, however often a file
// names the same sub-function: here 40 references on each of 8 levels.
TEST(FunctionTest, SharedSubFunctionsCannotMultiplyWithoutBound) {
    // Objects 1 to 8 each refer 40 times to the next one, and object 9 is the linear function.
    // Expanding the references would need 40^8, about 6.5 trillion, leaves. Object 9 sits at depth
    // 8, which the nesting limit still accepts, so the limit on the tree's size has to stop this
    // parse.
    GraphicsObjects objects;
    for (int level = 1; level <= 8; ++level) {
        std::string functions;
        std::string encode;
        std::string bounds;
        for (int i = 0; i < 40; ++i) {
            functions += std::to_string(level + 1) + " 0 R ";
            encode += "0 1 ";
            // Skipping i = 0 gives 39 bounds for 40 functions, rising from 0.025 to 0.975, so the
            // dictionary itself is valid.
            if (i > 0) bounds += std::to_string(i / 40.0) + " ";
        }
        objects.add(level, "<< /FunctionType 3 /Domain [0 1] /Functions [" + functions + "] /Bounds [" + bounds +
                               "] /Encode [" + encode + "] >>");
    }
    objects.add(9, linear(0));
    PdfErrorCapture errors;
    EXPECT_EQ(Function::parse(objects.fetch(1)), nullptr);
    // A single report also shows that the parse gives up at the first refusal and doesn't try the
    // remaining references, which would each report again.
    EXPECT_EQ(errors.count("Function tree is too large"), 1);
}

TEST(FunctionTest, SamplesOfOneTreeShareOneBound) {
    GraphicsObjects objects;
    // The stream has no data, and missing samples read as zero, so the declared size alone decides
    // whether the parse succeeds.
    objects.addStream(1, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3000000] /BitsPerSample 8", "");
    PdfErrorCapture errors;
    // Three million samples are accepted in one function. The next parse names the same object
    // twice, and because its six million samples count together, it is refused.
    EXPECT_NE(Function::parse(objects.fetch(1)), nullptr);
    EXPECT_EQ(Function::parse(objects.parse("<< /FunctionType 3 /Domain [0 1] /Functions [1 0 R 1 0 R] /Bounds [0.5] "
                                            "/Encode [0 1 0 1] >>")),
              nullptr);
    EXPECT_EQ(errors.count("Sampled function is too large"), 1);
}

}  // namespace

}  // namespace function_test
