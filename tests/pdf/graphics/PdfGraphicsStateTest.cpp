// The graphics state: its two constructors, matrices kept finite, save and
// restore, the clip box under rotated matrices, the clip paths in force,
// dashes and blend modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/PdfGraphicsState.h"

namespace pdf_graphics_state_test {

namespace {

// NaN compares unequal even to itself, so it serves as input here and the expected values are
// finite numbers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The sides differ, so a width and height swapped by mistake show up in the page size checks.
constexpr PdfBox kLetter{0, 0, 612, 792};

// save() and restore() take the state by unique_ptr and hand one back, so a test that saves starts
// from a state on the heap.
std::unique_ptr<PdfGraphicsState> letterState() {
    return std::make_unique<PdfGraphicsState>(kLetter, 0);
}

// The small tolerance absorbs the rounding that sqrt(0.5) brings into the rotated cases. EXPECT
// instead of ASSERT lets one failure report all four edges.
void expectBoxNear(const PdfBox& actual, const PdfBox& expected, const std::string& name) {
    EXPECT_NEAR(actual.x1, expected.x1, 1e-9) << name;
    EXPECT_NEAR(actual.y1, expected.y1, 1e-9) << name;
    EXPECT_NEAR(actual.x2, expected.x2, 1e-9) << name;
    EXPECT_NEAR(actual.y2, expected.y2, 1e-9) << name;
}

// Width and height are the expected size after rotation: the box {100, 50, 400, 250} is 300 by
// 200, and at 90 degrees it must report 200 by 300.
struct PageCase {
    PdfBox pageBox;
    int rotate;
    double width;
    double height;
};

TEST(PdfGraphicsStateTest, BothConstructorsGiveTheSameUserSpaceState) {
    // A rotation of -90 swaps the sides like 270 does, yet getRotate() must return the -90 it was
    // given.
    const std::vector<PageCase> cases = {
        {kLetter, 0, 612, 792},   {kLetter, 90, 792, 612},  {kLetter, 180, 612, 792},
        {kLetter, 270, 792, 612}, {kLetter, -90, 792, 612}, {{100, 50, 400, 250}, 90, 200, 300},
    };
    for (const PageCase& c : cases) {
        const std::string name = "rotate " + std::to_string(c.rotate);
        const PdfGraphicsState plain(c.pageBox, c.rotate);
        // The two resolutions differ from each other, so exchanging them would be noticed. Neither
        // they nor the upside-down flag may leak into the matrix, which is expected to stay the
        // identity.
        const PdfGraphicsState thin(150, 300, c.pageBox, c.rotate, true);
        for (const PdfGraphicsState* state : {&plain, &thin}) {
            EXPECT_EQ(state->getCTM(), kIdentityMatrix) << name;
            EXPECT_EQ(state->getTextMatrix(), kIdentityMatrix) << name;
            EXPECT_EQ(state->getClipBox(), c.pageBox) << name;
            EXPECT_EQ(state->getPageBox(), c.pageBox) << name;
            EXPECT_EQ(state->getPageWidth(), c.width) << name;
            EXPECT_EQ(state->getPageHeight(), c.height) << name;
            EXPECT_EQ(state->getRotate(), c.rotate) << name;
            EXPECT_EQ(state->getFillColorSpace().getKind(), GfxColorSpaceKind::DeviceGray) << name;
            EXPECT_EQ(state->getStrokeColorSpace().getKind(), GfxColorSpaceKind::DeviceGray) << name;
            // Fill and stroke hold separate colour space objects, so replacing one cannot free or
            // change the other.
            EXPECT_NE(&state->getFillColorSpace(), &state->getStrokeColorSpace()) << name;
            EXPECT_EQ(state->lineWidth, 1.0) << name;
            EXPECT_EQ(state->miterLimit, 10.0) << name;
            EXPECT_EQ(state->formOpacity, 1.0f) << name;
            EXPECT_EQ(state->formDepth, 0) << name;
            EXPECT_EQ(state->renderingIntent, 1) << name;
            EXPECT_EQ(state->horizScaling, 1.0) << name;
            EXPECT_EQ(state->getPath().getSubpathCount(), 0) << name;
            EXPECT_EQ(state->getClipPaths().count(), 0) << name;
            EXPECT_EQ(state->getSavedState(), nullptr) << name;
        }
        EXPECT_EQ(thin.getHDPI(), 150);
        EXPECT_EQ(thin.getVDPI(), 300);
        EXPECT_TRUE(thin.isUpsideDown());
        EXPECT_FALSE(plain.isUpsideDown());
    }
}

struct ConcatCase {
    const char* name;
    PdfMatrix start;
    PdfMatrix argument;
    PdfMatrix expected;
};

TEST(PdfGraphicsStateTest, ConcatenatedMatricesStayFinite) {
    // The argument acts on a point before the start matrix does. In the first case the shift (5,
    // 5) is scaled and then moved: 2*5+10 = 20 and 3*5+20 = 35; the opposite order would give 15
    // and 25. Entries are held within 1e10 either way with their sign kept, so 1e8*1e8 = 1e16 ends
    // as 1e10, and NaN, which infinity times zero also yields, becomes 0.
    const std::vector<ConcatCase> cases = {
        {"translate after scale", {2, 0, 0, 3, 10, 20}, {1, 0, 0, 1, 5, 5}, {2, 0, 0, 3, 20, 35}},
        {"rotate then translate", {1, 0, 0, 1, 100, 0}, {0, 1, -1, 0, 0, 0}, {0, 1, -1, 0, 100, 0}},
        {"huge entry", kIdentityMatrix, {1e12, 0, 0, 1, 0, 0}, {1e10, 0, 0, 1, 0, 0}},
        {"huge negative entry", kIdentityMatrix, {-1e12, 0, 0, 1, 0, 0}, {-1e10, 0, 0, 1, 0, 0}},
        {"huge product", {1e8, 0, 0, 1e8, 0, 0}, {1e8, 0, 0, -1e8, 0, 0}, {1e10, 0, 0, -1e10, 0, 0}},
        {"infinite operand", kIdentityMatrix, {kInf, 0, 0, 1, 0, -kInf}, {1e10, 0, 0, 1, 0, -1e10}},
        {"infinity times zero", {0, 0, 0, 1, 0, 0}, {kInf, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}},
        {"NaN operand", kIdentityMatrix, {kNaN, 0, 0, 1, kNaN, 0}, {0, 0, 0, 1, 0, 0}},
    };
    for (const ConcatCase& c : cases) {
        PdfGraphicsState state(kLetter, 0);
        state.setCTM(c.start);
        state.setTextMatrix(c.start);
        // The third entry is called cc because c already names the case being unpacked.
        const auto& [a, b, cc, d, e, f] = c.argument;
        state.concatCTM(a, b, cc, d, e, f);
        state.concatTextMatrix(a, b, cc, d, e, f);
        EXPECT_EQ(state.getCTM(), c.expected) << c.name;
        EXPECT_EQ(state.getTextMatrix(), c.expected) << c.name;
    }
    // Setting a matrix outright is bounded by the same rules as concatenating one: NaN turns into
    // 0, minus infinity into -1e10 and 1e11 into 1e10.
    PdfGraphicsState state(kLetter, 0);
    state.setCTM({kNaN, -kInf, 1, 1, 1e11, 0});
    EXPECT_EQ(state.getCTM(), (PdfMatrix{0, -1e10, 1, 1, 1e10, 0}));
}

TEST(PdfGraphicsStateTest, RestoreCarriesThePathCurrentPointAndTextPosition) {
    std::unique_ptr<PdfGraphicsState> state = letterState();
    // The raw pointer stays usable after the move below, since save() keeps this very object
    // beneath the new top instead of replacing it.
    PdfGraphicsState* bottom = state.get();
    state->getPath().moveTo(1, 1);
    state->getPath().lineTo(2, 2);
    state = PdfGraphicsState::save(std::move(state));
    EXPECT_EQ(state->getSavedState(), bottom);
    EXPECT_EQ(state->getPath().getPointCount(), 2) << "the path moves up to the new top";
    state->getPath().lineTo(3, 3);
    state->currentX = 3;
    state->currentY = 3;
    // Shifts add up: (4, 5) and then (1, 0) must leave the text position at (5, 5), and that sum
    // has to survive the restore.
    state->shiftTextPosition(4, 5);
    state->shiftTextPosition(1, 0);
    // From here on the changes belong to the save level and must be gone after the restore, unlike
    // the path, current point and text position set above.
    state->lineWidth = 7;
    state->fillColor.c[0] = kGfxColorOne;
    state->setFillColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
    state->concatCTM(2, 0, 0, 2, 0, 0);
    state->clipToRect(0, 0, 10, 10);

    // The top level is given up and the state below comes back as the same object, having taken
    // over what the path and positions became. The path then counts the two points from before the
    // save plus the one added after it.
    state = PdfGraphicsState::restore(std::move(state));
    ASSERT_EQ(state.get(), bottom);
    EXPECT_EQ(state->getPath().getPointCount(), 3);
    EXPECT_EQ(state->currentX, 3);
    EXPECT_EQ(state->currentY, 3);
    EXPECT_EQ(state->textPositionX, 5);
    EXPECT_EQ(state->textPositionY, 5);
    EXPECT_EQ(state->lineWidth, 1);
    EXPECT_EQ(state->fillColor.c[0], 0);
    EXPECT_EQ(state->getFillColorSpace().getKind(), GfxColorSpaceKind::DeviceGray);
    EXPECT_EQ(state->getCTM(), kIdentityMatrix);
    EXPECT_EQ(state->getClipBox(), kLetter);

    state = PdfGraphicsState::restore(std::move(state));
    EXPECT_EQ(state.get(), bottom) << "nothing to restore leaves the state as it is";
    EXPECT_EQ(state->getPath().getPointCount(), 3);
}

TEST(PdfGraphicsStateTest, CopiesAreDeepAndUnlinked) {
    std::unique_ptr<PdfGraphicsState> state = letterState();
    state->getPath().moveTo(0, 0);
    state->getPath().lineTo(1, 1);
    state->setFillPattern(
        GfxPattern::parse(streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] "
                                       "/XStep 1 /YStep 1 /Resources << >>",
                                       "")));
    ASSERT_NE(state->getFillPattern(), nullptr);
    PdfGraphicsState::TransferFunctions functions;
    // One slot is filled and slot 0 stays null, so the copy is checked both for duplicating a
    // function and for keeping an unset one null.
    functions[2] = Function::parse(parseObject("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"));
    state->setTransferFunctions(std::move(functions));
    state->setLineDash({3, 1}, 2);
    state->saveClipPath(clipNonZero);
    // Without this save there would be no link to lose, and the check that the copy has no saved
    // state would prove nothing.
    state = PdfGraphicsState::save(std::move(state));

