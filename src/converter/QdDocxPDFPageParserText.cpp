// Characters: which ones are kept, where they land on the page, the
// horizontal runs they become, and the run properties drawn from the
// graphics state.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdWritingScripts.h"
#include "pdf/fonts/GfxFont.h"
#include "pdf/fonts/tables/EncodingUnicodeTables.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/imagekit/QdPdfPathConversion.h"

namespace {

// Paint fainter than this cannot be seen: text drawn with it is a hidden
// layer of text.
constexpr double kMinVisibleOpacity = 0.01;
// The render mode that paints nothing but adds the glyphs to the clip: what
// is painted next shows them.
constexpr int kClipOnlyRenderMode = 7;
// Channels above this on all three count as white.
constexpr int32_t kNearWhiteChannel = 245;
// Text smaller than this on the page is not kept, and no run is smaller.
constexpr float kSmallestSize = 3.0f;
// Text whose colour is fainter than this alpha is shown light grey instead.
constexpr int32_t kFaintAlpha = 30;
constexpr QdRGBA kFaintColor{230, 230, 230, 255};
// Upright glyphs stand at 90 degrees to their baseline; outside this band
// they are slanted.
constexpr int32_t kUprightLow = 88;
constexpr int32_t kUprightHigh = 92;
// Metrics for a state without a font.
constexpr double kDefaultAscent = 0.95;
constexpr double kDefaultDescent = -0.35;
// How far a bracket of an installed font reaches above and below its
// baseline, in ems.
constexpr double kBracketAscent = 0.75;
constexpr double kBracketDescent = -0.25;
// Advances at most this (per unit of font size) do not count as the
// smallest a font has shown.
constexpr double kMinCharWidth = 0.00001;
// A gap from half the font's space on parts two words: a word gap in
// justified text shrinks well below a whole space, and a kern inside a word
// stays far below half of one.
constexpr double kWordGapShareOfSpace = 0.5;
// Without a usable space, a gap from this share of the font size on parts
// two words, as the reference tool has it.
constexpr double kWordGapShareOfSize = 0.15;
// A font's space narrower or wider than these shares of its size is no
// measure of a word gap (a width left at 0 or mistyped in the file).
constexpr double kNarrowestSpace = 0.1;
constexpr double kWidestSpace = 1.0;
// A smallest advance below this, points, measures no blank.
constexpr float kLeastBlank = 0.1f;
// Symbol fonts take the private-use codes from U+F000 on for the codes of
// their encoding, printable from 0x20 to 0xFF; the private-use area.
constexpr char32_t kSymbolCodes = 0xF000;
constexpr char32_t kFirstSymbolCode = 0x20;
constexpr char32_t kLastSymbolCode = 0xFF;
constexpr char32_t kPrivateUseFirst = 0xE000;
constexpr char32_t kPrivateUseLast = 0xF8FF;
// A glyph continues the line of the one before when it stands on its
// baseline (within this share of an em), goes back no more than this share
// of an em and forward no more than this many ems from where that one's
// advance ended. A line's spread is measured over this many glyphs at most.
constexpr float kSameBaseline = 0.2f;
constexpr float kLargestStepBack = 0.5f;
constexpr float kLargestStep = 10.0f;
constexpr size_t kMostSpreadGlyphs = 512;
// A glyph drawn more than this many times taller than wide is stretched
// over a block of lines (a brace or a bracket): text condensed to a
// quarter of its width is already hard to read.
constexpr float kStretchedGlyph = 4.0f;
// A sized sign from this many ems tall up to kTallSign (an operator in a
// line of text, a delimiter a little larger than the text's) reads in its
// line as text: taken out of it, the line's exponents and limits lost their
// place. Such a delimiter stands on the line as tall as it is drawn. A
// shorter sign is a piece of a bar, which stands where it is drawn as the
// pieces of brackets do.
constexpr float kTallSign = 1.3f;
constexpr float kSignPiece = 0.9f;
// A glyph drawn wider or narrower than tall by more than this share is
// written at its drawn height, stretched by a text scale (whole percents
// within what a word processor takes); less is left to letter spacing.
constexpr float kLeastWrittenStretch = 0.05f;
constexpr float kPercent = 100.0f;
constexpr float kNarrowestScale = 1.0f;
constexpr float kWidestScale = 600.0f;
// The pieces a tall bracket, brace or integral is built of, one over the
// other: in their own code points, and in the symbol font's private ones.
constexpr char32_t kFirstDelimiterPiece = 0x239B;
constexpr char32_t kLastDelimiterPiece = 0x23AD;
constexpr char32_t kFirstSymbolDelimiterPiece = 0xF8EB;
constexpr char32_t kLastSymbolDelimiterPiece = 0xF8FE;
// The symbol font's pieces in their order (parenthesis top, extension and
// bottom, bracket, brace top, middle and bottom, brace extension, integral
// extension, then the right-hand ones) as their own characters.
constexpr char32_t kStandardDelimiterPieces[] = {0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7,
                                                 0x23A8, 0x23A9, 0x23AA, 0x23AE, 0x239E, 0x239F, 0x23A0,
                                                 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD};
static_assert(std::size(kStandardDelimiterPieces) == kLastSymbolDelimiterPiece - kFirstSymbolDelimiterPiece + 1);
// A change of the spread smaller than this, points, leaves the runs as
// they are.
constexpr float kSpreadChange = 0.01f;
// The spread widens a word gap by at most this share of it: words set a
// whole space of their font apart stay apart, with room to spare for the
// rounding of the places they were set at.
constexpr float kMostSpreadShare = 0.8f;
// Letters set apart evenly: at least this many steps, and this share of
// them within this share of the word gap of the spread. Glyphs placed one
// by one in a formula step by gaps of every width.
constexpr size_t kLeastSpreadSteps = 8;
constexpr float kEvenSpreadShare = 0.6f;
constexpr float kEvenSpreadBand = 0.25f;

float lengthUnderMatrix(QdMatrix m, float x, float y) {
    return std::hypot(m.a * x + m.c * y, m.b * x + m.d * y);
}

int32_t channelByte(GfxColorComp value) {
    return static_cast<int32_t>(std::clamp<int64_t>((static_cast<int64_t>(value) * 255 + 32768) >> 16, 0, 255));
}

unsigned char firstByte(const QdString* text) {
    return static_cast<unsigned char>(text->UTF8String()[0]);
}

bool isHorizontalAngle(float angle) {
    return angle < 5 || (angle > 355 && angle < 365);
}

bool holdsBytes(const std::string& kept, const PdfByteString* text) {
    const std::string_view bytes = text ? std::string_view(text->data(), static_cast<size_t>(text->length())) : "";
    return kept == bytes;
}

std::string bytesOf(const PdfByteString* text) {
    return text ? std::string(text->data(), static_cast<size_t>(text->length())) : std::string();
}

// The lower middle of the sorted steps when enough of them lie within
// `band` of it; 0 otherwise, or when it is negative.
float evenSpread(const std::vector<float>& steps, float band) {
    if (steps.size() < kLeastSpreadSteps) return 0;
    const float middle = steps[(steps.size() - 1) / 2];
    const auto first = std::lower_bound(steps.begin(), steps.end(), middle - band);
    const auto last = std::upper_bound(steps.begin(), steps.end(), middle + band);
    const bool even = static_cast<float>(last - first) >= kEvenSpreadShare * static_cast<float>(steps.size());
    return even ? std::max(0.0f, middle) : 0;
}

bool isQuarterTurnAngle(float angle) {
    return (angle > 85 && angle < 95) || (angle > 175 && angle < 185) || (angle > 265 && angle < 275);
}

// The font is named for the Symbol font (Symbol, SymbolMT, OpenSymbol and
// the like), whose signs take the private-use codes of its encoding.
bool isSymbolEncodedFont(const GfxFont* font) {
    const PdfByteString* name = font ? font->name() : nullptr;
    if (!name) return false;
    return std::string_view(name->data(), static_cast<size_t>(name->length())).find("Symbol") != std::string_view::npos;
}

std::string utf8Of(char32_t value) {
    std::string bytes;
    if (value < 0x80) {
        bytes += static_cast<char>(value);
    } else if (value < 0x800) {
        bytes += static_cast<char>(0xC0 | (value >> 6));
        bytes += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        bytes += static_cast<char>(0xE0 | (value >> 12));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (value & 0x3F));
    }
    return bytes;
}

