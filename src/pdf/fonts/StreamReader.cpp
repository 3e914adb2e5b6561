/*
 * Turns scattered reads into forward pulls on the byte source. Each getter first calls fill, which
 * checks the position, moves the window and pulls in missing bytes, and then decodes through at,
 * which checks nothing itself. A pointer from at holds only until the next fill, which may shift
 * the window.
 */
#include "pdf/fonts/StreamReader.h"

#include <cstring>

namespace {

// INT_MAX less the 1024 bytes of a window, so neither pos + count nor windowStart_ + kWindowSize
// can overflow an int.
constexpr int kLastWindowStart = 0x7FFFFBFF;

}  // namespace

StreamReader::StreamReader(FontByteSource source, void* data, int limit)
    : source_(source), data_(data), limit_(limit) {}

bool StreamReader::fill(int pos, int count) {
    if (pos < 0 || count < 0 || count > kWindowSize || pos > kLastWindowStart || pos < windowStart_ ||
        pos > limit_ - count) {
        return false;
    }
    // A window full from 0 to 1023, asked for 4 bytes at 1022, keeps 2 bytes, starts at 1022 and
    // pulls in 2 more.
    if (pos + count > windowStart_ + kWindowSize) {
        const int buffered = windowStart_ + windowFill_;
        if (pos < buffered) {
            const int kept = buffered - pos;
            // Old and new places may overlap, hence memmove; at(pos) still needs the old
            // windowStart_, which changes only afterwards.
            memmove(window_, at(pos), static_cast<size_t>(kept));
            windowFill_ = kept;
            windowStart_ = pos;
        } else if (!skipTo(pos)) {
            return false;
        }
    }
    while (windowStart_ + windowFill_ < pos + count) {
        const int byte = source_(data_);
        // Bytes stored before the data ended stay counted in windowFill_, so a shorter read at the
        // same place can still succeed.
        if (byte < 0) return false;
        window_[windowFill_++] = static_cast<uint8_t>(byte);
    }
    return true;
}

// Reads and drops the bytes between the window's end and pos, which then
// starts an empty window.
bool StreamReader::skipTo(int pos) {
    for (int next = windowStart_ + windowFill_; next < pos; ++next) {
        if (source_(data_) < 0) return false;
    }
    windowStart_ = pos;
    windowFill_ = 0;
    return true;
}

int StreamReader::getByte(int pos) {
    return fill(pos, 1) ? *at(pos) : -1;
}

bool StreamReader::getU16BE(int pos, int& value) {
    if (!fill(pos, 2)) return false;
    const uint8_t* bytes = at(pos);
    value = (bytes[0] << 8) | bytes[1];
    return true;
}

bool StreamReader::getS32BE(int pos, int& value) {
    uint32_t unsignedValue;
    if (!getUVarBE(pos, 4, unsignedValue)) return false;
    value = static_cast<int32_t>(unsignedValue);
    return true;
}

bool StreamReader::getU32LE(int pos, uint32_t& value) {
    if (!fill(pos, 4)) return false;
    const uint8_t* bytes = at(pos);
    // Widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit an int.
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool StreamReader::getUVarBE(int pos, int size, uint32_t& value) {
    if (size < 1 || size > 4 || !fill(pos, size)) return false;
    const uint8_t* bytes = at(pos);
    uint32_t result = 0;
    for (int i = 0; i < size; ++i) result = (result << 8) | bytes[i];
    value = result;
    return true;
}

bool StreamReader::cmp(int pos, const char* text) {
    const size_t count = strlen(text);
    // The length is compared as size_t before it is narrowed to the int that fill takes.
    if (count > static_cast<size_t>(kWindowSize) || !fill(pos, static_cast<int>(count))) return false;
    return memcmp(at(pos), text, count) == 0;
}