    const std::unique_ptr<PdfGraphicsState> copy = state->copy();
    EXPECT_EQ(copy->getSavedState(), nullptr);
    EXPECT_NE(&copy->getFillColorSpace(), &state->getFillColorSpace());
    EXPECT_NE(copy->getFillPattern(), state->getFillPattern());
    // The copy must keep the concrete kind of pattern, not just produce some other object.
    EXPECT_EQ(copy->getFillPattern()->getName(), "TilingPattern");
    EXPECT_EQ(copy->getTransferFunction(0), nullptr);
    ASSERT_NE(copy->getTransferFunction(2), nullptr);
    EXPECT_NE(copy->getTransferFunction(2), state->getTransferFunction(2));
    EXPECT_EQ(copy->getLineDash(), (std::vector<double>{3, 1}));
    EXPECT_EQ(copy->getLineDashPhase(), 2);
    EXPECT_EQ(copy->getClipPaths().count(), 1);
    // Drawing on the copy must leave the original at its two points; a shared path would show
    // three.
    copy->getPath().lineTo(5, 5);
    EXPECT_EQ(state->getPath().getPointCount(), 2);
    // Passing false leaves the path out of the copy.
    EXPECT_EQ(state->copy(false)->getPath().getPointCount(), 0);

    // A null colour space leaves DeviceGray in force, so callers can go on using the returned
    // reference. A pattern is optional, and null removes it.
    state->setFillColorSpace(nullptr);
    state->setFillPattern(nullptr);
    EXPECT_EQ(state->getFillColorSpace().getKind(), GfxColorSpaceKind::DeviceGray);
    EXPECT_EQ(state->getFillPattern(), nullptr);
}

