// The content-stream operators the interpreter knows: for each its name,
// how many operands it takes, what kind each must be, and its handler. The
// rows are sorted by name in byte order and never change.
#pragma once

#include <array>

#include "pdf/scanner/PdfContentInterpreter.h"

class PdfObjectValue;

enum class ContentOperandKind {
    Integer,
    Number,  // integer or real
    String,
    Name,
    Array,
    Properties,    // dictionary or name
    NumberOrName,  // integer, real or name
    None,          // anything: operators without operands
};

struct ContentOperator {
    static constexpr int kMaxKinds = 6;

    const char* name;
    // n >= 0: exactly n operands are used (the last n given); n < 0: at most
    // -n, each of the kind of the first entry.
    int operandCount;
    std::array<ContentOperandKind, kMaxKinds> kinds;
    PdfContentInterpreter::Handler handler;

    ContentOperandKind kindOf(int operand) const { return operandCount < 0 ? kinds[0] : kinds[operand]; }
};

class ContentOperatorTable {
public:
    static constexpr int kSize = 73;

    // The row of the operator, by binary search; null when there is none.
    static const ContentOperator* find(const char* name);
    static const ContentOperator& row(int index);
    static bool accepts(ContentOperandKind kind, const PdfObjectValue& operand);
};