// The code of the one character of `text`, or 0.
char32_t onlyCodePoint(const QdString* text) {
    if (!text || text->length() != 1) return 0;
    return firstCodePoint(std::string_view(text->UTF8String(), static_cast<size_t>(text->byteLength())));
}

// A sign of the Symbol font read as its private-use code (U+F020 to
// U+F0FF: the Symbol encoding moved up by U+F000) as the character that
// encoding gives it, where that is no private-use code itself: U+F0B7 is
// the bullet U+2022. A code the Symbol encoding leaves out is read in the
// Windows encoding, as an OpenSymbol subset gives its bullet U+F095.
// Nothing for any other text, or in any other font, whose private-use
// codes stand for signs of its own.
QdRef<QdString> standardSymbolText(const QdString* text, const GfxFont* font) {
    const char32_t code = onlyCodePoint(text);
    if (code < kSymbolCodes + kFirstSymbolCode || code > kSymbolCodes + kLastSymbolCode || !isSymbolEncodedFont(font)) {
        return {};
    }
    char32_t value = kSymbolUnicode[code - kSymbolCodes];
    if (value == 0) value = kWinAnsiUnicode[code - kSymbolCodes];
    if (value == 0 || (value >= kPrivateUseFirst && value <= kPrivateUseLast)) return {};
    return makeOwnedString(utf8Of(value));
}