// A million-point path under a thousand saves would need gigabytes if every
// save kept a copy of it.
TEST(PdfGraphicsStateTest, SavesMoveTheLongestPathInsteadOfCopyingIt) {
    constexpr int kSaves = 1024;
    std::unique_ptr<PdfGraphicsState> state = letterState();
    state->getPath().moveTo(0, 0);
    // The loop starts at 1 because moveTo supplied the first point. The remainders sweep x over 0
    // to 599 and y over 0 to 699, which gives the bounds checked at the end.
    for (int i = 1; i < PdfPath::kMaxPoints; ++i) state->getPath().lineTo(i % 600, i % 700);
    ASSERT_EQ(state->getPath().getPointCount(), PdfPath::kMaxPoints);

    for (int i = 0; i < kSaves; ++i) {
        state = PdfGraphicsState::save(std::move(state));
        // An emptied path below together with a full one on top shows that the points were handed
        // over, not duplicated.
        ASSERT_EQ(state->getSavedState()->getPath().getPointCount(), 0) << "save " << i;
        ASSERT_EQ(state->getPath().getPointCount(), PdfPath::kMaxPoints) << "save " << i;
    }
    for (int i = 0; i < kSaves; ++i) state = PdfGraphicsState::restore(std::move(state));

    EXPECT_EQ(state->getSavedState(), nullptr);
    EXPECT_EQ(state->getPath().getPointCount(), PdfPath::kMaxPoints);
    PdfBox bounds;
    ASSERT_TRUE(state->getPath().getBounds(state->getCTM(), bounds));
    EXPECT_EQ(bounds, (PdfBox{0, 0, 599, 699}));
}

