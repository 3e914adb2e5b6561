// QdDeflateEncoder: raw deflate data written into an open file, so that the
// thread that writes a part also compresses it and the zip writer only copies
// the bytes into the archive.
//
// What an encoder writes is a segment: it ends on a byte boundary, after an
// empty stored block, and carries no final block. Segments join by plain
// concatenation into one deflate stream, as no match of a segment reaches
// back before its own start (or before the dictionary it was given, which
// must then be what precedes it); the zip writer ends the stream. Beside the
// bytes, the encoder keeps the CRC-32 and the length of what it took in,
// which the archive records for the entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// What a deflated segment holds once inflated: its CRC-32 (the ZIP one) and
// its length in bytes.
struct QdDeflatedContent {
    uint32_t crc = 0;
    uint64_t size = 0;

    // The content of this one followed by `next`.
    void append(const QdDeflatedContent& next);
};

class QdDeflateEncoder {
public:
    // The compression level of every segment and of the zip writer.
    static constexpr int kLevel = 8;

    // Writes into `output`, which the caller keeps open and closes.
    explicit QdDeflateEncoder(FILE* output);
    ~QdDeflateEncoder();
    QdDeflateEncoder(const QdDeflateEncoder&) = delete;
    QdDeflateEncoder& operator=(const QdDeflateEncoder&) = delete;

    // The bytes that come right before this segment in the stream it will
    // join (at most the last 32 KiB count): matches may reach into them,
    // which makes the segment smaller but valid only after those bytes.
    // Before the first write only; false otherwise or when refused.
    bool setDictionary(const void* bytes, size_t length);
    // Compresses the bytes; false once anything failed (the compressor could
    // not start, or a write to the file was short).
    bool write(const void* bytes, size_t length);
    // Compresses the source from its current position to its end; false on
    // a failed read, or as write() fails.
    bool writeFileContents(FILE* source);
    // Copies, from the source's current position to its end, a segment
    // another encoder wrote, whose inflated content is `content`: it comes
    // after everything written so far, which is flushed first.
    bool appendSegment(FILE* source, const QdDeflatedContent& content);
    // Flushes what is pending to a byte boundary, so that the file holds one
    // complete segment; more may be written after it. The compressor's memory
    // is given back until more input comes.
    bool finish();

    // Everything taken in so far, written or appended.
    const QdDeflatedContent& content() const { return content_; }
    bool hasFailed() const { return failed_; }

private:
    class Stream;

    // The compressor, made when input comes; false when it cannot be.
    bool ensureStream();
    void releaseStream();
    // Compresses the collected input with the flush mode given.
    bool compress(int flush);
    bool writeOutput(const unsigned char* bytes, size_t length);

    FILE* output_;
    std::unique_ptr<Stream> stream_;
    // Writers hand over a few bytes at a time; the compressor takes them in
    // blocks, which costs far less per byte.
    std::vector<unsigned char> input_;
    std::vector<unsigned char> outputBuffer_;
    QdDeflatedContent content_;
    // Input went into the compressor since the last flush.
    bool hasHistory_ = false;
    bool failed_ = false;
};
