// The fixed-size text fields of the property records: always NUL-terminated,
// cut at a UTF-8 character boundary when the text does not fit.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies the longest prefix of `text` (null as empty) that fits `capacity`
// bytes with its terminator and does not end inside a UTF-8 sequence.
inline void copyRecordText(char* field, size_t capacity, const char* text) {
    if (capacity == 0) return;
    size_t length = text ? strnlen(text, capacity) : 0;
    if (length >= capacity) {
        length = capacity - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    if (length > 0) memcpy(field, text, length);
    field[length] = '\0';
}

template <size_t N>
void setRecordText(char (&field)[N], const char* text) {
    copyRecordText(field, N, text);
}

// A name field holds what a field of this many bytes would: at most 127
// bytes of text.
inline constexpr size_t kRecordNameCapacity = 128;

// The one empty name: every empty name field points here.
inline constexpr char kEmptyRecordName[1] = "";

// The unique, never freed copy of `text` among the names of the process:
// equal texts answer the same address.
const char* internRecordName(std::string_view text);

// A font name field of the property records. Pages make a record for every
// character they show, so a record holds its names as addresses of shared,
// immutable texts rather than as bytes of its own: it copies in a few words,
// and two names of equal text have equal addresses, so comparing records
// byte for byte still compares the names. Reads as the NUL-terminated text.
class QdRecordName {
public:
    operator const char*() const { return text_; }

    // The longest prefix of `text` (null as empty) that a field of
    // kRecordNameCapacity bytes holds, cut as copyRecordText cuts it.
    void assign(const char* text);

private:
    const char* text_ = kEmptyRecordName;
};

inline void setRecordText(QdRecordName& field, const char* text) {
    field.assign(text);
}
