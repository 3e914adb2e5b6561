// Random-access reads over a byte source that can only go forward, such as
// a decoding stream: the font-file identifier looks at a few scattered
// places near the start of an embedded file without decoding all of it.
#pragma once

#include <cstdint>

// The next byte (0 to 255), or −1 at the end of the data.
using FontByteSource = int (*)(void* data);

// Failed reads answer false (or −1 for a byte) and leave the value alone.
class Reader {
public:
    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    virtual ~Reader() = default;

    virtual int getByte(int pos) = 0;
    virtual bool getU16BE(int pos, int& value) = 0;
    // The first byte is sign-extended: 0x80000000 and up come out negative.
    virtual bool getS32BE(int pos, int& value) = 0;
    virtual bool getU32LE(int pos, uint32_t& value) = 0;
    // 1 to 4 bytes.
    virtual bool getUVarBE(int pos, int size, uint32_t& value) = 0;
    // True when the bytes at pos are the text (without its NUL).
    virtual bool cmp(int pos, const char* text) = 0;
};

// Keeps a window of kWindowSize bytes. A read before the window's start
// fails, since the source cannot go back; a read beyond it moves the window
// forward, keeping what it already holds from that position on. Reads never
// reach past `limit` bytes of the source.
class StreamReader : public Reader {
public:
    static constexpr int kWindowSize = 1024;

    StreamReader(FontByteSource source, void* data, int limit);

    int getByte(int pos) override;
    bool getU16BE(int pos, int& value) override;
    bool getS32BE(int pos, int& value) override;
    bool getU32LE(int pos, uint32_t& value) override;
    bool getUVarBE(int pos, int size, uint32_t& value) override;
    bool cmp(int pos, const char* text) override;

private:
    // Makes pos .. pos + count − 1 available in the window.
    bool fill(int pos, int count);
    bool skipTo(int pos);
    const uint8_t* at(int pos) const { return window_ + (pos - windowStart_); }

    FontByteSource source_;
    void* data_;
    int limit_;
    uint8_t window_[kWindowSize];
    int windowStart_ = 0;
    int windowFill_ = 0;
};
