// QdBitmap: the image kit's bitmap. Rows of 8-bit samples in the order blue,
// green, red (and alpha, not premultiplied), top row first, with PNG and
// JPEG reading and writing. Every size is checked against kMaxPixels before
// anything is allocated: sizes come from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class QdPixelFormat {
    // Blue, green, red.
    BGR24,
    // Blue, green, red, alpha (straight alpha).
    BGRA32,
};

class QdBitmap {
public:
    static constexpr int64_t kMaxPixels = int64_t{1} << 28;

    // Null when a side is below 1, the area exceeds kMaxPixels or memory
    // runs out. The pixels start as 0 (transparent black).
    static std::unique_ptr<QdBitmap> create(int32_t width, int32_t height, QdPixelFormat format);
    // A PNG or JPEG file, told apart by its first bytes. Gray, palette and
    // 16-bit files are expanded to 8 bits per sample: BGRA32 when the file
    // has alpha (an alpha channel or a transparent palette entry), else
    // BGR24. Null for a file that cannot be read or decoded, or that is
    // larger than kMaxPixels.
    static std::unique_ptr<QdBitmap> load(const std::string& path);
    // The pixel size in a PNG or JPEG file's header, without decoding it.
    static bool readPixelSize(const std::string& path, int32_t& width, int32_t& height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    QdPixelFormat format() const { return format_; }
    int bytesPerPixel() const { return format_ == QdPixelFormat::BGRA32 ? 4 : 3; }
    // Bytes per row, without padding.
    size_t stride() const { return stride_; }
    uint8_t* row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * stride_; }
    const uint8_t* row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * stride_; }

    // Every pixel set to the colour (alpha ignored for BGR24).
    void fill(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha = 255);
    void flipVertically();

    // PNG of 8-bit RGB (BGR24) or RGBA (BGRA32). False when the file cannot
    // be written; a partly written file is removed.
    bool savePNG(const std::string& path) const;
    // Baseline JPEG of the colour samples (alpha is dropped) at `quality`,
    // clamped to 1..100. False when the file cannot be written; a partly
    // written file is removed.
    bool saveJPEG(const std::string& path, int quality) const;

private:
    QdBitmap(int32_t width, int32_t height, QdPixelFormat format);

    int32_t width_;
    int32_t height_;
    QdPixelFormat format_;
    size_t stride_;
    std::vector<uint8_t> pixels_;
};
