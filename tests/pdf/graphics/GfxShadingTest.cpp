// Every shading kind parsed from its dictionary or stream, the reports of
// bad entries, the axial colour at and beyond its domain, and the triangle
// and patch meshes decoded from packed data.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "pdf/graphics/GfxAxialShading.h"
#include "pdf/graphics/GfxFunctionShading.h"
#include "pdf/graphics/GfxGouraudTriangleShading.h"
#include "pdf/graphics/GfxPatchMeshShading.h"
#include "pdf/graphics/GfxRadialShading.h"
#include "pdf/graphics/GfxShading.h"

namespace gfx_shading_test {

namespace {

// Parses shadings from dictionary text and from packed mesh bytes, then checks the entries,
// colours, triangles and patches that result. Dictionaries go through parseShading and meshes
// through parseMesh; both end in GfxShading::parse, and as() then gives access to the concrete
// kind. BitWriter, freeFormVertices and patchData produce the mesh bytes, whose field widths have
// to agree with the BitsPer entries passed beside them. Points and colours are mostly small
// running numbers, so an expected value tells which piece of the data it came from. Tests that
// count reports create their PdfErrorCapture before parsing.
constexpr GfxColorComp kOne = kGfxColorOne;
constexpr GfxColorComp kHalf = kGfxColorOne / 2;

// With N of 1, C0 of 0 and C1 of 1 the output equals the input, so an expected colour can be read
// straight from the parameter.
const std::string kRamp = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";

// Packs values most significant bit first, as mesh data is laid out.
class BitWriter {
public:
    // Writes the low bits of value, highest first, and drops what lies above them. The width may
    // be at most 32, since a larger shift of a uint32_t is undefined. As an example, 0 in 2 bits,
    // then 15, 0 and 5 in 4 bits each give 00111100 00010100, the last two bits being padding.
    BitWriter& put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) putBit((value >> i) & 1);
        return *this;
    }
    // The next value starts at a byte boundary.
    BitWriter& align() {
        // Makes putBit open a new byte for the next bit; the unused low bits of the current byte
        // stay 0. At a byte boundary this changes nothing, so no empty byte is inserted.
        used_ = 0;
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    void putBit(uint32_t bit) {
        // A count of 0 means that the last byte is full, was closed by align, or does not exist
        // yet. The new byte starts as zero, so clear bits need no write.
        if (used_ == 0) bytes_.push_back(0);
        if (bit) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> used_));
        used_ = (used_ + 1) % 8;
    }

    std::string bytes_;
    // Bits taken in the last byte, from 0 to 7; it wraps to 0 when the byte fills up.
    int used_ = 0;
};

std::unique_ptr<GfxShading> parseShading(const std::string& dictionary) {
    return GfxShading::parse(parseObject(dictionary));
}

// Types 4 to 7 keep their vertices in stream data, so they need a stream object; the entries are
// given without the enclosing << and >>.
std::unique_ptr<GfxShading> parseMesh(const std::string& entries, const std::string& data) {
    return GfxShading::parse(streamObject(entries, data));
}

// The pointer must not be null, which is why callers assert that first. A shading of another kind
// throws std::bad_cast. The reference is valid as long as the shading is.
template <typename Kind>
const Kind& as(const std::unique_ptr<GfxShading>& shading) {
    return dynamic_cast<const Kind&>(*shading);
}

