// What the content interpreter knows about how the next operator draws, one
// state per save level. Scanner callbacks and the page parser receive the
// state with every report and read its public fields directly; the parts
// with ownership or invariants sit behind accessors.
//
// The state works in the page's own user space: its base CTM is the
// identity whatever the page's rotation, so "device space" below means the
// page's default user space (points, y up). The page parser maps that space
// onto the page with its own page matrix.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/graphics/ClipPathRing.h"
#include "pdf/graphics/DeepCopyPtr.h"
#include "pdf/graphics/Function.h"
#include "pdf/graphics/GfxColor.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/PdfMatrix.h"
#include "pdf/graphics/PdfPath.h"
#include "pdf/reader/PdfPageAttributes.h"

class GfxFont;

class PdfGraphicsState {
public:
    static constexpr int kTransferFunctionCount = 4;
    using TransferFunctions = std::array<std::unique_ptr<Function>, kTransferFunctionCount>;

    // A bottom-level state for a page box and rotation in degrees. The clip
    // box starts as the page box, in user space like everything else.
    PdfGraphicsState(const PdfBox& pageBox, int rotate);
    // The same state; the resolutions and the upside-down flag are kept for
    // whoever reads them and change nothing in the state's space.
    PdfGraphicsState(double hDPI, double vDPI, const PdfBox& pageBox, int rotate, bool upsideDown);
    // Frees the chain of saved states as well, one after another.
    ~PdfGraphicsState();
    PdfGraphicsState& operator=(const PdfGraphicsState&) = delete;

    // A deep copy without a saved state; without `copyPath` the copy starts
    // with an empty path.
    std::unique_ptr<PdfGraphicsState> copy(bool copyPath = true) const;
    // The same copy with an empty path, made without copying this state's
    // path, however long it is.
    std::unique_ptr<PdfGraphicsState> copyWithoutPath();
    // A copy of `state` that owns `state` as its saved state and takes over
    // its path, leaving the saved state with none.
    static std::unique_ptr<PdfGraphicsState> save(std::unique_ptr<PdfGraphicsState> state);
    // The saved state, which takes over the path, current point and text
    // position of `state`; `state` itself when nothing was saved.
    static std::unique_ptr<PdfGraphicsState> restore(std::unique_ptr<PdfGraphicsState> state);
    const PdfGraphicsState* getSavedState() const { return saved_.state.get(); }

    // Matrices are kept finite: every entry within ±1e10, NaN as 0.
    const PdfMatrix& getCTM() const { return ctm_; }
    void setCTM(const PdfMatrix& ctm) { ctm_ = clampMatrix(ctm); }
    // CTM := [a b c d e f] × CTM.
    void concatCTM(double a, double b, double c, double d, double e, double f);
    const PdfMatrix& getTextMatrix() const { return textMatrix_; }
    void setTextMatrix(const PdfMatrix& matrix) { textMatrix_ = clampMatrix(matrix); }
    void concatTextMatrix(double a, double b, double c, double d, double e, double f);
    void shiftTextPosition(double dx, double dy);

    // Never null. A null argument leaves the current space in place.
    GfxColorSpace& getFillColorSpace() const { return *fillColorSpace_; }
    GfxColorSpace& getStrokeColorSpace() const { return *strokeColorSpace_; }
    void setFillColorSpace(std::unique_ptr<GfxColorSpace> space);
    void setStrokeColorSpace(std::unique_ptr<GfxColorSpace> space);
    // Null when the colour is not a pattern.
    GfxPattern* getFillPattern() const { return fillPattern_.get(); }
    GfxPattern* getStrokePattern() const { return strokePattern_.get(); }
    void setFillPattern(std::unique_ptr<GfxPattern> pattern) { fillPattern_ = std::move(pattern); }
    void setStrokePattern(std::unique_ptr<GfxPattern> pattern) { strokePattern_ = std::move(pattern); }
    // Each may be null.
    Function* getTransferFunction(int i) const { return transferFunctions_[i].get(); }
    void setTransferFunctions(TransferFunctions functions);

    // An empty array is a solid line. So is an array with a negative or
    // non-finite entry or only zeros, which would draw nothing or never end
    // a dash; a non-finite phase becomes 0.
    void setLineDash(std::vector<double> dash, double phase);
    const std::vector<double>& getLineDash() const { return lineDash_; }
    double getLineDashPhase() const { return lineDashPhase_; }

    PdfPath& getPath() { return path_; }
    const PdfPath& getPath() const { return path_; }
    void clearPath() { path_ = PdfPath(); }

    // The clip box only ever shrinks; it is empty when a minimum lies above
    // its maximum.
    const PdfBox& getClipBox() const { return clipBox_; }
    // Intersect the clip box with the device bounding box of the path, of
    // the path widened by half the line width, or of a user-space rectangle.
    // A path without points clips to the single point (0, 0).
    void clipToPath();
    void clipToStrokePath();
    void clipToRect(double xMin, double yMin, double xMax, double yMax);
    // The clip box mapped back into user space; false, with the box
    // (0, 0, 0, 0), when nothing can be visible: the clip box is empty or
    // the CTM cannot be inverted.
    bool getUserClipBox(PdfBox& box) const;

