// Image samples of every width through their Decode arrays into gray and RGB,
// the Indexed and Separation shortcuts, and the maps that must be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/PdfImageColorMap.h"

namespace pdf_image_color_map_test {

namespace {

// Color values are fixed point, and the rows below settle the scale: an 8-bit sample of 1 gives
// 65536 / 255 = 257, and a decoded 0.5 gives 32768, so full intensity is 65536.
constexpr GfxColorComp kOne = kGfxColorOne;

// Parses both texts as PDF objects and hands the color space over to the map. An empty decode
// becomes the null object, which stands for an image without a Decode entry. The space is checked
// with EXPECT because ASSERT needs a function returning void: a space that does not parse is
// reported and the map is still built, from a null space.
std::unique_ptr<PdfImageColorMap> makeMap(int bits, const std::string& decode, const std::string& space) {
    auto colorSpace = GfxColorSpace::parse(parseObject(space));
    EXPECT_NE(colorSpace, nullptr) << space;
    return std::make_unique<PdfImageColorMap>(bits, parseObject(decode.empty() ? "null" : decode),
                                              std::move(colorSpace));
}

struct PixelCase {
    const char* name;
    int bits;
    std::string decode;  // empty: no Decode entry
    std::string space;
    // One byte for each sample, also for samples narrower than 8 bits, which come to the map
    // already unpacked. A 16-bit sample is given by its high byte alone.
    std::vector<uint8_t> pixel;
    GfxGray gray;
    GfxRGB rgb;
};

TEST(PdfImageColorMapTest, SamplesOfEveryWidthThroughTheirDecodeArrays) {
    // The table has entries 0 to 7, and an index past the end takes entry 7, white. Sample 12 does
    // so directly, and sample 2 under [0 1000] does too, since it decodes to 2 * 1000 / 255 = 7.8.
    const std::string lookup = "[/Indexed /DeviceRGB 7 <000000 FF0000 00FF00 0000FF FFFF00 00FFFF FF00FF FFFFFF>]";
    // Tint 0 is white and tint 1 is (0, 0.5, 1). The gray of full tint is 0.59 * 32768 + 0.11 *
    // 65536 = 26542.
    const std::string tint =
        "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
        "/C1 [0 0.5 1] /N 1 >>]";
    // Gray weighs red, green and blue by 0.3, 0.59 and 0.11. For {255, 0, 51} blue is 51 / 255 *
    // 65536 = 13107, and gray is 0.3 * 65536 + 0.11 * 13107 = 21103. Full black in CMYK gives gray
    // 0 but an RGB of about 0.13, so neither result can be checked through the other.
    const std::vector<PixelCase> cases = {
        {"8-bit top", 8, "", "/DeviceGray", {255}, kOne, {kOne, kOne, kOne}},
        {"8-bit one", 8, "", "/DeviceGray", {1}, 257, {257, 257, 257}},
        {"8-bit zero", 8, "", "/DeviceGray", {0}, 0, {0, 0, 0}},
        {"1-bit inverted 0", 1, "[1 0]", "/DeviceGray", {0}, kOne, {kOne, kOne, kOne}},
        {"1-bit inverted 1", 1, "[1 0]", "/DeviceGray", {1}, 0, {0, 0, 0}},
        {"1-bit byte above the sample", 1, "", "/DeviceGray", {0xff}, kOne, {kOne, kOne, kOne}},
        {"2-bit", 2, "", "/DeviceGray", {1}, 21845, {21845, 21845, 21845}},
        {"2-bit top", 2, "[0 1]", "/DeviceGray", {3}, kOne, {kOne, kOne, kOne}},
        {"4-bit", 4, "", "/DeviceGray", {5}, 21845, {21845, 21845, 21845}},
        {"4-bit scaled decode", 4, "[0 0.5]", "/DeviceGray", {15}, 32768, {32768, 32768, 32768}},
        {"16-bit top byte", 16, "", "/DeviceGray", {0xff}, kOne, {kOne, kOne, kOne}},
        {"16-bit middle byte", 16, "", "/DeviceGray", {0x80}, 32896, {32896, 32896, 32896}},
        {"8-bit RGB", 8, "[0 1 0 1 0 1]", "/DeviceRGB", {255, 0, 51}, 21103, {kOne, 0, 13107}},
        {"8-bit RGB inverted green", 8, "[0 1 1 0 0 1]", "/DeviceRGB", {0, 0, 0}, 38666, {0, kOne, 0}},
        {"8-bit CMYK", 8, "", "/DeviceCMYK", {0, 0, 0, 255}, 0, {8998, 7969, 8224}},
        {"Indexed entry", 4, "", lookup, {2}, 38666, {0, kOne, 0}},
        {"Indexed above hival", 4, "", lookup, {12}, kOne, {kOne, kOne, kOne}},
        {"Indexed reads one sample", 8, "", lookup, {3, 1, 1}, 7209, {0, 0, kOne}},
        {"Indexed decode past the table", 8, "[0 1000]", lookup, {2}, kOne, {kOne, kOne, kOne}},
        {"Indexed inverted decode", 1, "[7 0]", lookup, {0}, kOne, {kOne, kOne, kOne}},
        {"Separation", 8, "", tint, {255}, 26542, {0, 32768, kOne}},
        {"Separation inverted", 8, "[1 0]", tint, {255}, kOne, {kOne, kOne, kOne}},
    };
    for (const PixelCase& c : cases) {
        // Set up before the map is built, so that reports from its constructor are counted as
        // well.
        PdfErrorCapture errors;
        const auto map = makeMap(c.bits, c.decode, c.space);
        ASSERT_TRUE(map->isOk()) << c.name;
        // No expected value is negative, so an output left unwritten fails the comparison.
        GfxGray gray = -1;
        GfxRGB rgb{-1, -1, -1};
        map->toGray(c.pixel.data(), gray);
        map->toRGB(c.pixel.data(), rgb);
        EXPECT_EQ(gray, c.gray) << c.name;
        EXPECT_EQ((std::vector<GfxColorComp>{rgb.r, rgb.g, rgb.b}),
                  (std::vector<GfxColorComp>{c.rgb.r, c.rgb.g, c.rgb.b}))
            << c.name;
        EXPECT_EQ(errors.errors().size(), 0u) << c.name;
    }
}

TEST(PdfImageColorMapTest, FieldsThatImageWritersRead) {
    const auto map = makeMap(1, "[1 0]", "/DeviceGray");
    ASSERT_TRUE(map->isOk());
    EXPECT_EQ(map->getBitsPerComponent(), 1);
    EXPECT_EQ(map->getComponentCount(), 1);
    EXPECT_EQ(map->getDecodeLow(0), 1);
    // The range is the high end minus the low end, negative for an inverted array: sample 1
    // decodes to 1 + 1 * -1 = 0.
    EXPECT_EQ(map->getDecodeRange(0), -1);
    EXPECT_EQ(map->getColorSpace().getKind(), GfxColorSpaceKind::DeviceGray);

    const auto indexed = makeMap(4, "", "[/Indexed /DeviceGray 3 <00 55 AA FF>]");
    ASSERT_TRUE(indexed->isOk());
    EXPECT_EQ(indexed->getDecodeLow(0), 0);
    // An Indexed space without Decode spans the raw 4-bit samples, 0 to 15, so that a sample is
    // its own index. The table's last index, 3, plays no part here.
    EXPECT_EQ(indexed->getDecodeRange(0), 15);
}

TEST(PdfImageColorMapTest, ExtraDecodePairsAreReportedAndIgnored) {
    PdfErrorCapture errors;
    const auto map = makeMap(8, "[0 1 0 1]", "/DeviceGray");
    ASSERT_TRUE(map->isOk());
    EXPECT_EQ(map->getComponentCount(), 1);
    // ASSERT, because the next lines read the first report and need it to exist.
    ASSERT_EQ(errors.count("Too many elements in Decode array"), 1);
    EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::SyntaxWarning);
    EXPECT_EQ(errors.errors()[0].position, -1);
}

TEST(PdfImageColorMapTest, UnusableMapsAreNotOk) {
    // RGB needs three pairs: the first row has one, the second has two and a lone number.
    const struct {
        const char* name;
        int bits;
        std::string decode;
        std::string space;
    } cases[] = {
        {"too few pairs", 8, "[0 1]", "/DeviceRGB"},
        {"odd entry left over", 8, "[0 1 0 1 0]", "/DeviceRGB"},
        {"decode not an array", 8, "/Decode", "/DeviceGray"},
        {"decode entry not a number", 8, "[0 (1)]", "/DeviceGray"},
        {"0 bits", 0, "", "/DeviceGray"},
        {"12 bits", 12, "", "/DeviceGray"},
        {"32 bits", 32, "", "/DeviceGray"},
        {"negative bits", -8, "", "/DeviceGray"},
        {"no components", 8, "", "/Pattern"},
    };
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        const auto map = makeMap(c.bits, c.decode, c.space);
        EXPECT_FALSE(map->isOk()) << c.name;
        // A caller that converts anyway reads no table.
        const uint8_t pixel[4] = {255, 255, 255, 255};
        // The conversion must write black over the -1 values, not leave them standing.
        GfxRGB rgb{-1, -1, -1};
        map->toRGB(pixel, rgb);
        EXPECT_EQ((std::vector<GfxColorComp>{rgb.r, rgb.g, rgb.b}), (std::vector<GfxColorComp>{0, 0, 0})) << c.name;
    }
    // A null color space is accepted by the constructor and shows up through isOk().
    EXPECT_FALSE(PdfImageColorMap(8, parseObject("null"), nullptr).isOk());
}

}  // namespace

}  // namespace pdf_image_color_map_test
