// Text operators: the text state, text positioning, and text showing, which
// reports every character code of a shown string to the scanner.
//
// The text matrix holds the start of the current line; the advance along
// the line is the state's text position, which every new line resets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "pdf/fonts/GfxFont.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/scanner/PdfContentInterpreter.h"
#include "pdf/scanner/PdfDrawingReceiver.h"
#include "pdf/scanner/QdPdfPatternPainting.h"

namespace {

constexpr int kStrokeRenderMode = 1;
constexpr int kInvisibleRenderMode = 3;
// Render modes 4 to 7 add the glyphs' outlines to the clip.
constexpr int kClipRenderModeBit = 4;

// Colours of a pattern this close are one: over the glyphs of one word, the
// means of a fine tiling differ by a step or two.
bool nearlySameColor(QdArgbColor a, QdArgbColor b) {
    constexpr int kStep = 4;
    const auto near = [](uint8_t x, uint8_t y) { return std::abs(int(x) - int(y)) <= kStep; };
    return (a.alpha > 0) == (b.alpha > 0) && near(a.red, b.red) && near(a.green, b.green) && near(a.blue, b.blue);
}

}  // namespace

void PdfContentInterpreter::opBeginText(PdfObjectValue*, int) {
    ++textObjectCount_;
    textClipShown_ = false;
    state_->setTextMatrix(kIdentityMatrix);
    state_->textPositionX = 0;
    state_->textPositionY = 0;
}

// The glyphs shown in clipping modes become the clip only now.
void PdfContentInterpreter::opEndText(PdfObjectValue*, int) {
    if (textClipShown_) state_->textClipObject = textObjectCount_;
    textClipShown_ = false;
}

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
// advance keeps it, so that the codes after it stay in place. At most
// kGlyphsLaidOut glyphs from `at` on, which moves past them: a string of any
// length is shown a bounded piece at a time.
std::vector<PdfContentInterpreter::ShownGlyph> PdfContentInterpreter::layOutGlyphs(const GfxFont& font,
                                                                                   const PdfByteString& text, int& at,
                                                                                   float& previousWidth) const {
    const bool vertical = font.getWritingMode() == 1;
    const char* bytes = text.data();
    const int length = text.length();
    std::vector<ShownGlyph> glyphs;
    while (at < length && glyphs.size() < kGlyphsLaidOut) {
        ShownGlyph glyph;
        const int used = std::clamp(font.getNextChar(bytes + at, length - at, glyph.decoded, GfxFontChar::kMaxUnits), 1,
                                    length - at);
        double width = glyph.decoded.dx;
        double height = glyph.decoded.dy;
        if (glyph.decoded.unitCount == 0 && width == 0 && height == 0) {
            width = previousWidth > 0 ? previousWidth : ((font.flags() & kFontFixedWidth) ? 1.0 : 0.5);
        }
        previousWidth = static_cast<float>(width);
        const double fontSize = state_->fontSize;
        const double wordSpacing = used == 1 && bytes[at] == ' ' ? state_->wordSpacing : 0;
        glyph.dx = width * fontSize;
        glyph.dy = height * fontSize;
        if (vertical) {
            glyph.dy += state_->charSpacing + wordSpacing;
        } else {
            glyph.dx = (glyph.dx + state_->charSpacing + wordSpacing) * state_->horizScaling;
        }
        glyphs.push_back(glyph);
        at += used;
    }
    return glyphs;
}

void PdfContentInterpreter::doShowText(const PdfByteString& text) {
    ++showCount_;
    const GfxFont* font = state_->font;
    if (!font) return;
    if ((state_->renderMode & kClipRenderModeBit) && text.length() > 0) textClipShown_ = true;
    const bool patternFill =
        (state_->renderMode & 1) == 0 && state_->getFillColorSpace().getKind() == GfxColorSpaceKind::Pattern;
    std::optional<PatternTextPaint> paint;
    if (patternFill) paint.emplace();
    float previousWidth = 0;
    for (int at = 0; at < text.length();) {
        const std::vector<ShownGlyph> glyphs = layOutGlyphs(*font, text, at, previousWidth);
        if (!(paint ? showGlyphsInPatternColors(glyphs, *paint) : showGlyphs(glyphs))) break;
    }
    addToOperatorCounter(10 * static_cast<int64_t>(text.length()));
}

