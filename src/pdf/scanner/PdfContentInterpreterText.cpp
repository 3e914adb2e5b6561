// Text operators: the text state, text positioning, and text showing, which
// reports every character code of a shown string to the scanner.
//
// The text matrix holds the start of the current line; the advance along
// the line is the state's text position, which every new line resets.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pdf/fonts/GfxFont.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/scanner/PdfContentInterpreter.h"
#include "pdf/scanner/PdfDrawingReceiver.h"

void PdfContentInterpreter::opBeginText(PdfObjectValue*, int) {
    ++textObjectCount_;
    state_->setTextMatrix(kIdentityMatrix);
    state_->textPositionX = 0;
    state_->textPositionY = 0;
}

void PdfContentInterpreter::opEndText(PdfObjectValue*, int) {}

void PdfContentInterpreter::opSetCharSpacing(PdfObjectValue* args, int) {
    state_->charSpacing = args[0].numberValue();
}

void PdfContentInterpreter::opSetWordSpacing(PdfObjectValue* args, int) {
    state_->wordSpacing = args[0].numberValue();
}

void PdfContentInterpreter::opSetHorizScaling(PdfObjectValue* args, int) {
    state_->horizScaling = args[0].numberValue() * 0.01;
}

void PdfContentInterpreter::opSetTextLeading(PdfObjectValue* args, int) {
    state_->leading = args[0].numberValue();
}

void PdfContentInterpreter::opSetTextRise(PdfObjectValue* args, int) {
    state_->rise = args[0].numberValue();
}

void PdfContentInterpreter::opSetTextRender(PdfObjectValue* args, int) {
    state_->renderMode = args[0].integerValue();
}

void PdfContentInterpreter::opSetFont(PdfObjectValue* args, int) {
    const char* tag = args[0].nameValue();
    GfxFont* font = lookupFont(tag);
    if (!font) {
        error("Unknown font tag '{0:s}'", tag);
        return;
    }
    if (printCommands_) {
        std::printf("  font: tag=%s name='%s' %g\n", tag, font->name() ? font->name()->data() : "???",
                    args[1].numberValue());
        std::fflush(stdout);
    }
    setFont(font, args[1].numberValue());
}

void PdfContentInterpreter::setFont(GfxFont* font, double size) {
    state_->font = font;
    state_->fontSize = size;
    if (isAborted()) return;
    if (receiver_) receiver_->qdpdf_callBack_didScanFont(state_.get(), font, state_->fontSize);
}

void PdfContentInterpreter::opSetTextMatrix(PdfObjectValue* args, int) {
    state_->setTextMatrix({args[0].numberValue(), args[1].numberValue(), args[2].numberValue(), args[3].numberValue(),
                           args[4].numberValue(), args[5].numberValue()});
    state_->textPositionX = 0;
    state_->textPositionY = 0;
}

void PdfContentInterpreter::moveToNextLine(double tx, double ty) {
    state_->concatTextMatrix(1, 0, 0, 1, tx, ty);
    state_->textPositionX = 0;
    state_->textPositionY = 0;
}

void PdfContentInterpreter::opTextMove(PdfObjectValue* args, int) {
    moveToNextLine(args[0].numberValue(), args[1].numberValue());
}

void PdfContentInterpreter::opTextMoveSet(PdfObjectValue* args, int) {
    state_->leading = -args[1].numberValue();
    moveToNextLine(args[0].numberValue(), args[1].numberValue());
}

void PdfContentInterpreter::opTextNextLine(PdfObjectValue*, int) {
    moveToNextLine(0, -state_->leading);
}

void PdfContentInterpreter::opShowText(PdfObjectValue* args, int) {
    if (!state_->font) {
        error("No font in show");
        return;
    }
    if (contentVisible_) doShowText(*args[0].stringValue());
}

void PdfContentInterpreter::opMoveShowText(PdfObjectValue* args, int) {
    if (!state_->font) {
        error("No font in move/show");
        return;
    }
    moveToNextLine(0, -state_->leading);
    if (contentVisible_) doShowText(*args[0].stringValue());
}

void PdfContentInterpreter::opMoveSetShowText(PdfObjectValue* args, int) {
    if (!state_->font) {
        error("No font in move/set/show");
        return;
    }
    state_->wordSpacing = args[0].numberValue();
    state_->charSpacing = args[1].numberValue();
    moveToNextLine(0, -state_->leading);
    if (contentVisible_) doShowText(*args[2].stringValue());
}

