/*
 * Runs the operators of PostScript calculator functions on a fixed array of typed entries.
 * lookupPostScriptOperator turns a name into an operator, and execute sends it to the method for
 * its group, which pops operands and pushes the result. The stack grows toward index 0: top_ is
 * the index of the top entry, and deeper entries have higher indices. Errors are reported but do
 * not stop execution: a failed pop yields 0 or false and the operator carries on.
 */
#include "pdf/graphics/PdfCalcStack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "pdf/graphics/GraphicsSupport.h"

namespace {

// Must stay in strcmp order for the binary search, and in the order of PostScriptOperator, since
// an index here is cast straight to the enumerator: "add" at index 1 becomes value 1.
const char* const kOperatorNames[] = {
    "abs",   "add", "and",  "atan",  "bitshift", "ceiling", "copy",  "cos",  "cvi",      "cvr",
    "div",   "dup", "eq",   "exch",  "exp",      "false",   "floor", "ge",   "gt",       "idiv",
    "index", "le",  "ln",   "log",   "lt",       "mod",     "mul",   "ne",   "neg",      "not",
    "or",    "pop", "roll", "round", "sin",      "sqrt",    "sub",   "true", "truncate", "xor",
};

// The calculator's angles are in degrees, those of the C++ library in radians.
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

void reportUnderflow() {
    reportGraphicsError("Stack underflow in PostScript function");
}

void reportTypeMismatch() {
    reportGraphicsError("Type mismatch in PostScript function");
}

// The 32-bit integer arithmetic of the calculator wraps around.
int32_t wrap(int64_t value) {
    // Going through unsigned keeps the low 32 bits: 2147483647 + 1 arrives as 2147483648 and
    // leaves as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Truncation toward zero, saturating where a real leaves the integers.
int32_t realToInt(double value) {
    // NaN and out-of-range values must be caught before the cast, which is undefined for them. So
    // 3.9 gives 3, -3.9 gives -3 and 1e10 gives INT32_MAX.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

bool lookupPostScriptOperator(const char* name, PostScriptOperator& op) {
    const auto found = std::lower_bound(std::begin(kOperatorNames), std::end(kOperatorNames), name,
                                        [](const char* a, const char* b) { return strcmp(a, b) < 0; });
    // lower_bound finds only the first name that is not smaller, so equality needs its own test.
    // On false, op is left untouched.
    if (found == std::end(kOperatorNames) || strcmp(*found, name) != 0) return false;
    op = static_cast<PostScriptOperator>(found - std::begin(kOperatorNames));
    return true;
}

// top_ is also the number of free slots, so 0 means full. An overflow leaves the stack as it was
// and the new entry is lost.
bool PdfCalcStack::push(const Entry& entry) {
    if (top_ == 0) {
        reportGraphicsError("Stack overflow in PostScript function");
        return false;
    }
    entries_[--top_] = entry;
    return true;
}

void PdfCalcStack::pushBool(bool value) {
    Entry entry{Kind::Boolean, {}};
    entry.value.boolean = value;
    push(entry);
}

void PdfCalcStack::pushInt(int32_t value) {
    Entry entry{Kind::Integer, {}};
    entry.value.integer = value;
    push(entry);
}

void PdfCalcStack::pushReal(double value) {
    Entry entry{Kind::Real, {}};
    entry.value.real = value;
    push(entry);
}

bool PdfCalcStack::popBool() {
    if (depth() == 0) {
        reportUnderflow();
        return false;
    }
    // An entry of the wrong kind is reported but stays on the stack; top_ moves only after a
    // successful pop. popInt and popNum do the same.
    if (!topIs(Kind::Boolean)) {
        reportTypeMismatch();
        return false;
    }
    return entries_[top_++].value.boolean;
}

int32_t PdfCalcStack::popInt() {
    if (depth() == 0) {
        reportUnderflow();
        return 0;
    }
    // A real is not converted here, even when it is whole; operators that accept both kinds use
    // popNum.
    if (!topIs(Kind::Integer)) {
        reportTypeMismatch();
        return 0;
    }
    return entries_[top_++].value.integer;
}

double PdfCalcStack::popNum() {
    if (depth() == 0) {
        reportUnderflow();
        return 0.0;
    }
    const Entry& entry = entries_[top_];
    if (entry.kind == Kind::Boolean) {
        reportTypeMismatch();
        return 0.0;
    }
    ++top_;
    // The reference is still good after top_ has moved, because popping does not clear the slot.
    return entry.kind == Kind::Integer ? entry.value.integer : entry.value.real;
}

// Lets operators choose integer arithmetic without popping anything; fewer than two entries is
// false, not an error.
bool PdfCalcStack::topTwoAreInts() const {
    return depth() >= 2 && entries_[top_].kind == Kind::Integer && entries_[top_ + 1].kind == Kind::Integer;
}

bool PdfCalcStack::topTwoHoldBoolean() const {
    // The limit at kSize keeps the scan inside the array when fewer than two entries are present.
    for (int i = top_; i < std::min(top_ + 2, kSize); ++i) {
        if (entries_[i].kind == Kind::Boolean) return true;
    }
    return false;
}

void PdfCalcStack::execute(PostScriptOperator op) {
    using Op = PostScriptOperator;
    switch (op) {
        case Op::Abs:
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Neg:
        case Op::Div:
            arithmetic(op);
            break;
        case Op::And:
        case Op::Or:
        case Op::Xor:
        case Op::Not:
        case Op::Bitshift:
            bitwise(op);
            break;
        case Op::Idiv:
        case Op::Mod:
            integerDivision(op);
            break;
        case Op::Ge:
        case Op::Gt:
        case Op::Le:
        case Op::Lt:
            comparison(op);
            break;
        case Op::Eq:
        case Op::Ne:
            equality(op);
            break;
        case Op::Ceiling:
        case Op::Floor:
        case Op::Round:
        case Op::Truncate:
            rounding(op);
            break;
        case Op::Cvi:
        case Op::Cvr:
            conversion(op);
            break;
        case Op::Atan:
        case Op::Cos:
        case Op::Sin:
        case Op::Exp:
        case Op::Ln:
        case Op::Log:
        case Op::Sqrt:
            mathematics(op);
            break;
        case Op::True:
        case Op::False:
            pushBool(op == Op::True);
            break;
        // Whatever is not listed above rearranges entries regardless of their kind.
        default:
            stackOperation(op);
            break;
    }
}

void PdfCalcStack::arithmetic(PostScriptOperator op) {
    using Op = PostScriptOperator;
    if (op == Op::Abs || op == Op::Neg) {
        if (topIs(Kind::Integer)) {
            // In 64 bits the most negative integer can be negated; wrap then brings 2147483648
            // back to -2147483648.
            const int64_t value = popInt();
            pushInt(wrap(op == Op::Neg || value < 0 ? -value : value));
        } else {
            const double value = popNum();
            pushReal(op == Op::Neg ? -value : std::fabs(value));
        }
        return;
    }
    // Division stays out of the integer path, so 7 2 div gives 3.5. The product of two 32-bit
    // integers fits in 64 bits before wrapping: 65536 times 65536 becomes 0.
    if (op != Op::Div && topTwoAreInts()) {
        const int64_t y = popInt();
        const int64_t x = popInt();
        pushInt(wrap(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y));
        return;
    }
    // The second operand lies on top, so y is popped before x here and in the other two-operand
    // methods. If either was real, the result is real.
    const double y = popNum();
    const double x = popNum();
    pushReal(op == Op::Add ? x + y : op == Op::Sub ? x - y : op == Op::Mul ? x * y : x / y);
}

void PdfCalcStack::bitwise(PostScriptOperator op) {
    using Op = PostScriptOperator;
    if (op == Op::Bitshift) {
        const int64_t shift = popInt();
        // Unsigned, so that a right shift brings in zeros: -1 shifted by -1 gives 2147483647. The
        // 64-bit shift count can be negated whatever its value, and the remainder by 32 keeps the
        // C++ shift defined.
        const uint32_t value = static_cast<uint32_t>(popInt());
        if (shift > 0) {
            pushInt(static_cast<int32_t>(value << (shift % 32)));
        } else {
            pushInt(static_cast<int32_t>(value >> (-shift % 32)));
        }
        return;
    }
    if (op == Op::Not) {
        // Integers are inverted bit by bit, so 5 becomes -6; anything else is treated as a
        // boolean.
        if (topIs(Kind::Integer)) {
            pushInt(~popInt());
        } else {
            pushBool(!popBool());
        }
        return;
    }
    if (topTwoAreInts()) {
        const int32_t y = popInt();
        const int32_t x = popInt();
        pushInt(op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y));
        return;
    }
    // Both are popped before the expression, as a pop inside && or || could be skipped by
    // short-circuiting and leave an operand behind.
    const bool y = popBool();
    const bool x = popBool();
    pushBool(op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y));
}

void PdfCalcStack::integerDivision(PostScriptOperator op) {
    const int64_t y = popInt();
    const int64_t x = popInt();
    // Both operands are gone by now, so pushing 0 keeps the stack at the depth the following
    // operators expect.
    if (y == 0) {
        reportGraphicsError("Division by zero in PostScript function");
        pushInt(0);
        return;
    }
    // In 64 bits the one overflowing case, the most negative value divided
    // by −1, wraps instead of trapping.
    pushInt(wrap(op == PostScriptOperator::Idiv ? x / y : x % y));
}

void PdfCalcStack::comparison(PostScriptOperator op) {
    using Op = PostScriptOperator;
    int order;
    if (topTwoAreInts()) {
        const int32_t y = popInt();
        const int32_t x = popInt();
        // Gives 1, 0 or -1 without a subtraction that could overflow: for x = 3 and y = 5 it is 0
        // - 1 = -1.
        order = (x > y) - (x < y);
    } else {
        const double y = popNum();
        const double x = popNum();
        // Any comparison with NaN is false: such an order matches none.
        order = x > y ? 1 : x < y ? -1 : x == y ? 0 : 2;
    }
    const bool result = op == Op::Ge   ? (order == 0 || order == 1)
                        : op == Op::Gt ? order == 1
                        : op == Op::Le ? (order == 0 || order == -1)
                                       : order == -1;
    pushBool(result);
}

void PdfCalcStack::equality(PostScriptOperator op) {
    bool equal;
    if (topTwoAreInts()) {
        const int32_t y = popInt();
        const int32_t x = popInt();
        equal = x == y;
    } else if (topTwoHoldBoolean()) {
        const bool y = popBool();
        const bool x = popBool();
        equal = x == y;
    } else {
        const double y = popNum();
        const double x = popNum();
        equal = x == y;
    }
    pushBool(op == PostScriptOperator::Eq ? equal : !equal);
}

void PdfCalcStack::rounding(PostScriptOperator op) {
    using Op = PostScriptOperator;
    // An integer is already whole and stays in place as an integer. A real stays real after
    // rounding, so floor turns 3.7 into 3.0.
    if (topIs(Kind::Integer)) return;
    const double value = popNum();
    double result;
    switch (op) {
        case Op::Ceiling:
            result = std::ceil(value);
            break;
        case Op::Floor:
            result = std::floor(value);
            break;
        case Op::Round:
            result = value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
            break;
        default:
            // Truncation goes toward zero: -3.7 becomes -3.0, where floor would give -4.0.
            result = value >= 0 ? std::floor(value) : std::ceil(value);
            break;
    }
    pushReal(result);
}

void PdfCalcStack::conversion(PostScriptOperator op) {
    if (op == PostScriptOperator::Cvi) {
        // An entry already of the wanted kind is not touched. Otherwise it is popped and pushed
        // back converted, so cvi turns the real 3.9 into the integer 3.
        if (!topIs(Kind::Integer)) pushInt(realToInt(popNum()));
    } else if (!topIs(Kind::Real)) {
        pushReal(popNum());
    }
}

void PdfCalcStack::mathematics(PostScriptOperator op) {
    using Op = PostScriptOperator;
    if (op == Op::Atan || op == Op::Exp) {
        // For exp this is the exponent and first the base: 9 0.5 exp gives 3.
        const double second = popNum();
        const double first = popNum();
        if (op == Op::Exp) {
            pushReal(std::pow(first, second));
            return;
        }
        // first is the numerator, second the denominator.
        double angle = std::atan2(first, second) / kRadiansPerDegree;
        // atan2 gives negative angles below the axis; adding a full turn moves them up, so -1 0
        // atan changes from -90 to 270.
        if (angle < 0) angle += 360.0;
        pushReal(angle);
        return;
    }
    const double value = popNum();
    switch (op) {
        case Op::Cos:
            pushReal(std::cos(value * kRadiansPerDegree));
            break;
        case Op::Sin:
            pushReal(std::sin(value * kRadiansPerDegree));
            break;
        case Op::Ln:
            pushReal(std::log(value));
            break;
        case Op::Log:
            pushReal(std::log10(value));
            break;
        default:
            pushReal(std::sqrt(value));
            break;
    }
}

void PdfCalcStack::stackOperation(PostScriptOperator op) {
    using Op = PostScriptOperator;
    switch (op) {
        case Op::Dup:
            // Sharing copy brings its checks along: on an empty stack, 1 exceeds the depth and
            // underflow is reported.
            copy(1);
            break;
        case Op::Copy:
            // The count is popped before the call, so the depth that copy checks no longer
            // includes it.
            copy(popInt());
            break;
        case Op::Index:
            index(popInt());
            break;
        case Op::Exch:
            exch();
            break;
        case Op::Pop:
            pop();
            break;
        case Op::Roll: {
            // j lies above n and must come off first. A separate statement fixes that order, which
            // C++ does not do for two arguments of one call.
            const int32_t j = popInt();
            roll(popInt(), j);
            break;
        }
        default:
            break;
    }
}

void PdfCalcStack::copy(int32_t n) {
    if (n < 0) {
        reportGraphicsError("Range check error in PostScript function");
        return;
    }
    if (n > depth()) {
        reportUnderflow();
        return;
    }
    // Room for all n entries is checked at once, so the copy happens completely or not at all.
    if (n > top_) {
        reportGraphicsError("Stack overflow in PostScript function");
        return;
    }
    // The block lands directly below its source in the array, keeping its order: with top_ at 90
    // and n = 2, entries 90 and 91 go to 88 and 89.
    std::copy(entries_ + top_, entries_ + top_ + n, entries_ + top_ - n);
    top_ -= n;
}

void PdfCalcStack::index(int32_t n) {
    if (n < 0) {
        reportGraphicsError("Range check error in PostScript function");
        // A stand-by 0 takes the place of the entry that could not be fetched, so the operator
        // still leaves one result.
        pushInt(0);
        return;
    }
    if (n >= depth()) {
        reportUnderflow();
        pushInt(0);
        return;
    }
    // Index 0 duplicates the top. The source is at top_ or higher while push writes one slot
    // lower, so the reference is not overwritten.
    push(entries_[top_ + n]);
}

void PdfCalcStack::roll(int32_t n, int32_t j) {
    // An unusable n does nothing and reports nothing; both operands have already been popped.
    if (n <= 0 || n > kSize || n > depth()) return;
    // Brings j into 0 to n - 1, negative values included: for n = 3 and j = -1 it is (-1 + 3) % 3
    // = 2.
    const int64_t shift = ((static_cast<int64_t>(j) % n) + n) % n;
    if (shift == 0) return;
    // The top is at the lowest index, so a positive roll is a left rotation. With a b c and c on
    // top, 3 1 roll turns the array order c b a into b a c, which is c a b with b on top.
    std::rotate(entries_ + top_, entries_ + top_ + shift, entries_ + top_ + n);
}

void PdfCalcStack::exch() {
    if (depth() < 2) {
        reportUnderflow();
        return;
    }
    std::swap(entries_[top_], entries_[top_ + 1]);
}

// Discards an entry of any kind, which the typed pops cannot do as they refuse a mismatch.
void PdfCalcStack::pop() {
    if (depth() == 0) {
        reportUnderflow();
        return;
    }
    ++top_;
}
