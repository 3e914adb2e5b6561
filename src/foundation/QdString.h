// QdString: the engine's UTF-8 text object.
//
// It owns a NUL-terminated byte buffer (null for a string that never held
// text), its byte length, and a character count computed on first use. Byte
// positions are used unless an operation says it counts characters. Factories
// and operations that derive a new string answer it autoreleased; init...
// operations fill a freshly constructed string and answer it.
//
// Formatting always uses the C locale, so the text never depends on the
// user's locale.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"

class QdArray;
class QdCharacterSet;

// Options of rangeOfCharacterFromSet.
enum : uint32_t {
    QdCaseInsensitiveSearch = 1,
    // Skips the text's first character (which still counts in the index).
    QdSkipFirstCharacterSearch = 4,
};

// Code pages of the wide-text conversions: 0 and 65001 are UTF-8, any other
// is the iconv code page "CP<n>".
enum : int32_t {
    QdCodePageDefault = 0,
    QdCodePageUTF8 = 65001,
};

class QdString : public QdObject {
public:
    // The longest text a string holds; longer appends are refused.
    static constexpr int32_t kMaxByteLength = 0x7FEFFFFF;

    QdString();

    // Construction, on a freshly made string.
    QdString* initWithBytes(int32_t count, const char* bytes);
    QdString* initWithString(const QdString* other);
    // Like initWithString, but always with a buffer.
    QdString* initCopy(const QdString* other);
    QdString* initWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    QdString* initStringWithWideString(const char16_t* wide, int32_t codePage);

    // Factories, autoreleased.
    static QdString* stringWithUTF8String(const char* text);
    static QdString* stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static QdString* stringByAppendingFormat(const QdString* string, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static QdString* stringWithWideString(const char16_t* wide, int32_t codePage);

    // Changing the text in place.
    void appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void appendFormatV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    // Appends up to `count` bytes, stopping at a NUL; a negative count appends
    // up to the NUL.
    void appendBytes(const char* bytes, int32_t count);
    QdString* setString(const QdString* other);
    // Makes the buffer fit n bytes and a terminator, keeping the text that
    // fits; the byte length is the caller's to set.
    void resizeBuffer(int32_t n);
    // Sets the byte length after the caller wrote into mutableBuffer(),
    // growing the buffer when needed, and writes the terminator.
    void setByteLength(int32_t n);

    // Storage.
    int32_t byteLength() const { return byteLength_; }
    const char* buffer() const { return buffer_; }
    char* mutableBuffer() { return buffer_; }
    // The text; never null ("" without a buffer).
    const char* UTF8String() const { return buffer_ ? buffer_ : ""; }
    bool hasText() const { return buffer_ && byteLength_ > 0; }
    // S(n): the buffer size for a byte length n.
    static int32_t bufferSizeForLength(int32_t n);

    // Reading.
    // Characters of the text, counted once and kept until the text changes.
    int32_t length() const;
    // UTF-16 with a 16-bit terminator, freed by the caller with free(); null
    // for an empty or unconvertible text.
    char16_t* copyUTF16String() const;
    // The whole content of a file up to its first NUL, with CR LF read as LF;
    // owned by the caller; null when it cannot be opened.
    static QdString* createWithContentsOfFile(const QdString* path);
    // Calls `callback` once per line of a text file, without its line end
    // (LF or CR LF) and, on the first line, without a UTF-8 byte-order mark.
    static void readTextFileLines(const char* path, void* context, void (*callback)(void* context, const char* line));

    // Comparing and searching.
    int32_t compare(const char* text) const;
    bool isEqualToCString(const char* text) const;
    bool isEqualToString(const QdString* other) const;
    QdRange rangeOfString(const char* text, int32_t offset) const;
    bool containsString(const char* text) const;
    // {character index, 1} of the first character in the set.
    QdRange rangeOfCharacterFromSet(const QdCharacterSet* set, uint32_t options) const;
    int32_t indexOfCharacter(char byte) const;
    int32_t lastIndexOfCharacter(char byte) const;

    // Cutting; new autoreleased strings.
    QdString* subString(int32_t index, int32_t length) const;
    QdString* prefixOfLength(int32_t n) const;
    // The last n bytes; the whole text when it is shorter.
    QdString* suffixOfLength(int32_t n) const;
    QdString* substringWithRange(int32_t start, int32_t length) const;
    QdString* substringWithCharacterRange(int32_t start, int32_t length) const;
    QdString* substringFromCharacterIndex(int32_t index) const;
    QdString* substringToCharacterIndex(int32_t n) const;
    // The leading word, or the first character when it is a separator or a
    // character of three or more bytes; null for a string without text.
    QdString* leadingWord() const;

    // ASCII case mapping; new autoreleased strings.
    QdString* uppercaseString() const;
    QdString* lowercaseString() const;

    // Paths; backslashes are read as "/"; new autoreleased strings.
    QdString* lastPathComponent() const;
    QdString* stringByDeletingLastPathComponent() const;
    QdString* stringByAppendingPathComponent(const QdString* component) const;
    // The text before the last "." anywhere in the path.
    QdString* stringByDeletingPathExtension() const;
    QdString* stringByAppendingPathExtension(const QdString* extension) const;
    // A path at which nothing exists: the path itself, or "%s (%d).%s" with
    // the file name's extension, or "%s%d" when the file name has none.
    QdString* uniqueFilePath() const;

    // Splitting and replacing.
    // Autoreleased array of the pieces between separators.
    QdArray* componentsSeparatedByString(const QdString* separator) const;
    void replaceOccurrencesOfString(const char* target, const char* replacement);

    // Tests.
    bool isWhitespaceOnly() const;
    bool isNumeric() const;
    bool isMostlyMultibyte() const;

    // QdObject.
    QdObject* copy() const override;
    const char* className() const override;

protected:
    ~QdString() override;

private:
    // Makes room for n bytes and a terminator; false (state unchanged) when
    // the size is impossible or memory runs out.
    bool reserve(int32_t n);
    // Appends exactly `count` bytes; false (text unchanged) when they do not fit.
    bool appendRaw(const char* bytes, int32_t count);
    void appendWide(const char16_t* wide, int32_t codePage);
    // A new autoreleased string of exactly these bytes.
    static QdString* autoreleasedWithBytes(const char* bytes, size_t count);

    int32_t byteLength_ = 0;
    char* buffer_ = nullptr;
    int32_t bufferSize_ = 0;
    mutable int32_t characterCount_ = -1;
};

// Characters of a UTF-8 text as QdString counts them.
int32_t CountUtf8Chars(const char* text);

// A new string of exactly these bytes, owned by the handle rather than a
// pool, so that it can be made outside one.
QdRef<QdString> makeOwnedString(std::string_view bytes);

// The text as UTF-16 from a code page; empty for a null string, one without
// text, or one that needs more than 10,240 units with its terminator.
std::u16string wideStringFromString(const QdString* string, int32_t codePage);

bool fileExistsAtPath(const QdString* path, bool* isDirectory = nullptr);
bool ensureDirectoryAtPath(const QdString* path);
// The running program's folder followed by `relativePath` (which starts with
// "/"); autoreleased.
QdString* pathInProgramFolder(const QdString* relativePath, int32_t codePage = QdCodePageUTF8);
