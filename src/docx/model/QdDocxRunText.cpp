#include "docx/model/QdDocxRunText.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstring>
#include <string>

#include "docx/model/QdDocxRunCSS.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdCharacterSet.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdTextFileWriter.h"

namespace {

// White space in the C locale's sense, whatever the process locale.
bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Places the geometry's box at `box`, with its edges, corners and baseline
// ends following it.
void moveGeometryTo(QdGlyphGeometry& geometry, QdRect box) {
    geometry.bounds = box;
    geometry.topY = geometry.topY2 = box.y;
    geometry.bottomY = geometry.bottomY2 = box.y + box.height;
    geometry.topX = geometry.topX2 = geometry.bottomX = geometry.bottomX2 = geometry.baseX = box.x;
    geometry.baselineStartX = box.x;
    geometry.baselineEndX = box.x + box.width;
    geometry.topPoint = {box.x, box.y};
    geometry.bottomPoint = {box.x, box.y + box.height};
}

// Unpainted text under a picture only has to be found and copied: written
// at half its size it keeps within the room the PDF gives its line, and
// cannot wrap where the PDF's line did not and push the page on.
constexpr float kCoveredTextScale = 0.5f;
constexpr float kSmallestCoveredSize = 1.0f;
// A fitted line's letter spacing is this share of the run's, as in the
// ordinary spacing: the line's word gaps make up the rest.
constexpr float kFittedSpacingShare = 0.98f;
// Less spacing than this, in points, rounds to none.
constexpr float kLeastFittedSpacing = 0.005f;
// The most a justified line widens a blank by, in ems: a run's widening
// up to this much at each of its blanks is its word gaps', not its letters'.
constexpr float kMostGapSpread = 0.5f;

void shrinkCoveredText(QdDocxRunProperties& properties) {
    if (properties.paint != QdTextPaint::UnpaintedUnderPicture) return;
    properties.size = std::max(kSmallestCoveredSize, properties.size * kCoveredTextScale);
}

// The size after rounding to half points, and the factor widths scale by.
// The share of the size that stands in for a blank the PDF does not give.
constexpr float kBlankShareOfSize = 0.25f;

struct FittedSize {
    float size;
    float ratio;
};

FittedSize halfPointSize(float size) {
    // A size that is not a number (from a damaged file) becomes the default
    // 12 points and leaves the widths as they are.
    if (!std::isfinite(size)) return {12.0f, 1.0f};
    float rounded = std::roundf(size * 2.0f) * 0.5f;
    float ratio = rounded / size;
    return {rounded, std::isfinite(ratio) ? ratio : 1.0f};
}

// Widths of a text and of a blank in an installed font; 0 when unknown.
struct FontMeasure {
    float width = 0;
    float space = 0;
};

// The NUL-terminated field holds exactly the text.
bool fieldHolds(const char* field, const std::string& text) {
    return memcmp(field, text.data(), text.size()) == 0 && field[text.size()] == '\0';
}

// What font fitting asks about a run's fonts apart from its text: which of
// them is installed, and the width of a blank in it. Runs come character by
// character in one font and size, so each thread keeps the answers for the
// fonts it asked about last; they hold while the same measurer is asked.
struct FontAnswers {
    uint64_t measurerIdentity = 0;
    bool valid = false;
    std::string primary;
    std::string substitute;
    float size = 0;
    bool bold = false;
    bool italic = false;
    bool primaryInstalled = false;
    bool substituteInstalled = false;
    float space = 0;
    // The measured widths of one-byte texts in these fonts, by byte.
    std::array<float, 128> asciiWidths{};
    std::bitset<128> asciiMeasured;

