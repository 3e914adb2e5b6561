// Patterns and shadings by name. One named by reference is parsed once per
// drawing and kept: a page that fills a hundred paths with one gradient
// parses its function once. What the functions of the shadings parsed in
// one drawing may hold is bounded (kMaxShadingItems): a sampled function
// holds up to millions of values, a few bytes of a file may name many such,
// and each parse reads them all.
#include <algorithm>

#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"
#include "pdf/scanner/PdfContentInterpreter.h"

namespace {

// A shading whose functions hold no more values than this is parsed
// whatever the drawing has spent: gradients of a few stops cost nothing.
constexpr int64_t kSmallShadingItems = 4096;
// Function objects looked at when estimating one shading's cost; a tree
// that names more counts as too costly.
constexpr int kMaxFunctionsLooked = 1024;
constexpr int kMaxFunctionDepth = 10;
// One shading holds at most this many values: its parse refuses more.
constexpr int64_t kMaxItemsOfOneShading = int64_t{1} << 22;

const PdfDictionaryObject* dictionaryOf(const PdfObjectValue& value) {
    if (const PdfDictionaryObject* dictionary = value.dictionaryValue()) return dictionary;
    return value.isStream() ? value.streamValue()->streamDict() : nullptr;
}

int64_t integerEntry(const PdfDictionaryObject& dictionary, const char* key) {
    PdfObjectValue entry;
    dictionary.valueForKey(key, entry);
    return entry.isInteger() ? std::max(entry.integerValue(), 0) : 0;
}

// Values a function's parse reads, estimated from its dictionary: the
// samples of a sampled function, the bytes of a calculator function's
// code, those of the functions a stitching function joins; at most
// kMaxItemsOfOneShading + 1.
class FunctionCost {
public:
    explicit FunctionCost(PdfReferenceResolver* resolver) : resolver_(resolver) {}

    int64_t of(const PdfObjectValue& entry, int depth) {
        if (--looksLeft_ < 0 || depth > kMaxFunctionDepth) return kTooMany;
        PdfObjectValue value;
        entry.resolve(resolver_, value, 0);
        if (const PdfArrayObject* array = value.arrayValue()) return sumOver(*array, depth);
        const PdfDictionaryObject* dictionary = dictionaryOf(value);
        if (!dictionary) return 0;
        switch (integerEntry(*dictionary, "FunctionType")) {
            case 0:
                return samplesOf(*dictionary);
            case 3: {
                PdfObjectValue functions;
                dictionary->valueForKey("Functions", functions);
                const PdfArrayObject* array = functions.arrayValue();
                return array ? sumOver(*array, depth) : 0;
            }
            case 4:
                return std::min(integerEntry(*dictionary, "Length"), kTooMany);
            default:
                return 1;
        }
    }

private:
    static constexpr int64_t kTooMany = kMaxItemsOfOneShading + 1;

    int64_t sumOver(const PdfArrayObject& array, int depth) {
        int64_t sum = 0;
        PdfObjectValue item;
        for (int i = 0; i < array.count() && sum < kTooMany; ++i) {
            array.itemAt(i, item);
            sum += of(item, depth + 1);
        }
        return std::min(sum, kTooMany);
    }

    // The product of Size and the outputs Range names.
    static int64_t samplesOf(const PdfDictionaryObject& dictionary) {
        PdfObjectValue sizes;
        PdfObjectValue range;
        dictionary.valueForKey("Size", sizes);
        dictionary.valueForKey("Range", range);
        const PdfArrayObject* sizeArray = sizes.arrayValue();
        int64_t samples = std::max(range.arrayValue() ? range.arrayValue()->count() / 2 : 1, 1);
        PdfObjectValue size;
        for (int i = 0; sizeArray && i < sizeArray->count() && samples <= kTooMany; ++i) {
            sizeArray->itemAt(i, size);
            samples *= size.isInteger() ? std::max(size.integerValue(), 1) : 1;
        }
        return std::min(samples, kTooMany);
    }

    PdfReferenceResolver* resolver_;
    int looksLeft_ = kMaxFunctionsLooked;
};

}  // namespace

bool PdfContentInterpreter::affordsShading(const PdfObjectValue& shading) {
    const PdfDictionaryObject* dictionary = dictionaryOf(shading);
    if (!dictionary) return true;
    PdfObjectValue functions;
    dictionary->rawValueForKey("Function", functions);
    const int64_t items = FunctionCost(crossRefTable_).of(functions, 0);
    if (items <= kSmallShadingItems) return true;
    if (items > shadingItemsLeft_) {
        errorOnce(shadingLimitReported_, "Shadings of one page hold too many function values");
        return false;
    }
    shadingItemsLeft_ -= items;
    return true;
}

std::unique_ptr<GfxPattern> PdfContentInterpreter::lookupPattern(const char* name) {
    PdfObjectValue value;
    PdfObjectValue raw;
    std::unique_ptr<GfxPattern> pattern;
    if (lookupResource(ResourceKind::Pattern, name, value, &raw)) pattern = keptPattern(value, raw);
    if (!pattern) {
        error("Unknown pattern '{0:s}'", name);
        return nullptr;
    }
    pattern->setName(name);
    return pattern;
}

// A copy of the pattern as parsed when first named; copies of a shading
// pattern share its shading.
std::unique_ptr<GfxPattern> PdfContentInterpreter::keptPattern(const PdfObjectValue& value, const PdfObjectValue& raw) {
    const FormId id{raw.refNumber(), raw.refGeneration()};
    if (raw.isRef()) {
        if (const auto kept = patterns_.find(id); kept != patterns_.end()) {
            return kept->second ? kept->second->copy() : nullptr;
        }
    }
    PdfObjectValue shading;
    if (const PdfDictionaryObject* dictionary = dictionaryOf(value)) dictionary->valueForKey("Shading", shading);
    std::unique_ptr<GfxPattern> pattern;
    if (shading.isNull() || affordsShading(shading)) pattern = GfxPattern::parse(value);
    if (raw.isRef() && patterns_.size() < kMaxKeptPaints) patterns_[id] = pattern ? pattern->copy() : nullptr;
    return pattern;
}

const GfxShading* PdfContentInterpreter::lookupShading(const char* name, std::unique_ptr<GfxShading>& parsed) {
    PdfObjectValue value;
    PdfObjectValue raw;
    if (!lookupResource(ResourceKind::Shading, name, value, &raw)) {
        error("Unknown shading '{0:s}'", name);
        return nullptr;
    }
    const FormId id{raw.refNumber(), raw.refGeneration()};
    const auto kept = raw.isRef() ? shadings_.find(id) : shadings_.end();
    GfxShading* shading = kept != shadings_.end() ? kept->second.get() : nullptr;
    if (kept == shadings_.end()) {
        if (affordsShading(value)) parsed = GfxShading::parse(value);
        shading = parsed.get();
        if (raw.isRef() && shadings_.size() < kMaxKeptPaints) shadings_[id] = std::move(parsed);
    }
    if (shading) shading->setName(name);
    return shading;
}