TEST(GfxShadingTest, ParsesEachFunctionKindWithItsEntries) {
    PdfErrorCapture errors;
    const auto function = parseShading(
        "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 2 0 3] "
        "/Matrix [2 0 0 2 5 6] /Function " +
        kRamp + " /BBox [0 0 10 20] >>");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->getType(), 1);
    // The four numbers come back in the order of the dictionary, as the differing ends 2 and 3
    // show.
    const double* domain = as<GfxFunctionShading>(function).getDomain();
    EXPECT_EQ(std::vector<double>(domain, domain + 4), (std::vector<double>{0, 2, 0, 3}));
    EXPECT_EQ(as<GfxFunctionShading>(function).getMatrix(), (PdfMatrix{2, 0, 0, 2, 5, 6}));
    EXPECT_TRUE(function->hasBBox());
    EXPECT_EQ(function->getBBox()[3], 20);

    const auto axial = parseShading(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Domain [1 3] "
        "/Extend [true false] /Background [1 0 0.5] /Function " +
        kRamp + " >>");
    ASSERT_NE(axial, nullptr);
    const auto& a = as<GfxAxialShading>(axial);
    EXPECT_EQ(a.getX1(), 100);
    EXPECT_EQ(a.getT0(), 1);
    EXPECT_EQ(a.getT1(), 3);
    // The two Extend flags differ so that swapping start and end would be noticed.
    EXPECT_TRUE(a.getExtendStart());
    EXPECT_FALSE(a.getExtendEnd());
    EXPECT_TRUE(axial->hasBackground());
    EXPECT_EQ(axial->getBackground().c[0], kOne);
    // 0.5 has to land exactly on half of the colour unit, and the index shows that the third
    // number went to the third component.
    EXPECT_EQ(axial->getBackground().c[2], kHalf);
    EXPECT_FALSE(axial->hasBBox());
    EXPECT_TRUE(axial->getName().empty());

    const auto radial = parseShading(
        "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 1 5 5 10] "
        "/Function " +
        kRamp + " >>");
    ASSERT_NE(radial, nullptr);
    const double* coords = as<GfxRadialShading>(radial).getCoords();
    EXPECT_EQ(std::vector<double>(coords, coords + 6), (std::vector<double>{0, 0, 1, 5, 5, 10}));
    // This dictionary has no Domain, so the end of the parameter range falls back to 1.
    EXPECT_EQ(as<GfxRadialShading>(radial).getT1(), 1);
    EXPECT_TRUE(errors.errors().empty());
}

struct BadShadingCase {
    const char* name;
    // A whole dictionary with its brackets in the first table that uses this type; in the table of
    // mesh entries it holds the entries alone, because parseMesh passes them to streamObject.
    std::string dictionary;
    const char* message;
};

TEST(GfxShadingTest, RejectsBadDictionariesWithTheirReports) {
    const std::string gray = "/ColorSpace /DeviceGray ";
    const std::string axial = "/ShadingType 2 " + gray;
    std::string manyFunctions;
    // The copies are joined without spaces, which is fine as the << and >> marks separate them.
    for (int i = 0; i < 33; ++i) manyFunctions += kRamp;
    const std::vector<BadShadingCase> cases = {
        {"type not an integer", "<< /ShadingType /Axial >>", "Invalid ShadingType in shading dictionary"},
        {"unknown type", "<< /ShadingType 8 >>", "Unknown shading type 8"},
        {"type 4 as a dictionary", "<< /ShadingType 4 " + gray + ">>", "Invalid Type 4 shading object"},
        {"type 7 as a dictionary", "<< /ShadingType 7 " + gray + ">>", "Invalid Type 7 shading object"},
        {"five coords", "<< " + axial + "/Coords [0 0 1 1 1] /Function " + kRamp + " >>",
         "Missing or invalid Coords in shading dictionary"},
        {"coords not numbers", "<< " + axial + "/Coords [0 0 /a 1] /Function " + kRamp + " >>",
         "Missing or invalid Coords in shading dictionary"},
        {"radial with four coords", "<< /ShadingType 3 " + gray + "/Coords [0 0 1 1] /Function " + kRamp + " >>",
         "Missing or invalid Coords in shading dictionary"},
        {"33 functions", "<< " + axial + "/Coords [0 0 1 1] /Function [" + manyFunctions + "] >>",
         "Invalid Function array in shading dictionary"},
        {"bad function in array", "<< " + axial + "/Coords [0 0 1 1] /Function [" + kRamp + " 5] >>",
         "Expected function dictionary or stream"},
        {"no function", "<< " + axial + "/Coords [0 0 1 1] >>", "Expected function dictionary or stream"},
        {"no colour space", "<< /ShadingType 2 /Coords [0 0 1 1] /Function " + kRamp + " >>",
         "Bad color space in shading dictionary"},
    };
    for (const BadShadingCase& c : cases) {
        PdfErrorCapture errors;
        EXPECT_EQ(parseShading(c.dictionary), nullptr) << c.name;
        // Counts this one message, so a case may cause further reports without failing, but the
        // expected one must not be repeated.
        EXPECT_EQ(errors.count(c.message), 1) << c.name;
    }
    // An object that is no dictionary or stream at all gives null without a report, unlike the bad
    // dictionaries above.
    PdfErrorCapture errors;
    EXPECT_EQ(GfxShading::parse(parseObject("42")), nullptr);
    EXPECT_TRUE(errors.errors().empty());
}

