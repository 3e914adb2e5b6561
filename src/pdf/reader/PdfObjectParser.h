// Builds PdfObjectValues from tokens: arrays, dictionaries, indirect
// references, stream objects with their decoding chain, strings decrypted
// for their object, and the inline-image protocol of content streams.
#pragma once

#include <memory>

#include "pdf/reader/PdfObjectValue.h"

class PdfTokenReader;
struct PdfFileKey;

class PdfObjectParser {
public:
    // With a null table references stay unresolved and stream lengths must
    // be direct. Reads the first two tokens.
    PdfObjectParser(PdfReferenceResolver* table, std::unique_ptr<PdfTokenReader> reader, bool allowStreams);
    PdfObjectParser(const PdfObjectParser&) = delete;
    PdfObjectParser& operator=(const PdfObjectParser&) = delete;
    ~PdfObjectParser();

    // The next object. `simpleOnly` reads one token-level value. With a key,
    // strings and streams are decrypted for object (number, generation).
    // `recursion` is the depth of the fetch chain that led here. Never
    // throws: an object that cannot be built becomes Error.
    void readObject(PdfObjectValue& out, bool simpleOnly = false, const PdfFileKey* key = nullptr, int objectNumber = 0,
                    int generation = 0, int recursion = 0);

    PdfTokenReader& tokenReader() const { return *reader_; }
    // After the command "ID" has been returned, the caller reads the inline
    // image's data itself from this stream; the next readObject lexes afresh
    // after it.
    Stream* currentStream() const;
    int64_t position() const;

private:
    void readObjectAt(PdfObjectValue& out, bool simpleOnly, const PdfFileKey* key, int objectNumber, int generation,
                      int depth);
    void readArray(PdfObjectValue& out, const PdfFileKey* key, int objectNumber, int generation, int depth);
    void readDictionary(PdfObjectValue& out, const PdfFileKey* key, int objectNumber, int generation, int depth);
    void skipNestedObject();
    void takeSimpleValue(PdfObjectValue& out, const PdfFileKey* key, int objectNumber, int generation);
    void decryptString(PdfObjectValue& value, const PdfFileKey& key, int objectNumber, int generation);
    bool readStreamBody(PdfObjectValue& dictionary, const PdfFileKey* key, int objectNumber, int generation, int depth);
    int64_t locateStreamData(int64_t start, const PdfObjectValue& length);
    int64_t findStreamDataEnd(int64_t start, int64_t& keywordPosition);
    int64_t searchEndstream(int64_t start);
    int64_t trimEndOfLine(int64_t start, int64_t keywordPosition);
    void restartTokensAt(int64_t position, int direction = 0);
    void shift();

    PdfReferenceResolver* table_;
    std::unique_ptr<PdfTokenReader> reader_;
    bool allowStreams_;
    PdfObjectValue first_;
    PdfObjectValue second_;
    int inlineImage_ = 0;
    bool depthReported_ = false;
};
