/*
 * Compiles a calculator program by recursive descent and interprets it on a fresh operand stack
 * for each uncached evaluation. The constructor checks the dictionary and stream, then
 * compileBlock and compileConditional call each other to add items to code_ through append, which
 * enforces codeLimit_. transform pushes the inputs, runs the code from item 0 and pops the
 * outputs, remembering the last pair of input and output. Because it writes that cache, one object
 * serves one caller at a time.
 */
#include "pdf/graphics/PostScriptFunction.h"

#include <algorithm>
#include <charconv>

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/graphics/PostScriptTokenizer.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

PostScriptFunction::PostScriptFunction(const PdfObjectValue& object, const PdfDictionaryObject& dictionary,
                                       ParseBudget& budget) {
    ok_ = construct(object, dictionary, budget);
}

bool PostScriptFunction::construct(const PdfObjectValue& object, const PdfDictionaryObject& dictionary,
                                   ParseBudget& budget) {
    if (!init(dictionary)) return false;
    if (!hasRange_) {
        reportGraphicsError("Type 4 function is missing range");
        return false;
    }
    if (!object.isStream()) {
        reportGraphicsError("Type 4 function isn't a stream");
        return false;
    }
    Stream& stream = *object.streamValue();
    stream.restart();
    PostScriptTokenizer tokens(stream);
    bool compiled = false;
    if (tokens.next() != "{") {
        reportGraphicsError("Expected '{{' at start of PostScript function");
    } else {
        // The limit is the smaller of what the shared budget has left and kMaxCodeItems; a
        // negative remainder gives 0, so that the first append fails.
        codeLimit_ = static_cast<size_t>(std::clamp<int64_t>(budget.itemsLeft, 0, kMaxCodeItems));
        compiled = compileBlock(tokens, 0);
        // Charged even when compilation fails, so that a series of broken programs uses up the
        // budget too.
        budget.itemsLeft -= static_cast<int64_t>(code_.size());
    }
    stream.closeStream();
    return compiled;
}

// Compiles up to and including the closing brace of a block whose opening brace is already read.
// The outermost block is level 0, so 64 levels are accepted and the next one fails.
bool PostScriptFunction::compileBlock(PostScriptTokenizer& tokens, int nesting) {
    if (nesting >= kMaxNesting) {
        reportGraphicsError("PostScript function is nested too deeply");
        return false;
    }
    for (;;) {
        const std::string token = tokens.next();
        if (PostScriptTokenizer::isNumberToken(token)) {
            if (!compileNumber(token)) return false;
        } else if (token == "{") {
            if (!compileConditional(tokens, nesting)) return false;
        } else if (token == "}") {
            return append(CodeItem{CodeKind::Operator, {.op = PostScriptOperator::Return}});
        } else {
            // The end marker lands here as well: no operator bears that name, so a program cut off
            // before its closing brace fails instead of looping.
            PostScriptOperator op;
            if (!lookupPostScriptOperator(token.c_str(), op)) {
                const PdfByteString name(token.data(), static_cast<int>(token.size()));
                reportGraphicsError("Unknown operator '{0:t}' in PostScript function", &name);
                return false;
            }
            if (!append(CodeItem{CodeKind::Operator, {.op = op}})) return false;
        }
    }
}

// Called after the opening brace of the first block.
bool PostScriptFunction::compileConditional(PostScriptTokenizer& tokens, int nesting) {
    const int start = static_cast<int>(code_.size());
    // Three slots are reserved because the jump targets are unknown until the blocks are compiled.
    // They are filled in by index at the end, as code_ may reallocate meanwhile.
    for (int i = 0; i < 3; ++i) {
        if (!append(CodeItem{CodeKind::Jump, {.jump = start}})) return false;
    }
    if (!compileBlock(tokens, nesting + 1)) return false;
    std::string token = tokens.next();
    int elseStart = -1;
    if (token == "{") {
        elseStart = static_cast<int>(code_.size());
        if (!compileBlock(tokens, nesting + 1)) return false;
        token = tokens.next();
    }
    const bool twoBlocks = elseStart >= 0;
    if (token == "if") {
        if (twoBlocks) {
            reportGraphicsError("Got 'if' operator with two blocks in PostScript function");
            return false;
        }
    } else if (token == "ifelse") {
        if (!twoBlocks) {
            reportGraphicsError("Got 'ifelse' operator with one block in PostScript function");
            return false;
        }
    } else {
        reportGraphicsError("Expected if/ifelse operator in PostScript function");
        return false;
    }
    // For { 1 } { 2 } ifelse starting at item 0, the first block fills items 3 and 4 and the
    // second 5 and 6, so item 1 jumps to 5 and item 2 to 7.
    const int end = static_cast<int>(code_.size());
    const PostScriptOperator op = twoBlocks ? PostScriptOperator::IfElse : PostScriptOperator::If;
    code_[start] = CodeItem{CodeKind::Operator, {.op = op}};
    code_[start + 1] = CodeItem{CodeKind::Jump, {.jump = twoBlocks ? elseStart : end}};
    code_[start + 2] = CodeItem{CodeKind::Jump, {.jump = end}};
    return true;
}