// Counts the levels below the given state, not the state itself, so 0 means nothing is left to
// restore. It walks the links in a loop because the chains measured here are too deep for
// recursion.
int savedDepth(const PdfGraphicsState& state) {
    int depth = 0;
    for (const PdfGraphicsState* saved = state.getSavedState(); saved; saved = saved->getSavedState()) ++depth;
    return depth;
}

// A content stream of 100,000 saves: every save is one level, every restore
// gives one back down to the state first drawn with, and a chain left deep
// is freed level by level (a recursive destructor would run out of stack).
TEST(PdfGraphicsStateTest, DeepSaveChainsAreFreedWithoutRecursion) {
    constexpr int kDepth = 100000;
    std::unique_ptr<PdfGraphicsState> state = letterState();
    state->lineWidth = 3;
    for (int i = 0; i < kDepth; ++i) {
        state = PdfGraphicsState::save(std::move(state));
        // Each level gets a width of its own, so the 3 expected at the end can come only from the
        // bottom state.
        state->lineWidth = i;
    }
    EXPECT_EQ(savedDepth(*state), kDepth);
    for (int i = 0; i < kDepth; ++i) state = PdfGraphicsState::restore(std::move(state));
    EXPECT_EQ(savedDepth(*state), 0);
    EXPECT_EQ(state->lineWidth, 3);
    const PdfGraphicsState* bottom = state.get();
    state = PdfGraphicsState::restore(std::move(state));
    EXPECT_EQ(state.get(), bottom) << "a restore with nothing saved keeps the state";

    for (int i = 0; i < kDepth; ++i) state = PdfGraphicsState::save(std::move(state));
    ASSERT_EQ(savedDepth(*state), kDepth);
    // Frees the whole chain at a known point inside the test, so running out of stack would happen
    // here.
    state.reset();
}

// The rectangle is in user space, and clipBox is its bounding box in device space after it has
// been cut to the page.
struct ClipCase {
    const char* name;
    PdfMatrix ctm;
    PdfBox rect;
    PdfBox clipBox;
    // The clip box mapped back: the rectangle itself under right angles.
    PdfBox userBox;
};