// Three sampled functions of 1.5 million samples each together pass the
// bound one function may reach; three of a million stay within it.
TEST(GfxShadingTest, TheFunctionsOfOneShadingShareOneSampleBound) {
    GraphicsObjects objects;
    const std::string sampled = "/FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 /Size ";
    // The streams carry no sample data. The bound is therefore judged from Size, before the
    // samples matter.
    objects.addStream(1, sampled + "[1500000]", "");
    objects.addStream(2, sampled + "[1000000]", "");
    const std::string axial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function ";
    PdfErrorCapture errors;
    // The same object named three times counts three times: 3 times 1,500,000 is 4,500,000 samples
    // and is refused, while 3 times 1,000,000 is accepted below.
    EXPECT_EQ(GfxShading::parse(objects.parse(axial + "[1 0 R 1 0 R 1 0 R] >>")), nullptr);
    EXPECT_EQ(errors.count("Sampled function is too large"), 1);

    const auto fitting = GfxShading::parse(objects.parse(axial + "[2 0 R 2 0 R 2 0 R] >>"));
    ASSERT_NE(fitting, nullptr);
    EXPECT_EQ(fitting->getFunctionCount(), 3);
    // The capture spans both parses, so a count that is still 1 means the second parse added no
    // report of its own.
    EXPECT_EQ(errors.count("Sampled function is too large"), 1);
}

TEST(GfxShadingTest, BadBackgroundAndBBoxAreReportedAndLeftOut) {
    PdfErrorCapture errors;
    // Two background values do not fit the three components of DeviceRGB, and three numbers do not
    // make a box. Both entries are optional, so the shading itself survives.
    const auto shading = parseShading("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] /Function " + kRamp +
                                      " /Background [1 0] /BBox [0 0 1] >>");
    ASSERT_NE(shading, nullptr);
    EXPECT_FALSE(shading->hasBackground());
    // The colour must read as zero when there is no background, not as the part of the bad array
    // that could be read.
    EXPECT_EQ(shading->getBackground().c[0], 0);
    EXPECT_FALSE(shading->hasBBox());
    EXPECT_EQ(errors.count("Bad Background in shading dictionary"), 1);
    EXPECT_EQ(errors.count("Bad BBox in shading dictionary"), 1);
}

struct ColorAtCase {
    double t;
    std::array<double, 3> expected;
};

TEST(GfxShadingTest, AxialColorHoldsItsEndsBeyondTheDomain) {
    // The first function's own domain reaches past the shading's.
    const std::string wide = "<< /FunctionType 2 /Domain [0 4] /C0 [0] /C1 [0.25] /N 1 >>";
    // Gives 1 - t / 4, the mirror image of the first function, so mixing up the components would
    // show.
    const std::string falling = "<< /FunctionType 2 /Domain [0 4] /C0 [1] /C1 [0.75] /N 1 >>";
    const std::string constant = "<< /FunctionType 2 /Domain [0 4] /C0 [0.5] /C1 [0.5] /N 1 >>";
    // Three functions of one output each, one for each component of DeviceRGB.
    const auto shading = parseShading(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Domain [0 2] "
        "/Extend [true true] /Function [" +
        wide + falling + constant + "] >>");
    ASSERT_NE(shading, nullptr);
    // At t = 1 the functions give 0.25, 0.75 and 0.5. At t = 3 the first function alone would give
    // 0.75, but t is held at the shading's end 2 and so gives 0.5. A t of -1 is held at 0, and
    // NaN, which compares false with both ends, must also come out as the start colour.
    const std::vector<ColorAtCase> cases = {
        {0, {0, 1, 0.5}},     {1, {0.25, 0.75, 0.5}}, {2, {0.5, 0.5, 0.5}},
        {3, {0.5, 0.5, 0.5}}, {-1, {0, 1, 0.5}},      {std::numeric_limits<double>::quiet_NaN(), {0, 1, 0.5}},
    };
    for (const ColorAtCase& c : cases) {
        GfxColor color;
        // A stale value placed past the three outputs; colorAt has to overwrite it, as callers may
        // reuse a colour.
        color.c[3] = 7;
        as<GfxAxialShading>(shading).colorAt(c.t, color);
        // The expected numbers are multiples of a quarter and exact in binary, so they can be
        // compared without a tolerance.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(color.c[k], doubleToColor(c.expected[k])) << "t " << c.t << " k " << k;
        EXPECT_EQ(color.c[3], 0) << "components past the outputs are cleared";
    }
}

