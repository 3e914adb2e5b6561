// Builds the decoding chain that a stream dictionary names. Each decoder is
// registered in decoders() below, by its name and its abbreviation.
#include <cstring>
#include <utility>
#include <vector>

#include "pdf/reader/EOFStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"
#include "pdf/reader/filters/ASCII85Stream.h"
#include "pdf/reader/filters/ASCIIHexStream.h"
#include "pdf/reader/filters/CCITTFaxStream.h"
#include "pdf/reader/filters/DCTStream.h"
#include "pdf/reader/filters/FlateStream.h"
#include "pdf/reader/filters/JBIG2Stream.h"
#include "pdf/reader/filters/JPXStream.h"
#include "pdf/reader/filters/LZWStream.h"
#include "pdf/reader/filters/RunLengthStream.h"

namespace {

using DecoderMaker = std::unique_ptr<Stream> (*)(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters);

// The maker of a decoder that takes no parameters.
template <class Filter>
std::unique_ptr<Stream> makeWithoutParameters(std::unique_ptr<Stream> source, const PdfDictionaryObject*) {
    return std::make_unique<Filter>(std::move(source));
}

struct Decoder {
    const char* name;
    const char* abbreviation;  // null when the name has none
    DecoderMaker make;
};

// Built once, on the first call, and const from then on, so the pointers that findDecoder hands
// out stay valid.
const std::vector<Decoder>& decoders() {
    static const std::vector<Decoder> table = {
        {"ASCIIHexDecode", "AHx", makeWithoutParameters<ASCIIHexStream>},
        {"ASCII85Decode", "A85", makeWithoutParameters<ASCII85Stream>},
        {"LZWDecode", "LZW", LZWStream::create},
        {"RunLengthDecode", "RL", makeWithoutParameters<RunLengthStream>},
        {"CCITTFaxDecode", "CCF", CCITTFaxStream::create},
        {"FlateDecode", "Fl", FlateStream::create},
        {"DCTDecode", "DCT", DCTStream::create},
        {"JPXDecode", nullptr, makeWithoutParameters<JPXStream>},
        {"JBIG2Decode", nullptr, JBIG2Stream::create},
    };
    return table;
}

const Decoder* findDecoder(const char* name) {
    for (const Decoder& decoder : decoders()) {
        if (strcmp(decoder.name, name) == 0) return &decoder;
        // strcmp must not be given the null that stands for a missing abbreviation, hence the
        // first test.
        if (decoder.abbreviation && strcmp(decoder.abbreviation, name) == 0) return &decoder;
    }
    return nullptr;
}

// The alternative key is asked only when the first gives null, so the long name wins when a
// dictionary has both. Without a dictionary the result is null.
void lookUp(const PdfDictionaryObject* dictionary, const char* key, const char* alternative, PdfObjectValue& out) {
    if (!dictionary) {
        out.initNull();
        return;
    }
    dictionary->valueForKey(key, out);
    if (out.isNull()) dictionary->valueForKey(alternative, out);
}

}  // namespace

// The source passes to the new stream on both paths, so the caller never gets it back. The name is
// matched exactly, in full or abbreviated form.
std::unique_ptr<Stream> Stream::createFilter(Stream* positionSource, const char* name, std::unique_ptr<Stream> source,
                                             const PdfObjectValue& parameters) {
    if (const Decoder* decoder = findDecoder(name)) {
        return decoder->make(std::move(source), parameters.dictionaryValue());
    }
    reportPdfError(PdfErrorCategory::SyntaxError, positionSource->position(), "Unknown filter '{0:s}'", name);
    return std::make_unique<EOFStream>(std::move(source));
}

// Filter may be one name or an array of names; when it is missing, the stream is returned as it
// came.
std::unique_ptr<Stream> Stream::applyFilterChain(std::unique_ptr<Stream> stream, const PdfObjectValue& dictionary) {
    const PdfDictionaryObject* streamDictionary = dictionary.dictionaryValue();
    PdfObjectValue filter;
    PdfObjectValue parameters;
    lookUp(streamDictionary, "Filter", "F", filter);
    lookUp(streamDictionary, "DecodeParms", "DP", parameters);
    if (filter.isName()) {
        // Taken before the move below, because the arguments of a call have no fixed order and
        // stream could already be empty. The pointer stays good, since each layer owns the one
        // beneath it.
        Stream* base = stream.get();
        return createFilter(base, filter.nameValue(), std::move(stream), parameters);
    }
    if (filter.isArray()) {
        Stream* base = stream.get();
        const PdfArrayObject* names = filter.arrayValue();
        const PdfArrayObject* parameterList = parameters.arrayValue();
        PdfObjectValue name;
        PdfObjectValue itemParameters;
        // The first name is applied closest to the raw bytes: for ASCII85Decode and then
        // FlateDecode, the Flate decoder reads from the ASCII85 decoder. Parameters are paired by
        // index, and each decoder gets null ones when DecodeParms is not an array.
        for (int i = 0; i < names->count(); ++i) {
            names->itemAt(i, name);
            if (parameterList) {
                parameterList->itemAt(i, itemParameters);
            } else {
                itemParameters.initNull();
            }
            if (name.isName()) {
                stream = createFilter(base, name.nameValue(), std::move(stream), itemParameters);
            } else {
                reportPdfError(PdfErrorCategory::SyntaxError, base->position(), "Bad filter name");
                // The wrapper takes ownership just as a decoder would, so the loop can go on to
                // the next name.
                stream = std::make_unique<EOFStream>(std::move(stream));
            }
        }
        return stream;
    }
    // Here Filter is neither a name nor an array: a value other than null is reported, and the
    // stream is returned undecoded.
    if (!filter.isNull()) {
        reportPdfError(PdfErrorCategory::SyntaxError, stream->position(), "Bad 'Filter' attribute in stream");
    }
    return stream;
}