TEST(PdfGraphicsStateTest, ClipBoxesUnderRotatedMatrices) {
    const double r = std::sqrt(0.5);
    // The quarter turn maps (x, y) to (100 - y, x), so {0, 0, 10, 20} becomes {80, 0, 100, 10}.
    // Under the eighth turn the device box is larger than the tilted square, and mapping that box
    // back grows it again, from 0..10 to -5..15. In the last case x runs from -50 to 50, the page
    // keeps 0..50, and that maps back to 50..100.
    const std::vector<ClipCase> cases = {
        {"identity", kIdentityMatrix, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"quarter turn", {0, 1, -1, 0, 100, 0}, {0, 0, 10, 20}, {80, 0, 100, 10}, {0, 0, 10, 20}},
        {"half turn", {-1, 0, 0, -1, 612, 792}, {0, 0, 100, 50}, {512, 742, 612, 792}, {0, 0, 100, 50}},
        {"eighth turn",
         {r, r, -r, r, 300, 300},
         {0, 0, 10, 10},
         {300 - 10 * r, 300, 300 + 10 * r, 300 + 20 * r},
         {-5, -5, 15, 15}},
        {"outside the page", {1, 0, 0, 1, -50, 0}, {0, 0, 100, 100}, {0, 0, 50, 100}, {50, 0, 100, 100}},
    };
    for (const ClipCase& c : cases) {
        PdfGraphicsState byRect(kLetter, 0);
        byRect.setCTM(c.ctm);
        byRect.clipToRect(c.rect.x1, c.rect.y1, c.rect.x2, c.rect.y2);
        expectBoxNear(byRect.getClipBox(), c.clipBox, c.name);

        // The same rectangle drawn as a path must give the same clip box as clipToRect(), so the
        // two ways of clipping cannot drift apart.
        PdfGraphicsState byPath(kLetter, 0);
        byPath.setCTM(c.ctm);
        PdfPath& path = byPath.getPath();
        path.moveTo(c.rect.x1, c.rect.y1);
        path.lineTo(c.rect.x2, c.rect.y1);
        path.lineTo(c.rect.x2, c.rect.y2);
        path.lineTo(c.rect.x1, c.rect.y2);
        path.closePath();
        byPath.clipToPath();
        expectBoxNear(byPath.getClipBox(), c.clipBox, c.name);

        PdfBox user;
        ASSERT_TRUE(byRect.getUserClipBox(user)) << c.name;
        expectBoxNear(user, c.userBox, c.name);
    }
}

TEST(PdfGraphicsStateTest, StrokeClipIsWidenedByHalfTheLineWidthInDeviceSpace) {
    PdfGraphicsState state(kLetter, 0);
    state.concatCTM(0, 2, -2, 0, 100, 100);
    state.lineWidth = 4;
    state.getPath().moveTo(10, 0);
    state.getPath().lineTo(20, 0);
    // The widening applies to all four sides, past the ends of the segment too: y grows from
    // 120..140 to 116..144.
    state.clipToStrokePath();
    // The segment maps to (100, 120)..(100, 140); half the width is 4 units
    // in device space either way.
    expectBoxNear(state.getClipBox(), {96, 116, 104, 144}, "quarter turn");

    PdfGraphicsState tilted(kLetter, 0);
    const double r = std::sqrt(0.5);
    tilted.concatCTM(r, r, -r, r, 300, 300);
    tilted.lineWidth = 2;
    tilted.getPath().moveTo(0, 0);
    // A segment of zero length leaves the width as the sole extent. Half of 2 is 1 on each side of
    // (300, 300), and the turn must not change that distance.
    tilted.getPath().lineTo(0, 0);
    tilted.clipToStrokePath();
    expectBoxNear(tilted.getClipBox(), {299, 299, 301, 301}, "a dot keeps its full width at any angle");
}

TEST(PdfGraphicsStateTest, ClippingToAPathWithoutPoints) {
    PdfGraphicsState state(kLetter, 0);
    state.clipToPath();
    EXPECT_EQ(state.getClipBox(), (PdfBox{0, 0, 0, 0}));

    // A lone moveTo adds no point, so (200, 200) does not count. The empty bounds at the origin
    // miss a page box that begins at 100, and the clip box comes out inverted, with its low edges
    // above its high ones.
    PdfGraphicsState offset({100, 100, 500, 500}, 0);
    offset.getPath().moveTo(200, 200);
    offset.clipToPath();
    const PdfBox& box = offset.getClipBox();
    EXPECT_TRUE(box.x1 > box.x2 && box.y1 > box.y2);
    // Starts with values other than zero to show that a failed call also clears its output.
    PdfBox user{1, 2, 3, 4};
    EXPECT_FALSE(offset.getUserClipBox(user)) << "an empty clip box leaves nothing visible";
    EXPECT_EQ(user, (PdfBox{0, 0, 0, 0}));
}

