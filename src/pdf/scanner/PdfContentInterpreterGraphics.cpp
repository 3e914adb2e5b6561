// Graphics-state operators: save and restore, the CTM, line style, colours
// and colour spaces, and the extended graphics state with its soft masks.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "pdf/graphics/Function.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GfxPatternColorSpace.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"
#include "pdf/scanner/PdfContentInterpreter.h"

namespace {

constexpr const char* kColorIgnored = "Ignoring color setting in uncolored Type 3 char or tiling pattern";
constexpr const char* kIntentIgnored = "Ignoring rendering intent setting in uncolored Type 3 char or tiling pattern";

// The integer part of a number from a file, saturated to the int range.
int truncateToInt(double value) {
    // NaN has to be caught first: it compares false with both bounds and would reach the cast,
    // whose result is undefined for it.
    if (std::isnan(value)) return 0;
    // A cast from a double outside the int range is undefined too, hence the two bounds: 1e12
    // gives INT_MAX, while -2.7 passes both tests and is cut to -2.
    if (value >= INT_MAX) return INT_MAX;
    if (value <= INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// std::clamp would hand NaN straight back, so NaN is read as fully opaque. Otherwise 1.7 becomes
// 1.0 and -0.2 becomes 0.0.
double clampOpacity(double value) {
    return std::isnan(value) ? 1.0 : std::clamp(value, 0.0, 1.0);
}

// Names Default and Identity stand for no transfer function.
bool isIdentityTransfer(const PdfObjectValue& value) {
    return value.isName("Default") || value.isName("Identity");
}

}  // namespace

// Saves beyond kMaxSaveDepth are counted instead of made, so that opRestore can pair each with its
// Q. Three q too many leave ignoredSaves_ at 3; the next three Q only count it down and the fourth
// restores a real state. The error is reported for the first skipped save of such a run, not for
// those nested in it.
void PdfContentInterpreter::opSave(PdfObjectValue*, int) {
    if (saveDepth_ >= kMaxSaveDepth) {
        if (ignoredSaves_++ == 0) error("Too deeply nested saved graphics states");
        return;
    }
    saveState();
    ++saveDepth_;
}

// A Q without its q changes nothing, also at the start of a form, whose
// state the enclosing content must get back unchanged.
void PdfContentInterpreter::opRestore(PdfObjectValue*, int) {
    // Skipped saves are the innermost ones, so their Q come first. Restoring here would pop a
    // state that belongs to an outer q and shift the pairing of those that follow.
    if (ignoredSaves_ > 0) {
        --ignoredSaves_;
        return;
    }
    if (saveDepth_ == 0) return;
    restoreState();
    --saveDepth_;
}

// Reads six operands without looking at the count, so the caller must supply that many.
void PdfContentInterpreter::opConcatMatrix(PdfObjectValue* args, int) {
    state_->concatCTM(args[0].numberValue(), args[1].numberValue(), args[2].numberValue(), args[3].numberValue(),
                      args[4].numberValue(), args[5].numberValue());
}

void PdfContentInterpreter::opSetLineWidth(PdfObjectValue* args, int) {
    state_->lineWidth = args[0].numberValue();
}

void PdfContentInterpreter::opSetLineCap(PdfObjectValue* args, int) {
    state_->lineCap = args[0].integerValue();
}

void PdfContentInterpreter::opSetLineJoin(PdfObjectValue* args, int) {
    state_->lineJoin = args[0].integerValue();
}

void PdfContentInterpreter::opSetMiterLimit(PdfObjectValue* args, int) {
    state_->miterLimit = args[0].numberValue();
}

// The first operand must already be known to be an array, because its pointer is dereferenced here
// untested; applyExtGState makes that test itself before it calls setDash.
void PdfContentInterpreter::opSetDash(PdfObjectValue* args, int) {
    setDash(*args[0].arrayValue(), args[1].numberValue());
}

// Serves both the dash operator and the D entry of an extended graphics state. Values after the
// first kMaxDashValues are dropped, which bounds the allocation whatever length the file gives; an
// empty array yields an empty dash vector.
void PdfContentInterpreter::setDash(const PdfArrayObject& array, double phase) {
    std::vector<double> dash(static_cast<size_t>(std::min(array.count(), kMaxDashValues)));
    PdfObjectValue item;
    for (size_t i = 0; i < dash.size(); ++i) {
        array.itemAt(static_cast<int>(i), item);
        dash[i] = item.numberValue();
    }
    state_->setLineDash(std::move(dash), phase);
}

void PdfContentInterpreter::opSetFlat(PdfObjectValue* args, int) {
    state_->flatness = truncateToInt(args[0].numberValue());
}

void PdfContentInterpreter::opSetRenderingIntent(PdfObjectValue* args, int) {
    if (state_->ignoreColorOperators) {
        warning(kIntentIgnored);
        return;
    }
    const PdfObjectValue& intent = args[0];
    if (intent.isName("AbsoluteColorimetric")) {
        state_->renderingIntent = 0;
    } else if (intent.isName("Saturation")) {
        state_->renderingIntent = 2;
    } else if (intent.isName("Perceptual")) {
        state_->renderingIntent = 3;
    } else {
        // RelativeColorimetric has no test of its own: it lands here together with names that are
        // not recognised.
        state_->renderingIntent = 1;
    }
}

// Not a pure test: it issues the warning whenever it answers true, so call it once per operator
// and return at once on true.
bool PdfContentInterpreter::ignoresColor() {
    if (!state_->ignoreColorOperators) return false;
    warning(kColorIgnored);
    return true;
}

// Sets colour, pattern and colour space together, and takes ownership of the space. The args must
// hold at least one operand per component of that space: one for gray, three for RGB, four for
// CMYK.
void PdfContentInterpreter::setDeviceColor(bool fill, std::unique_ptr<GfxColorSpace> space,
                                           const PdfObjectValue* args) {
    if (ignoresColor()) return;
    GfxColor& color = fill ? state_->fillColor : state_->strokeColor;
    // This must come before the branches below: they move the space into the state, after which
    // the pointer is null and can no longer give the component count.
    for (int i = 0; i < space->getComponentCount(); ++i) color.c[i] = doubleToColor(args[i].numberValue());
    // The pattern is cleared along with the change of space, so that a pattern chosen earlier does
    // not stay in force over the plain colour.
    if (fill) {
        state_->setFillPattern(nullptr);
        state_->setFillColorSpace(std::move(space));
    } else {
        state_->setStrokePattern(nullptr);
        state_->setStrokeColorSpace(std::move(space));
    }
}

void PdfContentInterpreter::opSetFillGray(PdfObjectValue* args, int) {
    setDeviceColor(true, std::make_unique<GfxDeviceGrayColorSpace>(), args);
}

void PdfContentInterpreter::opSetStrokeGray(PdfObjectValue* args, int) {
    setDeviceColor(false, std::make_unique<GfxDeviceGrayColorSpace>(), args);
}

void PdfContentInterpreter::opSetFillRGBColor(PdfObjectValue* args, int) {
    setDeviceColor(true, std::make_unique<GfxDeviceRGBColorSpace>(), args);
}

void PdfContentInterpreter::opSetStrokeRGBColor(PdfObjectValue* args, int) {
    setDeviceColor(false, std::make_unique<GfxDeviceRGBColorSpace>(), args);
}

void PdfContentInterpreter::opSetFillCMYKColor(PdfObjectValue* args, int) {
    setDeviceColor(true, std::make_unique<GfxDeviceCMYKColorSpace>(), args);
}

void PdfContentInterpreter::opSetStrokeCMYKColor(PdfObjectValue* args, int) {
    setDeviceColor(false, std::make_unique<GfxDeviceCMYKColorSpace>(), args);
}

void PdfContentInterpreter::opFillColorSpace(PdfObjectValue* args, int) {
    setColorSpace(true, args[0]);
}

void PdfContentInterpreter::opStrokeColorSpace(PdfObjectValue* args, int) {
    setColorSpace(false, args[0]);
}

void PdfContentInterpreter::setColorSpace(bool fill, const PdfObjectValue& operand) {
    if (ignoresColor()) return;
    // The resources are asked first, and the operand itself is parsed only when they have no
    // colour space under its name. A resource that is found but does not parse is an error; the
    // operand is not tried after it.
    PdfObjectValue resource;
    std::unique_ptr<GfxColorSpace> space =
        lookupResource(ResourceKind::ColorSpace, operand.nameValue(), resource, nullptr)
            ? GfxColorSpace::parse(resource)
            : GfxColorSpace::parse(operand);
    // Nothing in the state has been touched yet, so a bad space leaves the former space, colour
    // and pattern in force together.
    if (!space) {
        error(fill ? "Bad color space (fill)" : "Bad color space (stroke)");
        return;
    }
    GfxColor& color = fill ? state_->fillColor : state_->strokeColor;
    // The old components were meant for the old space, so they are replaced by the new space's
    // default. This needs the space before it is moved away below.
    space->getDefaultColor(color);
    if (fill) {
        state_->setFillPattern(nullptr);
        state_->setFillColorSpace(std::move(space));
    } else {
        state_->setStrokePattern(nullptr);
        state_->setStrokeColorSpace(std::move(space));
    }
}

void PdfContentInterpreter::opSetFillColor(PdfObjectValue* args, int count) {
    if (ignoresColor()) return;
    setColor(true, args, count, "Incorrect number of arguments in 'sc' command");
}

void PdfContentInterpreter::opSetStrokeColor(PdfObjectValue* args, int count) {
    setColor(false, args, count, "Incorrect number of arguments in 'SC' command");
}

// Changes the components within the current colour space, which stays as it is. The count must
// match exactly: three operands in a CMYK space are reported and leave both colour and pattern
// alone.
void PdfContentInterpreter::setColor(bool fill, const PdfObjectValue* args, int count, const char* message) {
    const GfxColorSpace& space = fill ? state_->getFillColorSpace() : state_->getStrokeColorSpace();
    if (count != space.getComponentCount()) {
        error(message);
        return;
    }
    GfxColor& color = fill ? state_->fillColor : state_->strokeColor;
    for (int i = 0; i < count; ++i) {
        // An operand that is not a number keeps the component's former value, while the others are
        // still stored.
        if (args[i].isNumber()) color.c[i] = doubleToColor(args[i].numberValue());
    }
    if (fill) {
        state_->setFillPattern(nullptr);
    } else {
        state_->setStrokePattern(nullptr);
    }
}

void PdfContentInterpreter::opSetFillColorN(PdfObjectValue* args, int count) {
    setColorN(true, args, count, "Incorrect number of arguments in 'scn' command");
}

void PdfContentInterpreter::opSetStrokeColorN(PdfObjectValue* args, int count) {
    setColorN(false, args, count, "Incorrect number of arguments in 'SCN' command");
}

void PdfContentInterpreter::setColorN(bool fill, const PdfObjectValue* args, int count, const char* message) {
    if (ignoresColor()) return;
    const GfxColorSpace& space = fill ? state_->getFillColorSpace() : state_->getStrokeColorSpace();
    if (space.getKind() != GfxColorSpaceKind::Pattern) {
        setColor(fill, args, count, message);
        return;
    }
    // A lone operand can only be the pattern name, so it needs no underlying space and skips this
    // block.
    if (count >= 2) {
        // The downcast is valid only because the kind was found to be Pattern above.
        const GfxColorSpace* under = static_cast<const GfxPatternColorSpace&>(space).getUnder();
        if (!under || count != under->getComponentCount() + 1) {
            error(message);
            return;
        }
        GfxColor& color = fill ? state_->fillColor : state_->strokeColor;
        for (int i = 0; i < count - 1; ++i) {
            if (args[i].isNumber()) color.c[i] = doubleToColor(args[i].numberValue());
        }
    }
    // The count test also guards the index, which would be -1 with no operands. From here on, a
    // missing name or a failed lookup keeps the earlier pattern, but components stored above stay
    // stored.
    if (count < 1 || !args[count - 1].isName()) return;
    std::unique_ptr<GfxPattern> pattern = lookupPattern(args[count - 1].nameValue());
    if (!pattern) return;
    if (fill) {
        state_->setFillPattern(std::move(pattern));
    } else {
        state_->setStrokePattern(std::move(pattern));
    }
}

void PdfContentInterpreter::opSetExtGState(PdfObjectValue* args, int) {
    const char* name = args[0].nameValue();
    PdfObjectValue value;
    if (!lookupResource(ResourceKind::ExtGState, name, value, nullptr)) {
        error("ExtGState '{0:s}' is unknown", name);
        return;
    }
    const PdfDictionaryObject* dictionary = value.dictionaryValue();
    if (!dictionary) {
        error("ExtGState '{0:s}' is wrong type", name);
        return;
    }
    if (printCommands_) {
        std::printf("  gfx state dict: ");
        value.printTo(stdout);
        std::printf("\n");
    }
    applyExtGState(*dictionary);
}

// Applies each entry only when it has the expected type; otherwise the parameter keeps its value.
// The same variable is read into for key after key, so this relies on valueForKey leaving null for
// a missing key, or one entry's value would be taken for the next.
void PdfContentInterpreter::applyExtGState(const PdfDictionaryObject& dictionary) {
    PdfGraphicsState& state = *state_;
    PdfObjectValue value;
    if (dictionary.valueForKey("LW", value); value.isNumber()) state.lineWidth = value.numberValue();
    if (dictionary.valueForKey("LC", value); value.isInteger()) state.lineCap = value.integerValue();
    if (dictionary.valueForKey("LJ", value); value.isInteger()) state.lineJoin = value.integerValue();
    if (dictionary.valueForKey("ML", value); value.isNumber()) state.miterLimit = value.numberValue();
    // The entry nests the dash array and the phase: [[3 2] 0] means dashes of 3, gaps of 2 and
    // phase 0.
    if (dictionary.valueForKey("D", value); value.isArray() && value.arrayValue()->count() == 2) {
        PdfObjectValue dash;
        PdfObjectValue phase;
        value.arrayValue()->itemAt(0, dash);
        value.arrayValue()->itemAt(1, phase);
        if (dash.isArray() && phase.isNumber()) setDash(*dash.arrayValue(), phase.numberValue());
    }
    if (dictionary.valueForKey("FL", value); value.isNumber()) state.flatness = truncateToInt(value.numberValue());
    applyExtGStateFont(dictionary);
    // The mode is parsed into a local, so an invalid one is reported and the current blend mode
    // remains.
    if (dictionary.valueForKey("BM", value); !value.isNull()) {
        int mode = 0;
        if (PdfGraphicsState::parseBlendMode(value, mode)) {
            state.blendMode = mode;
        } else {
            error("Invalid blend mode in ExtGState");
        }
    }
    if (dictionary.valueForKey("ca", value); value.isNumber()) state.fillOpacity = clampOpacity(value.numberValue());
    if (dictionary.valueForKey("CA", value); value.isNumber()) state.strokeOpacity = clampOpacity(value.numberValue());
    // Kept in its own variable because OP depends on it: OP sets the stroke flag, and the fill
    // flag as well unless op is given. OP true alone turns both on; OP true with op false turns on
    // stroke only.
    PdfObjectValue fillOverprint;
    dictionary.valueForKey("op", fillOverprint);
    if (fillOverprint.isBoolean()) state.fillOverprint = fillOverprint.booleanValue();
    if (dictionary.valueForKey("OP", value); value.isBoolean()) {
        state.strokeOverprint = value.booleanValue();
        if (!fillOverprint.isBoolean()) state.fillOverprint = value.booleanValue();
    }
    if (dictionary.valueForKey("OPM", value); value.isInteger()) state.overprintMode = value.integerValue();
    if (dictionary.valueForKey("SA", value); value.isBoolean()) state.strokeAdjust = value.booleanValue();
    // TR2 takes precedence, and TR is read only when TR2 is absent. Reading both in turn would let
    // the older key override it.
    dictionary.valueForKey("TR2", value);
    if (value.isNull()) dictionary.valueForKey("TR", value);
    if (!value.isNull()) applyTransferFunctions(value);
    if (dictionary.valueForKey("SMask", value); !value.isNull()) applySoftMask(value);
}

// A Font entry, [font size], sets the font as Tf does. The font is one of
// the resources' fonts, found by its object.
void PdfContentInterpreter::applyExtGStateFont(const PdfDictionaryObject& dictionary) {
    PdfObjectValue entry;
    dictionary.valueForKey("Font", entry);
    // No Font entry is normal and passes silently; from here on, whatever does not fit is
    // reported.
    if (entry.isNull() || entry.isNone()) return;
    const PdfArrayObject* array = entry.arrayValue();
    PdfObjectValue reference;
    PdfObjectValue size;
    if (array && array->count() == 2) {
        // The font is read raw to keep its reference, since the lookup goes by object and
        // generation number. The size may be resolved as usual.
        array->rawItemAt(0, reference);
        array->itemAt(1, size);
    }
    // A malformed array leaves the reference unset, so it ends in the same error as a font given
    // directly instead of by reference, and the current font stays.
    GfxFont* font = reference.isRef() ? lookupFontObject(reference.refNumber(), reference.refGeneration()) : nullptr;
    if (!font || !size.isNumber()) {
        error("Invalid font in ExtGState");
        return;
    }
    setFont(font, size.numberValue());
}

// Builds all four functions in a local set and hands it to the state only when complete, so a
// failure halfway leaves the earlier functions in force. Default and Identity install the set as
// constructed, with no function parsed into it.
void PdfContentInterpreter::applyTransferFunctions(const PdfObjectValue& value) {
    PdfGraphicsState::TransferFunctions functions;
    if (isIdentityTransfer(value)) {
        state_->setTransferFunctions(std::move(functions));
        return;
    }
    bool ok = false;
    if (const PdfArrayObject* array = value.arrayValue(); array && array->count() == 4) {
        ok = true;
        // The four share one budget, as the functions of a shading do.
        Function::ParseBudget budget;
        PdfObjectValue item;
        for (int i = 0; i < 4 && ok; ++i) {
            array->itemAt(i, item);
            functions[i] = Function::parse(item, budget);
            ok = functions[i] != nullptr;
        }
    } else if (value.isDictionary() || value.isStream()) {
        functions[0] = Function::parse(value);
        ok = functions[0] != nullptr;
        // A single function applies to all four slots. It is parsed once and copied three times,
        // since each slot owns its function.
        for (int i = 1; ok && i < 4; ++i) functions[i] = functions[0]->copy();
    }
    if (!ok) {
        error("Invalid transfer function in ExtGState");
        return;
    }
    state_->setTransferFunctions(std::move(functions));
}

// The mask's own content is not drawn; what it does to the page is to
// make what follows more transparent.
void PdfContentInterpreter::applySoftMask(const PdfObjectValue& value) {
    if (value.isName("None")) return;
    const PdfDictionaryObject* mask = value.dictionaryValue();
    if (!mask) {
        error("Invalid soft mask in ExtGState");
        return;
    }
    PdfObjectValue transfer;
    mask->valueForKey("TR", transfer);
    // The function is parsed only to check that it maps one input to one output, and is then
    // discarded. A bad one is reported, but the group is still processed.
    if (!transfer.isNull() && !isIdentityTransfer(transfer)) {
        std::unique_ptr<Function> function = Function::parse(transfer);
        if (!function || function->getInputSize() != 1 || function->getOutputSize() != 1) {
            error("Invalid transfer function in soft mask in ExtGState");
        }
    }
    PdfObjectValue group;
    mask->valueForKey("G", group);
    // The group must be a stream with a dictionary, because drawSoftMask is given that dictionary
    // by reference.
    if (!group.isStream() || !group.streamValue()->streamDict()) {
        error("Invalid soft mask in ExtGState - missing group");
        return;
    }
    drawSoftMask(*group.streamValue()->streamDict());
}