    bool holdFor(uint64_t measurer, const char* primaryName, const char* substituteName, float fontSize, bool isBold,
                 bool isItalic) const {
        return valid && measurerIdentity == measurer && size == fontSize && bold == isBold && italic == isItalic &&
               fieldHolds(primaryName, primary) && fieldHolds(substituteName, substitute);
    }
};

FontAnswers& fontAnswers(const QdTextMeasurer& measurer, const QdDocxRunProperties& properties, float size) {
    thread_local FontAnswers answers;
    const char* primary = properties.fontNames[0];
    const char* substitute = properties.substituteFontNames[0];
    const bool bold = properties.bold != 0;
    const bool italic = properties.italic != 0;
    if (answers.holdFor(measurer.identity(), primary, substitute, size, bold, italic)) return answers;
    answers.measurerIdentity = measurer.identity();
    answers.valid = true;
    answers.primary = primary;
    answers.substitute = substitute;
    answers.size = size;
    answers.bold = bold;
    answers.italic = italic;
    answers.asciiMeasured.reset();
    answers.primaryInstalled = measurer.isFontInstalled(primary, true);
    answers.substituteInstalled = !answers.primaryInstalled && measurer.isFontInstalled(substitute, false);
    if (answers.primaryInstalled) {
        answers.space = measurer.widthOfString(primary, size, bold, italic, " ");
    } else if (answers.substituteInstalled) {
        answers.space = measurer.widthOfString(substitute, size, bold, italic, " ");
    }
    return answers;
}

// The width of the text in the run's own font when it is installed, else in
// its substitute, in the face of the run's weight and slant: a word
// processor sets italic text in the italic face, whose letters are of other
// widths than the upright's. A substitute width above two ems a character is
// not believed.
float measuredWidth(const QdTextMeasurer& measurer, const FontAnswers& answers, const char* text,
                    int32_t characterCount, float size) {
    const bool bold = answers.bold;
    const bool italic = answers.italic;
    if (answers.primaryInstalled) return measurer.widthOfString(answers.primary.c_str(), size, bold, italic, text);
    const char* substitute = answers.substitute.c_str();
    float measured = measurer.widthOfString(substitute, size, bold, italic, text);
    if (measured < 0.1f) measured = measurer.widthOfString(substitute, size, false, italic, text);
    float limit = 2.0f * size * static_cast<float>(std::max(characterCount, 1));
    if (measured < 0.1f || measured > limit) measured = 0;
    return measured;
}

// Measures in the run's own font when it is installed, else in its
// substitute, whose names then take the font names' places.
FontMeasure measureInInstalledFont(const QdTextMeasurer& measurer, QdDocxRunProperties& properties, const char* text,
                                   int32_t characterCount, float size) {
    FontAnswers& answers = fontAnswers(measurer, properties, size);
    if (!answers.primaryInstalled && !answers.substituteInstalled) return {};
    if (!answers.primaryInstalled)
        memcpy(properties.fontNames, properties.substituteFontNames, sizeof properties.fontNames);
    // Runs of one character mostly hold one ASCII byte: its width is kept.
    const auto byte = static_cast<unsigned char>(text[0]);
    const bool oneByte = byte != 0 && byte < 128 && text[1] == '\0';
    if (oneByte && answers.asciiMeasured[byte]) return {answers.asciiWidths[byte], answers.space};
    const float width = measuredWidth(measurer, answers, text, characterCount, size);
    if (oneByte) {
        answers.asciiWidths[byte] = width;
        answers.asciiMeasured.set(byte);
    }
    return {width, answers.space};
}

// Removes the text's last character when it is its only white space after
// the first character, with the width, extra width and slot it stood for.
bool trimTrailingBlank(QdDocxRunText& run) {
    const QdString* text = run.text();
    QdRange space = text->rangeOfCharacterFromSet(QdCharacterSet::whitespaceCharacterSet(), QdSkipFirstCharacterSearch);
    int32_t count = run.characterCount();
    if (space.location < 0 || count != space.location + 1) return false;
    run.extraWidth -= run.extraWidth / static_cast<float>(count);
    run.setText(text->substringToCharacterIndex(count - 1));
    run.zSpan = std::max(1, run.zSpan - 1);
    run.width -= run.spaceWidth;
    run.textGeometry.bounds.width = run.width;
    run.textGeometry.baselineEndX = run.textGeometry.bounds.x + run.width;
    return true;
}

// A new run of one blank placed right after `run`, in the drawing-order slot
// that follows it.
QdDocxRunText* newBlankAfter(const QdDocxRunText& run) {
    auto* blank = new QdDocxRunText();
    blank->runProperties = run.runProperties;
    blank->measurer = run.measurer;
    blank->runProperties.characterSpacing = 0;
    blank->isRecognized = run.isRecognized;
    blank->fromAnnotation = run.fromAnnotation;
    blank->sourceTag = run.sourceTag;
    blank->textObjectIndex = run.textObjectIndex;
    blank->showTextIndex = run.showTextIndex;
    blank->zIndex = run.zIndex + run.zSpan;
    blank->firstZIndex = blank->zIndex;
    blank->textGeometry = run.textGeometry;
    const QdRect& box = run.textGeometry.bounds;
    moveGeometryTo(blank->textGeometry, QdRect{box.x + box.width, box.y, run.spaceWidth, box.height});
    blank->width = run.spaceWidth;
    blank->spaceWidth = run.spaceWidth;
    // The run's own gap measure: a blank measured by its fitted space width
    // alone would take the next word gap for a wider one on a second pass.
    blank->priorSpaceWidth = run.priorSpaceWidth;
    blank->wordGap = run.wordGap;
    blank->setText(makeOwnedString(" ").get());
    return blank;
}

// A run's text and language until it is given its own. Pages make runs by
// the thousand, so the runs of a thread share one of each: one per thread,
// as a count that every page worker changed would bounce between the cores.
// Neither is ever changed in place (a run copies the empty text before it
// appends to it), and counts are atomic, so runs may still change threads.
QdString* sharedEmptyText() {
    thread_local const QdRef<QdString> text = QdRef<QdString>::adopt(new QdString());
    return text.get();
}

QdString* sharedDefaultLanguage() {
    thread_local const QdRef<QdString> language = [] {
        QdRef<QdString> text = QdRef<QdString>::adopt((new QdString())->initWithBytes(-1, "en-US"));
        // Counted here, so that readers on other threads never store the count.
        text->length();
        return text;
    }();
    return language.get();
}

}  // namespace

