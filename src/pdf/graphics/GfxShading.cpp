/*
 * Reads what the shading kinds have in common and evaluates their colour functions. The static
 * parse looks at ShadingType and passes the object to the class for that type. The protected
 * helpers fill the shared state: init the colour space, background and box, parseFunctions the
 * function list. evaluateFunctions later turns input values into a colour from that list.
 */
#include "pdf/graphics/GfxShading.h"

#include <algorithm>

#include "pdf/graphics/GfxAxialShading.h"
#include "pdf/graphics/GfxFunctionShading.h"
#include "pdf/graphics/GfxGouraudTriangleShading.h"
#include "pdf/graphics/GfxPatchMeshShading.h"
#include "pdf/graphics/GfxRadialShading.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

GfxShading::~GfxShading() = default;

// The name is left out on purpose, so a copy starts unnamed. The box is copied in the body because
// an array member cannot be initialised from another array.
GfxShading::GfxShading(const GfxShading& other)
    : type_(other.type_),
      colorSpace_(other.colorSpace_),
      background_(other.background_),
      hasBackground_(other.hasBackground_),
      hasBBox_(other.hasBBox_),
      functions_(other.functions_) {
    std::copy(std::begin(other.bbox_), std::end(other.bbox_), bbox_);
}

std::unique_ptr<GfxShading> GfxShading::parse(const PdfObjectValue& object) {
    // A mesh arrives as a stream and the other kinds may arrive as a plain dictionary; either way
    // the type is read from the dictionary.
    const PdfDictionaryObject* dictionary =
        object.isStream() ? object.streamValue()->streamDict() : object.dictionaryValue();
    if (!dictionary) return nullptr;
    PdfObjectValue type;
    dictionary->valueForKey("ShadingType", type);
    if (!type.isInteger()) {
        reportGraphicsError("Invalid ShadingType in shading dictionary");
        return nullptr;
    }
    const int shadingType = type.integerValue();
    switch (shadingType) {
        case 1:
            return GfxFunctionShading::parse(*dictionary);
        case 2:
            return GfxAxialShading::parse(*dictionary);
        case 3:
            return GfxRadialShading::parse(*dictionary);
        case 4:
        case 5:
        case 6:
        case 7:
            // These four kinds are read from stream data, so a bare dictionary is refused before
            // streamValue is dereferenced.
            if (!object.isStream()) {
                reportGraphicsError("Invalid Type {0:d} shading object", shadingType);
                return nullptr;
            }
            // Types 4 and 5 are triangle meshes, 6 and 7 patch meshes; the type goes along because
            // each class handles two.
            if (shadingType <= 5) return GfxGouraudTriangleShading::parse(shadingType, *object.streamValue());
            return GfxPatchMeshShading::parse(shadingType, *object.streamValue());
        default:
            reportGraphicsError("Unknown shading type {0:d}", shadingType);
            return nullptr;
    }
}

bool GfxShading::init(const PdfDictionaryObject& dictionary) {
    PdfObjectValue value;
    dictionary.valueForKey("ColorSpace", value);
    // This comes first because the Background check below needs the number of components.
    colorSpace_ = GfxColorSpace::parse(value);
    if (!colorSpace_) {
        reportGraphicsError("Bad color space in shading dictionary");
        return false;
    }
    dictionary.valueForKey("Background", value);
    if (value.isArray()) {
        const PdfArrayObject& array = *value.arrayValue();
        // Background needs one number per component, so a three-component space takes exactly
        // three. A wrong count is reported but does not fail the shading, which then simply has no
        // background.
        if (array.count() == colorSpace_->getComponentCount()) {
            PdfObjectValue item;
            for (int i = 0; i < array.count(); ++i) {
                array.itemAt(i, item);
                background_.c[i] = doubleToColor(item.numberValue());
            }
            hasBackground_ = true;
        } else {
            reportGraphicsError("Bad Background in shading dictionary");
        }
    }
    dictionary.valueForKey("BBox", value);
    if (value.isArray()) {
        if (value.arrayValue()->count() == 4) {
            // The count was checked first because this helper is silent about a wrong one. An
            // entry that is not a number leaves its 0 in place.
            readOptionalNumbers(dictionary, "BBox", 4, bbox_);
            hasBBox_ = true;
        } else {
            reportGraphicsError("Bad BBox in shading dictionary");
        }
    }
    return true;
}

// One budget for all the functions, so that an array of them cannot hold
// many times what a single function may.
bool GfxShading::parseFunctions(const PdfDictionaryObject& dictionary, bool optional) {
    PdfObjectValue value;
    dictionary.valueForKey("Function", value);
    // Only a missing entry is excused by optional; one that is present but bad still fails.
    if (optional && value.isNull()) return true;
    Function::ParseBudget budget;
    if (!value.isArray()) {
        std::unique_ptr<Function> function = Function::parse(value, budget);
        if (!function) return false;
        functions_.emplace_back(std::move(function));
        return true;
    }
    const PdfArrayObject& array = *value.arrayValue();
    if (array.count() > kMaxFunctions) {
        reportGraphicsError("Invalid Function array in shading dictionary");
        return false;
    }
    PdfObjectValue item;
    for (int i = 0; i < array.count(); ++i) {
        array.itemAt(i, item);
        std::unique_ptr<Function> function = Function::parse(item, budget);
        // Functions parsed before the failure stay in functions_, so after false the shading
        // should be discarded.
        if (!function) return false;
        functions_.emplace_back(std::move(function));
    }
    return true;
}

void GfxShading::evaluateFunctions(const FunctionValues& in, GfxColor& color) const {
    FunctionValues values{};
    for (int i = 0; i < getFunctionCount() && i < kGfxColorMaxComps; ++i) {
        // Fresh for each function, so that no output of the previous one is carried over.
        FunctionValues out{};
        Function& function = getFunction(i);
        function.transform(in, out);
        // Where ranges overlap the later function wins: if function 0 has three outputs and
        // function 1 has one, component 1 comes from function 1. The second bound keeps i + j
        // inside the array.
        for (int j = 0; j < function.getOutputSize() && i + j < kGfxColorMaxComps; ++j) values[i + j] = out[j];
    }
    // Components that no function wrote become the colour value of 0.
    for (int k = 0; k < kGfxColorMaxComps; ++k) color.c[k] = doubleToColor(values[k]);
}

bool GfxShading::readCoords(const PdfDictionaryObject& dictionary, int count, double* coords) {
    static const char* const message = "Missing or invalid Coords in shading dictionary";
    PdfObjectValue value;
    dictionary.valueForKey("Coords", value);
    if (!value.isArray() || value.arrayValue()->count() != count) {
        reportGraphicsError(message);
        return false;
    }
    // On a failure partway the earlier coordinates have already been overwritten, so coords is
    // usable only after true.
    return readNumbers(*value.arrayValue(), count, coords, message);
}

void GfxShading::readExtend(const PdfDictionaryObject& dictionary, bool& extendStart, bool& extendEnd) {
    PdfObjectValue value;
    dictionary.valueForKey("Extend", value);
    // Without a usable array both flags keep the values the caller gave them.
    if (!value.isArray() || value.arrayValue()->count() != 2) return;
    PdfObjectValue item;
    value.arrayValue()->itemAt(0, item);
    extendStart = item.booleanValue();
    value.arrayValue()->itemAt(1, item);
    extendEnd = item.booleanValue();
}
