// The operand stack of PostScript calculator functions and the operators
// that work on it.
#pragma once

#include <cstdint>

// Codes 0 to 39 are the operator names in sorted order; the last three are
// the control items that only the compiled code holds.
enum class PostScriptOperator : int32_t {
    Abs,
    Add,
    And,
    Atan,
    Bitshift,
    Ceiling,
    Copy,
    Cos,
    Cvi,
    Cvr,
    Div,
    Dup,
    Eq,
    Exch,
    Exp,
    False,
    Floor,
    Ge,
    Gt,
    Idiv,
    Index,
    Le,
    Ln,
    Log,
    Lt,
    Mod,
    Mul,
    Ne,
    Neg,
    Not,
    Or,
    Pop,
    Roll,
    Round,
    Sin,
    Sqrt,
    Sub,
    True,
    Truncate,
    Xor,
    If,
    IfElse,
    Return,
};

// The operator of that name, among the 40 that a program may name; false
// for any other text (if and ifelse included).
bool lookupPostScriptOperator(const char* name, PostScriptOperator& op);

// 100 entries; every error is reported, answered with 0 (false for a
// boolean) and the evaluation carries on. Nothing is ever read or written
// outside the entries.
class PdfCalcStack {
public:
    static constexpr int kSize = 100;

    void pushBool(bool value);
    void pushInt(int32_t value);
    void pushReal(double value);
    // An entry of the wrong kind is left in place.
    bool popBool();
    int32_t popInt();
    // Integers are converted.
    double popNum();

    // One of the 40 named operators.
    void execute(PostScriptOperator op);

private:
    enum class Kind : int32_t { Boolean, Integer, Real };
    struct Entry {
        Kind kind;
        union Value {
            bool boolean;
            int32_t integer;
            double real;
        } value;
    };

    int depth() const { return kSize - top_; }
    bool topIs(Kind kind) const { return top_ < kSize && entries_[top_].kind == kind; }
    bool topTwoAreInts() const;
    bool topTwoHoldBoolean() const;
    bool push(const Entry& entry);

    void arithmetic(PostScriptOperator op);
    void bitwise(PostScriptOperator op);
    void integerDivision(PostScriptOperator op);
    void comparison(PostScriptOperator op);
    void equality(PostScriptOperator op);
    void rounding(PostScriptOperator op);
    void conversion(PostScriptOperator op);
    void mathematics(PostScriptOperator op);
    void stackOperation(PostScriptOperator op);
    void copy(int32_t n);
    void index(int32_t n);
    void roll(int32_t n, int32_t j);
    void exch();
    void pop();

    Entry entries_[kSize];
    int top_ = kSize;  // counts down as entries are pushed
};