// One piece of a bracket, brace or integral built of pieces set one over
// the other, each a few points below the last: taken for text, each would
// stand as a line of its own between the lines the bracket gathers.
bool isDelimiterPiece(const QdString* text) {
    const char32_t code = onlyCodePoint(text);
    return (code >= kFirstDelimiterPiece && code <= kLastDelimiterPiece) ||
           (code >= kFirstSymbolDelimiterPiece && code <= kLastSymbolDelimiterPiece);
}

// A piece in the symbol font's private code as the piece's own character,
// which the installed fonts have: no font but the PDF's draws the private
// one. Nothing for any other text.
QdRef<QdString> standardDelimiterPiece(const QdString* text) {
    const char32_t code = onlyCodePoint(text);
    if (code < kFirstSymbolDelimiterPiece || code > kLastSymbolDelimiterPiece) return {};
    return makeOwnedString(utf8Of(kStandardDelimiterPieces[code - kFirstSymbolDelimiterPiece]));
}

}  // namespace

void QdDocxPDFPageParser::didScanText(QdPdfScanner*, const PdfGraphicsState* reported, QdString* text, float dx,
                                      float dy) {
    if (isCancelled() || !text || !reported || !page) return;
    state = reported;
    const QdRef<QdString> symbol = standardSymbolText(text, state->font);
    if (symbol) text = symbol.get();
    characterMatrix_ = glyphMatrixAt(0, 0);
    signInLine_ = false;
    if (!isCharacterKept(text)) return;
    if (takeVerticalCharacter(text, dx, dy)) return;
    if (page->textBoxMode) {
        continueTextBox(text, dx, dy);
    } else if (page->textPathMode) {
        continueTextPath(text, dx, dy);
    } else {
        startText(text, dx, dy);
    }
}

bool QdDocxPDFPageParser::isCharacterKept(const QdString* text) const {
    if (text->byteLength() == 0) return false;
    // White text before anything else was drawn lies on the white page.
    const int32_t listed = page->textRuns->count() + page->textBoxes->count() + page->textPaths->count();
    if (!somethingPainted_ && page->nextDrawingOrder == listed && textPaint(text) == QdTextPaint::Filled) {
        const QdRGBA fill = fillColorBytes();
        if (fill.red > kNearWhiteChannel && fill.green > kNearWhiteChannel && fill.blue > kNearWhiteChannel) {
            return false;
        }
    }
    const bool oneByte = text->byteLength() == 1;
    if (atLineStart) {
        if ((oneByte && firstByte(text) <= ' ') || (!oneByte && text->isWhitespaceOnly())) return false;
    } else if (oneByte && firstByte(text) < ' ') {
        return false;
    }
    const float size = lengthUnderMatrix(characterMatrix_, static_cast<float>(textSize()), 0);
    if (!(size >= kSmallestSize) || !std::isfinite(size)) return false;
    return state->getClipPaths().count() == 0 || isVisibleInClip(glyphBoxUnder(characterMatrix_).bounds);
}

bool QdDocxPDFPageParser::isVisibleInClip(QdRect box) const {
    QdRef<QdArray> clipPaths = QdRef<QdArray>::adopt(QdPdfCreateClipPathArray(&state->getClipPaths(), true));
    return QdPdfClipIsContentVisibleInClipContext(page->pageWidth(), page->pageHeight(), pageMatrix, clipPaths.get(),
                                                  box, nullptr, nullptr);
}