bool PostScriptFunction::compileNumber(const std::string& token) {
    // Parsed without the process locale, which may use a decimal comma.
    const char* first = token.data();
    const char* last = first + token.size();
    // Only a point makes a real. Text that does not parse, or lies outside the range of double,
    // leaves 0.
    if (token.find('.') != std::string::npos) {
        double real = 0.0;
        std::from_chars(first, last, real);
        return append(CodeItem{CodeKind::Real, {.real = real}});
    }
    int64_t integer = 0;
    // On overflow from_chars leaves the value untouched, so the sign picks the bound; smaller
    // excesses are clamped below, 3000000000 becoming 2147483647.
    if (std::from_chars(first, last, integer).ec == std::errc::result_out_of_range) {
        integer = token[0] == '-' ? INT32_MIN : INT32_MAX;
    }
    const auto value = static_cast<int32_t>(std::clamp<int64_t>(integer, INT32_MIN, INT32_MAX));
    return append(CodeItem{CodeKind::Integer, {.integer = value}});
}

bool PostScriptFunction::append(const CodeItem& item) {
    if (code_.size() >= codeLimit_) {
        reportGraphicsError("PostScript function is too long");
        return false;
    }
    code_.push_back(item);
    return true;
}

std::unique_ptr<Function> PostScriptFunction::copy() const {
    return std::make_unique<PostScriptFunction>(*this);
}

void PostScriptFunction::transform(const FunctionValues& in, FunctionValues& out) {
    // NaN does not equal itself, so an input holding one misses the cache and is computed afresh.
    if (cacheValid_ && std::equal(in.begin(), in.begin() + inputCount_, cacheIn_.begin())) {
        std::copy(cacheOut_.begin(), cacheOut_.begin() + outputCount_, out.begin());
        return;
    }
    PdfCalcStack stack;
    for (int i = 0; i < inputCount_; ++i) stack.pushReal(in[i]);
    run(stack, 0);
    // The last output is on top of the stack, so the outputs are taken in reverse.
    for (int j = outputCount_ - 1; j >= 0; --j) out[j] = clampToRange(j, stack.popNum());
    std::copy(in.begin(), in.begin() + inputCount_, cacheIn_.begin());
    std::copy(out.begin(), out.begin() + outputCount_, cacheOut_.begin());
    cacheValid_ = true;
}

// Every block ends with a return item and every jump goes forward, so a run
// visits each item at most once; recursion follows the bounded nesting. The
// jump items of a conditional are read through it, never run.
void PostScriptFunction::run(PdfCalcStack& stack, int start) const {
    for (int at = start;;) {
        const CodeItem& item = code_[at];
        if (item.kind == CodeKind::Integer) {
            stack.pushInt(item.value.integer);
            ++at;
        } else if (item.kind == CodeKind::Real) {
            stack.pushReal(item.value.real);
            ++at;
        } else if (item.value.op == PostScriptOperator::Return) {
            return;
        } else if (item.value.op == PostScriptOperator::If || item.value.op == PostScriptOperator::IfElse) {
            if (stack.popBool()) {
                // The block's own return item ends this nested run; control then resumes at the
                // target of the jump past the construct.
                run(stack, at + 3);
            } else if (item.value.op == PostScriptOperator::IfElse) {
                run(stack, code_[at + 1].value.jump);
            }
            at = code_[at + 2].value.jump;
        } else {
            stack.execute(item.value.op);
            ++at;
        }
    }
}
