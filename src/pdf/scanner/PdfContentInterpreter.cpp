/*
 * Runs a content stream as a postfix program: operands are gathered until an operator arrives,
 * which is looked up in the operator table, checked and passed to its handler. drawContents builds
 * the parser, runParser makes it current and runLoop reads from it. Runs can nest, and they share
 * parser_, the graphics state and the operator counters. Saving, restoring and pushing replace the
 * object in state_, and a pushStateCopy has to be paired with a restoreToState. Faulty operators
 * are reported and skipped, while cancellation ends the loop.
 */
#include "pdf/scanner/PdfContentInterpreter.h"

#include <cstdio>

#include "pdf/fonts/PdfFontDictionary.h"
#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfOptionalContentSet.h"
#include "pdf/reader/PdfTokenReader.h"
#include "pdf/scanner/ContentOperatorTable.h"

namespace {

// The operator counter wraps here; text and images add to it by their size.
constexpr int64_t kOperatorCounterWrap = 20000;
// After an operator that counted for more than this, cancellation is asked
// again at once.
constexpr int64_t kAbortCheckInterval = 10;

// Puts the parser of a content stream in place for the time of its run,
// and the enclosing one back afterwards, also when the run throws.
class ParserScope {
public:
    // The enclosing parser is remembered before the slot is overwritten. Scopes must end in the
    // reverse order of their making, which holds for local variables.
    ParserScope(PdfObjectParser*& slot, PdfObjectParser* parser) : slot_(slot), outer_(slot) { slot_ = parser; }
    ~ParserScope() { slot_ = outer_; }
    ParserScope(const ParserScope&) = delete;
    ParserScope& operator=(const ParserScope&) = delete;

private:
    PdfObjectParser*& slot_;
    PdfObjectParser* outer_;
};

// An empty array passes and simply draws nothing. One item that is not a stream refuses the whole
// array, so the streams before it are not drawn either.
bool holdsOnlyStreams(const PdfObjectValue& contents) {
    if (contents.isStream()) return true;
    const PdfArrayObject* array = contents.arrayValue();
    if (!array) return false;
    PdfObjectValue item;
    for (int i = 0; i < array->count(); ++i) {
        array->itemAt(i, item);
        if (!item.isStream()) return false;
    }
    return true;
}

void printOperator(const PdfObjectValue& op, const PdfObjectValue* args, int count) {
    std::printf("%s", op.commandValue());
    for (int i = 0; i < count; ++i) {
        std::printf(" ");
        args[i].printTo(stdout);
    }
    std::printf("\n");
    // The line is printed before the operator runs; flushing it means that a crash in the handler
    // still leaves that operator as the last one in the trace.
    std::fflush(stdout);
}

}  // namespace

PdfContentInterpreter::PdfContentInterpreter(PdfCoreDocument* document, PdfDrawingReceiver* receiver,
                                             const PdfDictionaryObject* resources, double hDPI, double vDPI,
                                             const PdfBox& pageBox, const PdfBox* cropBox, int rotate,
                                             PdfAbortCheck abortCheck, void* abortData, PdfFontCache* fontCache)
    : document_(document),
      crossRefTable_(document ? document->crossRefTable() : nullptr),
      receiver_(receiver),
      abortCheck_(abortCheck),
      abortData_(abortData),
      fontCache_(fontCache),
      state_(std::make_unique<PdfGraphicsState>(hDPI, vDPI, pageBox, rotate, true)) {
    printCommands_ = globalParams() && globalParams()->printsCommands();
    pushResources(resources, nullptr);
    // Taken before any content runs, so no cm operator has changed the matrix yet.
    baseMatrix_ = state_->getCTM();
    if (cropBox) {
        PdfPath& path = state_->getPath();
        path.moveTo(cropBox->x1, cropBox->y1);
        path.lineTo(cropBox->x2, cropBox->y1);
        path.lineTo(cropBox->x2, cropBox->y2);
        path.lineTo(cropBox->x1, cropBox->y2);
        path.closePath();
        state_->clipToPath();
        // Without this the crop rectangle would still be the current path when the page's first
        // path operators run.
        state_->clearPath();
    }
}