    // Stamps the path with the CTM and clip type and keeps it among the clip
    // paths in force; clipNone does nothing, an empty path is reported.
    void saveClipPath(int clipType);
    const ClipPathRing& getClipPaths() const { return clipPaths_; }

    // "Normal" and the other 16 names of the blend modes, or the first known
    // name of an array of names; false for anything else.
    static bool parseBlendMode(const PdfObjectValue& object, int& mode);

    const PdfBox& getPageBox() const { return pageBox_; }
    int getRotate() const { return rotate_; }
    // The page box's size, width and height exchanged for a quarter turn.
    double getPageWidth() const { return pageWidth_; }
    double getPageHeight() const { return pageHeight_; }
    double getHDPI() const { return hDPI_; }
    double getVDPI() const { return vDPI_; }
    bool isUpsideDown() const { return upsideDown_; }

    // Name key of the form XObject being drawn; the scanner builds its item
    // keys from it.
    std::string formNameKey;
    // Nesting of forms and soft-mask groups; 0 at page level.
    int formDepth = 0;
    // Below 0.01 the layer is invisible and scanner reports are skipped.
    float formOpacity = 1.0f;
    // The product of the fill opacities the transparency groups around the
    // content were drawn with: the content's own opacities are multiplied
    // by it.
    float groupOpacity = 1.0f;
    bool softMask = false;

    // Components beyond the colour space's count carry no meaning.
    GfxColor fillColor;
    GfxColor strokeColor;
    int blendMode = 0;
    double fillOpacity = 1.0;
    double strokeOpacity = 1.0;
    bool fillOverprint = false;
    bool strokeOverprint = false;
    int overprintMode = 0;
    // 0 absolute colorimetric, 1 relative colorimetric, 2 saturation,
    // 3 perceptual.
    int renderingIntent = 1;

    double lineWidth = 1.0;
    int flatness = 1;
    int lineJoin = 0;
    int lineCap = 0;
    double miterLimit = 10.0;
    bool strokeAdjust = false;

    // Borrowed from the interpreter's font dictionaries.
    GfxFont* font = nullptr;
    double fontSize = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    // A factor: the operator's percentage divided by 100.
    double horizScaling = 1.0;
    double leading = 0;
    double rise = 0;
    int renderMode = 0;

    // User space, kept by the interpreter.
    double currentX = 0;
    double currentY = 0;
    // Offset of the next glyph within the current text line, in text space.
    double textPositionX = 0;
    double textPositionY = 0;

    // Set while a Type 3 glyph without colour or an uncoloured tiling
    // pattern is drawn: colour operators are then ignored.
    bool ignoreColorOperators = false;
    // Stays 0; 0 selects the fill opacity as the one that hides characters.
    int textPaintSelector = 0;
    int annotationMarkA = 0;
    // Set while the page's annotations are drawn.
    bool drawingAnnotations = false;
    // While an annotation is drawn, its 1-based place in the page's list,
    // so that what it draws can be told from the other annotations'; 0
    // outside annotations.
    int annotationNumber = 0;
    int annotationMarkB = 0;
    // Stamped by the interpreter before each character report.
    int textObjectIndex = 0;
    int showTextIndex = 0;
    // The char code (or CID) of the glyph reported; kNoShownCode for the
    // replacement text of a span, which no one glyph draws.
    static constexpr uint32_t kNoShownCode = UINT32_MAX;
    uint32_t shownCode = kNoShownCode;
    // The text object (its index as stamped above) whose glyph outlines clip
    // what is painted: text shown in render modes 4 to 7 clips from the end
    // of its text object until the state is restored. 0 for none.
    int textClipObject = 0;

private:
    // Owns the state this one was saved from; a copy starts unlinked.
    struct SavedLink {
        SavedLink() = default;
        SavedLink(const SavedLink&) {}
        SavedLink& operator=(const SavedLink&) = delete;
        std::unique_ptr<PdfGraphicsState> state;
    };

    PdfGraphicsState(const PdfGraphicsState&) = default;

    void intersectClipBox(const PdfBox& box);

    PdfBox pageBox_;
    int rotate_ = 0;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    double hDPI_ = 72;
    double vDPI_ = 72;
    bool upsideDown_ = false;

    PdfMatrix ctm_ = kIdentityMatrix;
    PdfMatrix textMatrix_ = kIdentityMatrix;
    DeepCopyPtr<GfxColorSpace> fillColorSpace_;
    DeepCopyPtr<GfxColorSpace> strokeColorSpace_;
    DeepCopyPtr<GfxPattern> fillPattern_;
    DeepCopyPtr<GfxPattern> strokePattern_;
    std::array<DeepCopyPtr<Function>, kTransferFunctionCount> transferFunctions_;
    std::vector<double> lineDash_;
    double lineDashPhase_ = 0;
    PdfPath path_;
    PdfBox clipBox_;
    ClipPathRing clipPaths_;
    SavedLink saved_;
};