QdMatrix QdDocxPDFPageParser::glyphMatrixAt(double dx, double dy) const {
    const PdfMatrix position{1, 0, 0, 1, state->textPositionX + dx, state->textPositionY + state->rise + dy};
    const PdfMatrix toPage{pageMatrix.a, pageMatrix.b, pageMatrix.c, pageMatrix.d, pageMatrix.tx, pageMatrix.ty};
    const PdfMatrix m =
        concatMatrices(concatMatrices(concatMatrices(position, state->getTextMatrix()), state->getCTM()), toPage);
    return matrixFromDoubles(m.data());
}

QdGlyphGeometry QdDocxPDFPageParser::glyphBoxUnder(QdMatrix matrix) const {
    const double ascent = signInLine_ ? kBracketAscent : state->font ? state->font->ascent() : kDefaultAscent;
    const double descent = signInLine_ ? kBracketDescent : state->font ? state->font->descent() : kDefaultDescent;
    return textBoxUnderMatrix(matrix, static_cast<float>(textSize()), static_cast<float>(ascent),
                              static_cast<float>(descent));
}

QdDocxGlyphRecord QdDocxPDFPageParser::advancedGlyph(float dx, float dy) const {
    QdDocxGlyphRecord record;
    record.size = static_cast<float>(textSize());
    record.matrix = glyphMatrixAt(dx, dy);
    record.box = glyphBoxUnder(record.matrix);
    return record;
}

double QdDocxPDFPageParser::smallestAdvance(float dx) const {
    const double scale = textSize() * state->horizScaling;
    if (!state->font || !(std::fabs(scale) > 0)) return 0;
    const auto [kept, first] = smallestWidths_.try_emplace(state->font, 0.0);
    if (first) kept->second = state->font->getFallbackCharWidth();
    const double width = dx / scale;
    if (width > kMinCharWidth && width < kept->second) kept->second = width;
    const double advance = kept->second * scale;
    return std::isfinite(advance) ? advance : 0;
}

double QdDocxPDFPageParser::textSize() const {
    if (!state->font) return state->fontSize;
    return state->fontSize * fontMetrics_.metricsOf(*state->font).sizeScale;
}

QdSize QdDocxPDFPageParser::drawnEmSize() const {
    const float size = static_cast<float>(textSize());
    return {lengthUnderMatrix(characterMatrix_, size, 0), lengthUnderMatrix(characterMatrix_, 0, size)};
}

float QdDocxPDFPageParser::fontBlankWidth() const {
    if (!state->font) return 0;
    const double size = std::fabs(textSize());
    const double space = std::fabs(fontMetrics_.metricsOf(*state->font).spaceAdvance * state->fontSize);
    if (!(space >= kNarrowestSpace * size && space <= kWidestSpace * size)) return 0;
    const float width = lengthUnderMatrix(characterMatrix_, static_cast<float>(space * state->horizScaling), 0);
    return std::isfinite(width) ? width : 0;
}

float QdDocxPDFPageParser::wordGapWidth() const {
    const double size = std::fabs(textSize());
    double gap = kWordGapShareOfSize * size;
    if (state->font) {
        const double space = std::fabs(fontMetrics_.metricsOf(*state->font).spaceAdvance * state->fontSize);
        if (space >= kNarrowestSpace * size && space <= kWidestSpace * size) gap = kWordGapShareOfSpace * space;
    }
    const float width = lengthUnderMatrix(characterMatrix_, static_cast<float>(gap * state->horizScaling), 0);
    return std::isfinite(width) ? width : 0;
}

// Render modes 0 and 4 fill, 1 and 5 stroke, 2 and 6 do both and 3 paints
// nothing; paint without opacity to speak of is none. Text painted by no
// means is a layer of text hidden over a picture of it (a scanned page made
// searchable): it is the page's text, though nobody sees it.
QdTextPaint QdDocxPDFPageParser::textPaint(const QdString* text) const {
    // A blank shows nothing however it is painted: it joins the text before it.
    if (text->isWhitespaceOnly()) return lastTextPaint_;
    const int mode = state->renderMode;
    if (mode == kClipOnlyRenderMode) return QdTextPaint::Filled;
    const int paints = mode & 3;
    if (paints != 1 && paints != 3 && state->fillOpacity >= kMinVisibleOpacity) return QdTextPaint::Filled;
    if ((paints == 1 || paints == 2) && state->strokeOpacity >= kMinVisibleOpacity) return QdTextPaint::Outlined;
    return QdTextPaint::Unpainted;
}