// Defined here, where the classes held by unique_ptr are complete; the header only declares them.
PdfContentInterpreter::~PdfContentInterpreter() = default;

// The answer is -1 outside a run, for instance when drawContents refuses a page's contents before
// it has made a parser.
int64_t PdfContentInterpreter::streamPosition() const {
    return parser_ ? parser_->position() : -1;
}

// The caller owns the flag, one for each limit, so reaching one limit does not silence the report
// of another.
void PdfContentInterpreter::errorOnce(bool& reported, const char* message) {
    if (!reported) error(message);
    reported = true;
}

bool PdfContentInterpreter::isAborted() {
    return abortCheck_ && abortCheck_(abortData_) != 0;
}

void PdfContentInterpreter::addToOperatorCounter(int64_t amount) {
    operatorCounter_ += amount;
}

void PdfContentInterpreter::drawContents(const PdfObjectValue& contents, bool topLevel) {
    if (!holdsOnlyStreams(contents)) {
        error("Weird page contents");
        return;
    }
    PdfObjectParser parser(crossRefTable_, std::make_unique<PdfTokenReader>(crossRefTable_, contents), false);
    runParser(parser);
    // What the page's contents leave open ends with them, before the
    // annotations are drawn.
    if (topLevel) {
        closeMarkedContent(0);
        // Sections beyond the depth limit are only counted and have no entry for
        // closeMarkedContent to end, so their count is cleared separately.
        uncountedMarkedContent_ = 0;
    }
}

void PdfContentInterpreter::runParser(PdfObjectParser& parser) {
    // Must stand before runLoop, which reads through parser_; error positions come from the same
    // pointer.
    ParserScope scope(parser_, &parser);
    runLoop();
}

// Operands precede their operator: "1 0 0 RG" fills three places of args, and RG then consumes
// them.
void PdfContentInterpreter::runLoop() {
    PdfObjectValue args[kMaxOperands];
    int count = 0;
    // A nested run restarts both counters, and the enclosing run carries on from the values it
    // leaves. That works because the cancellation test uses their difference.
    operatorCounter_ = 1;
    lastAbortCheck_ = operatorCounter_;
    for (;;) {
        PdfObjectValue object;
        parser_->readObject(object);
        if (object.isEof() || isAborted()) break;
        if (object.isCommand()) {
            if (printCommands_) printOperator(object, args, count);
            execOp(object, args, count);
            // execOp shifts and shortens its own copies of the pointer and count, so this loop
            // still releases all operands, including those the operator did not use.
            for (int i = 0; i < count; ++i) args[i].release();
            count = 0;
            if (cancelledAfterOperator()) break;
        } else if (count < kMaxOperands) {
            // When there are too many operands the first 33 stay: after 35 numbers, m would use
            // the 32nd and 33rd.
            args[count++] = std::move(object);
        } else {
            error("Too many args in content stream");
            if (printCommands_) {
                std::printf("throwing away arg: ");
                object.printTo(stdout);
                std::printf("\n");
            }
        }
    }
    if (count > 0) {
        error("Leftover args in content stream");
        if (printCommands_) {
            std::printf("%d leftovers:", count);
            for (int i = 0; i < count; ++i) {
                std::printf(" ");
                args[i].printTo(stdout);
            }
            std::printf("\n");
        }
    }
}

// Operators that showed text or drew images count for their size, so that
// a long run of them asks for cancellation sooner.
bool PdfContentInterpreter::cancelledAfterOperator() {
    operatorCounter_ += 1;
    // Plain operators reach this after 11 steps. One that added 10 to the counter makes the
    // difference 11 and is followed by a check at once.
    if (operatorCounter_ - lastAbortCheck_ > kAbortCheckInterval) {
        if (isAborted()) return true;
        lastAbortCheck_ = operatorCounter_;
    }
    if (operatorCounter_ >= kOperatorCounterWrap) {
        operatorCounter_ = 0;
        // Both are reset together. Were the old mark kept, say 19995, the difference could not
        // exceed the interval again before the next wrap, and this check would stop working.
        lastAbortCheck_ = 0;
    }
    return false;
}

