// Turns the bytes of one stream, or of a list of content streams read one
// after another, into tokens.
#pragma once

#include <string>

#include "pdf/reader/PdfObjectValue.h"

class PdfTokenReader {
public:
    // Strings and names longer than this are cut (the rest is read and
    // dropped, with a report): no sound file comes near.
    static constexpr int kMaxStringLength = 64 << 20;
    static constexpr int kMaxNameLength = 64 << 10;
    // Command tokens are cut at this many bytes.
    static constexpr int kMaxCommandLength = 127;

    // A Stream, or an Array whose items resolve to streams through `table`;
    // the reader keeps its own reference. Items that are not streams are
    // reported and skipped.
    PdfTokenReader(PdfReferenceResolver* table, const PdfObjectValue& object);
    // Takes the stream over.
    explicit PdfTokenReader(std::unique_ptr<Stream> stream);
    PdfTokenReader(const PdfTokenReader&) = delete;
    PdfTokenReader& operator=(const PdfTokenReader&) = delete;
    ~PdfTokenReader();

    // The next byte, moving on to the next stream of the list at the end of
    // one; −1 when the list is exhausted (its last stream stays current).
    int readChar();
    // The next byte of the current stream only, so that names, numbers and
    // commands end with their stream.
    int peekChar();
    void readToken(PdfObjectValue& out);
    // Reads up to and including the next LF, CR or CR LF.
    void skipToNextLine();
    // Position in the current stream; −1 when there is none.
    int64_t position();
    // Null only when the list holds no stream at all.
    Stream* currentStream() const { return current_.streamValue(); }

    // The file format's white space (NUL included) and delimiters, which
    // every reader of the file's syntax, and of the PostScript-like
    // programs it embeds, splits tokens by.
    static bool isWhiteSpace(int c);
    static bool isDelimiter(int c);

private:
    bool openStreamFrom(int index);
    void readTokenUnguarded(PdfObjectValue& out);
    void readLiteralString(PdfObjectValue& out);
    void readHexString(PdfObjectValue& out);
    void readName(PdfObjectValue& out);
    void readNumber(int first, PdfObjectValue& out);
    void readCommand(int first, PdfObjectValue& out);
    void appendStringByte(int c, int maxLength, const char* what);

    PdfReferenceResolver* table_ = nullptr;
    PdfObjectValue list_;  // Array of streams
    int listIndex_ = 0;
    PdfObjectValue current_;  // Stream, or None when the list holds none
    std::string token_;       // the token being collected, reused
    bool tooLongReported_ = false;
};