QdTextPaint QdDocxPDFPageParser::takeTextPaint(const QdString* text) {
    const QdTextPaint paint = textPaint(text);
    if (!text->isWhitespaceOnly()) lastTextPaint_ = paint;
    return paint;
}

// A colour whose opacity is too faint for its own colour shows light grey;
// a translucent one shows mixed with the page's white.
QdRGBA QdDocxPDFPageParser::shownColor(QdRGBA color, double opacity) {
    const double shown = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    color.alpha = static_cast<int32_t>(shown * 255);
    if (color.alpha < kFaintAlpha) return kFaintColor;
    // A run's colour is written without its alpha: translucent text takes
    // the colour it shows over the white page, as a watermark's does.
    auto overWhite = [shown](int32_t channel) {
        return static_cast<int32_t>(std::lround(channel * shown + 255 * (1 - shown)));
    };
    return {overWhite(color.red), overWhite(color.green), overWhite(color.blue), color.alpha};
}

QdRGBA QdDocxPDFPageParser::fillColorBytes() const {
    GfxRGB rgb;
    state->getFillColorSpace().toRGB(state->fillColor, rgb);
    return {channelByte(rgb.r), channelByte(rgb.g), channelByte(rgb.b), 255};
}

QdRGBA QdDocxPDFPageParser::strokeColorBytes() const {
    GfxRGB rgb;
    state->getStrokeColorSpace().toRGB(state->strokeColor, rgb);
    return {channelByte(rgb.r), channelByte(rgb.g), channelByte(rgb.b), 255};
}

void QdDocxPDFPageParser::startText(const QdString* text, float dx, float dy) {
    const bool boxedSign = takeSizedSignMatrix() == SizedSign::Boxed;
    const QdGlyphGeometry glyph = glyphBoxUnder(characterMatrix_);
    const QdSize em = drawnEmSize();
    const bool stretched = em.width > 0 && em.height > kStretchedGlyph * em.width;
    if (isHorizontalAngle(glyph.angle) && (boxedSign || stretched || isDelimiterPiece(text))) {
        const QdRef<QdString> piece = standardDelimiterPiece(text);
        addStretchedGlyph(piece ? piece.get() : text, dx, dy);
    } else if (isHorizontalAngle(glyph.angle)) {
        addHorizontalRun(text, glyph, dx, dy);
    } else if (isQuarterTurnAngle(glyph.angle)) {
        startTextBox(text, dx, dy);
    } else {
        startTextPath(text, dx, dy);
    }
}

// A display sum or a brace over two lines hangs from its origin, which
// stands at the formula's top: taken for text of the font's size, it stood
// small and raised over the formula's line, as a superscript.
QdDocxPDFPageParser::SizedSign QdDocxPDFPageParser::takeSizedSignMatrix() {
    if (!state->font) return SizedSign::None;
    const std::unordered_map<uint32_t, GfxSignExtent>& signs = fontMetrics_.metricsOf(*state->font).sizedSigns;
    const auto found = signs.find(state->shownCode);
    if (found == signs.end()) return SizedSign::None;
    const GfxSignExtent extent = found->second;
    const auto height = static_cast<float>(extent.top - extent.bottom);
    const bool inLine = height >= kSignPiece && height < kTallSign;
    // An operator of its line keeps its place: its limits are set by it.
    if (inLine && extent.isOperator) return SizedSign::None;
    signInLine_ = inLine;
    const QdPoint top = transformPoint(characterMatrix_, 0, static_cast<float>(textSize() * extent.top));
    QdMatrix sign = multiplyMatrices(QdMatrix{height, 0, 0, height, 0, 0}, characterMatrix_);
    const QdPoint signTop = glyphBoxUnder(sign).topPoint;
    sign.tx += top.x - signTop.x;
    sign.ty += top.y - signTop.y;
    characterMatrix_ = sign;
    return signInLine_ ? SizedSign::InLine : SizedSign::Boxed;
}

