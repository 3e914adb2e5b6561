// Images: XObject and inline images, stencil masks, and the colour-key,
// explicit and soft masks of sampled images. Their streams and colour maps
// are handed to the receiver of the drawing (the scanner, which exports them).
#include <algorithm>
#include <vector>

#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/graphics/PdfImageColorMap.h"
#include "pdf/imagekit/QdPdfImageExporter.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfTokenReader.h"
#include "pdf/reader/Stream.h"
#include "pdf/scanner/PdfContentInterpreter.h"
#include "pdf/scanner/PdfDrawingReceiver.h"

namespace {

// Colour-key masks hold at most this many ranges.
constexpr int kMaxColorKeyRanges = 32;
// Inline images are meant to be small; data beyond this is skipped.
constexpr int64_t kMaxInlineImageBytes = int64_t{64} << 20;

// The entry under its full name, else under its inline-image abbreviation.
void lookupEither(const PdfDictionaryObject& dictionary, const char* key, const char* abbreviation,
                  PdfObjectValue& out) {
    dictionary.valueForKey(key, out);
    if (out.isNull()) dictionary.valueForKey(abbreviation, out);
}

// The sample depths an image may have. Any other is refused before an entry
// whose meaning depends on the depth, such as a colour-key mask, is read.
bool isImageDepth(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

bool readPositive(const PdfDictionaryObject& dictionary, const char* key, const char* abbreviation, int& value) {
    PdfObjectValue entry;
    lookupEither(dictionary, key, abbreviation, entry);
    if (!entry.isInteger() || entry.integerValue() < 1) return false;
    value = entry.integerValue();
    return true;
}

// A Decode array whose first entry is 1 makes set bits the unpainted ones.
bool invertsMask(const PdfObjectValue& decode) {
    PdfObjectValue first;
    if (const PdfArrayObject* array = decode.arrayValue()) array->itemAt(0, first);
    return first.isNumber() && first.numberValue() == 1;
}

// Decode as given, or [0 1] when there is none.
PdfObjectValue maskDecode(const PdfObjectValue& decode, PdfReferenceResolver* table) {
    if (!decode.isNull()) return decode;
    PdfObjectValue array;
    array.initArray(table);
    PdfObjectValue bound;
    bound.initInteger(0);
    array.arrayValue()->addItem(std::move(bound));
    bound.initInteger(1);
    array.arrayValue()->addItem(std::move(bound));
    return array;
}

// Low and high sample values per component, for an image depth `bits`;
// empty when the array cannot be used as such, so that the image is drawn
// without the mask.
std::vector<int> readColorKeyRanges(const PdfArrayObject& array, int components, int bits) {
    const int count = array.count();
    if (count != 2 * components || count > 2 * kMaxColorKeyRanges) return {};
    const int maxSample = (1 << bits) - 1;
    std::vector<int> ranges(static_cast<size_t>(count));
    PdfObjectValue item;
    for (int i = 0; i < count; ++i) {
        array.itemAt(i, item);
        if (!item.isInteger() || item.integerValue() < 0 || item.integerValue() > maxSample) return {};
        ranges[static_cast<size_t>(i)] = item.integerValue();
        if (i % 2 == 1 && ranges[static_cast<size_t>(i)] < ranges[static_cast<size_t>(i) - 1]) return {};
    }
    return ranges;
}

// The bytes of `height` rows of `width` samples of `components` × `bits`
// bits, or kMaxInlineImageBytes + 1 once that is passed: every factor is
// checked before it multiplies, so nothing overflows.
int64_t cappedDecodedSize(int width, int height, int components, int bits) {
    constexpr int64_t kTooLarge = kMaxInlineImageBytes + 1;
    int64_t rowBits = width;
    for (const int64_t factor : {int64_t{components}, int64_t{bits}}) {
        if (rowBits > kMaxInlineImageBytes * 8 / factor) return kTooLarge;
        rowBits *= factor;
    }
    const int64_t rowBytes = (rowBits + 7) / 8;
    if (rowBytes > kMaxInlineImageBytes / height) return kTooLarge;
    return rowBytes * height;
}

// Up to `size` bytes, taken in blocks as the source yields them, so that a
// dictionary that declares more than the stream holds costs no memory for
// the bytes that are not there.
std::vector<uint8_t> readUpTo(Stream& source, int64_t size) {
    constexpr int64_t kBlockBytes = 64 << 10;
    std::vector<uint8_t> data;
    while (static_cast<int64_t>(data.size()) < size) {
        const size_t start = data.size();
        const int wanted = static_cast<int>(std::min(kBlockBytes, size - static_cast<int64_t>(start)));
        data.resize(start + static_cast<size_t>(wanted));
        const int got = std::max(source.readBlock(data.data() + start, wanted), 0);
        data.resize(start + static_cast<size_t>(got));
        if (got < wanted) break;
    }
    return data;
}

// Whether the bytes E I, followed by `next`, end an inline image.
bool endsInlineImage(int next) {
    return next < 0 || PdfTokenReader::isWhiteSpace(next) || PdfTokenReader::isDelimiter(next);
}

}  // namespace

struct PdfContentInterpreter::MaskImage {
    PdfObjectValue stream;
    int width = 0;
    int height = 0;
    std::unique_ptr<PdfImageColorMap> colorMap;
    bool invert = false;
};

// A colour space named in the resources, else parsed from the value itself.
std::unique_ptr<GfxColorSpace> PdfContentInterpreter::imageColorSpace(const PdfObjectValue& value) const {
    PdfObjectValue resource;
    if (value.isName() && lookupResource(ResourceKind::ColorSpace, value.nameValue(), resource, nullptr)) {
        return GfxColorSpace::parse(resource);
    }
    return GfxColorSpace::parse(value);
}

void PdfContentInterpreter::drawImage(const PdfObjectValue& ref, Stream* stream, bool inlineImage,
                                      const std::string& name) {
    const PdfDictionaryObject* dictionary = stream->streamDict();
    int bits = 0;
    int colorSpaceMode = 0;
    stream->imageParameters(bits, colorSpaceMode);
    int width = 0;
    int height = 0;
    PdfObjectValue imageMask;
    PdfObjectValue bitsEntry;
    if (dictionary) {
        lookupEither(*dictionary, "ImageMask", "IM", imageMask);
        lookupEither(*dictionary, "BitsPerComponent", "BPC", bitsEntry);
    }
    if (bits == 0 && bitsEntry.isInteger()) bits = bitsEntry.integerValue();
    if (bits == 0 && imageMask.booleanValue()) bits = 1;
    if (!dictionary || !readPositive(*dictionary, "Width", "W", width) ||
        !readPositive(*dictionary, "Height", "H", height) || !(imageMask.isNull() || imageMask.isBoolean()) ||
        !isImageDepth(bits)) {
        error("Bad image parameters");
        return;
    }
    const std::string key = itemKey("", name.c_str());
    if (imageMask.booleanValue()) {
        drawStencilMask(ref, stream, width, height, bits, inlineImage, key);
    } else {
        drawSampledImage(ref, stream, width, height, bits, colorSpaceMode, inlineImage, key);
    }
    addToOperatorCounter(std::min<int64_t>(static_cast<int64_t>(width) * height, 1000));
}

void PdfContentInterpreter::drawStencilMask(const PdfObjectValue& ref, Stream* stream, int width, int height, int bits,
                                            bool inlineImage, const std::string& key) {
    PdfObjectValue decode;
    lookupEither(*stream->streamDict(), "Decode", "D", decode);
    if (bits != 1 || !(decode.isNull() || decode.isArray())) {
        error("Bad image parameters");
        return;
    }
    const bool invert = invertsMask(decode);
    PdfImageColorMap colorMap(1, maskDecode(decode, crossRefTable_), std::make_unique<GfxDeviceGrayColorSpace>());
    if (!contentVisible_) return;
    if (state_->getFillColorSpace().getKind() == GfxColorSpaceKind::Pattern) {
        std::unique_ptr<PdfGraphicsState> saved = pushStateCopy();
        state_->clearPath();
        PdfPath& path = state_->getPath();
        path.moveTo(0, 0);
        path.lineTo(1, 0);
        path.lineTo(1, 1);
        path.lineTo(0, 1);
        path.closePath();
        fillWithPattern(false);
        restoreToState(std::move(saved));
        return;
    }
    if (isAborted() || !receiver_) return;
    QdPdfScannedImage image;
    image.kind = QdPdfImageKind::StencilMask;
    image.stream = stream;
    image.width = width;
    image.height = height;
    image.colorMap = &colorMap;
    image.inlineImage = inlineImage;
    image.invert = invert;
    state_->getFillColorSpace().toRGB(state_->fillColor, image.fillColor);
    receiver_->qdpdf_callBack_didScanImage(state_.get(), &ref, image, key.c_str());
}

void PdfContentInterpreter::drawSampledImage(const PdfObjectValue& ref, Stream* stream, int width, int height, int bits,
                                             int colorSpaceMode, bool inlineImage, const std::string& key) {
    const PdfDictionaryObject& dictionary = *stream->streamDict();
    PdfObjectValue colorSpaceValue;
    lookupEither(dictionary, "ColorSpace", "CS", colorSpaceValue);
    std::unique_ptr<GfxColorSpace> space =
        colorSpaceValue.isNull() ? GfxColorSpace::forImageMode(colorSpaceMode) : imageColorSpace(colorSpaceValue);
    if (!space) {
        error("Bad image parameters");
        return;
    }
    const int components = space->getComponentCount();
    PdfObjectValue decode;
    lookupEither(dictionary, "Decode", "D", decode);
    PdfImageColorMap colorMap(bits, decode, std::move(space));
    PdfObjectValue softMask;
    PdfObjectValue mask;
    dictionary.valueForKey("SMask", softMask);
    dictionary.valueForKey("Mask", mask);
    MaskImage maskImage;
    std::vector<double> matte;
    std::vector<int> colorKeyRanges;
    bool usable = colorMap.isOk();
    if (usable && softMask.isStream()) {
        usable = !inlineImage && readMaskImage(softMask, true, maskImage);
        if (usable) matte = readMatte(*softMask.streamValue()->streamDict(), components);
    } else if (usable && mask.isStream()) {
        usable = !inlineImage && readMaskImage(mask, false, maskImage);
    } else if (const PdfArrayObject* ranges = usable ? mask.arrayValue() : nullptr) {
        colorKeyRanges = readColorKeyRanges(*ranges, components, bits);
    }
    if (!usable) {
        error("Bad image parameters");
        return;
    }
    if (!contentVisible_ || isAborted() || !receiver_) return;
    QdPdfScannedImage image;
    image.stream = stream;
    image.width = width;
    image.height = height;
    image.colorMap = &colorMap;
    image.inlineImage = inlineImage;
    if (softMask.isStream()) {
        image.kind = QdPdfImageKind::SoftMasked;
        image.matte = matte.empty() ? nullptr : matte.data();
    } else if (mask.isStream()) {
        image.kind = QdPdfImageKind::Masked;
        image.maskInvert = maskImage.invert;
    } else {
        image.maskColors = colorKeyRanges.empty() ? nullptr : colorKeyRanges.data();
    }
    if (image.kind != QdPdfImageKind::Plain) {
        image.maskStream = maskImage.stream.streamValue();
        image.maskWidth = maskImage.width;
        image.maskHeight = maskImage.height;
        image.maskColorMap = maskImage.colorMap.get();
    }
    receiver_->qdpdf_callBack_didScanImage(state_.get(), &ref, image, key.c_str());
}

// A soft mask is a gray image; an explicit mask is a stencil (an image mask,
// or any one-bit image) whose bit depth is 1 when it does not say, as image
// masks may leave it out, and whose colour space is DeviceGray when it names
// none.
bool PdfContentInterpreter::readMaskImage(const PdfObjectValue& value, bool soft, MaskImage& mask) const {
    const PdfDictionaryObject* dictionary = value.streamValue()->streamDict();
    if (!dictionary) return false;
    PdfObjectValue bitsEntry;
    PdfObjectValue imageMask;
    PdfObjectValue colorSpaceValue;
    PdfObjectValue decode;
    dictionary->valueForKey("BitsPerComponent", bitsEntry);
    dictionary->valueForKey("ImageMask", imageMask);
    dictionary->valueForKey("ColorSpace", colorSpaceValue);
    dictionary->valueForKey("Decode", decode);
    int bits = bitsEntry.integerValue();
    if (!soft && bitsEntry.isNull() && imageMask.booleanValue()) bits = 1;
    if (!readPositive(*dictionary, "Width", "Width", mask.width) ||
        !readPositive(*dictionary, "Height", "Height", mask.height) || !isImageDepth(bits) ||
        !(bitsEntry.isInteger() || bits == 1)) {
        return false;
    }
    std::unique_ptr<GfxColorSpace> space;
    if (!colorSpaceValue.isNull()) {
        space = imageColorSpace(colorSpaceValue);
    } else if (!soft && (bits == 1 || bits == 8)) {
        space = std::make_unique<GfxDeviceGrayColorSpace>();
    }
    if (!space || (soft && space->getKind() != GfxColorSpaceKind::DeviceGray)) return false;
    // A one-bit gray image serves as the stencil even when it does not say
    // ImageMask: dropping the whole image for that would lose it.
    if (!soft && !imageMask.booleanValue() && bits != 1) return false;
    mask.invert = !soft && invertsMask(decode);
    mask.colorMap = std::make_unique<PdfImageColorMap>(bits, maskDecode(decode, crossRefTable_), std::move(space));
    mask.stream = value;
    return mask.colorMap->isOk();
}

// One value per component of the image, or none when Matte does not fit.
std::vector<double> PdfContentInterpreter::readMatte(const PdfDictionaryObject& softMask, int components) const {
    PdfObjectValue value;
    softMask.valueForKey("Matte", value);
    const PdfArrayObject* array = value.arrayValue();
    if (!array) return {};
    if (array->count() != components) {
        error("Invalid Matte entry in soft mask");
        return {};
    }
    std::vector<double> matte(static_cast<size_t>(components));
    PdfObjectValue item;
    for (int i = 0; i < components; ++i) {
        array->itemAt(i, item);
        if (!item.isNumber()) error("Invalid Matte entry in soft mask");
        matte[static_cast<size_t>(i)] = item.numberValue();
    }
    return matte;
}

// The image's data is copied out of the content stream first, so that the
// content goes on right after its EI whatever reads the image, and the image
// can be read more than once.
void PdfContentInterpreter::opBeginImage(PdfObjectValue*, int) {
    if (!parser_) return;
    PdfObjectValue dictionary;
    if (!readInlineImageDictionary(dictionary)) return;
    Stream* source = parser_->currentStream();
    if (!source) {
        error("Invalid inline image data");
        return;
    }
    const int64_t declaredSize = inlineImageSize(*dictionary.dictionaryValue());
    std::vector<uint8_t> data = readInlineImageData(*source, *dictionary.dictionaryValue(), declaredSize);
    if (declaredSize > kMaxInlineImageBytes) {
        error("Inline image is too large");
        return;
    }
    PdfObjectValue streamDictionary = dictionary;
    std::unique_ptr<Stream> image =
        Stream::applyFilterChain(std::make_unique<MemStream>(std::move(data), std::move(streamDictionary)), dictionary);
    PdfObjectValue noReference;
    noReference.initNull();
    drawImage(noReference, image.get(), true, "Inline");
}

// The entries up to ID; false (reported) when the stream ends first.
bool PdfContentInterpreter::readInlineImageDictionary(PdfObjectValue& dictionary) {
    dictionary.initDictionary(crossRefTable_);
    PdfObjectValue key;
    parser_->readObject(key);
    while (!key.isCommand("ID") && !key.isEof()) {
        if (!key.isName()) {
            error("Inline image dictionary key must be a name object");
        } else {
            PdfObjectValue value;
            parser_->readObject(value);
            if (value.isEof() || value.isError()) break;
            dictionary.dictionaryValue()->addEntry(key.nameValue(), std::move(value));
        }
        parser_->readObject(key);
    }
    if (key.isEof()) {
        error("End of file in inline image");
        return false;
    }
    return key.isCommand("ID");
}

// Unfiltered data is taken by its declared size, unless that is more than
// an inline image may hold; after it, the EI that ends the image must stand
// between white space (or come first) and white space, a delimiter or the
// end, so that the bytes E I inside encoded data do not end it.
std::vector<uint8_t> PdfContentInterpreter::readInlineImageData(Stream& source, const PdfDictionaryObject& dictionary,
                                                                int64_t declaredSize) const {
    PdfObjectValue filter;
    lookupEither(dictionary, "Filter", "F", filter);
    std::vector<uint8_t> data;
    if (filter.isNull() && declaredSize <= kMaxInlineImageBytes) data = readUpTo(source, declaredSize);
    const size_t dataEnd = data.size();
    int before = -1;
    int previous = -1;
    bool previousKept = false;
    for (int64_t count = 0;; ++count) {
        const int c = source.readChar();
        if (c < 0) break;
        if (c == 'I' && previous == 'E' && (count == 1 || PdfTokenReader::isWhiteSpace(before)) &&
            endsInlineImage(source.peekChar())) {
            if (previousKept) data.pop_back();
            while (data.size() > dataEnd && PdfTokenReader::isWhiteSpace(data.back())) data.pop_back();
            return data;
        }
        previousKept = static_cast<int64_t>(data.size()) < kMaxInlineImageBytes;
        if (previousKept) data.push_back(static_cast<uint8_t>(c));
        before = previous;
        previous = c;
    }
    return data;
}

// The size of an unfiltered image's data from its dictionary; 0 when the
// entries do not tell, above kMaxInlineImageBytes when it is too large.
int64_t PdfContentInterpreter::inlineImageSize(const PdfDictionaryObject& dictionary) const {
    int width = 0;
    int height = 0;
    PdfObjectValue bits;
    PdfObjectValue imageMask;
    PdfObjectValue colorSpace;
    lookupEither(dictionary, "BitsPerComponent", "BPC", bits);
    lookupEither(dictionary, "ImageMask", "IM", imageMask);
    lookupEither(dictionary, "ColorSpace", "CS", colorSpace);
    if (!readPositive(dictionary, "Width", "W", width) || !readPositive(dictionary, "Height", "H", height)) return 0;
    if (imageMask.booleanValue()) return cappedDecodedSize(width, height, 1, 1);
    std::unique_ptr<GfxColorSpace> space = colorSpace.isNull() ? nullptr : imageColorSpace(colorSpace);
    if (!space || !isImageDepth(bits.integerValue())) return 0;
    return cappedDecodedSize(width, height, space->getComponentCount(), bits.integerValue());
}

void PdfContentInterpreter::opStrayImageData(PdfObjectValue*, int) {
    reportPdfError(PdfErrorCategory::Internal, streamPosition(), "Got 'ID' operator");
}

void PdfContentInterpreter::opStrayEndImage(PdfObjectValue*, int) {
    reportPdfError(PdfErrorCategory::Internal, streamPosition(), "Got 'EI' operator");
}
