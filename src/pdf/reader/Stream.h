// The byte sources of the reader: base streams over the file, a memory
// buffer or the bytes that follow an inline image header, and the decoding
// filters stacked on them.
#pragma once

#include <cstdint>
#include <memory>

class BaseStream;
class PdfByteString;
class PdfDictionaryObject;
class PdfObjectValue;
struct PdfFileKey;

enum class StreamKind {
    File = 0,
    ASCIIHex = 1,
    ASCII85 = 2,
    LZW = 3,
    RunLength = 4,
    CCITTFax = 5,
    DCT = 6,
    Flate = 7,
    JBIG2 = 8,
    JPX = 9,
    Other = 10,
};

// Reference-counted (1 at construction, not atomic: one document, one
// thread). A PdfObjectValue of kind Stream holds one reference and deletes
// the stream with the last one. A filter owns its source outright, so the top
// of a chain owns the whole chain.
//
// Readers call restart before the first byte and may call closeStream when
// done; readChar and peekChar answer −1 for ever once the data ends.
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    int incRef() { return ++referenceCount_; }
    int decRef() { return --referenceCount_; }

    virtual StreamKind streamKind() const = 0;
    virtual void restart() = 0;
    virtual void closeStream();
    virtual int readChar() = 0;
    virtual int peekChar() = 0;
    // The undecoded byte; only the row predictor asks its source for it.
    virtual int getRawChar();
    // Up to `count` bytes; the number delivered (0 for a count of 0 or less).
    virtual int readBlock(uint8_t* buffer, int count);
    // One line without its terminator (LF, CR or CR LF), NUL-terminated, at
    // most size − 1 bytes; null at the end of the data or for a size below 1.
    virtual char* readLine(char* buffer, int size);
    // Byte position in the underlying file or buffer.
    virtual int64_t position() = 0;
    // Repositions a base stream: from the start for a direction of 0 or
    // more, back from the end for a negative one.
    virtual void setPos(int64_t position, int direction) = 0;
    // The decoding chain as PostScript filter syntax, or null when it cannot
    // be expressed at that language level.
    virtual std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent);
    virtual bool isBinaryContent(bool last) = 0;
    // The base stream at the bottom of the chain.
    virtual BaseStream* rootStream() = 0;
    // The stream below all decoding filters: decrypted, still encoded.
    virtual Stream* rawStream() = 0;
    // Borrowed; null when the stream has no dictionary.
    virtual PdfDictionaryObject* streamDict() = 0;
    virtual bool isEncodingFilter() const;
    // Filled only by the JPEG 2000 decoder.
    virtual void imageParameters(int& bitsPerComponent, int& colorSpaceMode);
    // The source of a filter; null for base streams.
    virtual Stream* innerStream();

    // The decoding chain named by the dictionary's Filter (or F) entry with
    // DecodeParms (or DP), built over `stream`; the stream itself when there
    // is nothing to apply. May throw GMemException while building.
    static std::unique_ptr<Stream> applyFilterChain(std::unique_ptr<Stream> stream, const PdfObjectValue& dictionary);
    // The decoder for one filter name, owning `source`; an EOFStream with a
    // report for a name it does not know. `positionSource` gives the position
    // of reports.
    static std::unique_ptr<Stream> createFilter(Stream* positionSource, const char* name,
                                                std::unique_ptr<Stream> source, const PdfObjectValue& parameters);
    // The decryption of one object's bytes, put directly on its raw stream.
    static std::unique_ptr<Stream> createDecryptFilter(std::unique_ptr<Stream> source, const PdfFileKey& key,
                                                       int objectNumber, int generation);

private:
    int referenceCount_ = 1;
};
