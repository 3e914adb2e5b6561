// Path construction, painting and clipping. Nothing is drawn: every paint
// becomes a report of the current path, and every clip narrows the state's
// clip box (and, ended by n, joins its clip paths).

#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/scanner/PdfContentInterpreter.h"
#include "pdf/scanner/PdfDrawingReceiver.h"

// The point goes into the path as the operands give it, without the matrix; the CTM is handed to
// the path only when reportPath stamps it. currentX and currentY mirror the path's current point,
// so every operator here that moves one must set the other.
void PdfContentInterpreter::opBeginSubpath(PdfObjectValue* args, int) {
    const double x = args[0].numberValue();
    const double y = args[1].numberValue();
    state_->getPath().moveTo(x, y);
    state_->currentX = x;
    state_->currentY = y;
}

// Guard for the operators that continue a subpath. On false the error is already reported, and the
// caller must return before it touches the path or currentX and currentY.
bool PdfContentInterpreter::needsCurrentPoint(const char* message) {
    if (state_->getPath().hasCurrentPoint()) return true;
    error(message);
    return false;
}

void PdfContentInterpreter::opLineSegment(PdfObjectValue* args, int) {
    if (!needsCurrentPoint("No current point in lineto")) return;
    const double x = args[0].numberValue();
    const double y = args[1].numberValue();
    state_->getPath().lineTo(x, y);
    state_->currentX = x;
    state_->currentY = y;
}

// The operands are two control points and then the end point; only the end becomes the current
// point.
void PdfContentInterpreter::opCubicTo(PdfObjectValue* args, int) {
    if (!needsCurrentPoint("No current point in curveto")) return;
    const double x3 = args[4].numberValue();
    const double y3 = args[5].numberValue();
    state_->getPath().curveTo(args[0].numberValue(), args[1].numberValue(), args[2].numberValue(),
                              args[3].numberValue(), x3, y3);
    state_->currentX = x3;
    state_->currentY = y3;
}

// The current point doubles as the first control point, so four operands suffice: from (0, 0),
// operands 10 20 30 40 give the controls (0, 0) and (10, 20) and the end (30, 40).
void PdfContentInterpreter::opCubicToFromCurrent(PdfObjectValue* args, int) {
    if (!needsCurrentPoint("No current point in curveto1")) return;
    double x1 = 0;
    double y1 = 0;
    // Has to be read before curveTo, which moves the current point to the curve's end.
    state_->getPath().getCurrentPoint(x1, y1);
    const double x3 = args[2].numberValue();
    const double y3 = args[3].numberValue();
    state_->getPath().curveTo(x1, y1, args[0].numberValue(), args[1].numberValue(), x3, y3);
    state_->currentX = x3;
    state_->currentY = y3;
}

// The end point doubles as the second control point: operands 10 20 30 40 give the controls (10,
// 20) and (30, 40) and the end (30, 40).
void PdfContentInterpreter::opCubicToEndControl(PdfObjectValue* args, int) {
    if (!needsCurrentPoint("No current point in curveto2")) return;
    const double x3 = args[2].numberValue();
    const double y3 = args[3].numberValue();
    state_->getPath().curveTo(args[0].numberValue(), args[1].numberValue(), x3, y3, x3, y3);
    state_->currentX = x3;
    state_->currentY = y3;
}

// Needs no current point, since it starts its own subpath. Negative sizes are not normalised, they
// only turn the direction: 10 20 -4 5 runs through (10, 20), (6, 20), (6, 25) and (10, 25).
void PdfContentInterpreter::opAppendRectangle(PdfObjectValue* args, int) {
    const double x = args[0].numberValue();
    const double y = args[1].numberValue();
    const double width = args[2].numberValue();
    const double height = args[3].numberValue();
    PdfPath& path = state_->getPath();
    path.moveTo(x, y);
    path.lineTo(x + width, y);
    path.lineTo(x + width, y + height);
    path.lineTo(x, y + height);
    path.closePath();
    state_->currentX = x;
    state_->currentY = y;
}

void PdfContentInterpreter::opCloseSubpath(PdfObjectValue*, int) {
    if (!needsCurrentPoint("No current point in closepath")) return;
    PdfPath& path = state_->getPath();
    path.closePath();
    // Closing goes back to the start of the subpath, a point only the path knows, so the mirror is
    // refreshed from it.
    path.getCurrentPoint(state_->currentX, state_->currentY);
}

// Only notes the rule. The clip takes effect in endPath, after the path's own paint has been
// reported, and a second clip operator before that replaces the first.
void PdfContentInterpreter::opClip(PdfObjectValue*, int) {
    pendingClip_ = clipNonZero;
}