void PdfContentInterpreter::opShowSpaceText(PdfObjectValue* args, int) {
    if (!state_->font) {
        error("No font in show/space");
        return;
    }
    if (!contentVisible_) return;
    const PdfArrayObject& array = *args[0].arrayValue();
    const bool vertical = state_->font->getWritingMode() == 1;
    PdfObjectValue element;
    for (int i = 0; i < array.count(); ++i) {
        array.itemAt(i, element);
        if (element.isNumber()) {
            const double shift = -0.001 * element.numberValue() * state_->fontSize;
            if (vertical) {
                state_->shiftTextPosition(0, shift);
            } else {
                state_->shiftTextPosition(shift * state_->horizScaling, 0);
            }
        } else if (element.isString()) {
            doShowText(*element.stringValue());
        } else {
            error("Element of show/space array must be number or string");
        }
        if (isAborted()) return;
    }
}

void PdfContentInterpreter::opSetCharWidth(PdfObjectValue*, int) {}

void PdfContentInterpreter::opSetCacheDevice(PdfObjectValue*, int) {
    state_->ignoreColorOperators = true;
}

// A code the font gives no Unicode value and no advance takes the advance
// of the code before it in the string, or a default one. A code with its own
// advance keeps it, so that the codes after it stay in place.
void PdfContentInterpreter::doShowText(const PdfByteString& text) {
    ++showCount_;
    GfxFont* font = state_->font;
    if (!font) return;
    const bool vertical = font->getWritingMode() == 1;
    const bool patternFill =
        (state_->renderMode & 1) == 0 && state_->getFillColorSpace().getKind() == GfxColorSpaceKind::Pattern;
    if (patternFill) {
        saveState();
        const int mode = state_->renderMode;
        state_->renderMode = (mode & 1) != ((mode >> 1) & 1) ? 5 : 7;
    }
    const double startX = state_->textPositionX;
    const double startY = state_->textPositionY;
    const char* bytes = text.data();
    const int length = text.length();
    float previousWidth = 0;
    for (int at = 0; at < length;) {
        GfxFontChar decoded;
        const int used =
            std::clamp(font->getNextChar(bytes + at, length - at, decoded, GfxFontChar::kMaxUnits), 1, length - at);
        double width = decoded.dx;
        double height = decoded.dy;
        if (decoded.unitCount == 0 && width == 0 && height == 0) {
            width = previousWidth > 0 ? previousWidth : ((font->flags() & kFontFixedWidth) ? 1.0 : 0.5);
        }
        previousWidth = static_cast<float>(width);
        const double fontSize = state_->fontSize;
        const double wordSpacing = used == 1 && bytes[at] == ' ' ? state_->wordSpacing : 0;
        double dx = width * fontSize;
        double dy = height * fontSize;
        if (vertical) {
            dy += state_->charSpacing + wordSpacing;
        } else {
            dx = (dx + state_->charSpacing + wordSpacing) * state_->horizScaling;
        }
        const bool goesOn =
            actualText_ ? coverGlyph(dx, dy) : reportText(decoded.units.data(), decoded.unitCount, dx, dy);
        if (!goesOn) break;
        state_->shiftTextPosition(dx, dy);
        at += used;
    }
    if (patternFill) {
        fillTextWithPattern(startX, startY);
        restoreState();
    }
    addToOperatorCounter(10 * static_cast<int64_t>(length));
}

bool PdfContentInterpreter::reportText(const uint32_t* units, int count, double dx, double dy) {
    if (isAborted()) return false;
    if (!state_->font) return true;
    state_->textObjectIndex = textObjectCount_;
    state_->showTextIndex = showCount_;
    deliverText(*state_, units, count, dx, dy);
    return true;
}

void PdfContentInterpreter::deliverText(const PdfGraphicsState& state, const uint32_t* units, int count, double dx,
                                        double dy) {
    if (receiver_) receiver_->qdpdf_callBack_didScanText(&state, units, count, dx, dy);
}

// The pattern shows through the glyphs; without their outlines the clip is
// the box of the shown text, widened by twice the font's extent each way.
void PdfContentInterpreter::fillTextWithPattern(double startX, double startY) {
    const PdfMatrix& m = state_->getTextMatrix();
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    transformPoint(m, startX, startY + state_->rise, x0, y0);
    transformPoint(m, state_->textPositionX, state_->textPositionY + state_->rise, x1, y1);
    const double fontSize = state_->fontSize;
    const double w = std::max(std::fabs(fontSize * m[0]), std::fabs(fontSize * m[2]));
    const double h = std::max(std::fabs(fontSize * m[1]), std::fabs(fontSize * m[3]));
    clipToRectangle(std::min(x0, x1) - 2 * w, std::min(y0, y1) - 2 * h, std::max(x0, x1) + 2 * w,
                    std::max(y0, y1) + 2 * h);
    state_->renderMode = 0;
    fillWithPattern(true);
}
