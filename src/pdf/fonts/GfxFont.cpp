/*
 * Reads the parts of a PDF font that its kinds share: the descriptor's names, flags and metrics,
 * the bytes of an embedded program and the ToUnicode map. The constructor just stores its
 * arguments; derived classes call the protected readers, which fill the members behind the public
 * accessors. A descriptor value replaces a default only when it has the expected kind and, for
 * ascent and descent, a plausible size. Both users of readStreamBytes report a stream that passes
 * its limit, yet go on with the bytes read so far.
 */
#include "pdf/fonts/GfxFont.h"

#include <algorithm>
#include <cmath>

#include "foundation/QdTextUtils.h"
#include "pdf/fonts/FoFiBase.h"
#include "pdf/fonts/FontScriptDetection.h"
#include "pdf/fonts/LegacyCJKFontName.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfReferenceResolver.h"
#include "pdf/reader/Stream.h"

namespace {

constexpr double kMaxDescriptorMetric = 3;
constexpr int kStreamBlockSize = 4096;

}  // namespace

GfxFont::GfxFont(const PdfByteString& tag, GfxFontRef id, std::unique_ptr<PdfByteString> name, GfxFontType type,
                 GfxFontRef embeddedFileRef)
    : tag_(tag), fontId_(id), name_(std::move(name)), fontType_(type), embeddedFileRef_(embeddedFileRef) {}

GfxFont::~GfxFont() = default;

double GfxFont::getFallbackCharWidth() const {
    return (flags_ & kFontFixedWidth) ? 1 : 0.5;
}

int GfxFont::getFontLanguage() {
    // Zero means not computed yet. A nonzero answer is kept even if toUnicodeMap_ changes
    // afterwards, so the map must be final before the first call.
    if (languageCode_ == 0) languageCode_ = fontLanguageForMap(toUnicodeMap_.get());
    return languageCode_;
}

void GfxFont::readDescriptorMetrics(const PdfDictionaryObject& fontDict) {
    // Set before the lookup, so a font without a descriptor counts as serif with no missing width,
    // while ascent, descent and box keep their member defaults.
    flags_ = kFontSerif;
    missingWidth_ = 0;
    PdfObjectValue descriptor;
    fontDict.valueForKey("FontDescriptor", descriptor);
    if (!descriptor.isDictionary()) return;
    readDescriptorNames(*descriptor.dictionaryValue());
    readDescriptorBounds(*descriptor.dictionaryValue());
}

void GfxFont::readDescriptorNames(const PdfDictionaryObject& descriptor) {
    PdfObjectValue value;
    descriptor.valueForKey("Flags", value);
    if (value.isInteger()) flags_ = value.integerValue();
    descriptor.valueForKey("FontName", value);
    if (value.isName()) embeddedFontName_ = std::make_unique<PdfByteString>(value.nameValue());
    descriptor.valueForKey("CharSet", value);
    if (value.isName()) charSet_ = std::make_unique<PdfByteString>(value.nameValue());
    if (value.isString()) charSet_ = std::make_unique<PdfByteString>(*value.stringValue());
    descriptor.valueForKey("MissingWidth", value);
    // Kept as written, 500 staying 500, whereas readDescriptorBounds scales its values by 0.001.
    if (value.isNumber()) missingWidth_ = value.numberValue();
}

// Ascents and descents of 3 em or more are mistakes and are passed over.
void GfxFont::readDescriptorBounds(const PdfDictionaryObject& descriptor) {
    PdfObjectValue value;
    descriptor.valueForKey("Ascent", value);
    if (value.isNumber()) {
        // The sign is dropped, so 750 and -750 both give 0.75. Zero, or 3000 and above, leaves the
        // default of 0.95.
        const double t = std::fabs(value.numberValue() * 0.001);
        if (t != 0 && t < kMaxDescriptorMetric) ascent_ = t;
    }
    descriptor.valueForKey("Descent", value);
    if (value.isNumber()) {
        // Forced below zero, because files write the descent with either sign: 250 and -250 both
        // give -0.25.
        const double t = -std::fabs(value.numberValue() * 0.001);
        if (t != 0 && t > -kMaxDescriptorMetric) descent_ = t;
    }
    descriptor.valueForKey("FontBBox", value);
    if (const PdfArrayObject* box = value.arrayValue()) {
        PdfObjectValue item;
        // A short array fills only the first slots, and an item that is not a number leaves its
        // slot as it was.
        for (int i = 0; i < box->count() && i < 4; ++i) {
            box->itemAt(i, item);
            if (item.isNumber()) fontBBox_[i] = item.numberValue() * 0.001;
        }
    }
}