TEST(GfxShadingTest, AxialColorOfOneFunctionWithManyOutputs) {
    const std::string rgb = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 1 0] /N 1 >>";
    // The domain runs backwards, from 1 to 0. A t of 1.5 lies beyond the start and must be held at
    // 1, which gives C1, or 1 1 0. Clamping as if the first number were the smaller could yield 0
    // and the colour 0 0 1 instead.
    const auto shading = parseShading(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Domain [1 0] /Function " + rgb + " >>");
    ASSERT_NE(shading, nullptr);
    GfxColor color;
    as<GfxAxialShading>(shading).colorAt(1.5, color);
    EXPECT_EQ(color.c[0], kOne);
    EXPECT_EQ(color.c[1], kOne);
    EXPECT_EQ(color.c[2], 0);
}

TEST(GfxShadingTest, CopiesAreDeepAndUnnamed) {
    auto shading =
        parseShading("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function " + kRamp + " >>");
    ASSERT_NE(shading, nullptr);
    shading->setName("Sh1");
    const std::unique_ptr<GfxShading> copy = shading->copy();
    // The name is not carried over, in contrast to copies of patterns, which keep theirs.
    EXPECT_TRUE(copy->getName().empty());
    EXPECT_NE(&copy->getFunction(0), &shading->getFunction(0));
    EXPECT_NE(&copy->getColorSpace(), &shading->getColorSpace());
    // Destroys the original before the copy is used, so a function or colour space still shared
    // with it would be gone when colorAt needs it.
    shading.reset();
    GfxColor color;
    as<GfxAxialShading>(copy).colorAt(0.5, color);
    EXPECT_EQ(color.c[0], kHalf);
}

// Gray meshes with 8-bit coordinates and components decoded as 0..255 and
// 0..1.
const std::string kGrayMesh = "/ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 ";
// The ranges for x and y equal the range of a byte, so a raw coordinate decodes to itself; a
// colour byte of 255 decodes to 1.
const std::string kGrayDecode = "/Decode [0 255 0 255 0 1] ";

// Vertex i takes four bytes: its flag, x = i, y = 2i and full colour. The index must stay below
// 128 for y to fit its byte.
std::string freeFormVertices(const std::vector<uint32_t>& flags) {
    BitWriter data;
    for (size_t i = 0; i < flags.size(); ++i) data.put(flags[i], 8).put(i, 8).put(2 * i, 8).put(255, 8);
    return data.bytes();
}

using Triangles = std::vector<std::array<int, 3>>;

// Copies the index triples out in mesh order, so a whole mesh can be compared in one check that
// also covers the count.
Triangles trianglesOf(const GfxGouraudTriangleShading& mesh) {
    Triangles triangles;
    for (int i = 0; i < mesh.getTriangleCount(); ++i) triangles.push_back(mesh.getTriangle(i));
    return triangles;
}

struct FreeFormCase {
    // One flag for each vertex; its position in the list is the vertex's index in the triangles.
    std::vector<uint32_t> flags;
    Triangles triangles;
};

TEST(GfxShadingTest, FreeFormTrianglesFollowTheVertexFlags) {
    // Flag 0 collects three vertices for a fresh triangle, flag 1 joins the new vertex to the last
    // two of the previous triangle, and flag 2 joins it to the first and last. In the first row
    // vertex 3 with flag 1 extends 0 1 2 to 1 2 3, then vertex 4 with flag 2 gives 1 3 4. Two
    // vertices alone make no triangle.
    const std::vector<FreeFormCase> cases = {
        {{0, 0, 0, 1, 2}, {{0, 1, 2}, {1, 2, 3}, {1, 3, 4}}},
        {{0, 0, 0, 0, 0, 0}, {{0, 1, 2}, {3, 4, 5}}},
        {{0, 0}, {}},
        {{0, 0, 0, 2, 1}, {{0, 1, 2}, {0, 2, 3}, {2, 3, 4}}},
    };
    for (const FreeFormCase& c : cases) {
        const auto shading =
            parseMesh("/ShadingType 4 /BitsPerFlag 8 " + kGrayMesh + kGrayDecode, freeFormVertices(c.flags));
        ASSERT_NE(shading, nullptr);
        const auto& mesh = as<GfxGouraudTriangleShading>(shading);
        // Vertices count even where they form no triangle, as in the row with two of them.
        EXPECT_EQ(mesh.getVertexCount(), static_cast<int>(c.flags.size()));
        EXPECT_EQ(trianglesOf(mesh), c.triangles) << "with " << c.flags.size() << " vertices";
    }
}

