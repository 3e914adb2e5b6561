// What the embedded font file readers share: the file's bytes and reads that
// never leave them. A read outside the data answers 0 and clears the caller's
// ok flag, so that a parser can run a whole structure and check once.
#pragma once

#include <cstdint>
#include <vector>

// Embedded font files are read up to this size: no sound font program comes
// near it, a decoding stream that inflates beyond it is not followed, and
// positions within it never come near the int range.
inline constexpr int kMaxFontFileSize = 64 << 20;

class FoFiBase {
public:
    FoFiBase(const FoFiBase&) = delete;
    FoFiBase& operator=(const FoFiBase&) = delete;
    virtual ~FoFiBase() = default;

protected:
    // Borrows the bytes, which must outlive the reader; only the first
    // kMaxFontFileSize of them are read.
    FoFiBase(const uint8_t* data, int length);
    // Owns a copy made by the subclass (an unwrapped file), read up to the
    // same bound.
    explicit FoFiBase(std::vector<uint8_t> owned);

    int length() const { return length_; }
    const uint8_t* data() const { return data_; }

    int getU8(int pos, bool& ok) const;
    int getU16BE(int pos, bool& ok) const;
    uint32_t getU32LE(int pos, bool& ok) const;
    // An unsigned big-endian value of 1 to 4 bytes.
    uint32_t getUVarBE(int pos, int size, bool& ok) const;
    // True when pos .. pos + size − 1 lie inside the data.
    bool checkRegion(int pos, int size) const;

private:
    std::vector<uint8_t> owned_;
    const uint8_t* data_;
    int length_;
};
