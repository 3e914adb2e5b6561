/*
 * Turns PNG and JPEG files into bitmaps of 8-bit blue, green, red and sometimes alpha, and writes
 * such bitmaps back. Reading goes by the file's first bytes, not by its name, then hands the
 * rewound file to the decoder of that format, or to a header reader when only the size is wanted.
 * Saving runs an encoder inside a shared routine that opens, flushes and closes the file. Errors
 * of the libraries and failed allocations while decoding end as null or false, so callers see no
 * exception from those steps.
 */
#include "platform/QdBitmap.h"

#include <jpeglib.h>
// jerror.h after jpeglib.h, which it builds on.
#include <jerror.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// libpng and libjpeg report errors by longjmp. Every setjmp below sits in a
// function whose own locals are plain values set before it: whatever a
// decoder or encoder builds lives in a context the caller owns, so a jump
// skips no destructor and leaves nothing half-owned.

namespace {

class CFile {
public:
    // A failed open leaves a null pointer, so get() has to be tested before the file is used.
    CFile(const std::string& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {}
    ~CFile() {
        if (file_) std::fclose(file_);
    }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    FILE* get() const { return file_; }
    // Closes the file; false when buffered bytes could not be written.
    bool close() {
        // fclose ends the stream even when it reports failure, so the pointer is dropped either
        // way and the destructor does not close it twice. The file must be open when this is
        // called.
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return closed;
    }

private:
    FILE* file_;
};

enum class FileKind { Unknown, Png, Jpeg };

// The format told by the first bytes; the file is left at its start.
FileKind kindOf(FILE* file) {
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    // PNG needs its whole 8-byte signature. For JPEG three bytes do: the start-of-image marker FF
    // D8 and the FF that opens the next marker. A shorter file is Unknown.
    if (got == 8 && png_sig_cmp(head, 0, 8) == 0) return FileKind::Png;
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return FileKind::Jpeg;
    return FileKind::Unknown;
}

bool fitsInBitmap(uint32_t width, uint32_t height) {
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32. PNG sides end at
    // 2^31 - 1 and JPEG sides are 16-bit, so it cannot overflow here.
    return width > 0 && height > 0 && int64_t{width} * int64_t{height} <= QdBitmap::kMaxPixels;
}

// PNG stores numbers with the highest byte first: 00 00 01 2C gives 256 + 44 = 300. Each byte is
// widened before its shift, as a byte of 0x80 or more moved up 24 bits would not fit a signed int.
uint32_t bigEndian32(const unsigned char* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

// ---- PNG ----

[[noreturn]] void pngFail(png_structp png, png_const_charp) {
    // libpng requires that an error handler does not return; the 1 is what setjmp then yields in
    // the function that was running.
    png_longjmp(png, 1);
}
void pngIgnoreWarning(png_structp, png_const_charp) {}

// A libpng reader or writer with its info structure; errors jump back
// through png_jmpbuf.
template <bool kReads>
class PngCodec {
public:
    PngCodec()
        : png_(kReads ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngIgnoreWarning)
                      : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngIgnoreWarning)) {
        // Either creation can fail, so ok() must hold before png() or info() is used.
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngCodec() {
        if constexpr (kReads) {
            // The destroy calls accept null pointers, so a codec that was only half made needs no
            // test here.
            png_destroy_read_struct(&png_, &info_, nullptr);
        } else {
            png_destroy_write_struct(&png_, &info_);
        }
    }
    PngCodec(const PngCodec&) = delete;
    PngCodec& operator=(const PngCodec&) = delete;

    bool ok() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_ = nullptr;
};

using PngReader = PngCodec<true>;
using PngWriter = PngCodec<false>;

struct PngDecoding {
    std::unique_ptr<QdBitmap> bitmap;
    // One pointer per picture row into the bitmap's own pixels, valid only as long as the bitmap.
    std::vector<png_bytep> rows;
};

// Reads the header, asks libpng for 8-bit blue, green, red (and alpha when
// the file has any), then every row, interlaced or not.
bool decodePng(PngReader& reader, FILE* file, PngDecoding& decoding) {
    png_structp png = reader.png();
    png_infop info = reader.info();
    // The first pass gets 0 and goes on; an error in a libpng call further down arrives here a
    // second time with 1.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    // Checked before pixel memory is asked for, so a small file that claims a huge picture is
    // refused cheaply.
    if (!fitsInBitmap(png_get_image_width(png, info), png_get_image_height(png, info))) return false;
    // Palette colours become RGB, gray of fewer than 8 bits becomes 8-bit, and a transparency
    // chunk becomes an alpha channel. The next calls bring 16-bit samples down to 8 and gray up to
    // three channels, so that only 3 or 4 channels can result.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Without this update the channel count and row size read below would still describe the
    // file's rows, not the converted ones.
    png_read_update_info(png, info);
    const bool alpha = png_get_channels(png, info) == 4;
    decoding.bitmap = QdBitmap::create(static_cast<int32_t>(png_get_image_width(png, info)),
                                       static_cast<int32_t>(png_get_image_height(png, info)),
                                       alpha ? QdPixelFormat::BGRA32 : QdPixelFormat::BGR24);
    // libpng writes this many bytes through each row pointer, so it must equal the bitmap's
    // stride: 100 pixels take 300 bytes without alpha and 400 with it.
    if (!decoding.bitmap || png_get_rowbytes(png, info) != decoding.bitmap->stride()) return false;
    decoding.rows.reserve(static_cast<size_t>(decoding.bitmap->height()));
    for (int32_t y = 0; y < decoding.bitmap->height(); ++y) decoding.rows.push_back(decoding.bitmap->row(y));
    // An interlaced picture is built up in several passes over the same rows, which is why all row
    // pointers are handed over at once.
    png_read_image(png, decoding.rows.data());
    return true;
}

std::unique_ptr<QdBitmap> loadPng(FILE* file) {
    PngReader reader;
    if (!reader.ok()) return nullptr;
    PngDecoding decoding;
    // The list of row pointers can run out of memory as well as the bitmap.
    try {
        if (!decodePng(reader, file, decoding)) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return std::move(decoding.bitmap);
}

// The width and height of the IHDR chunk, which the signature must be
// followed by.
bool readPngSize(FILE* file, int32_t& width, int32_t& height) {
    // 8 signature bytes, 4 of chunk length, 4 of chunk type, then width and height of 4 each: the
    // type stands at 12, the sizes at 16 and 20.
    unsigned char head[24];
    if (std::fread(head, 1, sizeof head, file) != sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    const uint32_t w = bigEndian32(head + 16);
    const uint32_t h = bigEndian32(head + 20);
    // kMaxPixels is not applied here, so a size can be read from a picture that load() refuses.
    // The outputs are set only on success.
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

bool encodePng(PngWriter& writer, FILE* file, const QdBitmap& bitmap) {
    png_structp png = writer.png();
    png_infop info = writer.info();
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    const int colorType = bitmap.format() == QdPixelFormat::BGRA32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width()), static_cast<png_uint_32>(bitmap.height()), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Comes after the header is written, as it changes only how the rows are read: the file still
    // gets red, green, blue.
    png_set_bgr(png);
    for (int32_t y = 0; y < bitmap.height(); ++y) png_write_row(png, bitmap.row(y));
    png_write_end(png, info);
    return true;
}

// ---- JPEG ----

struct JpegErrors {
    // Must stay the first member: libjpeg knows only the address of the manager, and jpegFail
    // casts that back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are dropped, but for the end of the data before the image's
// last row: libjpeg would fill the rest with gray, and a cut file is
// refused like any other broken file.
void jpegMessage(j_common_ptr info, int level) {
    // libjpeg passes a negative level for warnings and zero or more for trace messages.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpegFail(info);
}

// A libjpeg decompressor or compressor whose errors jump back through
// jump(); destroyed only once created.
template <typename Info, void (*destroy)(Info*)>
class JpegCodec {
public:
    explicit JpegCodec(void (*emitMessage)(j_common_ptr, int)) {
        // The handlers are set before the codec is created because creation itself can report an
        // error; the create call clears the struct but keeps err.
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = jpegFail;
        errors_.manager.emit_message = emitMessage;
    }
    ~JpegCodec() {
        // Until creation succeeds info_ holds no defined values that a destroy call could work on.
        if (created_) destroy(&info_);
    }
    JpegCodec(const JpegCodec&) = delete;
    JpegCodec& operator=(const JpegCodec&) = delete;

    Info& info() { return info_; }
    std::jmp_buf& jump() { return errors_.jump; }
    void markCreated() { created_ = true; }

private:
    JpegErrors errors_;
    Info info_;
    bool created_ = false;
};

using JpegReader = JpegCodec<jpeg_decompress_struct, jpeg_destroy_decompress>;
using JpegWriter = JpegCodec<jpeg_compress_struct, jpeg_destroy_compress>;

void dropJpegMessage(j_common_ptr, int) {}

struct JpegDecoding {
    std::unique_ptr<QdBitmap> bitmap;
    // Four ink samples per pixel for one row; stays empty for files that decode straight into the
    // bitmap.
    std::vector<JSAMPLE> inkRow;
};

// One ink sample to its share of white: Adobe's files store the inks
// inverted.
inline unsigned whiteOf(JSAMPLE ink, bool inverted) {
    // Full white is 255: an ink of 0 gives 255 when stored plainly, and a stored 255 gives 255
    // when inverted.
    return inverted ? ink : 255u - ink;
}

void cmykRowToBGR(const JSAMPLE* cmyk, uint8_t* bgr, int32_t width, bool inverted) {
    for (int32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        // Each colour is its ink's white share times that of black, over 255, with 127 added to
        // round to the nearest. Plain cyan 55 and black 127 give 200 and 128, so red is (25600 +
        // 127) / 255 = 100. Yellow sets blue and magenta sets green, hence the reversed indexes.
        const unsigned white = whiteOf(cmyk[3], inverted);
        bgr[0] = static_cast<uint8_t>((whiteOf(cmyk[2], inverted) * white + 127) / 255);
        bgr[1] = static_cast<uint8_t>((whiteOf(cmyk[1], inverted) * white + 127) / 255);
        bgr[2] = static_cast<uint8_t>((whiteOf(cmyk[0], inverted) * white + 127) / 255);
    }
}

bool decodeJpeg(JpegReader& reader, FILE* file, JpegDecoding& decoding) {
    jpeg_decompress_struct& info = reader.info();
    if (setjmp(reader.jump())) return false;
    jpeg_create_decompress(&info);
    reader.markCreated();
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (!fitsInBitmap(info.image_width, info.image_height)) return false;
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but neither into RGB, so inks are converted row by row below.
    // The choice has to fall between reading the header, which sets a default, and starting the
    // decompression.
    info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGR;
    decoding.bitmap = QdBitmap::create(static_cast<int32_t>(info.image_width), static_cast<int32_t>(info.image_height),
                                       QdPixelFormat::BGR24);
    if (!decoding.bitmap) return false;
    if (inks) decoding.inkRow.resize(size_t{info.image_width} * 4);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which moves output_scanline on.
        const int32_t y = static_cast<int32_t>(info.output_scanline);
        JSAMPROW row = inks ? decoding.inkRow.data() : decoding.bitmap->row(y);
        jpeg_read_scanlines(&info, &row, 1);
        if (inks) cmykRowToBGR(row, decoding.bitmap->row(y), decoding.bitmap->width(), info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    return true;
}

std::unique_ptr<QdBitmap> loadJpeg(FILE* file) {
    JpegReader reader(jpegMessage);
    JpegDecoding decoding;
    try {
        if (!decodeJpeg(reader, file, decoding)) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return std::move(decoding.bitmap);
}

bool readJpegHeader(JpegReader& reader, FILE* file) {
    jpeg_decompress_struct& info = reader.info();
    if (setjmp(reader.jump())) return false;
    jpeg_create_decompress(&info);
    reader.markCreated();
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    return true;
}

bool readJpegSize(FILE* file, int32_t& width, int32_t& height) {
    JpegReader reader(jpegMessage);
    // The reader lives here rather than in readJpegHeader, so the header's values can still be
    // read after that function returns.
    if (!readJpegHeader(reader, file) || reader.info().image_width == 0 || reader.info().image_height == 0) {
        return false;
    }
    width = static_cast<int32_t>(reader.info().image_width);
    height = static_cast<int32_t>(reader.info().image_height);
    return true;
}

// libjpeg takes the blue, green, red (and ignored fourth) bytes as they are
// stored, and keeps its default 4:2:0 sampling.
bool encodeJpeg(JpegWriter& writer, FILE* file, const QdBitmap& bitmap, int quality) {
    jpeg_compress_struct& info = writer.info();
    if (setjmp(writer.jump())) return false;
    jpeg_create_compress(&info);
    writer.markCreated();
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(bitmap.width());
    info.image_height = static_cast<JDIMENSION>(bitmap.height());
    info.input_components = bitmap.bytesPerPixel();
    info.in_color_space = bitmap.format() == QdPixelFormat::BGRA32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    // The defaults depend on in_color_space, so it is set first; the quality comes after, or the
    // defaults would replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's interface takes non-const rows, but the compressor only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(bitmap.row(static_cast<int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

// Runs an encoder on a new file at `path`; a file it could not finish is
// removed.
template <typename Encode>
bool writeFile(const std::string& path, Encode encode) {
    CFile file(path, "wb");
    if (!file.get()) return false;
    // Flushing brings out write errors, such as a full disk, that buffering would hide until the
    // close.
    const bool written = encode(file.get()) && std::fflush(file.get()) == 0 && !std::ferror(file.get());
    // close() stands first so that it runs even after a failed encoding, before the file is
    // removed.
    if (file.close() && written) return true;
    unlink(path.c_str());
    return false;
}

}  // namespace

// Rows follow each other without padding: 3 x 2 pixels in BGR24 give a stride of 9 and 18 bytes in
// all. pixels_ is sized from stride_, so the class must declare stride_ first.
QdBitmap::QdBitmap(int32_t width, int32_t height, QdPixelFormat format)
    : width_(width),
      height_(height),
      format_(format),
      stride_(static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel())),
      pixels_(stride_ * static_cast<size_t>(height)) {}

std::unique_ptr<QdBitmap> QdBitmap::create(int32_t width, int32_t height, QdPixelFormat format) {
    if (width < 1 || height < 1 || int64_t{width} * int64_t{height} > kMaxPixels) return nullptr;
    try {
        return std::unique_ptr<QdBitmap>(new QdBitmap(width, height, format));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<QdBitmap> QdBitmap::load(const std::string& path) {
    const CFile file(path, "rb");
    if (!file.get()) return nullptr;
    switch (kindOf(file.get())) {
        case FileKind::Png:
            return loadPng(file.get());
        case FileKind::Jpeg:
            return loadJpeg(file.get());
        case FileKind::Unknown:
            break;
    }
    return nullptr;
}

bool QdBitmap::readPixelSize(const std::string& path, int32_t& width, int32_t& height) {
    const CFile file(path, "rb");
    if (!file.get()) return false;
    switch (kindOf(file.get())) {
        case FileKind::Png:
            return readPngSize(file.get(), width, height);
        case FileKind::Jpeg:
            return readJpegSize(file.get(), width, height);
        case FileKind::Unknown:
            break;
    }
    return false;
}

void QdBitmap::fill(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
    const uint8_t pixel[4] = {blue, green, red, alpha};
    const size_t size = static_cast<size_t>(bytesPerPixel());
    uint8_t* first = row(0);
    // Only the first row is built pixel by pixel; the others are copies of it. With 3-byte pixels
    // the copy stops before alpha, which is then ignored.
    for (size_t x = 0; x < stride_; x += size) std::memcpy(first + x, pixel, size);
    for (int32_t y = 1; y < height_; ++y) std::memcpy(row(y), first, stride_);
}

void QdBitmap::flipVertically() {
    // An odd height leaves the middle row alone: with 5 rows, 0 swaps with 4 and 1 with 3.
    for (int32_t top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(row(top), row(top) + stride_, row(bottom));
    }
}

bool QdBitmap::savePNG(const std::string& path) const {
    return writeFile(path, [this](FILE* file) {
        // The writer is destroyed when the lambda returns, before writeFile flushes and closes the
        // file it writes to.
        PngWriter writer;
        return writer.ok() && encodePng(writer, file, *this);
    });
}

bool QdBitmap::saveJPEG(const std::string& path, int quality) const {
    return writeFile(path, [this, quality](FILE* file) {
        JpegWriter writer(dropJpegMessage);
        // A quality outside the range is moved to its nearer end: 0 becomes 1 and 150 becomes 100.
        return encodeJpeg(writer, file, *this, std::clamp(quality, 1, 100));
    });
}
