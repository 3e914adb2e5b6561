// Shadings: colour that varies over an area, described by functions or by a
// mesh of vertices or patches. The image kit rasterises every kind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/graphics/DeepCopyPtr.h"
#include "pdf/graphics/Function.h"
#include "pdf/graphics/GfxColor.h"
#include "pdf/graphics/GfxColorSpace.h"

class PdfDictionaryObject;
class PdfObjectValue;

class GfxShading {
public:
    // A Function array longer than this is refused.
    static constexpr int kMaxFunctions = 32;

    virtual ~GfxShading();

    // A shading of any of the seven types from a dictionary or, for the
    // meshes, a stream; null with a report when it cannot be used.
    static std::unique_ptr<GfxShading> parse(const PdfObjectValue& object);

    // A deep copy; the copy's name is empty.
    virtual std::unique_ptr<GfxShading> copy() const = 0;

    // 1 to 7.
    int getType() const { return type_; }
    // Empty after parsing; the interpreter's shading operator sets the
    // resource name.
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const GfxColorSpace& getColorSpace() const { return *colorSpace_; }
    bool hasBackground() const { return hasBackground_; }
    const GfxColor& getBackground() const { return background_; }
    bool hasBBox() const { return hasBBox_; }
    // x min, y min, x max, y max as the BBox gives them.
    const double* getBBox() const { return bbox_; }
    int getFunctionCount() const { return static_cast<int>(functions_.size()); }
    Function& getFunction(int i) const { return *functions_[i]; }
    // The functions' outputs at `in` as a colour: function i writes its
    // outputs from component i on, so n one-output functions and one
    // n-output function fill the same components. Not thread-safe: sampled
    // and calculator functions cache their last evaluation.
    void evaluateFunctions(const FunctionValues& in, GfxColor& color) const;

protected:
    explicit GfxShading(int type) : type_(type) {}
    GfxShading(const GfxShading& other);
    GfxShading& operator=(const GfxShading&) = delete;

    // The entries every kind shares: ColorSpace, Background, BBox. False
    // when the colour space cannot be parsed.
    bool init(const PdfDictionaryObject& dictionary);
    // The Function entry: one function or an array of them. Meshes may go
    // without (`optional`); false with a report otherwise.
    bool parseFunctions(const PdfDictionaryObject& dictionary, bool optional);
    // Coords of exactly `count` numbers, else reported; false then.
    static bool readCoords(const PdfDictionaryObject& dictionary, int count, double* coords);
    // Extend, when an array of two, gives the two flags.
    static void readExtend(const PdfDictionaryObject& dictionary, bool& extendStart, bool& extendEnd);

private:
    int type_;
    std::string name_;
    DeepCopyPtr<GfxColorSpace> colorSpace_;
    GfxColor background_;
    bool hasBackground_ = false;
    double bbox_[4] = {};
    bool hasBBox_ = false;
    std::vector<DeepCopyPtr<Function>> functions_;
};
