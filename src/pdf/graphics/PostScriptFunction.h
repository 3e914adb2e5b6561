// Type 4 functions: a program of the PostScript calculator subset, compiled
// once into flat code with forward jumps for its conditional blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/graphics/Function.h"
#include "pdf/graphics/PdfCalcStack.h"

class PostScriptTokenizer;

class PostScriptFunction : public Function {
public:
    // Bounds on what a program from a file may make us hold and recurse
    // through; sound programs are a few dozen items deep in a few levels.
    static constexpr int kMaxCodeItems = 1 << 16;
    static constexpr int kMaxNesting = 64;

    PostScriptFunction(const PdfObjectValue& object, const PdfDictionaryObject& dictionary, ParseBudget& budget);

    std::unique_ptr<Function> copy() const override;
    FunctionType getType() const override { return FunctionType::PostScript; }
    void transform(const FunctionValues& in, FunctionValues& out) override;
    bool isOk() const override { return ok_; }

private:
    enum class CodeKind : int32_t { Integer = 1, Real = 2, Operator = 3, Jump = 4 };
    // A conditional at item b: b the operator, b + 1 the jump to the second
    // block (ifelse), b + 2 the jump past the construct, b + 3 the first block.
    struct CodeItem {
        CodeKind kind;
        union Value {
            int32_t integer;
            double real;
            PostScriptOperator op;
            int32_t jump;
        } value;
    };

    bool construct(const PdfObjectValue& object, const PdfDictionaryObject& dictionary, ParseBudget& budget);
    bool compileBlock(PostScriptTokenizer& tokens, int nesting);
    bool compileConditional(PostScriptTokenizer& tokens, int nesting);
    bool compileNumber(const std::string& token);
    bool append(const CodeItem& item);
    void run(PdfCalcStack& stack, int start) const;

    std::vector<CodeItem> code_;
    size_t codeLimit_ = kMaxCodeItems;
    bool cacheValid_ = false;
    FunctionValues cacheIn_{};
    FunctionValues cacheOut_{};
    bool ok_ = false;
};