TEST(GfxShadingTest, MeshValuesAreDecodedAndPartialVerticesDropped) {
    BitWriter data;
    // Flag, x, y and t in 2, 4, 4 and 4 bits: 14 bits, then the next vertex
    // starts on a byte boundary. The last vertex stops inside its y.
    data.put(0, 2).put(15, 4).put(0, 4).put(5, 4).align();
    data.put(0, 2).put(0, 4).put(15, 4).put(15, 4).align();
    // After these 6 bits the byte has 2 left, fewer than the 4 that y needs.
    data.put(0, 2).put(3, 4);
    // Despite DeviceRGB, Decode has a single pair after those for x and y, because with a Function
    // a vertex carries one parameter instead of three components.
    const auto shading = parseMesh(
        "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerFlag 2 /BitsPerCoordinate 4 "
        "/BitsPerComponent 4 /Decode [10 40 -15 15 0 3] /Function " +
            kRamp,
        data.bytes());
    ASSERT_NE(shading, nullptr);
    const auto& mesh = as<GfxGouraudTriangleShading>(shading);
    ASSERT_EQ(mesh.getVertexCount(), 2);
    // A raw value v of 4 bits decodes to min + v * (max - min) / 15. So x is 10 + 15 * 30 / 15 =
    // 40, y is -15 + 0 = -15 and the parameter is 5 * 3 / 15 = 1.
    EXPECT_DOUBLE_EQ(mesh.getVertex(0).x, 40);
    EXPECT_DOUBLE_EQ(mesh.getVertex(0).y, -15);
    EXPECT_EQ(mesh.getVertex(0).color.c[0], kOne);
    EXPECT_EQ(mesh.getVertex(0).color.c[1], 0) << "a mesh with functions carries one value per vertex";
    EXPECT_DOUBLE_EQ(mesh.getVertex(1).y, 15);
    // The vertex keeps the decoded parameter 3 itself. Had the ramp been applied already, its
    // domain would have held the value at 1.
    EXPECT_EQ(mesh.getVertex(1).color.c[0], 3 * kOne);
}

struct LatticeCase {
    int vertices;
    int verticesPerRow;
    int triangles;
};

TEST(GfxShadingTest, LatticeUsesWholeRowsOnly) {
    // The count is (rows - 1) * (columns - 1) * 2 over complete rows. Seven vertices in rows of 3
    // make two rows and a spare, giving 1 * 2 * 2 = 4. A single row of 5 gives 0, and so does a
    // row length far beyond the data, which must not lead to indices past the end.
    const std::vector<LatticeCase> cases = {{7, 3, 4}, {9, 3, 8}, {6, 2, 4}, {5, 5, 0}, {4, 1000000, 0}};
    for (const LatticeCase& c : cases) {
        BitWriter data;
        // Lattice vertices have no flag, so one takes three bytes: x, y and colour.
        for (int i = 0; i < c.vertices; ++i) data.put(i, 8).put(i, 8).put(0, 8);
        const auto shading = parseMesh(
            "/ShadingType 5 /VerticesPerRow " + std::to_string(c.verticesPerRow) + " " + kGrayMesh + kGrayDecode,
            data.bytes());
        ASSERT_NE(shading, nullptr);
        const auto& mesh = as<GfxGouraudTriangleShading>(shading);
        EXPECT_EQ(mesh.getTriangleCount(), c.triangles) << c.vertices << " vertices, rows of " << c.verticesPerRow;
        for (int i = 0; i < mesh.getTriangleCount(); ++i) {
            // Vertices of an unfinished row must not be referred to.
            for (int index : mesh.getTriangle(i)) EXPECT_LT(index, c.vertices);
        }
    }
    BitWriter six;
    // One 24-bit write fills a whole vertex: x and y are 0 and the colour byte is i. The positions
    // don't matter here, since the check is on indices.
    for (uint32_t i = 0; i < 6; ++i) six.put(i, 24);
    const auto shading = parseMesh("/ShadingType 5 /VerticesPerRow 3 " + kGrayMesh + kGrayDecode, six.bytes());
    ASSERT_NE(shading, nullptr);
    // A cell with corners a and b in one row and c and d below them splits into a b c and b c d.
    // The first cell has 0, 1, 3 and 4, the second 1, 2, 4 and 5.
    EXPECT_EQ(trianglesOf(as<GfxGouraudTriangleShading>(shading)),
              (Triangles{{0, 1, 3}, {1, 3, 4}, {1, 2, 4}, {2, 4, 5}}));
}

