/*
 * Checks the functions that turn numeric codes into attribute words, and the choice of a dash
 * style name from a line's segment lengths and its width. The code lookups run from one table of
 * function, code and expected word, which holds valid codes beside codes outside the range. The
 * dash cases are built into an array by a small helper and looked up twice, with 2006 for the VML
 * name and 2007 for the DrawingML name.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "docx/model/QdDocxValueNames.h"
#include "foundation/QdArray.h"
#include "foundation/QdNumber.h"
#include "foundation/QdRef.h"

namespace qd_docx_value_names_test {

namespace {

// Holds a pointer to the lookup, so that functions with the same signature can share one table and
// one loop.
struct NameCase {
    const char* (*name)(int32_t);
    int32_t code;
    const char* expected;
};

// The fallback is often also a valid answer: border codes 27 and -1 give "none" just as code 0
// does, so a caller cannot tell an unknown code from that one.
TEST(QdDocxValueNames, TablesAnswerTheirNamesAndFallBackOutsideThem) {
    const NameCase cases[] = {
        {booleanName, 0, "false"},
        {booleanName, 256, "false"},  // only the low byte counts
        {booleanName, 3, "true"},
        {frameAnchorName, 2, "page"},
        {frameAnchorName, 4, "none"},
        {heightRuleName, 2, "exact"},
        {heightRuleName, -1, "auto"},
        {tableLayoutName, 1, "autofit"},
        {tableLayoutName, 9, "fixed"},
        {mergeStateName, 3, "end"},
        {mergeStateName, 4, "continue"},
        {alignmentName, 2, "center"},
        {alignmentName, 3, "left"},
        {verticalAlignmentName, 1, "center"},
        {verticalAlignmentName, 7, "top"},
        {widthTypeName, 3, "pct"},
        {widthTypeName, -2, "auto"},
        {justificationName, 4, "distribute"},
        {borderStyleName, 0, "none"},
        {borderStyleName, 15, "double"},
        {borderStyleName, 26, "thinThickThinSmallGap"},
        {borderStyleName, 27, "none"},
        {borderStyleName, -1, "none"},
        {shadingPatternName, 10, "solid"},
        {shadingPatternName, 11, "start"},
        {shadingPatternName, -5, "start"},
    };
    for (const NameCase& c : cases) EXPECT_STREQ(c.name(c.code), c.expected) << "code " << c.code;
    // Unlike the lookups in the table, this one answers null outside its range, so its callers
    // have to be ready for no name.
    EXPECT_EQ(justificationName(5), nullptr);
    EXPECT_EQ(justificationName(-1), nullptr);
}

QdRef<QdArray> pattern(std::initializer_list<double> lengths) {
    QdRef<QdArray> array = QdRef<QdArray>::adopt(new QdArray());
    for (double length : lengths) array->addDouble(length);
    return array;
}

// The list refers to a backing array that lives as long as the table initialised in place; a list
// assigned to a case later would not get that lifetime.
struct DashCase {
    std::initializer_list<double> lengths;
    float width;
    const char* vml;
    const char* drawingML;
};

// Dashes no longer than the line is wide draw dots, whatever their gaps.
// VML writes its style names in small letters, DrawingML in mixed case.
TEST(QdDocxValueNames, DashStyleFollowsTheSegmentClasses) {
    // Lengths count relative to the width: {6, 6} at width 2 gives "dash", as {3, 3} does at width
    // 1. Short lengths after a long dash add dots: {8, 4} is "longdash", {8, 1} "longdashdot" and
    // {8, 1, 1} "longdashdotdot".
    const DashCase cases[] = {
        {{3, 3}, 1, "dash", "dash"},
        {{1, 3}, 1, "dot", "dot"},
        {{0, 6}, 2, "dot", "dot"},
        {{0.5, 3, 0, 3}, 1, "dot", "dot"},
        {{1.5, 3}, 1, "dashdot", "dashDot"},
        {{0, 0}, 1, "shortdot", "sysDot"},
        {{0.5}, 1, "shortdot", "sysDot"},
        {{1.5}, 1, "dot", "dot"},
        {{2.5}, 1, "shortdash", "sysDash"},
        {{2.5, 0.5}, 1, "shortdashdot", "sysDashDot"},
        {{2.5, 0.5, 0.5}, 1, "shortdashdotdot", "sysDashDotDot"},
        {{8, 4}, 1, "longdash", "lgDash"},
        {{8, 1}, 1, "longdashdot", "lgDashDot"},
        {{8, 1, 1}, 1, "longdashdotdot", "lgDashDotDot"},
        {{4, 1, 1}, 1, "longdashdotdot", "lgDashDotDot"},
        {{6, 6}, 2, "dash", "dash"},
    };
    for (const DashCase& c : cases) {
        QdRef<QdArray> lengths = pattern(c.lengths);
        EXPECT_STREQ(DashTypeName(lengths.get(), c.width, 2006), c.vml) << c.vml;
        EXPECT_STREQ(DashTypeName(lengths.get(), c.width, 2007), c.drawingML) << c.drawingML;
    }
}

TEST(QdDocxValueNames, NoDashStyleWithoutAPattern) {
    EXPECT_EQ(DashTypeName(nullptr, 1, 2006), nullptr);
    // The temporary array lives until the end of the full expression, so the pointer stays valid
    // during the call.
    EXPECT_EQ(DashTypeName(pattern({}).get(), 1, 2006), nullptr);
}

}  // namespace

}  // namespace qd_docx_value_names_test
