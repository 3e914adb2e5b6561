/*
 * Implements a growable byte string that keeps a NUL after its last byte and may hold NUL bytes
 * inside. Appends and inserts all end in insertBytes, which checks the arguments, grows the buffer
 * and moves the tail. The capacity is not stored but worked out from length_, so resize must run
 * while length_ still has the old value. A moved-from string has no buffer and gets a new one on
 * the next insert.
 */
#include "pdf/reader/PdfByteString.h"

#include <cstring>
#include <utility>

#include "pdf/reader/PdfMemory.h"

namespace {

constexpr int64_t kMinBlock = 8;
constexpr int64_t kMaxBlock = 1 << 20;

// Room for `length` bytes and the NUL, in blocks that grow with the string
// so that appending byte by byte reallocates rarely.
int64_t capacityFor(int64_t length) {
    // The result is above the length, which leaves room for the NUL. Length 7 gives 8, length 8
    // gives 16 and length 100 gives 128. Beyond the largest block it grows in steps of 1048576:
    // 3000000 gives three blocks, 3145728.
    int64_t block = kMinBlock;
    while (block < length && block < kMaxBlock) block <<= 1;
    return (length / block + 1) * block;
}

int checkedLength(int64_t length) {
    // INT32_MAX itself is refused too, so that length plus one for the NUL still fits an int.
    if (length < 0 || length >= INT32_MAX) throw GMemException();
    return static_cast<int>(length);
}

}  // namespace

PdfByteString::PdfByteString() {
    resize(0);
    buffer_[0] = '\0';
}

// Delegating first means the object counts as constructed, so its destructor frees the buffer if
// the append throws.
PdfByteString::PdfByteString(const char* text) : PdfByteString() {
    appendCString(text);
}

PdfByteString::PdfByteString(const char* bytes, int count) : PdfByteString() {
    if (count > 0) appendBytes(bytes, count);
}

PdfByteString::PdfByteString(const PdfByteString& other, int start, int count) : PdfByteString() {
    // A start equal to the other length is allowed and gives an empty string, since count then
    // drops to 0.
    if (start < 0 || start > other.length_ || count <= 0) return;
    if (count > other.length_ - start) count = other.length_ - start;
    appendBytes(other.data() + start, count);
}

PdfByteString::PdfByteString(const PdfByteString& other) : PdfByteString() {
    appendString(other);
}

PdfByteString::PdfByteString(PdfByteString&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)), length_(std::exchange(other.length_, 0)) {}