void QdDocxPDFPageParser::addHorizontalRun(const QdString* text, const QdGlyphGeometry& glyph, float dx, float dy) {
    const float halfAlong = glyph.emWidth / 2;
    const float halfAcross = glyph.emHeight / 2;
    if (glyph.baseX < -halfAlong || glyph.baselineEndX > page->pageWidth() + halfAlong || glyph.topY < -halfAcross ||
        glyph.bottomY > page->pageHeight() + halfAcross) {
        return;
    }
    atLineStart = 0;
    // The smallest advance of the font, measured from the glyph's top.
    const QdPoint advanced = transformPoint(characterMatrix_, static_cast<float>(smallestAdvance(dx)), 0);
    const float smallestWidth = std::fabs(advanced.x - glyph.topPoint.x);
    previousGlyph = advancedGlyph(dx, dy);
    currentGlyph = previousGlyph;

    QdRef<QdDocxRunText> run =
        QdRef<QdDocxRunText>::adopt(new QdDocxRunText(currentRunProperties(0, takeTextPaint(text))));
    run->measurer = &measurer;
    run->fromAnnotation = state->drawingAnnotations;
    run->annotationIndex = state->annotationNumber;
    run->sourceTag = state->formDepth;
    run->zIndex = page->nextDrawingOrder++;
    if (run->firstZIndex == -1) run->firstZIndex = run->zIndex;
    run->showTextIndex = state->showTextIndex;
    run->textObjectIndex = state->textObjectIndex;
    run->sequenceStart = run->zIndex;
    // A character drawn with a backward advance still takes no negative room.
    const float width = std::max(0.0f, previousGlyph.box.topPoint.x - glyph.baseX);
    run->width = width;
    run->textGeometry = glyph;
    run->textGeometry.baselineEndX = glyph.baseX + width;
    run->textGeometry.bounds.width = width;
    // The scanner makes a string for each character and lets go of it.
    run->shareText(text);
    run->spaceWidth = std::isfinite(smallestWidth) ? smallestWidth : 0;
    // A font whose glyphs advance by next to nothing (signs placed one by
    // one) shows no blank by its smallest advance: its own blank stands in,
    // or a word that would fit after its line's last one is taken to wrap.
    if (!(run->spaceWidth >= kLeastBlank)) run->priorSpaceWidth = fontBlankWidth();
    run->wordGap = wordGapWidth();
    noteLetterSpread(run.get(), glyph);
    page->textRuns->addObject(run.get());
}

// A producer that justifies a line by setting its letters apart (TJ
// offsets, glyphs placed one by one) moves every glyph past where the one
// before ended; a word gap is then that spread plus a share of the space.
// The spread is the lower middle of the line's steps: a line's letters
// outnumber its word gaps, and glyphs shown by one string step by nothing.
// It widens a run's word gap by less than that gap, so that words parted by
// a whole space of their font stay apart whatever the spread.
void QdDocxPDFPageParser::noteLetterSpread(QdDocxRunText* run, const QdGlyphGeometry& glyph) {
    LetterSpread& line = letterSpread_;
    const float em = glyph.emWidth;
    const float step = glyph.baseX - line.end.x;
    const bool continues = line.runs && page->textRuns->count() > 0 &&
                           static_cast<size_t>(line.runs->count()) < kMostSpreadGlyphs &&
                           std::fabs(glyph.baseY - line.end.y) <= kSameBaseline * em &&
                           step >= -kLargestStepBack * em && step <= kLargestStep * em;
    if (!continues) line = LetterSpread{QdRef<QdArray>::adopt(new QdArray()), {}, {}, 0, {}};
    if (continues) line.steps.insert(std::upper_bound(line.steps.begin(), line.steps.end(), step), step);
    line.runs->addObject(run);
    line.fontWordGaps.push_back(run->wordGap);
    line.end = {previousGlyph.box.baseX, previousGlyph.box.baseY};
    const float spread = evenSpread(line.steps, kEvenSpreadBand * run->wordGap);
    const bool changed = std::fabs(spread - line.spread) >= kSpreadChange;
    if (changed) line.spread = spread;
    for (int32_t i = changed ? 0 : line.runs->count() - 1; i < line.runs->count(); ++i) {
        const float fontGap = line.fontWordGaps[static_cast<size_t>(i)];
        static_cast<QdDocxRunText*>(line.runs->objectAtIndex(i))->wordGap =
            fontGap + std::min(line.spread, kMostSpreadShare * fontGap);
    }
}