TEST(PdfGraphicsStateTest, UserClipBoxUnderASingularMatrix) {
    PdfGraphicsState state(kLetter, 0);
    // The determinant is 1*4 - 2*2 = 0, so no inverse exists to map the clip box back to user
    // space.
    state.concatCTM(1, 2, 2, 4, 0, 0);
    PdfBox user;
    EXPECT_FALSE(state.getUserClipBox(user));
    EXPECT_EQ(user, (PdfBox{0, 0, 0, 0}));

    PdfGraphicsState scaled(kLetter, 0);
    scaled.concatCTM(2, 0, 0, 4, 10, 20);
    ASSERT_TRUE(scaled.getUserClipBox(user));
    // Each page edge has the shift taken off and is then divided by the scale: (612 - 10) / 2 =
    // 301 and (792 - 20) / 4 = 193.
    expectBoxNear(user, {-5, -5, 301, 193}, "scaled");
}

// Three corners and the closing line make a triangle whose bounding box is the full square of the
// given size. The path is cleared after saving so that the next clip starts afresh; the saved clip
// keeps its points.
void addClipRect(PdfGraphicsState& state, double x, double y, double size) {
    state.getPath().moveTo(x, y);
    state.getPath().lineTo(x + size, y);
    state.getPath().lineTo(x + size, y + size);
    state.getPath().closePath();
    state.saveClipPath(clipNonZero);
    state.clearPath();
}

TEST(PdfGraphicsStateTest, EveryClipPathInForceIsKept) {
    std::unique_ptr<PdfGraphicsState> state = letterState();
    state->concatCTM(1, 0, 0, 1, 5, 0);
    // The running x offset marks each clip, which lets the loop below check the order.
    for (int i = 0; i < 40; ++i) addClipRect(*state, i, 0, 100);
    const ClipPathRing& ring = state->getClipPaths();
    ASSERT_EQ(ring.count(), 40) << "clips beyond the 32nd leave none of the earlier ones out";
    for (int i = 0; i < ring.count(); ++i) {
        // The points stay in user space, so x is i and not i + 5; the matrix they were drawn under
        // is stored beside them.
        EXPECT_EQ(ring.at(i).getSubpath(0).getX(0), i) << "in the order they were set";
        EXPECT_EQ(ring.at(i).getCTM(), (PdfMatrix{1, 0, 0, 1, 5, 0}));
        EXPECT_EQ(ring.at(i).getSubpath(0).getFillRule(), clipNonZero);
    }

    state = PdfGraphicsState::save(std::move(state));
    addClipRect(*state, 0, 0, 10);
    EXPECT_EQ(state->getClipPaths().count(), 41);
    state = PdfGraphicsState::restore(std::move(state));
    EXPECT_EQ(state->getClipPaths().count(), 40) << "a clip set inside a save level leaves with it";
    EXPECT_EQ(state->getClipBox(), kLetter) << "saving clip paths leaves the clip box to the clip operations";
}

TEST(PdfGraphicsStateTest, TheOldestClipBeyondTheBoundNarrowsTheClipBox) {
    PdfGraphicsState state(kLetter, 0);
    state.concatCTM(2, 0, 0, 2, 0, 0);
    // Under the scale of 2 this clip covers {20, 40, 80, 100} in device space, well inside the
    // later ones, so losing it would visibly widen the clip.
    addClipRect(state, 10, 20, 30);
    // Counting from 1 allows for the clip already added, so the ring is exactly full afterwards
    // and nothing has been pushed out yet.
    for (int i = 1; i < ClipPathRing::kMaxPaths; ++i) addClipRect(state, 0, 0, 300);
    EXPECT_EQ(state.getClipBox(), kLetter);
    // One clip too many drops the oldest from the ring. Its bounds are folded into the clip box
    // instead, so the clipped area does not grow back to the page.
    addClipRect(state, 0, 0, 300);
    EXPECT_EQ(state.getClipPaths().count(), ClipPathRing::kMaxPaths);
    EXPECT_EQ(state.getClipPaths().at(0).getSubpath(0).getX(0), 0);
    EXPECT_EQ(state.getClipBox(), (PdfBox{20, 40, 80, 100})) << "the first clip's device box stays in force";
}