QdDocxRunText::QdDocxRunText()
    : text_(QdRef<QdString>::retain(sharedEmptyText())), language_(QdRef<QdString>::retain(sharedDefaultLanguage())) {}

QdDocxRunText::QdDocxRunText(const QdDocxRunProperties& properties)
    : QdDocxRun(properties),
      text_(QdRef<QdString>::retain(sharedEmptyText())),
      language_(QdRef<QdString>::retain(sharedDefaultLanguage())) {}

QdRect QdDocxRunText::frame() const {
    return textGeometry.bounds;
}

void QdDocxRunText::setText(const QdString* text) {
    if (text != text_.get()) text_ = QdRef<QdString>::adopt((new QdString())->initWithString(text));
    noteSpaceFlags();
}

void QdDocxRunText::shareText(const QdString* text) {
    // Held, never changed: appendTrailingSpace copies a text with other holders.
    text_ = QdRef<QdString>::retain(text ? const_cast<QdString*>(text) : sharedEmptyText());
    noteSpaceFlags();
}

void QdDocxRunText::noteSpaceFlags() {
    startsWithSpace = 0;
    endsWithSpace = 0;
    if (text_->hasText()) {
        const char* bytes = text_->UTF8String();
        startsWithSpace = isAsciiSpace(bytes[0]);
        endsWithSpace = isAsciiSpace(bytes[text_->byteLength() - 1]);
    }
}

float QdDocxRunText::wordGapTo(const QdDocxRunText* next) const {
    if (wordGap > 0) return wordGap;
    return next && next->wordGap > 0 ? next->wordGap : 0;
}

void QdDocxRunText::setLanguage(const QdString* language) {
    // Every run of a page gets the page's language, mostly the one it has.
    if (language && language_ && language_->isEqualToString(language)) return;
    language_ = QdRef<QdString>::adopt((new QdString())->initWithString(language));
}

float QdDocxRunText::spacingPerCharacter() const {
    int32_t count = characterCount();
    return count > 1 ? letterSpacingTotal / static_cast<float>(count) : letterSpacingTotal;
}

