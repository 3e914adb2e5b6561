// The calculator: every operator with its integer, real and boolean forms and
// its errors, conditional blocks, compilation errors and the bounds on what a
// program may make us hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CommaDecimalLocale.h"
#include "GraphicsTestSupport.h"
#include "pdf/graphics/Function.h"

namespace post_script_function_test {

namespace {

// A program of no inputs and count outputs, whose range lets through any
// 32-bit integer but not infinities.
std::unique_ptr<Function> program(const std::string& text, int outputs = 1, const std::string& domain = "") {
    // The range has one pair for each output, and results are clamped to it: 1 0 div gives
    // infinity, which comes out as 9999999999.
    std::string range;
    for (int i = 0; i < outputs; ++i) range += "-9999999999.0 9999999999.0 ";
    return Function::parse(streamObject("/FunctionType 4 /Domain [" + domain + "] /Range [" + range + "]", text));
}

// Both arrays start at zero and are larger than most programs need. The inputs fill the front of
// one, and the result is cut to the outputs that the function declares. The inputs must not
// outnumber the array's elements.
std::vector<double> run(Function& function, const std::vector<double>& inputs = {}) {
    FunctionValues in{};
    FunctionValues out{};
    std::copy(inputs.begin(), inputs.end(), in.begin());
    function.transform(in, out);
    return std::vector<double>(out.begin(), out.begin() + function.getOutputSize());
}

struct OperatorCase {
    const char* program;
    // With a single output, this is the entry on top of the stack when the program ends.
    std::vector<double> outputs;
    const char* error;  // the report the run must make, or null for none
};

// A run does not stop at an error: the operator reports it, a missing or mistyped operand counts
// as 0, and the program goes on. That is why failing rows have an expected output too. In { true 1
// add } the boolean counts as 0, and the sum is 1.
TEST(PostScriptFunctionTest, EveryOperator) {
    // Taking an operand from an empty stack gives 0, so { 1 add } is 0 + 1 = 1. A copy of more
    // entries than there are leaves the stack alone, and 1 remains on top.
    const char* const underflow = "Stack underflow in PostScript function";
    // Also raised at the end of a run, when the entry taken as an output is a boolean: { 1 true }
    // gives 0.
    const char* const mismatch = "Type mismatch in PostScript function";
    // For a negative count or position. A refused index gives 0, whereas a refused copy leaves the
    // 1 below it as the result.
    const char* const rangeCheck = "Range check error in PostScript function";
    const char* const divisionByZero = "Division by zero in PostScript function";
    // Integers are 32 bits wide and wrap: 65536 * 65536 = 2^32 becomes 0, and -2147483648 is its
    // own negative. Converting a real clamps instead, so 3000000000.0 cvi gives 2147483647. Shift
    // counts are taken modulo 32, which makes 33 a shift by 1, and right shifts fill with zeros,
    // so -1 shifted by -28 gives 15. Rounding takes halves away from zero, and atan answers in
    // degrees from 0 up to 360.
    const std::vector<OperatorCase> cases = {
        {"{ -3 abs }", {3}, nullptr},
        {"{ -2.5 abs }", {2.5}, nullptr},
        {"{ -2147483648 abs }", {-2147483648.0}, nullptr},
        {"{ 1 2 add }", {3}, nullptr},
        {"{ 1 2.5 add }", {3.5}, nullptr},
        {"{ 2147483647 1 add }", {-2147483648.0}, nullptr},
        {"{ true 1 add }", {1}, mismatch},
        {"{ 1 add }", {1}, underflow},
        {"{ 5 7 sub }", {-2}, nullptr},
        {"{ 5 0.5 sub }", {4.5}, nullptr},
        {"{ 6 7 mul }", {42}, nullptr},
        {"{ 65536 65536 mul }", {0}, nullptr},
        {"{ 1.5 4 mul }", {6}, nullptr},
        {"{ 1 4 div }", {0.25}, nullptr},
        {"{ 1 0 div }", {9999999999.0}, nullptr},
        {"{ 12 10 and }", {8}, nullptr},
        {"{ 12 10 or }", {14}, nullptr},
        {"{ 12 10 xor }", {6}, nullptr},
        {"{ 0 not }", {-1}, nullptr},
        {"{ true false and { 1 } { 0 } ifelse }", {0}, nullptr},
        {"{ true false or { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ true true xor { 1 } { 0 } ifelse }", {0}, nullptr},
        {"{ false not { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ 1.5 2 and }", {0}, mismatch},
        {"{ 0 1 atan }", {0}, nullptr},
        {"{ 1 0 atan }", {90}, nullptr},
        {"{ -1 0 atan }", {270}, nullptr},
        {"{ 0 -1 atan }", {180}, nullptr},
        {"{ 90 sin }", {1}, nullptr},
        {"{ 0 cos }", {1}, nullptr},
        {"{ 180 cos }", {-1}, nullptr},
        {"{ 1 3 bitshift }", {8}, nullptr},
        {"{ 8 -3 bitshift }", {1}, nullptr},
        {"{ -1 -28 bitshift }", {15}, nullptr},
        {"{ 1 33 bitshift }", {2}, nullptr},
        {"{ 5 0 bitshift }", {5}, nullptr},
        {"{ 1 -2147483648 bitshift }", {1}, nullptr},
        {"{ 1.0 3 bitshift }", {0}, mismatch},
        {"{ 1.2 ceiling }", {2}, nullptr},
        {"{ -1.2 ceiling }", {-1}, nullptr},
        {"{ 3 ceiling }", {3}, nullptr},
        {"{ 1.8 floor }", {1}, nullptr},
        {"{ -1.2 floor }", {-2}, nullptr},
        {"{ 2.5 round }", {3}, nullptr},
        {"{ -2.5 round }", {-3}, nullptr},
        {"{ 2.4 round }", {2}, nullptr},
        {"{ 2.7 truncate }", {2}, nullptr},
        {"{ -2.7 truncate }", {-2}, nullptr},
        {"{ -2.7 cvi }", {-2}, nullptr},
        {"{ 3000000000.0 cvi }", {2147483647}, nullptr},
        {"{ 7 cvi }", {7}, nullptr},
        {"{ 3 cvr 2 div }", {1.5}, nullptr},
        {"{ 7 2 idiv }", {3}, nullptr},
        {"{ -7 2 idiv }", {-3}, nullptr},
        {"{ -2147483648 -1 idiv }", {-2147483648.0}, nullptr},
        {"{ 7 0 idiv }", {0}, divisionByZero},
        {"{ 7.0 2 idiv }", {0}, mismatch},
        {"{ -7 2 mod }", {-1}, nullptr},
        {"{ 7 -2 mod }", {1}, nullptr},
        {"{ -2147483648 -1 mod }", {0}, nullptr},
        {"{ 7 0 mod }", {0}, divisionByZero},
        {"{ 2 10 exp }", {1024}, nullptr},
        {"{ 4 0.5 exp }", {2}, nullptr},
        {"{ 1 ln }", {0}, nullptr},
        {"{ 100 log }", {2}, nullptr},
        {"{ 16 sqrt }", {4}, nullptr},
        {"{ 5 neg }", {-5}, nullptr},
        {"{ 2.5 neg }", {-2.5}, nullptr},
        {"{ -2147483648 neg }", {-2147483648.0}, nullptr},
        {"{ 1 1 eq { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ 1 1.0 eq { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ true true eq { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ true false ne { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ 1 2 ne { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ 2 2 ge { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ 2 2 gt { 1 } { 0 } ifelse }", {0}, nullptr},
        {"{ 1.5 2 le { 1 } { 0 } ifelse }", {1}, nullptr},
        {"{ 2 1.5 lt { 1 } { 0 } ifelse }", {0}, nullptr},
        {"{ true { 5 } if }", {5}, nullptr},
        {"{ 1 false { pop 5 } if }", {1}, nullptr},
        {"{ 3 dup add }", {6}, nullptr},
        {"{ dup }", {0}, underflow},
        {"{ 1 2 exch sub }", {1}, nullptr},
        {"{ 1 exch }", {1}, underflow},
        {"{ 1 2 pop }", {1}, nullptr},
        {"{ pop 1 }", {1}, underflow},
        {"{ 1 2 3 2 index }", {1}, nullptr},
        {"{ 1 5 index }", {0}, underflow},
        {"{ 1 -1 index }", {0}, rangeCheck},
        {"{ 1 2 2 copy add add add }", {6}, nullptr},
        {"{ 1 5 copy }", {1}, underflow},
        {"{ 1 -1 copy }", {1}, rangeCheck},
        {"{ 1 true }", {0}, mismatch},
        {"{ 1 { 2 } if }", {1}, mismatch},
        {"{ % a comment\n 1 2 add %another\r}", {3}, nullptr},
    };
    for (const OperatorCase& c : cases) {
        PdfErrorCapture errors;
        const auto function = program(c.program);
        ASSERT_NE(function, nullptr) << c.program;
        const std::vector<double> outputs = run(*function);
        // A tolerance, because operators such as sin, exp and log work in floating point.
        EXPECT_NEAR(outputs[0], c.outputs[0], 1e-9) << c.program;
        if (c.error) {
            // At least one report, since a faulty result can cause a second one further on.
            EXPECT_GE(errors.count(c.error), 1) << c.program;
        } else {
            // The message is built only if the check fails, and then there is a first report to
            // read.
            EXPECT_EQ(errors.errors().size(), 0u) << c.program << ": " << errors.errors()[0].message;
        }
    }
}

// The operands of roll are the number of entries and the steps toward the top. One step over three
// entries takes 1 2 3 to 3 1 2. Steps count modulo the entries, so 4 acts as 1 and -4 as 2.
// -2147483648 leaves -2, which is 1 as well. A count that is zero, negative or larger than the
// stack changes nothing.
TEST(PostScriptFunctionTest, RollRotatesTheTopEntries) {
    const struct {
        const char* program;
        std::vector<double> outputs;
    } cases[] = {
        {"{ 1 2 3 3 1 roll }", {3, 1, 2}},  {"{ 1 2 3 3 -1 roll }", {2, 3, 1}},
        {"{ 1 2 3 2 1 roll }", {1, 3, 2}},  {"{ 1 2 3 3 4 roll }", {3, 1, 2}},
        {"{ 1 2 3 3 -4 roll }", {2, 3, 1}}, {"{ 1 2 3 3 3 roll }", {1, 2, 3}},
        {"{ 1 2 3 0 1 roll }", {1, 2, 3}},  {"{ 1 2 3 -3 1 roll }", {1, 2, 3}},
        {"{ 1 2 3 5 1 roll }", {1, 2, 3}},  {"{ 1 2 3 3 -2147483648 roll }", {3, 1, 2}},
    };
    for (const auto& c : cases) {
        const auto function = program(c.program, 3);
        ASSERT_NE(function, nullptr) << c.program;
        // The outputs are the top three entries with the topmost last, so they read in the order
        // they were pushed.
        EXPECT_EQ(run(*function), c.outputs) << c.program;
    }
}

TEST(PostScriptFunctionTest, InputsOutputsAndRange) {
    const auto twice = Function::parse(streamObject("/FunctionType 4 /Domain [0 1] /Range [0 10]", "{ 2 mul }"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(run(*twice, {0.5}), std::vector<double>{1});
    EXPECT_EQ(run(*twice, {1}), std::vector<double>{2});
    const auto clamped = Function::parse(streamObject("/FunctionType 4 /Domain [0 1] /Range [0 10]", "{ 20 mul }"));
    ASSERT_NE(clamped, nullptr);
    // 20 * 1 lies above the range and is cut to its upper end, 10.
    EXPECT_EQ(run(*clamped, {1}), std::vector<double>{10});

    // The comparison uses up one copy of the input, so each branch has to pop the other before
    // pushing its answer.
    const auto threshold = Function::parse(
        streamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }"));
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(run(*threshold, {0.6}), std::vector<double>{1});
    EXPECT_EQ(run(*threshold, {0.4}), std::vector<double>{0});

    // Inputs are pushed in order, so the second is on top and decides the outer test. For 0.9 and
    // 0.1 the outer test fails, the inner one then finds 0.9 above 0.5, and the result is 1.
    const auto nested =
        Function::parse(streamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 10]",
                                     "{ 0.5 gt { 0.5 gt { 3 } { 2 } ifelse } { 0.5 gt { 1 } { 0 } ifelse } ifelse }"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(run(*nested, {0.9, 0.9}), std::vector<double>{3});
    EXPECT_EQ(run(*nested, {0.9, 0.1}), std::vector<double>{1});
    EXPECT_EQ(run(*nested, {0.1, 0.9}), std::vector<double>{2});
    EXPECT_EQ(run(*nested, {0.1, 0.1}), std::vector<double>{0});

    PdfErrorCapture errors;
    const auto popTwo = Function::parse(streamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ pop pop }"));
    ASSERT_NE(popTwo, nullptr);
    EXPECT_EQ(run(*popTwo, {0.5}), std::vector<double>{0});
    // The single input satisfies the first pop. The second pop finds the stack empty, and so does
    // the step that takes the output, which therefore is 0.
    EXPECT_EQ(errors.count("Stack underflow in PostScript function"), 2);
}

TEST(PostScriptFunctionTest, RepeatedInputsAreAnsweredFromTheCache) {
    PdfErrorCapture errors;
    // Every run underflows once, so the reports count the runs.
    const auto function =
        Function::parse(streamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1]", "{ pop pop pop 1 0 }"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(run(*function, {0.2, 0.3}), (std::vector<double>{1, 0}));
    EXPECT_EQ(run(*function, {0.2, 0.3}), (std::vector<double>{1, 0}));
    EXPECT_EQ(errors.count("Stack underflow"), 1);
    // A change in one input out of two is enough to make the program run again.
    run(*function, {0.2, 0.4});
    EXPECT_EQ(errors.count("Stack underflow"), 2);
}

TEST(PostScriptFunctionTest, StackOverflowIsReportedAndTheRunCarriesOn) {
    std::string pushes = "{ ";
    // One push more than the stack's 100 entries. The extra one is reported and dropped.
    for (int i = 0; i < 101; ++i) pushes += "1 ";
    PdfErrorCapture errors;
    const auto full = program(pushes + "}");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(run(*full), std::vector<double>{1});
    EXPECT_EQ(errors.count("Stack overflow in PostScript function"), 1);

    // 60 entries may not be copied onto a stack of 100.
    std::string sixty = "{ 1 ";
    // One push and 59 dups make 60 entries. Copying them would need 120, so the copy is refused as
    // a whole with a single report, not entry by entry.
    for (int i = 1; i < 60; ++i) sixty += "dup ";
    // Drops the report of the first program, so that the count below belongs to the second alone.
    errors.clear();
    const auto copyTooMuch = program(sixty + "60 copy }");
    ASSERT_NE(copyTooMuch, nullptr);
    EXPECT_EQ(run(*copyTooMuch), std::vector<double>{1});
    EXPECT_EQ(errors.count("Stack overflow in PostScript function"), 1);
}

TEST(PostScriptFunctionTest, CompilationErrors) {
    // Both generated programs are well formed, with each block closed and followed by its if, and
    // with no more than one entry on the stack in the long one. Only the bounds on nesting and
    // length can refuse them.
    std::string deep = "{ ";
    std::string closing;
    for (int i = 0; i < 100; ++i) {
        deep += "true { ";
        closing += "} if ";
    }
    deep += "1 " + closing + "}";
    std::string longProgram = "{ ";
    for (int i = 0; i < 70000; ++i) longProgram += "1 pop ";
    longProgram += "}";
    // In the unclosed program the end of the stream is read as a one-character name, the byte
    // 0xff, and reported as an unknown operator. if and ifelse are recognized only after a block,
    // so a bare if is an unknown name too.
    const struct {
        const char* name;
        std::string program;
        const char* message;
    } cases[] = {
        {"no opening brace", "1 2 add", "Expected '{' at start of PostScript function"},
        {"empty stream", "", "Expected '{' at start of PostScript function"},
        {"unclosed", "{ 1 add", "Unknown operator '\xff' in PostScript function"},
        {"block without operator", "{ 1 { 2 } }", "Expected if/ifelse operator in PostScript function"},
        {"if with two blocks", "{ true { 1 } { 2 } if }", "Got 'if' operator with two blocks in PostScript function"},
        {"ifelse with one block", "{ true { 1 } ifelse }",
         "Got 'ifelse' operator with one block in PostScript function"},
        {"unknown name", "{ 1 foo }", "Unknown operator 'foo' in PostScript function"},
        {"bare if", "{ true if }", "Unknown operator 'if' in PostScript function"},
        {"nested too deeply", deep, "PostScript function is nested too deeply"},
        {"too long", longProgram, "PostScript function is too long"},
    };
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        EXPECT_EQ(program(c.program), nullptr) << c.name;
        // Exactly one report, so compilation has to stop at the first error.
        EXPECT_EQ(errors.count(c.message), 1) << c.name;
    }

    PdfErrorCapture errors;
    EXPECT_EQ(Function::parse(streamObject("/FunctionType 4 /Domain [0 1]", "{ }")), nullptr);
    EXPECT_EQ(errors.count("Type 4 function is missing range"), 1);
    // The dictionary has what a calculator function needs except the stream that would hold the
    // program.
    EXPECT_EQ(Function::parse(parseObject("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>")), nullptr);
    EXPECT_EQ(errors.count("Type 4 function isn't a stream"), 1);
}

TEST(PostScriptFunctionTest, NumbersAreReadWhateverTheLocale) {
    // The locale has to be in force before the program is compiled, because the numbers are read
    // then.
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma";
    const auto function = program("{ 0.25 99999999999 cvr -99999999999 add add }");
    ASSERT_NE(function, nullptr);
    // Integers too large for 32 bits are clamped to the nearest limit when read, so the sum is -1
    // + 0.25 = -0.75. A reader that expected a comma would stop at the point, take 0.25 for 0 and
    // end at -1.
    EXPECT_EQ(run(*function), std::vector<double>{2147483647.0 - 2147483648.0 + 0.25});
}

TEST(PostScriptFunctionTest, CopiesRunTheSameCode) {
    auto original = program("{ 1 2 3 3 1 roll }", 3);
    ASSERT_NE(original, nullptr);
    const auto copy = original->copy();
    // The original goes away before the copy runs, so a copy that still pointed into the
    // original's code would show up here.
    original.reset();
    EXPECT_EQ(copy->getType(), FunctionType::PostScript);
    EXPECT_EQ(run(*copy), (std::vector<double>{3, 1, 2}));
}

}  // namespace

}  // namespace post_script_function_test