void GfxFont::renameLegacyDescriptorName() {
    if (!embeddedFontName_ || !name_) return;
    const std::string fontName(embeddedFontName_->data(), static_cast<size_t>(embeddedFontName_->length()));
    if (const std::optional<LegacyCJKFontName> named = recogniseLegacyCJKFontName(fontName)) {
        embeddedFontName_ = std::make_unique<PdfByteString>(named->name.c_str());
    } else if (!(checkUTF8(fontName.c_str()) & 0x00FF)) {
        // A copy, because name_ keeps its own string and setName may replace that later.
        embeddedFontName_ = std::make_unique<PdfByteString>(*name_);
    }
}

std::vector<uint8_t> GfxFont::readStreamBytes(Stream& stream, int limit, bool& complete) {
    std::vector<uint8_t> bytes;
    complete = true;
    stream.restart();
    for (;;) {
        // With a limit of 10000 the blocks wanted are 4096, 4096 and 1808 bytes. One more readChar
        // then tells a stream of exactly 10000 bytes, which is complete, from a longer one.
        if (bytes.size() >= static_cast<size_t>(limit)) {
            complete = stream.readChar() < 0;
            break;
        }
        const size_t start = bytes.size();
        const int wanted = static_cast<int>(std::min<size_t>(kStreamBlockSize, static_cast<size_t>(limit) - start));
        bytes.resize(start + static_cast<size_t>(wanted));
        const int got = stream.readBlock(bytes.data() + start, wanted);
        // Trims the buffer to what arrived; a negative count adds nothing, and a short block ends
        // the loop.
        bytes.resize(start + static_cast<size_t>(got > 0 ? got : 0));
        if (got < wanted) break;
    }
    stream.closeStream();
    return bytes;
}

std::vector<uint8_t> GfxFont::loadEmbeddedFontBytes(PdfReferenceResolver* table) {
    if (embeddedFileRef_.number < 0) return {};
    PdfObjectValue file;
    if (table) table->fetchObject(embeddedFileRef_.number, embeddedFileRef_.generation, file, 0);
    Stream* stream = file.streamValue();
    if (!stream) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Embedded font file is not a stream");
        // Dropping the reference makes later calls return at the first test, so the error is
        // reported once.
        embeddedFileRef_.number = -1;
        return {};
    }
    bool complete;
    std::vector<uint8_t> bytes = readStreamBytes(*stream, kMaxFontFileSize, complete);
    if (!complete) reportPdfError(PdfErrorCategory::SyntaxError, -1, "Embedded font file is too large");
    return bytes;
}

bool GfxFont::mergeToUnicodeStream(const PdfDictionaryObject& fontDict, int codeWidth, GfxUnicodeMapRef& map) {
    PdfObjectValue value;
    fontDict.valueForKey("ToUnicode", value);
    Stream* stream = value.streamValue();
    if (!stream) return false;
    bool complete;
    const std::vector<uint8_t> bytes = readStreamBytes(*stream, kMaxToUnicodeSize, complete);
    if (!complete) reportPdfError(PdfErrorCategory::SyntaxError, -1, "ToUnicode stream is too large");
    const PdfByteString text(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    if (map) {
        map->mergeToUnicodeText(text, codeWidth);
    } else {
        map.reset(PdfCodeToUnicodeMap::initWithToUnicodeText(text, codeWidth));
    }
    // True says that a stream was found and handed to the parser, not that it held any mapping.
    return true;
}