TEST(PdfGraphicsStateTest, SavingAnEmptyOrNoClip) {
    PdfGraphicsState state(kLetter, 0);
    state.concatCTM(3, 0, 0, 3, 0, 0);
    // Must exist before the calls below to collect their errors. Saving with clipNone adds none,
    // which is why the total stays at one.
    PdfErrorCapture errors;
    state.saveClipPath(clipNone);
    state.getPath().moveTo(1, 1);
    state.saveClipPath(clipEvenOdd);
    EXPECT_EQ(errors.count("clip path is empty."), 1);
    EXPECT_EQ(errors.errors().size(), 1u);
    EXPECT_EQ(state.getClipPaths().count(), 0);
    EXPECT_EQ(state.getPath().getCTM(), (PdfMatrix{3, 0, 0, 3, 0, 0})) << "the path is stamped all the same";
    EXPECT_EQ(state.getPath().getFillRule(), clipEvenOdd);
}

struct DashCase {
    const char* name;
    std::vector<double> dash;
    double phase;
    std::vector<double> expectedDash;
    double expectedPhase;
};

TEST(PdfGraphicsStateTest, DashesThatCannotBeDrawnBecomeSolidLines) {
    // Zeros are allowed as long as some entry is positive, as in {0, 2}. A pattern that is dropped
    // takes its phase with it, so {0, 0} with phase 1 ends at phase 0, while a phase that is not
    // finite becomes 0 and leaves the dashes alone.
    const std::vector<DashCase> cases = {
        {"dashes", {3, 2}, 1, {3, 2}, 1},
        {"dots of zero length", {0, 2}, 0, {0, 2}, 0},
        {"solid", {}, 0, {}, 0},
        {"only zeros", {0, 0}, 1, {}, 0},
        {"a single zero", {0}, 0, {}, 0},
        {"negative dash", {3, -1}, 0, {}, 0},
        {"NaN dash", {kNaN, 1}, 0, {}, 0},
        {"infinite dash", {kInf}, 0, {}, 0},
        {"non-finite phase", {3}, kInf, {3}, 0},
    };
    for (const DashCase& c : cases) {
        PdfGraphicsState state(kLetter, 0);
        // Sets a valid pattern first, so a rejected one must replace it with a solid line and
        // cannot pass by leaving the old dashes in place.
        state.setLineDash({9, 9}, 9);
        state.setLineDash(c.dash, c.phase);
        EXPECT_EQ(state.getLineDash(), c.expectedDash) << c.name;
        EXPECT_EQ(state.getLineDashPhase(), c.expectedPhase) << c.name;
    }
}

struct BlendCase {
    const char* object;
    bool ok;
    int mode;
};

TEST(PdfGraphicsStateTest, BlendModesByNameOrFirstKnownName) {
    // An array is read up to its first known name, so the 5 after /Screen does no harm while the 5
    // before /Multiply fails. An array with no known name falls back to mode 0, but a single
    // unknown name is an error.
    const std::vector<BlendCase> cases = {
        {"/Normal", true, 0},          {"/Compatible", true, 0},  {"/Multiply", true, 1},
        {"/Luminosity", true, 15},     {"/Saturation", true, 13}, {"/Foo", false, -1},
        {"[/Foo /Multiply]", true, 1}, {"[/Foo]", true, 0},       {"[]", true, 0},
        {"[5 /Multiply]", false, -1},  {"[/Screen 5]", true, 2},  {"5", false, -1},
        {"(Normal)", false, -1},
    };
    for (const BlendCase& c : cases) {
        // No mode has the value -1, so finding it afterwards shows that a failed parse left the
        // output untouched.
        int mode = -1;
        EXPECT_EQ(PdfGraphicsState::parseBlendMode(parseObject(c.object), mode), c.ok) << c.object;
        EXPECT_EQ(mode, c.mode) << c.object;
    }
}

}  // namespace

}  // namespace pdf_graphics_state_test
