// The fixed-size text fields of the property records: always NUL-terminated,
// cut at a UTF-8 character boundary when the text does not fit.
#pragma once

#include <cstddef>
#include <cstring>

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
