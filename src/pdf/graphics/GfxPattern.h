// Patterns of a pattern colour: tiling patterns (type 1) and shading
// patterns (type 2). Parsed once and never changed afterwards, except for
// the name, which the interpreter replaces with the resource name.
#pragma once

#include <memory>
#include <string>

class PdfObjectValue;

class GfxPattern {
public:
    virtual ~GfxPattern();

    // A tiling pattern from a stream, a shading pattern from a dictionary,
    // or null.
    static std::unique_ptr<GfxPattern> parse(const PdfObjectValue& object);

    virtual std::unique_ptr<GfxPattern> copy() const = 0;

    // 1 tiling, 2 shading.
    int getType() const { return type_; }
    // "TilingPattern" or "ShadingPattern" after parsing.
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

protected:
    GfxPattern(int type, std::string name) : type_(type), name_(std::move(name)) {}
    GfxPattern(const GfxPattern&) = default;
    GfxPattern& operator=(const GfxPattern&) = delete;

private:
    int type_;
    std::string name_;
};
