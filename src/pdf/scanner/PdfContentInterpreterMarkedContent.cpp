// Marked content: optional content, which hides what it encloses while its
// layer is off, and ActualText, whose text stands once in place of the
// glyphs it encloses (the replacement of ISO 32000-1, 14.9.4); other tags
// only nest. Also the compatibility sections, which silence unknown
// operators.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pdf/fonts/GfxFont.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfEmbeddedFile.h"
#include "pdf/scanner/PdfContentInterpreter.h"

namespace {

// The glyph's end, (x + dx, y + dy) in its own text space, in user space.
void glyphEnd(const PdfGraphicsState& state, double dx, double dy, double& x, double& y) {
    transformPoint(state.getTextMatrix(), state.textPositionX + dx, state.textPositionY + dy, x, y);
    transformPoint(state.getCTM(), x, y, x, y);
}

}  // namespace

void PdfContentInterpreter::opBeginMarkedContent(PdfObjectValue* args, int count) {
    if (printCommands_) {
        std::printf("  marked content: %s ", args[0].nameValue());
        if (count == 2) args[1].printTo(stdout);
        std::printf("\n");
    }
    if (static_cast<int>(markedContent_.size()) >= kMaxMarkedContentDepth) {
        errorOnce(markedContentDepthReported_, "Marked content nests too deeply");
        ++uncountedMarkedContent_;
        return;
    }
    MarkedContent entry{MarkedContent::Other, contentVisible_};
    PdfObjectValue properties;
    PdfObjectValue raw;
    const bool hasProperties = count == 2 && markedContentProperties(args[1], properties, raw);
    if (count == 2 && args[0].isName("OC")) {
        if (!hasProperties) {
            error("Properties '{0:s}' is unknown", args[1].nameValue());
        } else {
            // Content nested in a hidden layer stays hidden whatever the
            // inner layer says.
            contentVisible_ = contentVisible_ && isOptionalContentVisible(raw.isRef() ? raw : properties);
            entry.kind = MarkedContent::OptionalContent;
        }
    } else if (hasProperties && !actualText_) {
        // Inside a span its glyphs are replaced already: the outermost
        // ActualText wins.
        PdfObjectValue actualText;
        if (const PdfDictionaryObject* dictionary = properties.dictionaryValue()) {
            dictionary->valueForKey("ActualText", actualText);
        }
        // An empty replacement would take painted glyphs off the page (a
        // line-end hyphen tagged as no text): they are reported as drawn.
        std::vector<uint32_t> units;
        if (actualText.isString()) units = PdfEmbeddedFile::decodeTextString(*actualText.stringValue());
        if (!units.empty()) {
            actualText_ = std::make_unique<ActualTextSpan>();
            actualText_->units = std::move(units);
            entry.kind = MarkedContent::ActualText;
        }
    }
    markedContent_.push_back(entry);
}

// A name is looked up among the Properties resources; `raw` is the value as
// stored there, which may be a reference. False for a name that is not
// there.
bool PdfContentInterpreter::markedContentProperties(const PdfObjectValue& operand, PdfObjectValue& properties,
                                                    PdfObjectValue& raw) const {
    if (!operand.isName()) {
        properties = operand;
        raw = operand;
        return true;
    }
    return lookupResource(ResourceKind::Properties, operand.nameValue(), properties, &raw);
}

void PdfContentInterpreter::opEndMarkedContent(PdfObjectValue*, int) {
    if (uncountedMarkedContent_ > 0) {
        --uncountedMarkedContent_;
        return;
    }
    if (markedContent_.empty()) {
        warning("Mismatched EMC operator");
        return;
    }
    closeMarkedContent(markedContent_.size() - 1);
}

// Ending a layer brings back the visibility from before it began; ending an
// ActualText span reports its text.
void PdfContentInterpreter::closeMarkedContent(size_t depth) {
    while (markedContent_.size() > depth) {
        const MarkedContent entry = markedContent_.back();
        markedContent_.pop_back();
        if (entry.kind == MarkedContent::OptionalContent) contentVisible_ = entry.visibleBefore;
        if (entry.kind == MarkedContent::ActualText) endActualText();
    }
}

// A glyph shown inside an ActualText span is not reported; the first one
// gives the span's text its state.
bool PdfContentInterpreter::coverGlyph(double dx, double dy) {
    if (isAborted()) return false;
    ActualTextSpan& span = *actualText_;
    if (span.reported) return true;
    if (!span.firstGlyph) {
        span.firstGlyph = state_->copy(false);
        span.firstGlyph->textObjectIndex = textObjectCount_;
        span.firstGlyph->showTextIndex = showCount_;
        span.firstGlyph->shownCode = PdfGraphicsState::kNoShownCode;
        span.firstGlyphFormDepth = formDepth_;
        const PdfMatrix toUser = concatMatrices(state_->getTextMatrix(), state_->getCTM());
        span.hasTextSpace = invertMatrix(toUser, span.toTextSpace);
        const double length = std::hypot(dx, dy);
        if (length > 0) {
            span.directionX = dx / length;
            span.directionY = dy / length;
        } else if (state_->font && state_->font->getWritingMode() == 1) {
            span.directionX = 0;
            span.directionY = -1;
        }
    }
    span.sumX += dx;
    span.sumY += dy;
    if (span.hasTextSpace) {
        double x = 0;
        double y = 0;
        glyphEnd(*state_, dx, dy, x, y);
        transformPoint(span.toTextSpace, x, y, x, y);
        const double along = (x - span.firstGlyph->textPositionX) * span.directionX +
                             (y - span.firstGlyph->textPositionY) * span.directionY;
        if (std::isfinite(along)) span.reach = std::max(span.reach, along);
    }
    return true;
}

// The span's text, at its first glyph with an advance that reaches to the
// end of its last one, so that what follows the span lines up with it. A
// span that showed no glyph reports nothing.
void PdfContentInterpreter::reportActualText() {
    ActualTextSpan& span = *actualText_;
    if (span.reported || !span.firstGlyph || span.units.empty() || isAborted()) return;
    span.reported = true;
    double dx = span.sumX;
    double dy = span.sumY;
    if (span.hasTextSpace) {
        dx = span.directionX * span.reach;
        dy = span.directionY * span.reach;
    }
    deliverText(*span.firstGlyph, span.units.data(), static_cast<int>(span.units.size()), dx, dy);
}

void PdfContentInterpreter::endActualText() {
    if (!actualText_) return;
    reportActualText();
    actualText_.reset();
}

void PdfContentInterpreter::opMarkPoint(PdfObjectValue* args, int count) {
    if (!printCommands_) return;
    std::printf("  mark point: %s ", args[0].nameValue());
    if (count == 2) args[1].printTo(stdout);
    std::printf("\n");
}

void PdfContentInterpreter::opBeginCompatSection(PdfObjectValue*, int) {
    ++ignoreUndefined_;
}

void PdfContentInterpreter::opEndCompatSection(PdfObjectValue*, int) {
    if (ignoreUndefined_ > 0) --ignoreUndefined_;
}
