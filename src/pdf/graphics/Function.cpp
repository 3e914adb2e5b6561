/*
 * Turns a PDF object into a function of the right class and gives those classes their common
 * reading of Domain and Range. The public parse calls lead to one protected overload that checks
 * nesting depth, finds the dictionary, charges the budget and picks the class by FunctionType.
 * Constructors report failure through isOk(), which is asked before the function is handed out.
 * Budget and depth travel on into the constructors that need them, so a whole tree draws on the
 * same limits.
 */
#include "pdf/graphics/Function.h"

#include "pdf/graphics/ExponentialFunction.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/graphics/IdentityFunction.h"
#include "pdf/graphics/PostScriptFunction.h"
#include "pdf/graphics/SampledFunction.h"
#include "pdf/graphics/StitchingFunction.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

Function::~Function() = default;

std::unique_ptr<Function> Function::parse(const PdfObjectValue& object, int depth) {
    // Each call through here starts with a full budget; owners of several functions pass their own
    // to the other overload.
    ParseBudget budget;
    return parse(object, depth, budget);
}

std::unique_ptr<Function> Function::parse(const PdfObjectValue& object, ParseBudget& budget) {
    return parse(object, 0, budget);
}

std::unique_ptr<Function> Function::parse(const PdfObjectValue& object, int depth, ParseBudget& budget) {
    // Depths 0 to 8 pass. This also ends a stitching function that reaches itself through its own
    // sub-functions.
    if (depth >= kMaxDepth) {
        reportGraphicsError("Loop detected in function objects");
        return nullptr;
    }
    const PdfDictionaryObject* dictionary = nullptr;
    if (object.isStream()) {
        dictionary = object.streamValue()->streamDict();
    } else if (object.isDictionary()) {
        dictionary = object.dictionaryValue();
    } else if (object.isName("Identity")) {
        // Returned before the budget is charged, so Identity costs nothing; it has no dictionary
        // to read either.
        return std::make_unique<IdentityFunction>();
    }
    if (!dictionary) {
        reportGraphicsError("Expected function dictionary or stream");
        return nullptr;
    }
    // Counted down before the test: with 1024 left, the 1024th function brings the count to 0 and
    // passes, and the next one fails.
    if (--budget.functionsLeft < 0) {
        reportGraphicsError("Function tree is too large");
        return nullptr;
    }
    PdfObjectValue type;
    dictionary->valueForKey("FunctionType", type);
    if (!type.isInteger()) {
        reportGraphicsError("Function type is missing or wrong type");
        return nullptr;
    }
    std::unique_ptr<Function> function;
    switch (type.integerValue()) {
        case 0:
            function = std::make_unique<SampledFunction>(object, *dictionary, budget);
            break;
        case 2:
            function = std::make_unique<ExponentialFunction>(*dictionary);
            break;
        case 3:
            function = std::make_unique<StitchingFunction>(*dictionary, depth, budget);
            break;
        case 4:
            function = std::make_unique<PostScriptFunction>(object, *dictionary, budget);
            break;
        default:
            reportGraphicsError("Unimplemented function type ({0:d})", type.integerValue());
            return nullptr;
    }
    // A function that failed to construct is destroyed here, so callers need only test for null.
    if (!function->isOk()) return nullptr;
    return function;
}

bool Function::init(const PdfDictionaryObject& dictionary) {
    PdfObjectValue domain;
    dictionary.valueForKey("Domain", domain);
    if (!domain.isArray()) {
        reportGraphicsError("Function is missing domain");
        return false;
    }
    // An odd last entry is dropped: five numbers make two inputs.
    inputCount_ = domain.arrayValue()->count() / 2;
    // Checked before reading, since domain_ has room for 32 pairs only.
    if (inputCount_ > kFunctionMaxInputs) {
        reportGraphicsError("Functions with more than {0:d} inputs are unsupported", kFunctionMaxInputs);
        return false;
    }
    // The pairs lie one after another in memory, so [0 1 −1 1] fills domain_[0] with 0 and 1 and
    // domain_[1] with −1 and 1.
    if (!readNumbers(*domain.arrayValue(), 2 * inputCount_, &domain_[0][0], "Illegal value in function domain array")) {
        return false;
    }
    hasRange_ = false;
    outputCount_ = 0;
    PdfObjectValue range;
    dictionary.valueForKey("Range", range);
    // A missing Range is no error here. outputCount_ stays 0 and the derived class must settle it,
    // as ExponentialFunction does from C0.
    if (!range.isArray()) return true;
    hasRange_ = true;
    outputCount_ = range.arrayValue()->count() / 2;
    if (outputCount_ > kFunctionMaxOutputs) {
        reportGraphicsError("Functions with more than {0:d} outputs are unsupported", kFunctionMaxOutputs);
        return false;
    }
    return readNumbers(*range.arrayValue(), 2 * outputCount_, &range_[0][0], "Illegal value in function range array");
}

double Function::clampToRange(int j, double x) const {
    if (!hasRange_) return x;
    // NaN fails both comparisons and comes back unchanged.
    if (x < range_[j][0]) return range_[j][0];
    if (x > range_[j][1]) return range_[j][1];
    return x;
}
