/*
 * Checks loading, saving, filling and flipping of bitmaps in the BGR24 and BGRA32 formats. PNG and
 * JPEG fixtures are written straight through libpng and libjpeg from small specs, so the loader is
 * tested against files that the bitmap's own save methods did not make. Other tests save generated
 * noise or gradients and load them back. The last groups feed in oversized headers, cut or damaged
 * files and failing writes, where the expected result is null or false and no file left behind.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"
#include "platform/QdBitmap.h"

namespace qd_bitmap_test {

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Fixture writers: PNG and JPEG files made here with libpng and libjpeg ----

struct PngSpec {
    int colorType;
    int bitDepth;
    // There is no height field: the number of rows gives it.
    uint32_t width;
    // Each row as the file stores it: packed samples, 16-bit ones big-endian.
    std::vector<Bytes> rows;
    // Written only when it has entries, as a palette file needs.
    std::vector<png_color> palette = {};
    // Alpha values for the first palette entries; it may be shorter than the palette.
    Bytes paletteAlpha = {};
    // The one transparent gray of a gray file, when it has one.
    int transparentGray = -1;
    // Stores the rows in the seven passes of Adam7 instead of top to bottom.
    bool interlaced = false;
};

// Keeps libpng's warnings out of the test output. Errors keep libpng's default handling, which
// jumps back to the setjmp in encodePngSpec.
void ignorePngWarning(png_structp, png_const_charp) {}

// libpng reports an error by jumping back to the setjmp here, which then returns false. The file
// and the libpng structs belong to writePng, which can therefore release them after success and
// failure alike.
bool encodePngSpec(png_structp png, png_infop info, FILE* file, const PngSpec& spec, bool headerOnly) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, spec.width, static_cast<png_uint_32>(spec.rows.size()), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.paletteAlpha.empty()) {
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
    }
    // A gray file marks one gray value as transparent instead of listing alphas. The value is in
    // the file's own depth, and -1 means there is none.
    if (spec.transparentGray >= 0) {
        png_color_16 key = {};
        key.gray = static_cast<png_uint_16>(spec.transparentGray);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // Palette and transparency have to be set by now, because this call writes them out with the
    // header.
    png_write_info(png, info);
    // Leaves a file with neither image data nor an end chunk.
    if (headerOnly) return true;
    std::vector<png_bytep> rows;
    // libpng asks for non-const row pointers. They point into spec.rows, so nothing is copied.
    for (const Bytes& row : spec.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    // Writes every pass of an interlaced image by itself, so both forms share this call.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

// With `headerOnly`, the file ends after its header chunks.
void writePng(const std::filesystem::path& path, const PngSpec& spec, bool headerOnly = false) {
    FILE* file = fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignorePngWarning);
    png_infop info = png_create_info_struct(png);
    const bool written = encodePngSpec(png, info, file, spec, headerOnly);
    // Released and closed before the result is asserted, so that a failed encoding gives up the
    // structs and the file too.
    png_destroy_write_struct(&png, &info);
    fclose(file);
    ASSERT_TRUE(written) << path;
}

// A JPEG of one uniform colour, which lossy compression changes very little.
struct JpegSpec {
    // The space of the samples handed to libjpeg. For RGB input libjpeg stores YCbCr by default.
    J_COLOR_SPACE colorSpace;
    int components;
    uint32_t width;
    uint32_t height;
    // One pixel's samples, repeated over the whole image.
    Bytes pixel;
    // For CMYK: an Adobe marker says the inks are stored inverted.
    bool adobeMarker = true;
};

// The manager must stay the first member: failJpeg gets a pointer to it and casts that to the
// whole struct to reach the jump buffer.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's own error exit, which would end the process. It must not return, so
// it jumps to the setjmp in encodeJpegSpec.
[[noreturn]] void failJpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// The setjmp comes before jpeg_create_compress, so that an error in creating the compressor is
// caught as well. The caller sets info.err beforehand and destroys info afterwards.
bool encodeJpegSpec(jpeg_compress_struct& info, FILE* file, const JpegSpec& spec, const Bytes& row) {
    if (setjmp(reinterpret_cast<JpegFailure*>(info.err)->jump)) return false;
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = spec.width;
    info.image_height = spec.height;
    info.input_components = spec.components;
    info.in_color_space = spec.colorSpace;
    // Picks the file's colour space from in_color_space, which therefore has to be set first.
    jpeg_set_defaults(&info);
    if (spec.colorSpace == JCS_CMYK) {
        // This call turns the Adobe marker on for CMYK, so the spec's choice has to be stored
        // after it.
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.write_Adobe_marker = spec.adobeMarker;
    }
    // The best quality keeps the decoded samples within the small tolerance the test allows.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg advances next_scanline with each line written; every line is the same row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW samples = const_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &samples, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

void writeJpeg(const std::filesystem::path& path, const JpegSpec& spec) {
    Bytes row;
    // Repeats the pixel across one row: 16 CMYK pixels of 4 samples make 64 bytes.
    for (uint32_t x = 0; x < spec.width; ++x) row.insert(row.end(), spec.pixel.begin(), spec.pixel.end());
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    JpegFailure failure;
    // Fills the manager with the default handlers and returns its address, so error_exit can be
    // replaced only after this call.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = failJpeg;
    const bool written = encodeJpegSpec(info, file, spec, row);
    jpeg_destroy_compress(&info);
    fclose(file);
    ASSERT_TRUE(written) << path;
}

// A PNG header claiming 100000 x 100000 RGB pixels, followed by the start
// of an image data chunk, which is where a reader learns the size is all
// the header says.
void writeHugePngHeader(const std::filesystem::path& path) {
    // The 100000 empty rows only supply the height. With headerOnly set they are never read.
    writePng(path, {PNG_COLOR_TYPE_RGB, 8, 100000, std::vector<Bytes>(100000)}, true);
    // The explicit length of 8 keeps the zero bytes of the chunk length, which a plain literal
    // would end at. The chunk claims 0x10, or 16, bytes of data, and 20 zero bytes follow.
    writeFile(path, readFile(path) + std::string("\0\0\0\x10IDAT", 8) + std::string(20, '\0'));
}

// ---- Pixels ----

// Every pixel's bytes, row after row, without the bitmap's own layout.
Bytes pixelsOf(const QdBitmap& bitmap) {
    Bytes pixels;
    for (int32_t y = 0; y < bitmap.height(); ++y)
        pixels.insert(pixels.end(), bitmap.row(y), bitmap.row(y) + bitmap.stride());
    return pixels;
}

// A bitmap of varied pixels: every byte differs from its neighbours.
std::unique_ptr<QdBitmap> noise(int32_t width, int32_t height, QdPixelFormat format) {
    auto bitmap = QdBitmap::create(width, height, format);
    // A fixed start value makes the same picture in every run, so a failure can be repeated.
    uint32_t state = 12345;
    for (int32_t y = 0; y < height; ++y) {
        for (size_t i = 0; i < bitmap->stride(); ++i) {
            state = state * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the low bits of such a generator repeat after a few
            // steps.
            bitmap->row(y)[i] = static_cast<uint8_t>(state >> 16);
        }
    }
    return bitmap;
}

// A smooth picture, which JPEG keeps close.
std::unique_ptr<QdBitmap> gradient(int32_t width, int32_t height, QdPixelFormat format) {
    auto bitmap = QdBitmap::create(width, height, format);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* pixel = bitmap->row(y);
        for (int32_t x = 0; x < width; ++x, pixel += bitmap->bytesPerPixel()) {
            // Blue rises from left to right and green from top to bottom. At a width of 64 the
            // last column gets 63 * 255 / 64 = 251.
            pixel[0] = static_cast<uint8_t>(x * 255 / width);
            pixel[1] = static_cast<uint8_t>(y * 255 / height);
            // Red changes slowly along the diagonal: in a 64 x 48 picture it runs from 117 at the
            // bottom left to 143 at the top right.
            pixel[2] = static_cast<uint8_t>(128 + (x - y) / 4);
            if (format == QdPixelFormat::BGRA32) pixel[3] = static_cast<uint8_t>(x + y);
        }
    }
    return bitmap;
}

// ---- create, fill, flipVertically ----

TEST(QdBitmapTest, CreateRefusesSizesBelowOneOrAboveTheLimitInSixtyFourBits) {
    struct Size {
        int32_t width, height;
    };
    // The sides need checking apart from their product, as -1 x -1 gives 1. In 32 bits INT32_MAX
    // squared would wrap to 1 and INT32_MIN * 2 to 0, hiding the size. 16385 x 16385 and 65536 x
    // 4097 lie just above 2^28 pixels.
    for (const Size size : {Size{0, 1}, Size{1, 0}, Size{-1, -1}, Size{16385, 16385}, Size{65536, 4097},
                            Size{INT32_MAX, INT32_MAX}, Size{INT32_MIN, 2}}) {
        EXPECT_EQ(QdBitmap::create(size.width, size.height, QdPixelFormat::BGRA32), nullptr)
            << size.width << " x " << size.height;
    }
    const auto bitmap = QdBitmap::create(5, 3, QdPixelFormat::BGR24);
    ASSERT_NE(bitmap, nullptr);
    // Rows are packed without padding: 5 pixels of 3 bytes give 15, and 3 rows give 45 zero bytes.
    EXPECT_EQ(bitmap->stride(), 15u);
    EXPECT_EQ(pixelsOf(*bitmap), Bytes(45, 0));
}

TEST(QdBitmapTest, FillSetsEveryPixelAndFlipSwapsRows) {
    auto bgra = QdBitmap::create(3, 2, QdPixelFormat::BGRA32);
    bgra->fill(1, 2, 3, 4);
    EXPECT_EQ(pixelsOf(*bgra), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    auto bgr = QdBitmap::create(2, 1, QdPixelFormat::BGR24);
    // The fourth value is alpha, which BGR24 has no place for, so the 10 does not appear.
    bgr->fill(7, 8, 9, 10);
    EXPECT_EQ(pixelsOf(*bgr), (Bytes{7, 8, 9, 7, 8, 9}));

    // One row, an even count and an odd one, where the middle row has to stay in place.
    for (const int32_t height : {1, 4, 5}) {
        auto bitmap = QdBitmap::create(2, height, QdPixelFormat::BGR24);
        // Row y is filled with y + 1, so after the flip it must hold height - y: with 4 rows, row
        // 0 holds 4. Byte 5 is the last one of a two-pixel row.
        for (int32_t y = 0; y < height; ++y) std::memset(bitmap->row(y), y + 1, bitmap->stride());
        bitmap->flipVertically();
        for (int32_t y = 0; y < height; ++y) EXPECT_EQ(bitmap->row(y)[5], height - y) << height << " rows, row " << y;
    }
}

// ---- PNG files of every colour type and depth ----

struct PngCase {
    const char* name;
    PngSpec spec;
    QdPixelFormat format;
    // The expected bytes of the single row, in the order blue, green, red and, for BGRA32, alpha.
    Bytes pixels;
};

TEST(QdBitmapTest, LoadsEveryPngColourTypeAndDepthToEightBitBlueGreenRed) {
    // Samples are packed from the high bit down: 0b00011011 at 2 bits is 0, 1, 2, 3, scaled by 85
    // to 0, 85, 170, 255. At 4 bits the factor is 17, so 5 becomes 85. BGRA32 is expected exactly
    // where the file carries transparency.
    const std::vector<PngCase> cases = {
        {"gray 1 bit",
         {PNG_COLOR_TYPE_GRAY, 1, 3, {{0b10100000}}},
         QdPixelFormat::BGR24,
         {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"gray 2 bits",
         {PNG_COLOR_TYPE_GRAY, 2, 4, {{0b00011011}}},
         QdPixelFormat::BGR24,
         {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
        {"gray 4 bits", {PNG_COLOR_TYPE_GRAY, 4, 2, {{0x5F}}}, QdPixelFormat::BGR24, {85, 85, 85, 255, 255, 255}},
        {"gray 8 bits", {PNG_COLOR_TYPE_GRAY, 8, 2, {{0x12, 0xFE}}}, QdPixelFormat::BGR24, {18, 18, 18, 254, 254, 254}},
        // Scaled to 8 bits with rounding: 0x12FF is 18.9 of 255.
        {"gray 16 bits",
         {PNG_COLOR_TYPE_GRAY, 16, 2, {{0x12, 0xFF, 0xFF, 0xFF}}},
         QdPixelFormat::BGR24,
         {19, 19, 19, 255, 255, 255}},
        {"gray with a transparent gray",
         {PNG_COLOR_TYPE_GRAY, 8, 2, {{0x40, 0x41}}, {}, {}, 0x40},
         QdPixelFormat::BGRA32,
         {0x40, 0x40, 0x40, 0, 0x41, 0x41, 0x41, 255}},
        {"gray and alpha 8 bits",
         {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, {{0x40, 0x80}}},
         QdPixelFormat::BGRA32,
         {0x40, 0x40, 0x40, 0x80}},
        {"gray and alpha 16 bits",
         {PNG_COLOR_TYPE_GRAY_ALPHA, 16, 1, {{0x40, 0x00, 0x00, 0x00}}},
         QdPixelFormat::BGRA32,
         {0x40, 0x40, 0x40, 0}},
        {"palette 8 bits",
         {PNG_COLOR_TYPE_PALETTE, 8, 2, {{1, 0}}, {{10, 20, 30}, {40, 50, 60}}},
         QdPixelFormat::BGR24,
         {60, 50, 40, 30, 20, 10}},
        // Entries past the transparency table's end are opaque.
        {"palette 2 bits, transparent entries",
         {PNG_COLOR_TYPE_PALETTE, 2, 3, {{0b00011000}}, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, {0, 128}},
         QdPixelFormat::BGRA32,
         {30, 20, 10, 0, 60, 50, 40, 128, 90, 80, 70, 255}},
        {"rgb 8 bits", {PNG_COLOR_TYPE_RGB, 8, 2, {{1, 2, 3, 4, 5, 6}}}, QdPixelFormat::BGR24, {3, 2, 1, 6, 5, 4}},
        {"rgb 16 bits",
         {PNG_COLOR_TYPE_RGB, 16, 1, {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}}},
         QdPixelFormat::BGR24,
         {128, 0, 255}},
        {"rgba 8 bits", {PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, {{1, 2, 3, 4}}}, QdPixelFormat::BGRA32, {3, 2, 1, 4}},
        {"rgba 16 bits",
         {PNG_COLOR_TYPE_RGB_ALPHA, 16, 1, {{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0xFF, 0xFF}}},
         QdPixelFormat::BGRA32,
         {3, 2, 1, 255}},
    };
    const TemporaryFolder folder;
    for (const PngCase& test : cases) {
        // Each case overwrites the same file.
        const auto path = folder / "case.png";
        writePng(path, test.spec);
        const auto bitmap = QdBitmap::load(path);
        // Stops the test here, since the lines below dereference the bitmap.
        ASSERT_NE(bitmap, nullptr) << test.name;
        EXPECT_EQ(bitmap->width(), static_cast<int32_t>(test.spec.width)) << test.name;
        EXPECT_EQ(bitmap->height(), 1) << test.name;
        EXPECT_EQ(bitmap->format(), test.format) << test.name;
        EXPECT_EQ(pixelsOf(*bitmap), test.pixels) << test.name;
    }
}

TEST(QdBitmapTest, InterlacedPngGivesTheSamePixelsAsItsPlainForm) {
    // Neither 13 nor 9 is a multiple of 8, so the blocks of the interlace pattern are cut off at
    // the right and bottom edges.
    const auto source = noise(13, 9, QdPixelFormat::BGR24);
    PngSpec spec{PNG_COLOR_TYPE_RGB, 8, 13, {}};
    for (int32_t y = 0; y < 9; ++y) {
        Bytes row(source->row(y), source->row(y) + source->stride());
        // The bitmap holds blue first and PNG red first, so the outer two bytes of each pixel
        // change places.
        for (size_t x = 0; x < row.size(); x += 3) std::swap(row[x], row[x + 2]);
        spec.rows.push_back(row);
    }
    spec.interlaced = true;
    const TemporaryFolder folder;
    writePng(folder / "interlaced.png", spec);
    const auto bitmap = QdBitmap::load(folder / "interlaced.png");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(pixelsOf(*bitmap), pixelsOf(*source));
}

// ---- JPEG files ----

TEST(QdBitmapTest, LoadsGrayRgbAndBothKindsOfCmykJpegToBlueGreenRed) {
    struct JpegCase {
        const char* name;
        JpegSpec spec;
        // The expected colour. For both CMYK cases red is 204 * 127 / 255, about 102, green 153 *
        // 127 / 255, about 76, and blue 102 * 127 / 255, about 51.
        Bytes bgr;
    };
    // Inks c 51, m 102, y 153, k 128 leave 204, 153 and 102 of 255 times 127.
    const std::vector<JpegCase> cases = {
        {"gray", {JCS_GRAYSCALE, 1, 16, 16, {77}}, {77, 77, 77}},
        {"ycbcr", {JCS_RGB, 3, 16, 16, {200, 100, 50}}, {50, 100, 200}},
        {"cmyk without an Adobe marker", {JCS_CMYK, 4, 16, 16, {51, 102, 153, 128}, false}, {51, 76, 102}},
        {"inverted cmyk with an Adobe marker", {JCS_CMYK, 4, 16, 16, {204, 153, 102, 127}, true}, {51, 76, 102}},
    };
    const TemporaryFolder folder;
    for (const JpegCase& test : cases) {
        const auto path = folder / "case.jpg";
        writeJpeg(path, test.spec);
        const auto bitmap = QdBitmap::load(path);
        ASSERT_NE(bitmap, nullptr) << test.name;
        EXPECT_EQ(bitmap->format(), QdPixelFormat::BGR24) << test.name;
        ASSERT_EQ(bitmap->width(), 16) << test.name;
        ASSERT_EQ(bitmap->height(), 16) << test.name;
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // JPEG is lossy, so a difference of 2 is allowed. ASSERT stops at the first
                    // bad sample instead of reporting up to 768 of them.
                    ASSERT_NEAR(bitmap->row(y)[x * 3 + c], test.bgr[static_cast<size_t>(c)], 2)
                        << test.name << " at " << x << ", " << y << " sample " << c;
                }
            }
        }
    }
}

// ---- Round trips ----

TEST(QdBitmapTest, PngKeepsEveryByteOfBothFormats) {
    const TemporaryFolder folder;
    for (const QdPixelFormat format : {QdPixelFormat::BGR24, QdPixelFormat::BGRA32}) {
        // Noise shows up any swapped, shifted or dropped byte, and in BGRA32 it varies the alpha
        // too.
        const auto source = noise(31, 17, format);
        ASSERT_TRUE(source->savePNG(folder / "round.png"));
        const auto loaded = QdBitmap::load(folder / "round.png");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->format(), format);
        EXPECT_EQ(loaded->width(), 31);
        EXPECT_EQ(loaded->height(), 17);
        EXPECT_EQ(pixelsOf(*loaded), pixelsOf(*source));
    }
}

TEST(QdBitmapTest, JpegKeepsTheColoursCloseAndDropsAlpha) {
    const TemporaryFolder folder;
    for (const QdPixelFormat format : {QdPixelFormat::BGR24, QdPixelFormat::BGRA32}) {
        // A gradient rather than noise, whose sharp changes JPEG would not keep close.
        const auto source = gradient(64, 48, format);
        ASSERT_TRUE(source->saveJPEG(folder / "round.jpg", 90));
        const auto loaded = QdBitmap::load(folder / "round.jpg");
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->format(), QdPixelFormat::BGR24);
        ASSERT_EQ(loaded->width(), 64);
        ASSERT_EQ(loaded->height(), 48);
        double sum = 0;
        int largest = 0;
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // The source is stepped by its own pixel size, 3 or 4 bytes, and the loaded
                    // picture by 3. Since c stops at 2, alpha is left out.
                    const int difference =
                        std::abs(loaded->row(y)[x * 3 + c] - source->row(y)[x * source->bytesPerPixel() + c]);
                    sum += difference;
                    largest = std::max(largest, difference);
                }
            }
        }
        // The average over the 9216 samples has to stay small, while single samples may be off by
        // up to 16.
        EXPECT_LT(sum / (64 * 48 * 3), 2.0);
        EXPECT_LE(largest, 16);
    }
}

TEST(QdBitmapTest, JpegQualityIsClampedToOneToHundred) {
    const TemporaryFolder folder;
    const auto source = gradient(40, 40, QdPixelFormat::BGR24);
    // Each pair holds the quality given and the one it should be clamped to; the two files must
    // then be equal byte for byte.
    for (const auto& [given, clamped] :
         {std::pair{-5, 1}, std::pair{0, 1}, std::pair{101, 100}, std::pair{1000, 100}}) {
        ASSERT_TRUE(source->saveJPEG(folder / "given.jpg", given));
        ASSERT_TRUE(source->saveJPEG(folder / "clamped.jpg", clamped));
        EXPECT_EQ(readFile(folder / "given.jpg"), readFile(folder / "clamped.jpg")) << given;
    }
    // Shows that quality matters at all. If it were ignored, the comparisons above would hold as
    // well.
    ASSERT_TRUE(source->saveJPEG(folder / "low.jpg", 1));
    ASSERT_TRUE(source->saveJPEG(folder / "high.jpg", 100));
    EXPECT_LT(readFile(folder / "low.jpg").size(), readFile(folder / "high.jpg").size());
}

// ---- Sizes from headers ----

TEST(QdBitmapTest, ReadsThePixelSizeOfPngAndJpegHeaders) {
    const TemporaryFolder folder;
    const auto source = noise(37, 11, QdPixelFormat::BGR24);
    ASSERT_TRUE(source->savePNG(folder / "a.png"));
    ASSERT_TRUE(source->saveJPEG(folder / "a.jpg", 75));
    // Reading the size has no pixel limit, so 100000 x 100000 is reported here although load
    // refuses such a file.
    writeHugePngHeader(folder / "header.png");
    writeFile(folder / "text.png", "not an image at all");

    struct Case {
        const char* name;
        bool readable;
        int32_t width, height;
    };
    for (const Case test :
         {Case{"a.png", true, 37, 11}, Case{"a.jpg", true, 37, 11}, Case{"header.png", true, 100000, 100000},
          Case{"text.png", false, 0, 0}, Case{"missing.png", false, 0, 0}}) {
        int32_t width = 0, height = 0;
        EXPECT_EQ(QdBitmap::readPixelSize(folder / test.name, width, height), test.readable) << test.name;
        // The sizes are checked only for files that can be read.
        if (!test.readable) continue;
        EXPECT_EQ(width, test.width) << test.name;
        EXPECT_EQ(height, test.height) << test.name;
    }
}

// A header claiming 10^10 pixels is refused before any pixel buffer is
// made: under the address sanitizer an allocation that large would end the
// test with a report rather than return.
TEST(QdBitmapTest, RefusesHeadersOverTheLimitBeforeAllocating) {
    const TemporaryFolder folder;
    writeHugePngHeader(folder / "huge.png");
    EXPECT_EQ(QdBitmap::load(folder / "huge.png"), nullptr);

    // A small JPEG whose frame header is made to claim 60000 x 60000.
    ASSERT_TRUE(noise(16, 16, QdPixelFormat::BGR24)->saveJPEG(folder / "small.jpg", 75));
    std::string bytes = readFile(folder / "small.jpg");
    // FF C0 starts the baseline frame header. After the marker come two bytes of length and one of
    // precision, so the height is at offset 5 and the width at offset 7.
    const size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    for (const size_t offset : {frame + 5, frame + 7}) {
        // 0xEA60 is 60000, stored with the high byte first.
        bytes[offset] = static_cast<char>(0xEA);
        bytes[offset + 1] = static_cast<char>(0x60);
    }
    writeFile(folder / "huge.jpg", bytes);
    int32_t width = 0, height = 0;
    // Shows that the changed header still parses, so the null from load below is not due to an
    // unreadable header.
    ASSERT_TRUE(QdBitmap::readPixelSize(folder / "huge.jpg", width, height));
    EXPECT_EQ(width, 60000);
    EXPECT_EQ(QdBitmap::load(folder / "huge.jpg"), nullptr);
}

// ---- Broken files ----

TEST(QdBitmapTest, TruncatedOrDamagedFilesGiveNull) {
    const TemporaryFolder folder;
    // Noise hardly compresses, so the files are long enough for the later cuts to fall beyond
    // their headers.
    const auto source = noise(64, 64, QdPixelFormat::BGRA32);
    ASSERT_TRUE(source->savePNG(folder / "whole.png"));
    ASSERT_TRUE(source->saveJPEG(folder / "whole.jpg", 90));
    for (const char* name : {"whole.png", "whole.jpg"}) {
        const std::string whole = readFile(folder / name);
        // Cut inside the signature, the header, and the pixel data.
        for (const size_t length : {size_t{0}, size_t{3}, size_t{30}, whole.size() / 2, whole.size() - 40}) {
            writeFile(folder / "cut", whole.substr(0, length));
            EXPECT_EQ(QdBitmap::load(folder / "cut"), nullptr) << name << " cut at " << length;
        }
    }
    // A damaged byte in the compressed data of a PNG fails its checksum.
    std::string damaged = readFile(folder / "whole.png");
    // XOR with a nonzero value is sure to change the byte, whatever it was.
    damaged[damaged.size() / 2] ^= 0x5A;
    writeFile(folder / "damaged.png", damaged);
    EXPECT_EQ(QdBitmap::load(folder / "damaged.png"), nullptr);
    // Signatures followed by rubbish.
    writeFile(folder / "rubbish.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(200, '\x7F'));
    // The bytes after the marker read as a segment length of 0x7F7F, or 32639, far more than the
    // 200 that follow.
    writeFile(folder / "rubbish.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, '\x7F'));
    EXPECT_EQ(QdBitmap::load(folder / "rubbish.png"), nullptr);
    EXPECT_EQ(QdBitmap::load(folder / "rubbish.jpg"), nullptr);
    EXPECT_EQ(QdBitmap::load(folder / "missing.png"), nullptr);
}

// ---- Failed saves ----

TEST(QdBitmapTest, SaveIntoAMissingFolderFailsAndLeavesNoFile) {
    const TemporaryFolder folder;
    const auto bitmap = noise(8, 8, QdPixelFormat::BGR24);
    EXPECT_FALSE(bitmap->savePNG(folder / "missing" / "a.png"));
    EXPECT_FALSE(bitmap->saveJPEG(folder / "missing" / "a.jpg", 75));
    // Saving must not create the missing folder either.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

// A file size limit stops the writes part way: the partial file goes.
TEST(QdBitmapTest, SaveThatCannotFinishRemovesItsPartialFile) {
    const TemporaryFolder folder;
    // 360000 bytes of noise stay far above the 4096-byte limit once compressed, so both saves run
    // into it.
    const auto bitmap = noise(300, 300, QdPixelFormat::BGRA32);
    rlimit original;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Writing past the limit raises this signal, which by default ends the process. Ignored, it
    // lets the write fail with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = original;
    // Only the soft limit is lowered. The hard one stays, so that the process may raise the soft
    // limit back afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The results are kept and checked only after the limit is lifted, as the test framework's own
    // output could run into it.
    const bool savedPng = bitmap->savePNG(folder / "a.png");
    const bool savedJpeg = bitmap->saveJPEG(folder / "a.jpg", 100);
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(savedPng);
    EXPECT_FALSE(savedJpeg);
    EXPECT_FALSE(std::filesystem::exists(folder / "a.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a.jpg"));
}

}  // namespace

}  // namespace qd_bitmap_test
