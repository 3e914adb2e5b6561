/*
 * Evaluates a function of one input whose domain is cut into k intervals, each served by its own
 * sub-function. Construction reads the sub-functions first, because their number k fixes the
 * lengths the Bounds and Encode arrays must have, and then derives one scale per interval. A
 * transform clamps the input, finds its interval, maps it linearly onto that interval's Encode
 * pair and lets the sub-function write the outputs.
 */
#include "pdf/graphics/StitchingFunction.h"

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"

StitchingFunction::StitchingFunction(const PdfDictionaryObject& dictionary, int depth, ParseBudget& budget) {
    ok_ = construct(dictionary, depth, budget);
}

StitchingFunction::StitchingFunction(const StitchingFunction& other)
    : Function(other), bounds_(other.bounds_), encode_(other.encode_), scale_(other.scale_), ok_(true) {
    functions_.reserve(other.functions_.size());
    // A unique_ptr cannot be copied, so each sub-function is cloned by its own copy(), which keeps
    // its concrete type.
    for (const auto& function : other.functions_) functions_.push_back(function->copy());
}

bool StitchingFunction::construct(const PdfDictionaryObject& dictionary, int depth, ParseBudget& budget) {
    if (!init(dictionary)) return false;
    if (inputCount_ != 1) {
        reportGraphicsError("Stitching function with more than one input");
        return false;
    }
    if (!readFunctions(dictionary, depth, budget) || !readBounds(dictionary) || !readEncode(dictionary)) return false;
    const size_t k = functions_.size();
    scale_.resize(k);
    for (size_t i = 0; i < k; ++i) {
        const double span = bounds_[i + 1] - bounds_[i];
        // An interval of zero width gets scale 0, which avoids the division and maps to the start
        // of its Encode pair. Bounds 0, 0.5, 1 with Encode 0 1 1 0 give the scales 2 and -2.
        scale_[i] = span == 0.0 ? 0.0 : (encode_[2 * i + 1] - encode_[2 * i]) / span;
    }
    // Without a Range the outputs are the sub-functions', so that callers
    // learn how many values a transform writes.
    if (!hasRange_ && !functions_.empty()) outputCount_ = functions_[0]->getOutputSize();
    return true;
}

bool StitchingFunction::readFunctions(const PdfDictionaryObject& dictionary, int depth, ParseBudget& budget) {
    PdfObjectValue functions;
    dictionary.valueForKey("Functions", functions);
    if (!functions.isArray()) {
        reportGraphicsError("Missing 'Functions' entry in stitching function");
        return false;
    }
    const int k = functions.arrayValue()->count();
    PdfObjectValue item;
    for (int i = 0; i < k; ++i) {
        functions.arrayValue()->itemAt(i, item);
        std::unique_ptr<Function> function = parse(item, depth + 1, budget);
        if (!function) return false;
        // The first sub-function's output count is the measure for the rest, as transform hands
        // the same `out` to whichever one the input selects.
        if (function->getInputSize() > 1 || (i > 0 && function->getOutputSize() != functions_[0]->getOutputSize())) {
            reportGraphicsError("Incompatible subfunctions in stitching function");
            return false;
        }
        functions_.push_back(std::move(function));
    }
    return true;
}

bool StitchingFunction::readBounds(const PdfDictionaryObject& dictionary) {
    const int k = static_cast<int>(functions_.size());
    PdfObjectValue bounds;
    dictionary.valueForKey("Bounds", bounds);
    // An empty Functions array is refused here, since no count equals -1; transform relies on
    // there being at least one sub-function.
    if (!bounds.isArray() || bounds.arrayValue()->count() != k - 1) {
        reportGraphicsError("Missing or invalid 'Bounds' entry in stitching function");
        return false;
    }
    bounds_.assign(k + 1, 0.0);
    bounds_[0] = domain_[0][0];
    bounds_[k] = domain_[0][1];
    return readNumbers(*bounds.arrayValue(), k - 1, bounds_.data() + 1,
                       "Invalid type in 'Bounds' array in stitching function");
}

bool StitchingFunction::readEncode(const PdfDictionaryObject& dictionary) {
    const int k = static_cast<int>(functions_.size());
    PdfObjectValue encode;
    dictionary.valueForKey("Encode", encode);
    if (!encode.isArray() || encode.arrayValue()->count() != 2 * k) {
        reportGraphicsError("Missing or invalid 'Encode' entry in stitching function");
        return false;
    }
    encode_.assign(2 * k, 0.0);
    return readNumbers(*encode.arrayValue(), 2 * k, encode_.data(),
                       "Invalid type in 'Encode' array in stitching function");
}

std::unique_ptr<Function> StitchingFunction::copy() const {
    return std::make_unique<StitchingFunction>(*this);
}

void StitchingFunction::transform(const FunctionValues& in, FunctionValues& out) {
    double x = in[0];
    if (x < domain_[0][0]) {
        x = domain_[0][0];
    } else if (x > domain_[0][1]) {
        x = domain_[0][1];
    }
    const size_t last = functions_.size() - 1;
    // An input equal to an inner bound belongs to the interval above it; the domain's upper end
    // stays in the last one.
    size_t i = 0;
    while (i < last && !(x < bounds_[i + 1])) ++i;
    FunctionValues subInput{};
    // With bounds 0, 0.5, 1 and Encode 0 1 1 0, x = 0.75 falls in interval 1 and gives (0.75 -
    // 0.5) * -2 + 1 = 0.5.
    subInput[0] = (x - bounds_[i]) * scale_[i] + encode_[2 * i];
    functions_[i]->transform(subInput, out);
}