void PdfContentInterpreter::execOp(const PdfObjectValue& op, PdfObjectValue* args, int count) {
    const char* name = op.commandValue();
    const ContentOperator* row = name ? ContentOperatorTable::find(name) : nullptr;
    if (!row) {
        // A nonzero ignoreUndefined_ silences unknown names only; wrong counts and kinds of known
        // operators are still reported.
        if (ignoreUndefined_ == 0) error("Unknown operator '{0:s}'", name ? name : "");
        return;
    }
    if (row->operandCount >= 0) {
        if (count < row->operandCount) {
            error("Too few ({0:d}) args to '{1:s}' operator", count, name);
            return;
        }
        // Surplus operands are skipped from the front: with "9 9 1 0 0 rg" the pointer moves by
        // two and the handler sees 1 0 0.
        args += count - row->operandCount;
        count = row->operandCount;
    } else if (count > -row->operandCount) {
        error("Too many ({0:d}) args to '{1:s}' operator", count, name);
        return;
    }
    // All operands are checked before the handler runs, so it can rely on their kinds and a bad
    // one leaves no half-done change. The number in the message counts from the first operand
    // used, not the first given.
    for (int i = 0; i < count; ++i) {
        if (!ContentOperatorTable::accepts(row->kindOf(i), args[i])) {
            error("Arg #{0:d} to '{1:s}' operator is wrong type ({2:s})", i, name, args[i].kindName());
            return;
        }
    }
    (this->*row->handler)(args, count);
}

// The current state may be another object afterwards, so references obtained from state() or
// getPath() must be fetched again.
void PdfContentInterpreter::saveState() {
    state_ = PdfGraphicsState::save(std::move(state_));
}

void PdfContentInterpreter::restoreState() {
    state_ = PdfGraphicsState::restore(std::move(state_));
}

std::unique_ptr<PdfGraphicsState> PdfContentInterpreter::pushStateCopy(bool withPath) {
    std::unique_ptr<PdfGraphicsState> copy = withPath ? state_->copy() : state_->copyWithoutPath();
    // The copy is complete before the swap, so a failed copy leaves the current state in place.
    // After the swap, the local holds the old state for the caller.
    std::swap(copy, state_);
    return copy;
}

// The copy made by pushStateCopy has no saved state, so dropping the current
// state drops every state saved since, and the copy last.
void PdfContentInterpreter::restoreToState(std::unique_ptr<PdfGraphicsState> saved) {
    state_ = std::move(saved);
}

void PdfContentInterpreter::clipToRectangle(double x0, double y0, double x1, double y1) {
    // Segments left from an earlier path would otherwise become part of the clip.
    state_->clearPath();
    PdfPath& path = state_->getPath();
    path.moveTo(x0, y0);
    path.lineTo(x1, y0);
    path.lineTo(x1, y1);
    path.lineTo(x0, y1);
    path.closePath();
    state_->clipToPath();
    state_->saveClipPath(clipNonZero);
    state_->clearPath();
}

bool PdfContentInterpreter::isOptionalContentVisible(const PdfObjectValue& optionalContent) {
    // A null value skips the lookup, so content without a layer does not cause the document's
    // optional content to be read.
    PdfOptionalContentSet* set = optionalContent.isNull() ? nullptr : this->optionalContent();
    bool visible = true;
    if (set && !set->isObjectVisible(optionalContent, visible)) return true;
    return visible;
}

PdfOptionalContentSet* PdfContentInterpreter::optionalContent() {
    if (!optionalContentRead_) {
        // Set before the reading, so a failed attempt is not repeated; the pointer can then still
        // be null.
        optionalContentRead_ = true;
        optionalContent_ = std::make_unique<PdfOptionalContentSet>();
        optionalContent_->initWithDocument(document_);
    }
    return optionalContent_.get();
}
