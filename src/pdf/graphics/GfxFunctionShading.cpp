#include "GfxFunctionShading.h"

#include "GraphicsSupport.h"

std::unique_ptr<GfxFunctionShading> GfxFunctionShading::parse(const PdfDictionaryObject& dictionary) {
    std::unique_ptr<GfxFunctionShading> shading(new GfxFunctionShading());
    readOptionalNumbers(dictionary, "Domain", 4, shading->domain_);
    readOptionalNumbers(dictionary, "Matrix", 6, shading->matrix_.data());
    if (!shading->parseFunctions(dictionary, false) || !shading->init(dictionary)) return nullptr;
    return shading;
}

std::unique_ptr<GfxShading> GfxFunctionShading::copy() const {
    return std::make_unique<GfxFunctionShading>(*this);
}