PdfByteString& PdfByteString::operator=(const PdfByteString& other) {
    if (this != &other) {
        // Copying before touching this string leaves it unchanged if the copy throws.
        PdfByteString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PdfByteString& PdfByteString::operator=(PdfByteString&& other) noexcept {
    if (this != &other) {
        free(buffer_);
        buffer_ = std::exchange(other.buffer_, nullptr);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

PdfByteString::~PdfByteString() {
    free(buffer_);
}

void PdfByteString::resize(int newLength) {
    const int64_t capacity = capacityFor(newLength);
    if (!buffer_) {
        buffer_ = static_cast<char*>(checkedAlloc(capacity));
        buffer_[0] = '\0';
    } else if (capacity != capacityFor(length_)) {
        // Reached only when the block size changes: going from 8 to 15 bytes stays at 16, going to
        // 16 bytes moves to 32.
        buffer_ = static_cast<char*>(checkedRealloc(buffer_, capacity));
    }
}

PdfByteString& PdfByteString::appendChar(char byte) {
    return appendBytes(&byte, 1);
}

PdfByteString& PdfByteString::appendString(const PdfByteString& other) {
    return insertBytes(length_, other.data(), other.length_);
}

PdfByteString& PdfByteString::appendCString(const char* text) {
    if (!text) return *this;
    return appendBytes(text, checkedLength(static_cast<int64_t>(strlen(text))));
}

PdfByteString& PdfByteString::appendBytes(const char* bytes, int count) {
    return insertBytes(length_, bytes, count);
}

PdfByteString& PdfByteString::insertChar(int position, char byte) {
    return insertBytes(position, &byte, 1);
}

PdfByteString& PdfByteString::insertString(int position, const PdfByteString& other) {
    return insertBytes(position, other.data(), other.length_);
}

PdfByteString& PdfByteString::insertCString(int position, const char* text) {
    if (!text) return *this;
    return insertBytes(position, text, checkedLength(static_cast<int64_t>(strlen(text))));
}

PdfByteString& PdfByteString::insertBytes(int position, const char* bytes, int count) {
    // A bad position or an empty count is ignored without an error, and the string stays as it
    // was.
    if (count <= 0 || position < 0 || position > length_) return *this;
    if (buffer_ && bytes >= buffer_ && bytes < buffer_ + length_) {
        // The bytes lie in this string's own buffer, which is about to move.
        const PdfByteString copy(bytes, count);
        return insertBytes(position, copy.data(), count);
    }
    // The sum is made in 64 bits, so two large ints cannot wrap before the check.
    const int newLength = checkedLength(static_cast<int64_t>(length_) + count);
    resize(newLength);
    // The tail moves up before the new bytes go in: inserting 2 bytes at 1 in "abcd" shifts "bcd"
    // to offset 3. The ranges can overlap, hence memmove.
    memmove(buffer_ + position + count, buffer_ + position, length_ - position);
    memcpy(buffer_ + position, bytes, count);
    length_ = newLength;
    buffer_[length_] = '\0';
    return *this;
}

PdfByteString& PdfByteString::deleteRange(int position, int count) {
    if (position < 0 || count <= 0 || position > length_) return *this;
    if (count > length_ - position) count = length_ - position;
    if (count == 0) return *this;
    const int newLength = length_ - count;
    // The tail moves down before resize, because shrinking first could cut it off.
    memmove(buffer_ + position, buffer_ + position + count, length_ - position - count);
    resize(newLength);
    length_ = newLength;
    buffer_[length_] = '\0';
    return *this;
}

PdfByteString& PdfByteString::clear() {
    free(buffer_);
    // With a null buffer, resize takes its allocating path and returns to the smallest block of 8
    // bytes.
    buffer_ = nullptr;
    length_ = 0;
    resize(0);
    return *this;
}

PdfByteString& PdfByteString::lowerCase() {
    for (int i = 0; i < length_; ++i) {
        // Only ASCII letters change; bytes from 0x80 up are left alone.
        if (buffer_[i] >= 'A' && buffer_[i] <= 'Z') buffer_[i] = static_cast<char>(buffer_[i] + 32);
    }
    return *this;
}

PdfByteString& PdfByteString::upperCase() {
    for (int i = 0; i < length_; ++i) {
        if (buffer_[i] >= 'a' && buffer_[i] <= 'z') buffer_[i] = static_cast<char>(buffer_[i] - 32);
    }
    return *this;
}

int PdfByteString::compareTo(const PdfByteString& other) const {
    return compareToCString(other.data());
}

int PdfByteString::compareToCString(const char* text) const {
    if (!text) return 1;
    const char* mine = data();
    for (int i = 0; i < length_; ++i) {
        if (text[i] == '\0') return 1;
        // Bytes compare as signed values, so 0xE9 (-23) sorts before 'a' (97).
        const int difference = static_cast<signed char>(mine[i]) - static_cast<signed char>(text[i]);
        if (difference != 0) return difference;
    }
    // Every byte of this string matched, so a longer text makes this one the smaller: "ab" against
    // "abc" gives -1.
    return text[length_] != '\0' ? -1 : 0;
}

int PdfByteString::compareToCStringN(const char* text, int count) const {
    if (!text || count <= 0) return 0;
    const char* mine = data();
    int i = 0;
    for (; i < length_ && text[i] != '\0' && i < count; ++i) {
        const int difference = static_cast<signed char>(mine[i]) - static_cast<signed char>(text[i]);
        if (difference != 0) return difference;
    }
    if (count > length_) return -1;
    return text[i] != '\0' ? 1 : 0;
}

const char* PdfByteString::findCString(const char* text) const {
    if (!text || text[0] == '\0') return nullptr;
    const size_t textLength = strlen(text);
    if (textLength > static_cast<size_t>(length_)) return nullptr;
    const char* mine = data();
    for (size_t i = 0; i + textLength <= static_cast<size_t>(length_); ++i) {
        // memcmp looks past NUL bytes inside this string, where strstr would stop. The result
        // points into the buffer and holds only until the string is next changed.
        if (memcmp(mine + i, text, textLength) == 0) return mine + i;
    }
    return nullptr;
}
