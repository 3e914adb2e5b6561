// QdString: the engine's UTF-8 text object.
//
// It owns a NUL-terminated byte buffer (null for a string that never held
// text), its byte length, and a character count computed on first use. Byte
// positions are used unless an operation says it counts characters. Factories
// and operations that derive a new string answer it autoreleased; init...
// operations fill a freshly constructed string and answer it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "QdGeometry.h"
#include "QdObject.h"

class QdArray;
class QdCharacterSet;

// Options of rangeOfCharacterFromSet.
enum : uint32_t {
    QdCaseInsensitiveSearch = 1,
    QdSkipFirstCharacterSearch = 4,
};

// Code pages of the wide-text conversions.
enum : int32_t {
    QdCodePageDefault = 0,
    QdCodePageUTF8 = 65001,
};

class QdString : public QdObject {
public:
    QdString();

    // Construction, on a freshly made string.
    QdString* initWithBytes(int32_t count, const char* bytes);
    QdString* initWithString(const QdString* other);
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
    void appendBytes(const char* bytes, int32_t count);
    QdString* setString(const QdString* other);
    // Makes the buffer fit n bytes and a terminator, keeping the text that
    // fits; the byte length is the caller's to set.
    void resizeBuffer(int32_t n);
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
    int32_t length();
    // UTF-16LE with a 16-bit terminator, freed by the caller with free();
    // null for an empty or unconvertible text.
    char16_t* copyUTF16String() const;
    // The whole content of a file; owned by the caller; null when it cannot
    // be opened.
    static QdString* createWithContentsOfFile(const QdString* path);
    // Calls `callback` once per line of a UTF-8 text file.
    static void readTextFileLines(const char* path, void* context, void (*callback)(void* context, const char* line));

    // Comparing and searching.
    int32_t compare(const char* text) const;
    bool isEqualToCString(const char* text) const;
    bool isEqualToString(const QdString* other) const;
    QdRange rangeOfString(const char* text, int32_t offset) const;
    bool containsString(const char* text) const;
    QdRange rangeOfCharacterFromSet(const QdCharacterSet* set, uint32_t options) const;
    int32_t indexOfCharacter(char byte) const;
    int32_t lastIndexOfCharacter(char byte) const;

    // Cutting; new autoreleased strings.
    QdString* subString(int32_t index, int32_t length) const;
    QdString* prefixOfLength(int32_t n) const;
    QdString* suffixOfLength(int32_t n) const;
    QdString* substringWithRange(int32_t start, int32_t length) const;
    QdString* substringWithCharacterRange(int32_t start, int32_t length);
    QdString* substringFromCharacterIndex(int32_t index);
    QdString* substringToCharacterIndex(int32_t n);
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
    QdString* stringByDeletingPathExtension() const;
    QdString* stringByAppendingPathExtension(const QdString* extension) const;
    // A path at which nothing exists: the path itself, or "%s (%d).%s".
    QdString* uniqueFilePath() const;

    // Splitting and replacing.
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
    void appendRaw(const char* bytes, int32_t count);

    int32_t byteLength_ = 0;
    char* buffer_ = nullptr;
    int32_t characterCount_ = -1;
};

// Characters of a UTF-8 text as QdString counts them.
int32_t CountUtf8Chars(const char* text);

// The text as UTF-16 in a code page (65001 is UTF-8); empty for a null string,
// one without text, or one longer than 10,240 units with its terminator.
std::u16string wideStringFromString(const QdString* string, int32_t codePage);

bool fileExistsAtPath(const QdString* path, bool* isDirectory = nullptr);
bool ensureDirectoryAtPath(const QdString* path);
// The running program's folder followed by `relativePath` (which starts with
// "/"); autoreleased.
QdString* pathInProgramFolder(const QdString* relativePath, int32_t codePage = QdCodePageUTF8);
