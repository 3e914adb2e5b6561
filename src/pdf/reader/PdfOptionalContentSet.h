// The optional content (layers) of a document: which layers it has, which
// are off in its default view, and the tree in which a viewer would show
// them. The content interpreter asks it whether marked content, forms and
// annotations that belong to a layer are visible.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pdf/reader/PdfDocumentCatalog.h"

class PdfCoreDocument;
class PdfObjectValue;
class PdfReferenceResolver;

struct PdfContentLayer {
    enum UsageState : int { On = 0, Off = 1, NotGiven = 2 };

    PdfObjectRef reference;
    // Code units: UTF-16 for names marked FE FF, else PDFDocEncoding.
    std::vector<uint32_t> name;
    int viewState = NotGiven;
    int printState = NotGiven;
    bool on = true;
};

// One entry of the layer tree: a layer (named after it), a labelled group,
// or an unlabelled group.
struct PdfDisplayNode {
    std::vector<uint32_t> name;
    PdfContentLayer* layer = nullptr;
    std::vector<std::unique_ptr<PdfDisplayNode>> children;
};

class PdfOptionalContentSet {
public:
    // Order arrays and visibility expressions nest at most this deep.
    static constexpr int kMaxOrderDepth = 50;
    static constexpr int kMaxExpressionDepth = 50;
    // A tree or an expression that names the same array many times would
    // grow without end within those depths; these bound the work.
    static constexpr int kMaxDisplayNodes = 1 << 16;
    static constexpr int kMaxExpressionSteps = 1 << 16;

    PdfOptionalContentSet();
    PdfOptionalContentSet(const PdfOptionalContentSet&) = delete;
    PdfOptionalContentSet& operator=(const PdfOptionalContentSet&) = delete;
    ~PdfOptionalContentSet();

    // Reads the catalog's OCProperties; without them the set is empty and
    // nothing in the document is optional.
    void initWithDocument(PdfCoreDocument* document);

    // Whether the value (as stored: a reference to a layer, or a membership
    // dictionary) is optional content this set understands; when it is,
    // `visible` tells whether its content shows. Callers draw content whose
    // value is not understood. A group the configuration does not list is
    // on, and a membership dictionary that names no group has no effect.
    bool isObjectVisible(const PdfObjectValue& value, bool& visible);
    PdfContentLayer* findLayer(int number, int generation);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    const PdfContentLayer& layerAt(int index) const { return *layers_[static_cast<size_t>(index)]; }
    // Never null once initialised.
    const PdfDisplayNode* displayRoot() const { return displayRoot_.get(); }

private:
    void readLayers(const PdfObjectValue& groups);
    void readDefaultConfiguration(const PdfObjectValue& configuration);
    PdfContentLayer* layerFor(const PdfObjectValue& raw);
    enum class GroupState { On, Off, NotAGroup };
    GroupState groupState(const PdfObjectValue& raw);
    std::unique_ptr<PdfDisplayNode> parseOrder(const PdfObjectValue& raw, int depth);
    void addOrderChild(PdfDisplayNode& node, std::unique_ptr<PdfDisplayNode> child);
    bool evaluatePolicy(const PdfDictionaryObject& membership);
    bool evalVisibilityExpression(const PdfObjectValue& raw, int depth);

    PdfReferenceResolver* table_ = nullptr;
    // Whether the catalog has OCProperties: without them groups and
    // membership dictionaries change nothing.
    bool configured_ = false;
    std::vector<std::unique_ptr<PdfContentLayer>> layers_;
    // Layers keyed by object number and generation: content may ask about
    // tens of thousands of layers, once for every marked-content sequence.
    std::unordered_map<uint64_t, PdfContentLayer*> layersByReference_;
    std::unique_ptr<PdfDisplayNode> displayRoot_;
    int displayNodesLeft_ = kMaxDisplayNodes;
    int expressionStepsLeft_ = 0;
};