float QdDocxRunText::appendTrailingSpace() {
    int32_t count = characterCount();
    float share = count >= 1 ? extraWidth / static_cast<float>(count) : 0.0f;
    extraWidth += share;
    // The text may be shared: the empty one every run starts with, or one
    // handed to shareText.
    if (text_->retainCount() > 1) text_ = QdRef<QdString>::adopt((new QdString())->initCopy(text_.get()));
    text_->appendBytes(" ", 1);
    endsWithSpace = 1;
    width += spaceWidth;
    QdRect& box = textGeometry.bounds;
    box.width = spaceWidth + share + box.width;
    textGeometry.baselineEndX = box.x + box.width;
    return spaceWidth;
}

void QdDocxRunText::appendBreakOpportunity() {
    if (text_->retainCount() > 1) text_ = QdRef<QdString>::adopt((new QdString())->initCopy(text_.get()));
    text_->appendBytes("\u200B", 3);
}

QdDocxRunText* QdDocxRunText::splitTrailingSeparator(bool* removed) {
    if (zSpan < 2) return nullptr;
    bool trimmed = trimTrailingBlank(*this);
    if (removed) *removed = trimmed;
    return newBlankAfter(*this);
}

QdDocxRunText* QdDocxRunText::blankForGap(float gap, bool* removed) {
    if (QdDocxRunText* blank = splitTrailingSeparator(removed)) return blank;
    const float spacing = gap - spaceWidth;
    // A gap past the widest spacing of one character stays spread over the
    // run's characters, where it fits.
    if (spacing <= std::max(priorSpaceWidth, spaceWidth) || spacing > kMostCharacterSpacing) return nullptr;
    return newBlankAfter(*this);
}

void QdDocxRunText::roundFontSizeToHalfPoints() {
    float oldWidth = width;
    // The blank of the PDF's own metrics, taken before the first fitting,
    // stays through every later one: the installed font's blank, which
    // differs from machine to machine, says nothing about where the PDF ends
    // a word. Without one, a quarter of the size stands in.
    if (priorSpaceWidth < 0.1f)
        priorSpaceWidth = spaceWidth >= 0.1f ? spaceWidth : kBlankShareOfSize * runProperties.size;
    FittedSize fitted = halfPointSize(runProperties.size);
    width *= fitted.ratio;
    float scaledSpace = spaceWidth * fitted.ratio;
    if (runProperties.allCaps) setText(text_->uppercaseString());
    FontMeasure measure =
        measureInInstalledFont(*measurer, runProperties, text_->UTF8String(), characterCount(), fitted.size);
    if (measure.width > 0) width = measure.width;
    spaceWidth = measure.space > 0 ? measure.space : scaledSpace;
    // A run stretched by a text scale is set that much wider or narrower
    // than its font measures it.
    float extra = oldWidth - width * runProperties.scale / 100.0f + extraWidth;
    runProperties.size = runProperties.sizeCopy = fitted.size;
    runProperties.characterSpacing = extra;
    extraWidth = extra;
}

void QdDocxRunText::writeDocx(QdXMLFileWriter* writer) {
    QdDocxRunProperties properties = runProperties;
    float perCharacter = spacingPerCharacter();
    properties.characterSpacing = perCharacter;
    if (isRecognized && perCharacter < 0) {
        properties.size = std::max(6.0f, properties.size + perCharacter);
        properties.characterSpacing = 0;
    }
    shrinkCoveredText(properties);
    startWordElement(writer, "r");
    writeTextRunProperties(writer, properties);
    startWordElement(writer, "t");
    if (isRecognized && text_->indexOfCharacter('\n') >= 0) {
        writeRecognizedLines(writer, properties);
        return;
    }
    writer->writeCharacters(text_->UTF8String());
    writer->writeEndElement();
    writer->writeEndElement();
}

// Recognised text keeps its line feeds: each further non-empty line is a run
// of its own after a run holding a line break.
void QdDocxRunText::writeRecognizedLines(QdXMLFileWriter* writer, const QdDocxRunProperties& properties) {
    const std::string text = text_->UTF8String();
    bool first = true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        if (!first) {
            startWordElement(writer, "r");
            writeWordElement(writer, "br");
            writer->writeEndElement();
            startWordElement(writer, "r");
            writeTextRunProperties(writer, properties);
            startWordElement(writer, "t");
        }
        writer->writeCharacters(line.c_str());
        writer->writeEndElement();
        writer->writeEndElement();
        first = false;
    }
    if (first) {
        writer->writeEndElement();
        writer->writeEndElement();
    }
}