void PdfContentInterpreter::opEOClip(PdfObjectValue*, int) {
    pendingClip_ = clipEvenOdd;
}

void PdfContentInterpreter::opEndPath(PdfObjectValue*, int) {
    // Must precede endPath, which resets pendingClip_ and clears the path. The painting operators
    // go straight to endPath, so their clips narrow the clip box without being saved here.
    if (pendingClip_ != clipNone) state_->saveClipPath(pendingClip_);
    endPath();
}

// Ends the path after its paint: a pending clip is consumed whether or not
// the path held anything, so that it never applies to a later path.
void PdfContentInterpreter::endPath() {
    const PdfPath& path = state_->getPath();
    // A path that was only moved to still clips, even if it counts no subpath; a wholly empty one
    // leaves the clip as it was. clipToPath is given no path, so the state's path may be cleared
    // only afterwards.
    if (pendingClip_ != clipNone && (path.getSubpathCount() > 0 || path.isJustMoved())) state_->clipToPath();
    pendingClip_ = clipNone;
    state_->clearPath();
}

void PdfContentInterpreter::opStroke(PdfObjectValue*, int) {
    paintPath(false, true, false, false);
}

void PdfContentInterpreter::opCloseStroke(PdfObjectValue*, int) {
    paintPath(true, true, false, false);
}

void PdfContentInterpreter::opFill(PdfObjectValue*, int) {
    paintPath(false, false, true, false);
}

void PdfContentInterpreter::opEOFill(PdfObjectValue*, int) {
    paintPath(false, false, true, true);
}

void PdfContentInterpreter::opFillStroke(PdfObjectValue*, int) {
    paintPath(false, true, true, false);
}

void PdfContentInterpreter::opEOFillStroke(PdfObjectValue*, int) {
    paintPath(false, true, true, true);
}

void PdfContentInterpreter::opCloseFillStroke(PdfObjectValue*, int) {
    paintPath(true, true, true, false);
}

void PdfContentInterpreter::opCloseEOFillStroke(PdfObjectValue*, int) {
    paintPath(true, true, true, true);
}

// All painting operators end here. An empty path is not reported, and neither is one in a hidden
// layer, but endPath runs in every case: a clip set inside hidden content still holds for what
// follows.
void PdfContentInterpreter::paintPath(bool close, bool stroke, bool fill, bool evenOdd) {
    PdfPath& path = state_->getPath();
    if (path.getSubpathCount() > 0) {
        if (close) path.closePath();
        if (contentVisible_) reportPath(stroke, fill, evenOdd, "Pattern");
    }
    endPath();
}

// The flags name exactly the paints done, split by plain and pattern
// colour, so that the scanner can judge each paint by its own colour space.
void PdfContentInterpreter::reportPath(bool stroke, bool fill, bool evenOdd, const char* patternName) {
    // A fill and stroke with a pattern fill and a plain stroke makes two reports: didScanPath with
    // stroke only, then didScanPathPattern with fill only.
    const bool patternStroke = stroke && state_->getStrokeColorSpace().getKind() == GfxColorSpaceKind::Pattern;
    const bool patternFill = fill && state_->getFillColorSpace().getKind() == GfxColorSpaceKind::Pattern;
    const bool plainStroke = stroke && !patternStroke;
    const bool plainFill = fill && !patternFill;
    // Stamped before either report, because the receiver gets the path through the state.
    state_->getPath().stamp(state_->getCTM(), evenOdd ? clipEvenOdd : clipNonZero);
    if ((plainStroke || plainFill) && !isAborted()) {
        if (receiver_) receiver_->qdpdf_callBack_didScanPath(state_.get(), plainStroke, plainFill, evenOdd);
    }
    // The abort is tested again because it may have been raised during the report just above.
    if ((patternStroke || patternFill) && !isAborted()) {
        if (receiver_) {
            const std::string key = itemKey("PathPattern_", patternName);
            receiver_->qdpdf_callBack_didScanPathPattern(state_.get(), patternStroke, patternFill, evenOdd,
                                                         key.c_str(), baseMatrix_);
        }
    }
}

// On the page itself the key is the bare name, without the kind. Inside a form at depth 2 whose
// formNameKey is Fm1, the kind PathPattern_ and the name Pattern give
// Depth2_Fm1_PathPattern_Pattern.
std::string PdfContentInterpreter::itemKey(const char* kind, const char* name) const {
    if (formDepth_ == 0) return name;
    constexpr size_t kMaxKeyLength = 1023;
    std::string key = "Depth" + std::to_string(formDepth_) + "_" + state_->formNameKey + "_" + kind + name;
    // The cut takes the end of the key, where the name stands, so long keys that agree in their
    // first 1023 bytes become equal.
    if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
    return key;
}