TEST(GfxShadingTest, MeshEntriesAreCheckedAgainstTheWidthsTheFormatAllows) {
    const std::string gray = "/ColorSpace /DeviceGray ";
    // A row spoils one entry and leaves the others usable, so the message can be tied to it. The
    // last two rows concern the length of Decode: gray needs 4 + 2 = 6 numbers and gets five,
    // while DeviceRGB without a function needs 4 + 3 * 2 = 10 and gets eight.
    const std::vector<BadShadingCase> cases = {
        {"no coordinate width", "/ShadingType 4 " + gray + "/BitsPerComponent 8 /BitsPerFlag 8 " + kGrayDecode,
         "Missing or invalid BitsPerCoordinate in shading dictionary"},
        {"coordinates of 3 bits",
         "/ShadingType 4 " + gray + "/BitsPerCoordinate 3 /BitsPerComponent 8 /BitsPerFlag 8 " + kGrayDecode,
         "Missing or invalid BitsPerCoordinate in shading dictionary"},
        {"coordinates of 64 bits",
         "/ShadingType 6 " + gray + "/BitsPerCoordinate 64 /BitsPerComponent 8 /BitsPerFlag 8 " + kGrayDecode,
         "Missing or invalid BitsPerCoordinate in shading dictionary"},
        {"components of 32 bits",
         "/ShadingType 4 " + gray + "/BitsPerCoordinate 8 /BitsPerComponent 32 /BitsPerFlag 8 " + kGrayDecode,
         "Missing or invalid BitsPerComponent in shading dictionary"},
        {"components of 0 bits",
         "/ShadingType 5 /VerticesPerRow 2 " + gray + "/BitsPerCoordinate 8 /BitsPerComponent 0 " + kGrayDecode,
         "Missing or invalid BitsPerComponent in shading dictionary"},
        {"flags of 1 bit", "/ShadingType 4 " + kGrayMesh + "/BitsPerFlag 1 " + kGrayDecode,
         "Missing or invalid BitsPerFlag in shading dictionary"},
        {"flags of 16 bits", "/ShadingType 7 " + kGrayMesh + "/BitsPerFlag 16 " + kGrayDecode,
         "Missing or invalid BitsPerFlag in shading dictionary"},
        {"no flag width", "/ShadingType 6 " + kGrayMesh + kGrayDecode,
         "Missing or invalid BitsPerFlag in shading dictionary"},
        {"no row length", "/ShadingType 5 " + kGrayMesh + kGrayDecode,
         "Missing or invalid VerticesPerRow in shading dictionary"},
        {"rows of one vertex", "/ShadingType 5 /VerticesPerRow 1 " + kGrayMesh + kGrayDecode,
         "Missing or invalid VerticesPerRow in shading dictionary"},
        {"decode of five", "/ShadingType 4 /BitsPerFlag 8 " + kGrayMesh + "/Decode [0 1 0 1 0]",
         "Missing or invalid Decode array in shading dictionary"},
        {"decode short of colour",
         "/ShadingType 4 /BitsPerFlag 8 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
         "/BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]",
         "Missing or invalid Decode array in shading dictionary"},
    };
    for (const BadShadingCase& c : cases) {
        PdfErrorCapture errors;
        // The stream holds three complete vertices, so a null result comes from the entries and
        // not from a lack of data.
        EXPECT_EQ(parseMesh(c.dictionary, freeFormVertices({0, 0, 0})), nullptr) << c.name;
        EXPECT_EQ(errors.count(c.message), 1) << c.name;
    }
}

