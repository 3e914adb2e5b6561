// The image kit's exporters on small image streams written here, with the
// colour maps built as the content interpreter builds them, and the
// composition of an image with its mask.
#include "pdf/imagekit/QdPdfImageExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "graphics/GraphicsTestSupport.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/PdfImageColorMap.h"
#include "pdf/imagekit/QdPdfImageComposition.h"
#include "pdf/reader/Stream.h"
#include "platform/QdBitmap.h"

namespace qd_pdf_image_export_test {

namespace {

namespace fs = std::filesystem;

using Pixels = std::vector<std::vector<int>>;

// Each value is pushed as one byte, so zeros stay in the data, where a string literal would end at
// the first. Values above 127 keep their bit pattern through the cast.
std::string bytesOf(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The arguments are PDF source text, parsed here. The default decode is the PDF null object, not
// an empty array. Nothing checks that the map is usable, so a test that varies the colour space
// asks isOk() itself.
std::unique_ptr<PdfImageColorMap> colorMap(int bits, const char* space, const char* decode = "null") {
    return std::make_unique<PdfImageColorMap>(bits, parseObject(decode), GfxColorSpace::parse(parseObject(space)));
}

// A stencil's colour map: 1-bit DeviceGray with the Decode as given.
std::unique_ptr<PdfImageColorMap> stencilMap(const char* decode = "[0 1]") {
    // The colour space is made directly, as a stencil names none in its dictionary.
    return std::make_unique<PdfImageColorMap>(1, parseObject(decode), std::make_unique<GfxDeviceGrayColorSpace>());
}

// Every pixel of the file as its samples (blue, green, red and alpha when
// there is one), row after row.
Pixels pixelsOf(const QdString* path) {
    // A null path and a file that does not load both give an empty list, so a refused export
    // compares equal to {}. The list does not record the row length: 4 × 2 and 2 × 4 pixels can
    // look the same, and a test that cares must read the size as well.
    Pixels pixels;
    if (!path) return pixels;
    const std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(path->UTF8String());
    if (!bitmap) return pixels;
    for (int32_t y = 0; y < bitmap->height(); ++y) {
        for (int32_t x = 0; x < bitmap->width(); ++x) {
            const uint8_t* pixel = bitmap->row(y) + static_cast<size_t>(x) * bitmap->bytesPerPixel();
            // Builds the inner vector from a pointer range, widening each byte to int, so its
            // length is 3 or 4 with the file's depth.
            pixels.emplace_back(pixel, pixel + bitmap->bytesPerPixel());
        }
    }
    return pixels;
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Every test gets a folder of its own, so file counts are not disturbed by other tests. Exporters
// answer a reference the caller must release, hence adopt; the folder's string from media() is
// only borrowed and must not be adopted.
class ImageExportTest : public testing::Test {
protected:
    // Takes the reference an exporter answers.
    QdRef<QdString> adopt(QdString* path) { return QdRef<QdString>::adopt(path); }
    const QdString* media() { return QdString::stringWithUTF8String(folder.path().c_str()); }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
};

// One row of an image of height 1. The samples are a std::string rather than a literal because
// they may contain zero bytes.
struct ColorCase {
    const char* name;
    const char* space;
    int bits;
    const char* decode;
    int width;
    std::string samples;
    Pixels expected;  // blue, green, red
};

TEST_F(ImageExportTest, SamplesBecomeExactPixelsInEveryColorSpaceAndDepth) {
    // Samples are packed from the high bit down: 0xA0 is 1010 with four unused bits, 0x1B is 00 01
    // 10 11, giving 0, 1, 2, 3 times 85, and 0x8F is 8 and 15 times 17. The 16-bit sample 0x1234
    // comes out as 18. RGB samples appear reversed, as pixels are blue first. Index 1 picks the
    // second palette entry, 00FF80. In Lab, the Decode takes 128 to -128 + 128 = 0, so both pixels
    // are neutral, and 255 to a lightness of 100.
    const ColorCase cases[] = {
        {"Gray 1",
         "/DeviceGray",
         1,
         "null",
         4,
         bytesOf({0xA0}),
         {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}}},
        {"Gray 2",
         "/DeviceGray",
         2,
         "null",
         4,
         bytesOf({0x1B}),
         {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}},
        {"Gray 4", "/DeviceGray", 4, "null", 2, bytesOf({0x8F}), {{136, 136, 136}, {255, 255, 255}}},
        {"Gray 8", "/DeviceGray", 8, "null", 2, bytesOf({0x00, 0x80}), {{0, 0, 0}, {128, 128, 128}}},
        {"Gray 16", "/DeviceGray", 16, "null", 2, bytesOf({0x12, 0x34, 0xFF, 0xFF}), {{18, 18, 18}, {255, 255, 255}}},
        {"RGB", "/DeviceRGB", 8, "null", 2, bytesOf({10, 20, 30, 255, 0, 128}), {{30, 20, 10}, {128, 0, 255}}},
        {"Indexed",
         "[/Indexed /DeviceRGB 1 <FF000000FF80>]",
         8,
         "null",
         2,
         bytesOf({1, 0}),
         {{128, 255, 0}, {0, 0, 255}}},
        {"CMYK", "/DeviceCMYK", 8, "null", 2, bytesOf({0, 0, 0, 0, 255, 0, 0, 0}), {{255, 255, 255}, {239, 173, 0}}},
        {"Lab",
         "[/Lab << /WhitePoint [0.9505 1 1.089] >>]",
         8,
         "[0 100 -128 127 -128 127]",
         2,
         bytesOf({255, 128, 128, 0, 128, 128}),
         {{255, 255, 255}, {0, 0, 0}}},
        {"Decode [1 0]", "/DeviceGray", 8, "[1 0]", 2, bytesOf({0, 255}), {{255, 255, 255}, {0, 0, 0}}},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<PdfImageColorMap> map = colorMap(c.bits, c.space, c.decode);
        // Stops at a colour space that did not parse, before a wrong pixel could be blamed on the
        // exporter.
        ASSERT_TRUE(map->isOk());
        const std::unique_ptr<Stream> stream = memoryStream(c.samples);
        const QdRef<QdString> path =
            adopt(ExportPDFStreamToImage(stream.get(), c.width, 1, map.get(), nullptr, false, "Im0", media()));
        ASSERT_TRUE(path);
        EXPECT_EQ(pixelsOf(path.get()), c.expected);
        const std::string name = fs::path(path->UTF8String()).filename().string();
        EXPECT_EQ(name.substr(0, 8), "IMG_Im0_");
        // Only the length is compared: the digits in the literal stand for any 16 characters
        // between the prefix and the extension.
        EXPECT_EQ(name.size(), std::string("IMG_Im0_0123456789ABCDEF.PNG").size());
    }
}

// A row takes 2 × 3 = 6 bytes and the stream has 12, so two of the four rows are supplied. The
// file still has its full height.
TEST_F(ImageExportTest, RowsTheDataNoLongerSuppliesAreBlack) {
    const std::unique_ptr<PdfImageColorMap> map = colorMap(8, "/DeviceRGB");
    const std::unique_ptr<Stream> stream = memoryStream(std::string(2 * 2 * 3, '\xFF'));
    const QdRef<QdString> path =
        adopt(ExportPDFStreamToImage(stream.get(), 2, 4, map.get(), nullptr, false, nullptr, media()));
    // Four pixels are two rows of this image, so the expected list is the white half followed by
    // the black.
    const Pixels white(4, {255, 255, 255});
    const Pixels black(4, {0, 0, 0});
    Pixels expected = white;
    expected.insert(expected.end(), black.begin(), black.end());
    EXPECT_EQ(pixelsOf(path.get()), expected);
    // A null name is replaced by "Image" in the file name.
    EXPECT_NE(std::string(path->UTF8String()).find("/IMG_Image_"), std::string::npos);
}

// Both an image too large and one without width are refused with null. The captured stderr must be
// empty: the refusal is an ordinary answer, not a reported error.
TEST_F(ImageExportTest, SizesOutsideTheBitmapLimitsWriteNothing) {
    const std::unique_ptr<PdfImageColorMap> map = colorMap(8, "/DeviceGray");
    const std::unique_ptr<Stream> stream = memoryStream("\x80");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExportPDFStreamToImage(stream.get(), 100000, 100000, map.get(), nullptr, false, "Big", media()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ExportPDFStreamToImage(stream.get(), 0, 4, map.get(), nullptr, false, "Empty", media()), nullptr);
    // Checked after both refusals, so neither may leave even an empty file behind.
    EXPECT_TRUE(filesIn(folder.path()).empty());

    // A 1 × 100,000 image with a 100,000 × 1 mask would compose into 10^10
    // pixels.
    const std::unique_ptr<QdBitmap> tall = QdBitmap::create(1, 100000, QdPixelFormat::BGR24);
    // Each bitmap has only 100,000 pixels and can be made; it is the larger width combined with
    // the larger height that is too much.
    const std::unique_ptr<QdBitmap> wide = QdBitmap::create(100000, 1, QdPixelFormat::BGR24);
    ASSERT_TRUE(tall && wide);
    // A black mask also composes to nothing, as the soft mask test shows; a white one leaves the
    // size as the reason for the null.
    wide->fill(255, 255, 255);
    testing::internal::CaptureStderr();
    EXPECT_EQ(createImageWithMaskBitmap(*tall, *wide), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The Decode chooses which bit paints: with [0 1] a 0 does, with [1 0] a 1 does. It also settles
// the missing row, which is opaque black in the first case and clear in the second, never the
// paint colour.
TEST_F(ImageExportTest, AStencilPaintsItsColourWhereTheDecodeSays) {
    // Samples 1 0 1 0 in the first row; the second row is missing.
    struct Case {
        const char* decode;
        Pixels expected;
    };
    // The exporter is given red, green and blue as kGfxColorOne, 0, 0; the file holds them blue
    // first, then alpha.
    const std::vector<int> red{0, 0, 255, 255};
    const std::vector<int> clear{0, 0, 0, 0};
    const std::vector<int> opaqueBlack{0, 0, 0, 255};
    const Case cases[] = {
        {"[0 1]", {clear, red, clear, red, opaqueBlack, opaqueBlack, opaqueBlack, opaqueBlack}},
        {"[1 0]", {red, clear, red, clear, clear, clear, clear, clear}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decode);
        const std::unique_ptr<PdfImageColorMap> map = stencilMap(c.decode);
        // One byte holds a row of four 1-bit samples with four bits to spare, so the second row
        // has no data.
        const std::unique_ptr<Stream> stream = memoryStream("\xA0");
        const QdRef<QdString> path = adopt(ExportPDFStreamToImageMask(stream.get(), 4, 2, map.get(), false, false,
                                                                      kGfxColorOne, 0, 0, nullptr, media()));
        ASSERT_TRUE(path);
        EXPECT_NE(std::string(path->UTF8String()).find("/IMG_Mask_Mask3_"), std::string::npos);
        EXPECT_EQ(pixelsOf(path.get()), c.expected);
    }
}

// With 8 bits per sample the mask is no stencil: its values are written as gray without alpha. The
// paint passed is black, so the 200 can only come from the samples. The file name carries Mask4
// where a drawn stencil has Mask3.
TEST_F(ImageExportTest, ADeeperMaskIsAPictureOfItsValues) {
    const std::unique_ptr<PdfImageColorMap> map = colorMap(8, "/DeviceGray");
    const std::unique_ptr<Stream> stream = memoryStream(bytesOf({0, 200}));
    const QdRef<QdString> path =
        adopt(ExportPDFStreamToImageMask(stream.get(), 2, 1, map.get(), false, false, 0, 0, 0, "Sm", media()));
    ASSERT_TRUE(path);
    EXPECT_NE(std::string(path->UTF8String()).find("/IMG_Sm_Mask4_"), std::string::npos);
    EXPECT_EQ(pixelsOf(path.get()), (Pixels{{0, 0, 0}, {200, 200, 200}}));
}

// A DCT-encoded stencil keeps its JPEG data, unless it is inline: an inline
// image is gone once the content stream has moved past it.
TEST_F(ImageExportTest, ADctStencilIsCopiedAsItsJpegDataUnlessInline) {
    const std::string jpeg = readFile(fs::path(QD_TEST_DATA_DIR) / "dct/grey.jpg");
    ASSERT_FALSE(jpeg.empty());
    auto source = memoryStream(jpeg);
    // Taken before the call below: the order in which arguments are evaluated is not fixed, and
    // the move could empty source before get() ran on it.
    Stream* base = source.get();
    const std::unique_ptr<Stream> stream = Stream::createFilter(base, "DCTDecode", std::move(source), PdfObjectValue());
    // The copying depends on the stream being recognised as DCT, so this is settled before the
    // exporter is judged.
    ASSERT_EQ(stream->streamKind(), StreamKind::DCT);
    const std::unique_ptr<PdfImageColorMap> map = stencilMap();

    // The copied file must equal the JPEG byte for byte, which rules out decoding and encoding
    // again. Mask1 in the name and the .JPEG extension mark this path.
    const QdRef<QdString> copied = adopt(
        ExportPDFStreamToImageMask(stream.get(), 16, 16, map.get(), false, false, kGfxColorOne, 0, 0, "Im3", media()));
    ASSERT_TRUE(copied);
    EXPECT_NE(std::string(copied->UTF8String()).find("/IMG_Im3_Mask1_"), std::string::npos);
    EXPECT_EQ(fs::path(copied->UTF8String()).extension(), ".JPEG");
    EXPECT_EQ(readFile(copied->UTF8String()), jpeg);

    // Same stream and size; besides the name, only the inline flag differs. The stencil is now
    // drawn into a bitmap and named Mask3, as an undecoded copy is not allowed here.
    const QdRef<QdString> drawn = adopt(ExportPDFStreamToImageMask(stream.get(), 16, 16, map.get(), false, true,
                                                                   kGfxColorOne, 0, 0, "Inline", media()));
    ASSERT_TRUE(drawn);
    EXPECT_NE(std::string(drawn->UTF8String()).find("/IMG_Inline_Mask3_"), std::string::npos);
}

// A 2 × 2 image under a 4 × 4 stencil whose left half paints: the
// composition has the mask's size, each image pixel covering 2 × 2.
TEST_F(ImageExportTest, AMaskTwiceTheImageSizeGivesTheMaskSize) {
    // The image has four different colours, so a pixel placed in the wrong quarter would show.
    const std::unique_ptr<PdfImageColorMap> map = colorMap(8, "/DeviceRGB");
    const std::unique_ptr<Stream> image = memoryStream(bytesOf({255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}));
    const std::unique_ptr<PdfImageColorMap> mask = stencilMap();
    // Each byte is one mask row: 0x30 is 0011, and under [0 1] the two 0 bits on the left paint.
    const std::unique_ptr<Stream> maskStream = memoryStream(bytesOf({0x30, 0x30, 0x30, 0x30}));
    const QdRef<QdString> path = adopt(ExportPDFStreamToImageMasked(image.get(), 2, 2, map.get(), maskStream.get(), 4,
                                                                    4, mask.get(), false, "Im1", media()));
    ASSERT_TRUE(path);
    EXPECT_NE(std::string(path->UTF8String()).find("/IMG_Im1_Masked_"), std::string::npos);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(QdBitmap::readPixelSize(path->UTF8String(), width, height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    // Shown pixels have alpha 254, the value an opaque white mask pixel gives. Hidden pixels keep
    // their colour and lose only their alpha.
    const std::vector<int> redShown{0, 0, 255, 254}, greenHidden{0, 255, 0, 0};
    const std::vector<int> blueShown{255, 0, 0, 254}, grayHidden{9, 9, 9, 0};
    // Each image row is doubled sideways and then repeated: red, green becomes red, red, green,
    // green, twice.
    const Pixels expected{redShown,    redShown,    greenHidden, greenHidden, redShown,   redShown,
                          greenHidden, greenHidden, blueShown,   blueShown,   grayHidden, grayHidden,
                          blueShown,   blueShown,   grayHidden,  grayHidden};
    EXPECT_EQ(pixelsOf(path.get()), expected);
    // The image and the mask stay beside the composition.
    EXPECT_EQ(filesIn(folder.path()).size(), 3u);
}

// The mask's gray becomes the alpha, with 255 coming out as 254. A mask that is black all over, or
// as good as black at 2, gives null instead of an invisible image.
TEST_F(ImageExportTest, ASoftMaskGivesItsGrayAsAlphaAndABlackOneNothing) {
    const std::unique_ptr<PdfImageColorMap> map = colorMap(8, "/DeviceGray");
    const std::unique_ptr<PdfImageColorMap> softMap = colorMap(8, "/DeviceGray");
    // One stream serves all the cases and is not rewound here, so each export has to read it from
    // its start.
    const std::unique_ptr<Stream> image = memoryStream(bytesOf({10, 20}));
    struct Case {
        int maskValue;
        bool composed;
        int alpha;
    };
    for (const Case c : {Case{255, true, 254}, Case{128, true, 128}, Case{2, false, 0}, Case{0, false, 0}}) {
        SCOPED_TRACE(c.maskValue);
        const std::unique_ptr<Stream> soft = memoryStream(bytesOf({c.maskValue, c.maskValue}));
        const QdRef<QdString> path = adopt(ExportPDFStreamToImageMaskedSoft(image.get(), 2, 1, map.get(), soft.get(), 2,
                                                                            1, softMap.get(), nullptr, "Im2", media()));
        ASSERT_EQ(path.get() != nullptr, c.composed);
        if (c.composed) {
            EXPECT_EQ(pixelsOf(path.get()), (Pixels{{10, 10, 10, c.alpha}, {20, 20, 20, c.alpha}}));
        }
    }
}

// An opaque mask pixel gives its luminance, while one with a lower alpha gives that alpha whatever
// its colour: the second pixel is white, yet yields 40.
TEST_F(ImageExportTest, MaskValuesComeFromAlphaOrLuminance) {
    const std::unique_ptr<QdBitmap> image = QdBitmap::create(3, 1, QdPixelFormat::BGR24);
    const std::unique_ptr<QdBitmap> mask = QdBitmap::create(3, 1, QdPixelFormat::BGRA32);
    ASSERT_TRUE(image && mask);
    // Three different values, so that swapped channels in the composition would be noticed.
    image->fill(1, 2, 3);
    const uint8_t maskPixels[] = {255, 255, 255, 255, 255, 255, 255, 40, 0, 0, 255, 255};
    // The bitmap is one row of three four-byte pixels, so these 12 bytes fill it.
    std::copy(std::begin(maskPixels), std::end(maskPixels), mask->row(0));
    const std::unique_ptr<QdBitmap> composed = createImageWithMaskBitmap(*image, *mask);
    ASSERT_TRUE(composed);
    const uint8_t* out = composed->row(0);
    EXPECT_EQ(out[3], 254);  // opaque white: luminance
    EXPECT_EQ(out[7], 40);   // the mask's own alpha
    EXPECT_EQ(out[11], 76);  // opaque red: 255 × 0.299
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{1, 2, 3}));
}

// The exporter gets no size, depth or colour map from the caller here and must find them in the
// stream's dictionary, its masks included.
TEST_F(ImageExportTest, ImageXObjectsAreReadFromTheirOwnDictionary) {
    struct Case {
        const char* name;
        std::string entries;
        std::string data;
        // Null when the export must be refused.
        const char* pattern;
    };
    // The short keys of inline images, /W, /H, /BPC and /CS, work like the long ones. A picture
    // needs a size and a colour space; a stencil needs no colour space but may not have 8 bits per
    // sample.
    const Case cases[] = {
        {"plain", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB", "abc", "/IMG_X_"},
        {"stencil", "/Width 8 /Height 1 /ImageMask true", "\x0F", "/IMG_X_Mask3_"},
        {"abbreviated", "/W 1 /H 1 /BPC 8 /CS /DeviceGray", "a", "/IMG_X_"},
        {"no colour space", "/Width 1 /Height 1 /BitsPerComponent 8", "a", nullptr},
        {"no size", "/Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "a", nullptr},
        {"stencil of 8 bits", "/Width 1 /Height 1 /ImageMask true /BitsPerComponent 8", "a", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfObjectValue image = streamObject(c.entries, c.data);
        const QdRef<QdString> path = adopt(ExportPDFImageXObjectToImage(image.streamValue(), "X", media()));
        ASSERT_EQ(path.get() != nullptr, c.pattern != nullptr);
        if (path) {
            EXPECT_NE(std::string(path->UTF8String()).find(c.pattern), std::string::npos);
        }
    }

    // Objects 10 and 11 are the masks, 12 to 14 the images that refer to them. The gray 0x80 of
    // object 10 gives alpha 128. The first bit of 0x0F is 0 and paints, so as a /Mask object 11
    // gives 254. Used as an /SMask the same stencil is refused, and the image with it.
    GraphicsObjects objects;
    objects.addStream(10, "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "\x80");
    objects.addStream(11, "/Width 1 /Height 1 /ImageMask true", "\x0F");
    objects.addStream(12, "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 10 0 R", "a");
    objects.addStream(13, "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask 11 0 R", "a");
    objects.addStream(14, "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 11 0 R", "a");
    // The sample "a" is byte 97, hence the gray of 97. The empty list for 14 stands for a null
    // path.
    const std::pair<int, Pixels> masked[] = {{12, {{97, 97, 97, 128}}}, {13, {{97, 97, 97, 254}}}, {14, {}}};
    for (const auto& [number, expected] : masked) {
        SCOPED_TRACE(number);
        const PdfObjectValue image = objects.fetch(number);
        const QdRef<QdString> path = adopt(ExportPDFImageXObjectToImage(image.streamValue(), "M", media()));
        EXPECT_EQ(pixelsOf(path.get()), expected);
    }
}

}  // namespace

}  // namespace qd_pdf_image_export_test