QdDocxRunProperties QdDocxPDFPageParser::runPropertiesFromState(float referenceAngle) const {
    if (!state || !state->font) return makeDefaultRunProperties();
    const GfxFont& font = *state->font;
    const QdRunFontStyle& style = fontStyles_.styleOf(font);
    QdDocxRunProperties properties = style.properties;
    properties.bold =
        style.boldByName || (font.flags() & kFontBold) || state->renderMode == 2 || state->renderMode == 6;
    const int32_t upright = rotationAngleOfMatrix(characterMatrix_, referenceAngle);
    properties.italic =
        style.italicByName || (font.flags() & kFontItalic) || upright > kUprightHigh || upright < kUprightLow;
    const float size = lengthUnderMatrix(characterMatrix_, static_cast<float>(textSize()), 0);
    properties.size = properties.sizeCopy = std::isfinite(size) ? std::max(kSmallestSize, size) : kSmallestSize;

    properties.color = shownColor(fillColorBytes(), state->fillOpacity);
    return properties;
}

QdDocxRunProperties QdDocxPDFPageParser::textRunProperties(float referenceAngle, QdTextPaint paint) const {
    QdDocxRunProperties properties = runPropertiesFromState(referenceAngle);
    properties.paint = paint;
    if (!state) return properties;
    if (paint == QdTextPaint::Outlined) properties.color = shownColor(strokeColorBytes(), state->strokeOpacity);
    // Nobody sees the colour of unpainted text: it keeps the one it names.
    if (paint == QdTextPaint::Unpainted) properties.color = fillColorBytes();
    return properties;
}

// A text matrix that scales its axes apart (a formula editor's export
// stretches its signs so) draws glyphs wider or narrower than their size.
// Written at the width's size, they would stand taller or shorter than the
// page draws them and set their lines apart by as much; at the height's
// size with a text scale, they take the page's room both ways.
void QdDocxPDFPageParser::takeDrawnStretch(QdDocxRunProperties& properties) const {
    const QdSize em = drawnEmSize();
    if (!(em.width > 0 && em.height > 0 && std::isfinite(em.width) && std::isfinite(em.height))) return;
    const float stretch = em.width / em.height;
    if (std::fabs(stretch - 1.0f) < kLeastWrittenStretch) return;
    properties.size = properties.sizeCopy = std::max(kSmallestSize, em.height);
    properties.scale = std::clamp(std::round(kPercent * stretch), kNarrowestScale, kWidestScale);
}

const QdDocxRunProperties& QdDocxPDFPageParser::currentRunProperties(float referenceAngle, QdTextPaint paint) const {
    RunPropertiesMemo& memo = runPropertiesMemo_;
    const GfxFont* font = state ? state->font : nullptr;
    const QdRGBA fill = state ? fillColorBytes() : QdRGBA{};
    const QdRGBA stroke = state ? strokeColorBytes() : QdRGBA{};
    const float matrix[4] = {characterMatrix_.a, characterMatrix_.b, characterMatrix_.c, characterMatrix_.d};
    const bool same =
        memo.valid && memo.font == font && memo.referenceAngle == referenceAngle && memo.paint == paint &&
        std::equal(matrix, matrix + 4, memo.matrix) && memo.fill == fill && memo.stroke == stroke &&
        (!font || (memo.fontId.number == font->fontId().number && memo.fontId.generation == font->fontId().generation &&
                   memo.fontFlags == font->flags() && holdsBytes(memo.fontName, font->name()) &&
                   holdsBytes(memo.substituteName, font->substituteName()) && memo.renderMode == state->renderMode &&
                   memo.fontSize == state->fontSize && memo.fillOpacity == state->fillOpacity &&
                   memo.strokeOpacity == state->strokeOpacity));
    if (same) return memo.properties;
    memo.properties = textRunProperties(referenceAngle, paint);
    takeDrawnStretch(memo.properties);
    memo.valid = true;
    memo.font = font;
    memo.referenceAngle = referenceAngle;
    memo.paint = paint;
    std::copy(matrix, matrix + 4, memo.matrix);
    memo.fill = fill;
    memo.stroke = stroke;
    if (font) {
        memo.fontId = font->fontId();
        memo.fontFlags = font->flags();
        memo.fontName = bytesOf(font->name());
        memo.substituteName = bytesOf(font->substituteName());
        memo.renderMode = state->renderMode;
        memo.fontSize = state->fontSize;
        memo.fillOpacity = state->fillOpacity;
        memo.strokeOpacity = state->strokeOpacity;
    }
    return memo.properties;
}
