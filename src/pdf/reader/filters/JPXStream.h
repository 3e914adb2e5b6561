// JPXDecode: a JPEG 2000 image, in the JP2/JPX box format or as a bare
// codestream, decoded whole at restart and handed out as PDF image data:
// rows of pixels, each pixel its components in order, each sample in the
// component's precision, rows padded to whole bytes.
//
// JPEG 2000 features the decoder does not implement (precisions above 24
// bits, regions of interest other than max-shift) are reported as
// unimplemented and give no data rather than a wrong picture.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pdf/reader/FilterStream.h"
#include "pdf/reader/filters/JPXStreamInput.h"
#include "pdf/reader/filters/JPXTile.h"
#include "pdf/reader/filters/JPXTileCoding.h"

class BufStream;
class JPXSegmentReader;

// Colour-space modes that imageParameters gives.
enum class JPXColourSpaceMode { Unknown = 0, DeviceGray = 1, DeviceRGB = 2, DeviceCMYK = 3 };

class JPXStream : public FilterStream {
public:
    explicit JPXStream(std::unique_ptr<Stream> source);
    ~JPXStream() override;

    StreamKind streamKind() const override { return StreamKind::JPX; }
    // Decodes the whole image; any failure leaves no data at all.
    void restart() override;
    void closeStream() override;
    int readChar() override;
    int peekChar() override;
    // Bits per component and colour-space mode (JPXColourSpaceMode) from the
    // header boxes or the SIZ marker segment, without decoding; an output
    // that cannot be found is left as given.
    void imageParameters(int& bitsPerComponent, int& colorSpaceMode) override;

private:
    struct ColourDescription {
        uint32_t method = 0;
        int precedence = 0;
        uint32_t enumeratedSpace = 0;
        // CIELab: range and offset of L, a and b, and the illuminant.
        uint32_t cieLab[7] = {};
        bool accepted = false;
    };

    struct Palette {
        uint32_t entryCount = 0;
        uint32_t columnCount = 0;
        std::vector<uint8_t> depths;
        std::vector<int32_t> entries;
        bool present = false;
    };

    struct ComponentMapping {
        uint32_t component;
        uint8_t mappingType;
        uint8_t paletteColumn;
    };

    struct ChannelDefinition {
        uint32_t index;
        uint32_t type;
        uint32_t association;
    };

    // Boxes (JPXStreamBoxes.cpp). A box reader answers Truncated when the
    // box's data ends before its fields, Failed after its own report.
    enum class BoxResult { Ok, Truncated, Failed };
    bool parseBoxes();
    BoxResult parseImageHeader(JPXSegmentReader& data);
    BoxResult parseBitsPerComponent(JPXSegmentReader& data);
    BoxResult parseColourBox(JPXSegmentReader& data);
    BoxResult parsePalette(JPXSegmentReader& data);
    BoxResult parseComponentMapping(JPXSegmentReader& data);
    BoxResult parseChannelDefinitions(JPXSegmentReader& data);
    void imageParametersFromBoxes(int& bitsPerComponent, int& colorSpaceMode);
    void imageParametersFromSIZ(int& bitsPerComponent, int& colorSpaceMode);

    // Codestream (JPXStreamCodestream.cpp).
    bool parseCodestream();
    bool readSIZ(JPXSegmentReader& segment);
    bool readCOD(JPXSegmentReader& segment, JPXTileState* tile);
    bool readCOC(JPXSegmentReader& segment, JPXTileState* tile);
    bool readQCD(JPXSegmentReader& segment, JPXTileState* tile);
    bool readQCC(JPXSegmentReader& segment, JPXTileState* tile);
    bool readRGN(JPXSegmentReader& segment, JPXTileState* tile);
    // `firstPart`: the POC is in the tile's first tile-part header, where
    // it replaces the main header's progressions rather than adding to them.
    bool readPOC(JPXSegmentReader& segment, JPXTileState* tile, bool firstPart);
    bool readPPM(JPXSegmentReader& segment);
    bool readPPT(JPXSegmentReader& segment, JPXTileState& tile);
    // Hands the next tile-part's packed headers of the PPM segments to
    // `tile`.
    bool takePPMHeaders(JPXTileState& tile);
    bool readComponentIndex(JPXSegmentReader& segment, uint32_t& component);
    bool skipSegment(JPXSegmentReader& segment, const char* message);
    // From the first SOT marker, whose segment length is given, to EOC.
    bool parseTileParts(uint32_t segmentLength);
    bool parseTilePart(uint32_t segmentLength, bool& runsToEnd);
    JPXTileState& startTile(uint32_t index);
    bool finishCodestream();
    void fail(const char* message);

    // Output (JPXStream.cpp).
    // Drops everything a restart decoded.
    void releaseImage();
    void startOutput();
    bool fillOutput();
    uint32_t sampleAt(uint32_t component, uint32_t x, uint32_t y) const;

    BufStream* lookAhead_;
    JPXStreamInput input_;

    // Image header.
    uint32_t componentCount_ = 0;
    std::vector<uint8_t> componentDepths_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool haveImageHeader_ = false;

    ColourDescription colour_;
    Palette palette_;
    std::vector<ComponentMapping> componentMappings_;
    std::vector<ChannelDefinition> channelDefinitions_;

    // Main header.
    JPXImageGeometry geometry_;
    bool haveSIZ_ = false;
    bool haveCOD_ = false;
    bool haveQCD_ = false;
    JPXTileCoding tileCoding_;
    std::vector<JPXComponentCoding> componentCoding_;
    // The progressions of the main header's POC marker segments.
    std::vector<JPXProgressionVolume> mainVolumes_;
    // PPM marker segments by their index Zppm, then from the first SOT the
    // packed headers of every tile-part, each after its 4-byte length.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> ppmSegments_;
    std::vector<uint8_t> ppmHeaders_;
    size_t ppmHeadersRead_ = 0;
    bool havePPM_ = false;

    // Null until the tile's first tile-part.
    std::vector<std::unique_ptr<JPXTileState>> tiles_;
    // Bytes the tiles' structures may still take, and steps the packet
    // progressions may still take to order precincts and pass over packets
    // sent already.
    uint64_t memoryBudget_ = 0;
    uint64_t progressionBudget_ = 0;
    bool decoded_ = false;

    // Output walk.
    uint32_t outputX_ = 0;
    uint32_t outputY_ = 0;
    uint32_t outputComponent_ = 0;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    bool outputDone_ = true;
};