bool PdfContentInterpreter::showGlyphs(const std::vector<ShownGlyph>& glyphs) {
    for (const ShownGlyph& glyph : glyphs) {
        if (!showGlyph(glyph)) return false;
    }
    return true;
}

bool PdfContentInterpreter::showGlyph(const ShownGlyph& glyph) {
    if (!actualText_) state_->shownCode = glyph.decoded.code;
    const bool goesOn = actualText_
                            ? coverGlyph(glyph.dx, glyph.dy)
                            : reportText(glyph.decoded.units.data(), glyph.decoded.unitCount, glyph.dx, glyph.dy);
    if (goesOn) state_->shiftTextPosition(glyph.dx, glyph.dy);
    return goesOn;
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

// A run of text cannot be filled with a picture, so each glyph is filled
// with the colour the pattern shows over its box. Where the pattern paints
// nothing the glyph is not filled, as in the PDF; its outline is stroked
// still when the mode strokes it.
bool PdfContentInterpreter::showGlyphsInPatternColors(const std::vector<ShownGlyph>& glyphs, PatternTextPaint& paint) {
    const GfxPattern* pattern = state_->getFillPattern();
    QdPdfPatternPaint uncoloured;
    uncoloured.color = QdPdfUncolouredPatternColor(state_->getFillColorSpace(), state_->fillColor);
    const std::vector<QdArgbColor> colors =
        pattern
            ? QdPdfPatternColorsInBoxes(*pattern, matrixFromDoubles(baseMatrix_.data()), glyphBoxes(glyphs), uncoloured)
            : std::vector<QdArgbColor>(glyphs.size(), QdArgbColor{0, 0, 0, 0});
    saveState();
    const int mode = state_->renderMode;
    const int unfilledMode = (mode & 2) ? kStrokeRenderMode : kInvisibleRenderMode;
    state_->setFillPattern(nullptr);
    state_->setFillColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
    bool goesOn = true;
    for (size_t i = 0; i < glyphs.size() && goesOn; ++i) {
        const QdArgbColor color = colors[i];
        // Glyphs of another colour are shown as if by a string of their
        // own, so that they are not joined into one run.
        if (paint.shown && !nearlySameColor(color, *paint.shown)) ++showCount_;
        paint.shown = color;
        state_->renderMode = color.alpha > 0 ? mode : unfilledMode;
        state_->fillColor.c[0] = doubleToColor(color.red / 255.0);
        state_->fillColor.c[1] = doubleToColor(color.green / 255.0);
        state_->fillColor.c[2] = doubleToColor(color.blue / 255.0);
        goesOn = showGlyph(glyphs[i]);
    }
    restoreState();
    return goesOn;
}

// Each glyph's box in device space: its advance along the line and the
// font size across it, from a fifth below the baseline (a vertical font's
// glyphs are a font size wide, centred on the line).
std::vector<QdRect> PdfContentInterpreter::glyphBoxes(const std::vector<ShownGlyph>& glyphs) const {
    const PdfMatrix toDevice = concatMatrices(state_->getTextMatrix(), state_->getCTM());
    const QdMatrix m = matrixFromDoubles(toDevice.data());
    const bool vertical = state_->font && state_->font->getWritingMode() == 1;
    const double size = state_->fontSize;
    double x = state_->textPositionX;
    double y = state_->textPositionY + state_->rise;
    std::vector<QdRect> boxes;
    boxes.reserve(glyphs.size());
    for (const ShownGlyph& glyph : glyphs) {
        const QdRect box = vertical ? QdRect{float(x - size / 2), float(y), float(size), float(glyph.dy)}
                                    : QdRect{float(x), float(y - size / 5), float(glyph.dx), float(size)};
        boxes.push_back(boundingRectUnderMatrix(box, m));
        x += glyph.dx;
        y += glyph.dy;
    }
    return boxes;
}