TEST(GfxShadingTest, MeshDataBeyondTheVertexBoundIsIgnored) {
    // Two vertices over the bound make one further complete row, and they also show that the
    // report comes once and not once per vertex dropped.
    const int count = GfxGouraudTriangleShading::kMaxVertices + 2;
    // A vertex is three bytes: x, y and colour at 8 bits each. The cast comes before the
    // multiplication so that the product is formed in size_t.
    std::string data(static_cast<size_t>(count) * 3, '\0');
    PdfErrorCapture errors;
    const auto shading = parseMesh("/ShadingType 5 /VerticesPerRow 2 " + kGrayMesh + kGrayDecode, data);
    ASSERT_NE(shading, nullptr);
    EXPECT_EQ(as<GfxGouraudTriangleShading>(shading).getVertexCount(), GfxGouraudTriangleShading::kMaxVertices);
    EXPECT_EQ(errors.count("Too many vertices in shading"), 1);
}

// A patch's data: flag, then its points (x and y in 8 bits each, each
// point's x being its number in data order and y 100 more), then its colour
// values (8 bits each).
std::string patchData(uint32_t flag, int points, const std::vector<uint32_t>& colors) {
    // The caller must pass the counts that the flag calls for, or the next patch starts at the
    // wrong byte. A tensor patch with flag 0 has 16 points and 4 colours, with a shared edge 12
    // and 2; a Coons patch has 12 and 4, or 8 and 2.
    BitWriter data;
    data.put(flag, 8);
    for (int k = 0; k < points; ++k) data.put(k, 8).put(100 + k, 8);
    for (uint32_t color : colors) data.put(color, 8);
    return data.bytes();
}

// Colours decode over 0 to 255 here, so a colour byte n becomes n * kOne and corners can be told
// apart.
const std::string kPatchMesh = "/BitsPerFlag 8 " + kGrayMesh + "/Decode [0 255 0 255 0 255] ";

TEST(GfxShadingTest, TensorPatchesTakeTheirPointsInDataOrderAndShareEdges) {
    // The colours run from 1 to 10 across the four patches, so a corner's value names the patch
    // that supplied it. Later patches number their points from 0 again, which is how new points
    // are told from inherited ones.
    const std::string data = patchData(0, 16, {1, 2, 3, 4}) + patchData(1, 12, {5, 6}) + patchData(2, 12, {7, 8}) +
                             patchData(3, 12, {9, 10});
    const auto shading = parseMesh("/ShadingType 7 " + kPatchMesh, data);
    ASSERT_NE(shading, nullptr);
    const auto& mesh = as<GfxPatchMeshShading>(shading);
    ASSERT_EQ(mesh.getPatchCount(), 4);
    const GfxPatch& first = mesh.getPatch(0);
    // Data order: the boundary from (0, 0) up to (0, 3), across to (3, 3),
    // down to (3, 0) and back, then the inner points.
    const int order[4][4] = {{0, 1, 2, 3}, {11, 12, 13, 4}, {10, 15, 14, 5}, {9, 8, 7, 6}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(first.x[i][j], order[i][j]) << i << j;
            EXPECT_EQ(first.y[i][j], 100 + order[i][j]) << i << j;
        }
    }
    // The corner colours follow the same walk round the boundary as the points: (0, 0), (0, 1),
    // (1, 1), (1, 0).
    EXPECT_EQ(first.color[0][0].c[0], 1 * kOne);
    EXPECT_EQ(first.color[0][1].c[0], 2 * kOne);
    EXPECT_EQ(first.color[1][1].c[0], 3 * kOne);
    EXPECT_EQ(first.color[1][0].c[0], 4 * kOne);

    // Flag 1 takes the previous top edge (0, 3) .. (3, 3), flag 2 its right
    // edge downward, flag 3 its bottom edge back to (0, 0).
    const GfxPatch& second = mesh.getPatch(1);
    EXPECT_EQ((std::array<double, 4>{second.x[0][0], second.x[0][1], second.x[0][2], second.x[0][3]}),
              (std::array<double, 4>{3, 4, 5, 6}));
    // The inherited edge stands in for points 0 to 3, so new point k takes the place that point k
    // + 4 has in a full patch. Point 4 belongs at [1][3], and new point 0 lands there.
    EXPECT_EQ(second.x[1][3], 0) << "the new points follow in data order";
    EXPECT_EQ(second.color[0][0].c[0], 2 * kOne);
    EXPECT_EQ(second.color[0][1].c[0], 3 * kOne);
    // Two corners are inherited with the edge, so the first new colour goes to the third corner
    // and the second, 6, to the last.
    EXPECT_EQ(second.color[1][1].c[0], 5 * kOne);
    const GfxPatch& third = mesh.getPatch(2);
    // The right edge of the second patch holds its own new points 2, 3, 4 and 5, read from the top
    // down.
    EXPECT_EQ((std::array<double, 4>{third.x[0][0], third.x[0][1], third.x[0][2], third.x[0][3]}),
              (std::array<double, 4>{second.x[3][3], second.x[3][2], second.x[3][1], second.x[3][0]}));
    EXPECT_EQ(third.color[0][0].c[0], 5 * kOne);
    EXPECT_EQ(third.color[0][1].c[0], 6 * kOne);
    const GfxPatch& fourth = mesh.getPatch(3);
    // The bottom edge reads 5, 6, 7 and then 2. The last is the point the third patch inherited
    // itself, so shared points have to pass on through a chain of patches.
    EXPECT_EQ((std::array<double, 4>{fourth.x[0][0], fourth.x[0][1], fourth.x[0][2], fourth.x[0][3]}),
              (std::array<double, 4>{third.x[3][0], third.x[2][0], third.x[1][0], third.x[0][0]}));
    EXPECT_EQ(fourth.color[0][0].c[0], 8 * kOne);
    // Colour 5 has by now gone from the second patch through the third to the fourth.
    EXPECT_EQ(fourth.color[0][1].c[0], 5 * kOne);
}