void QdDocxRunText::writeText(QdTextFileWriter* writer, bool) {
    writer->writeText(text_->UTF8String(), static_cast<size_t>(text_->byteLength()));
}

void QdDocxRunText::writeHTML(QdHTMLFileWriter* writer, bool) {
    writeSpanHTML(writer, false, 0);
}

int32_t QdDocxRunText::innerBlankCount() const {
    const std::string text(text_->UTF8String(), static_cast<size_t>(text_->byteLength()));
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    return static_cast<int32_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(first),
                                           text.begin() + static_cast<std::ptrdiff_t>(text.find_last_not_of(' ')),
                                           ' '));
}

void QdDocxRunText::writeFittedHTML(QdHTMLFileWriter* writer, bool gapsSpread) {
    const float gapShare = gapsSpread ? static_cast<float>(innerBlankCount()) * kMostGapSpread * runProperties.size : 0;
    writeSpanHTML(writer, true, gapShare);
}

void QdDocxRunText::writeSpanHTML(QdHTMLFileWriter* writer, bool fitted, float gapShare) {
    QdDocxRunProperties properties = runProperties;
    properties.characterSpacing = isRecognized ? 0.0f : spacingPerCharacter();
    shrinkCoveredText(properties);
    float spacing = properties.characterSpacing;
    if (spacing > 0 && gapShare > 0) {
        const auto count = static_cast<float>(std::max(1, characterCount()));
        spacing = std::max(0.0f, spacing * count - gapShare) / count;
    }
    // The tenths of a point of the ordinary letter spacing add up over a
    // line to more than its word gaps can give back.
    const float share = spacing * kFittedSpacingShare;
    const float fittedSpacing = std::fabs(share) < kLeastFittedSpacing ? 0.0f : std::floor(share * 100.0f) / 100.0f;
    if (fitted) properties.characterSpacing = 0;
    // An underline or strike-through of the page ends with the word: blanks
    // at either end stay outside the decorated span, where the browser may
    // widen them to fit the line.
    const std::string text(text_->UTF8String(), static_cast<size_t>(text_->byteLength()));
    size_t begin = 0;
    size_t end = text.size();
    const size_t firstInk = text.find_first_not_of(' ');
    if ((properties.underline > 0 || properties.strike > 0) && firstInk != std::string::npos) {
        begin = firstInk;
        end = text.find_last_not_of(' ') + 1;
    }
    if (begin > 0) writer->writeText(false, text.substr(0, begin).c_str(), false);
    writer->writeStartElementInline("span", true);
    QdRef<QdString> css = QdRef<QdString>::adopt(new QdString());
    cssForRunProperties(QdDocxWriteContext::of(*writer).wordOptions(), css.get(), properties, paragraphPropertiesRef);
    if (fitted && fittedSpacing != 0 && std::isfinite(fittedSpacing)) {
        css->appendFormat("letter-spacing: %0.4f%s;", outputNumber(pointsToRem(fittedSpacing)), "rem");
    }
    if (css->hasText()) writer->writeAttribute("style", css->UTF8String());
    writer->writeText(false, text.substr(begin, end - begin).c_str(), false);
    writer->writeEndElement(true);
    if (end < text.size()) writer->writeText(false, text.substr(end).c_str(), false);
}

QdDocxRunText* QdDocxRunText::copy() const {
    auto* run = new QdDocxRunText();
    run->runProperties = runProperties;
    run->measurer = measurer;
    run->setText(text_.get());
    run->setLanguage(language_.get());
    run->width = width;
    run->spaceWidth = spaceWidth;
    run->priorSpaceWidth = priorSpaceWidth;
    run->extraWidth = extraWidth;
    run->wordGap = wordGap;
    run->letterSpacingTotal = letterSpacingTotal;
    run->startsWithSpace = startsWithSpace;
    run->endsWithSpace = endsWithSpace;
    run->textObjectIndex = textObjectIndex;
    run->showTextIndex = showTextIndex;
    run->sequenceStart = sequenceStart;
    run->sequenceLength = sequenceLength;
    run->isRecognized = isRecognized;
    return run;
}

const char* QdDocxRunText::className() const {
    return "QdDocxRunText";
}
