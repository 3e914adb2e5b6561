// The reader's byte string: any bytes, NUL included, always followed by one
// NUL in its buffer, with the brace formatter that every reader message uses.
#pragma once

#include <cstdarg>
#include <cstdint>

class PdfByteString {
public:
    PdfByteString();
    // A null or empty text gives an empty string.
    explicit PdfByteString(const char* text);
    // A negative count gives an empty string.
    PdfByteString(const char* bytes, int count);
    // Bytes start .. start+count−1 of `other`, cut to what it holds; empty
    // when start lies outside it.
    PdfByteString(const PdfByteString& other, int start, int count);
    PdfByteString(const PdfByteString& other);
    PdfByteString(PdfByteString&& other) noexcept;
    PdfByteString& operator=(const PdfByteString& other);
    PdfByteString& operator=(PdfByteString&& other) noexcept;
    ~PdfByteString();

    int length() const { return length_; }
    // The bytes followed by a NUL; valid until the string changes.
    const char* data() const { return buffer_ ? buffer_ : ""; }
    unsigned char byteAt(int index) const { return static_cast<unsigned char>(buffer_[index]); }

    PdfByteString& appendChar(char byte);
    PdfByteString& appendString(const PdfByteString& other);
    PdfByteString& appendCString(const char* text);
    PdfByteString& appendBytes(const char* bytes, int count);

    // Appends the expansion of a brace format: "{index:type}" placeholders
    // with the types d x o b (with the prefixes u, l, ul, ll, ull), f, g, c,
    // s (C text), t (PdfByteString*), w (spaces); "{{" and "}}" escape. A
    // malformed placeholder ends the expansion there.
    PdfByteString& appendFormat(const char* format, ...);
    PdfByteString& appendFormatArgs(const char* format, va_list args);
    static PdfByteString format(const char* format, ...);

    // Insert before the byte at position (0 .. length).
    PdfByteString& insertChar(int position, char byte);
    PdfByteString& insertString(int position, const PdfByteString& other);
    PdfByteString& insertCString(int position, const char* text);
    PdfByteString& deleteRange(int position, int count);
    PdfByteString& clear();
    PdfByteString& lowerCase();
    PdfByteString& upperCase();

    // Byte comparisons with the bytes taken as signed 8-bit values; the other
    // side is read as a NUL-terminated text.
    int compareTo(const PdfByteString& other) const;
    int compareToCString(const char* text) const;
    // Compares at most `count` bytes: 0 when this string begins with a text of
    // exactly `count` bytes.
    int compareToCStringN(const char* text, int count) const;
    // The first occurrence of the text inside the buffer, or null.
    const char* findCString(const char* text) const;

private:
    void resize(int newLength);
    PdfByteString& insertBytes(int position, const char* bytes, int count);

    char* buffer_ = nullptr;
    int length_ = 0;
};