TEST(GfxShadingTest, CoonsPatchOfStraightEdgesHasEvenlySpacedInnerPoints) {
    // The square (0, 0)..(90, 90) with its edges divided in thirds.
    BitWriter data;
    data.put(0, 8);
    // The walk goes up the left side, across the top, down the right side and back along the
    // bottom, as for the boundary of a tensor patch.
    const int boundary[12][2] = {{0, 0},   {0, 30},  {0, 60},  {0, 90}, {30, 90}, {60, 90},
                                 {90, 90}, {90, 60}, {90, 30}, {90, 0}, {60, 0},  {30, 0}};
    for (const auto& point : boundary) data.put(point[0], 8).put(point[1], 8);
    // Four colour bytes of 0 in one write.
    data.put(0, 32);
    const auto shading = parseMesh("/ShadingType 6 " + kPatchMesh, data.bytes());
    ASSERT_NE(shading, nullptr);
    const GfxPatch& patch = as<GfxPatchMeshShading>(shading).getPatch(0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // A Coons patch supplies no inner points, so the four in the middle are computed from
            // the boundary. With straight, evenly divided edges they must fall on the grid: [1][2]
            // is at (30, 60). The tolerance allows for rounding in that computation.
            EXPECT_NEAR(patch.x[i][j], 30 * i, 1e-9) << i << j;
            EXPECT_NEAR(patch.y[i][j], 30 * j, 1e-9) << i << j;
        }
    }
}

TEST(GfxShadingTest, PatchesThatCannotBePlacedAreDropped) {
    // A shared edge before any patch is read past; a flag above 3 ends the
    // data, whose layout is then unknown.
    const std::string data = patchData(1, 8, {9, 9}) + patchData(0, 12, {1, 2, 3, 4}) + patchData(4, 8, {0, 0}) +
                             patchData(0, 12, {1, 2, 3, 4});
    const auto shading = parseMesh("/ShadingType 6 " + kPatchMesh, data);
    ASSERT_NE(shading, nullptr);
    const auto& mesh = as<GfxPatchMeshShading>(shading);
    // The first patch takes 19 bytes, a flag, 8 points and 2 colours, and they must be consumed
    // for the next flag to be found. The second patch is kept. Flag 4 then stops the reading, so
    // the good patch behind it does not count.
    ASSERT_EQ(mesh.getPatchCount(), 1);
    EXPECT_EQ(mesh.getPatch(0).color[0][0].c[0], kOne);

    // A full patch is 1 + 24 + 4 = 29 bytes. Cut to 20, the second one ends after the x of its
    // tenth point and has to be dropped whole, leaving the first.
    const std::string truncated = patchData(0, 12, {1, 2, 3, 4}) + patchData(0, 12, {1, 2, 3, 4}).substr(0, 20);
    const auto partial = parseMesh("/ShadingType 6 " + kPatchMesh, truncated);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(as<GfxPatchMeshShading>(partial).getPatchCount(), 1);
}

}  // namespace

}  // namespace gfx_shading_test
