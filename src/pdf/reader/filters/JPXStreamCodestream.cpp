// The codestream (T.800 Annex A): the main header's marker segments, then
// tile-part after tile-part up to EOC, where the tiles are transformed.
#include <algorithm>

#include "pdf/reader/BufStream.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/JPXStream.h"
#include "pdf/reader/filters/JPXTileDecoding.h"
#include "pdf/reader/filters/JPXTilePacketReader.h"

namespace {

// A T.800 marker is two bytes, 0xFF and then one of these codes. The parser compares the second
// byte alone, so SOT, which is 0xFF90 in the codestream, is 0x90 here.
enum Marker : uint32_t {
    kSOC = 0x4F,
    kSIZ = 0x51,
    kCOD = 0x52,
    kCOC = 0x53,
    kTLM = 0x55,
    kPLM = 0x57,
    kPLT = 0x58,
    kQCD = 0x5C,
    kQCC = 0x5D,
    kRGN = 0x5E,
    kPOC = 0x5F,
    kPPM = 0x60,
    kPPT = 0x61,
    kCRG = 0x63,
    kCOM = 0x64,
    kSOT = 0x90,
    kSOD = 0x93,
    kEOC = 0xD9,
};

// More tiles than this, or more tile-components, come from a damaged or
// hostile header: each tile costs structures whatever its size.
constexpr uint64_t kMaxTiles = 65535;
// The tile limit alone is not enough, as startTile makes one JPXTileComponent per component for
// each tile. 2^18 is 262144: 65535 tiles of 4 components come to 262140 and pass, while 5
// components come to 327675 and are refused.
constexpr uint64_t kMaxTileComponents = uint64_t{1} << 18;
// Measured on the image area, without the offsets. An area of 16384 by 16384 is exactly 2^28 and
// still passes, since readSIZ refuses larger values only.
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;
constexpr uint32_t kMaxComponents = 16384;
// Compared with the precision after readSIZ has added one, so the highest depth field that passes
// is 23.
constexpr int kMaxPrecision = 24;
// Everything a decode may hold: a 2^28-pixel grey image with its
// structures.
constexpr uint64_t kMemoryBudget = uint64_t{5} << 28;
// Steps of ordering precincts and of passing over packets that earlier
// progressions sent: far more than any picture takes, and a second or so of
// work.
constexpr uint64_t kProgressionBudget = uint64_t{1} << 27;
// The SOT segment and the SOD marker: the shortest tile-part.
constexpr uint32_t kSOTLength = 12;
// This comes to 14 bytes. A tile-part length of 0 is exempt from the minimum, because it means
// that the part runs to the end of the codestream.
constexpr uint32_t kMinTilePartLength = kSOTLength + 2;
// The progression orders are numbered 0 to 4; readCOD and readPOC both hold their order byte to
// this limit.
constexpr uint32_t kMaxProgressionOrder = 4;
// Srgn: the one style of region of interest, by scaling.
constexpr uint32_t kMaxShiftStyle = 0;
// One step value for the LL band and three per level.
constexpr size_t kMaxStepValues = 3 * kJPXMaxLevels + 1;

// Rounds up by adding b - 1 first: 1000 columns in tiles of 256 give 1255 / 256 = 4, the last tile
// being narrower. b must not be 0, which readSIZ makes sure of before it calls.
uint64_t ceilDivide(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// Tells the caller which kind of fault stopped readCodingFields, so that readCOC can choose its
// message; readCOD treats anything but Ok alike.
enum class FieldResult { Ok, Missing, OutOfRange, MissingPrecinct };

// SPcod/SPcoc from the decomposition levels on, and the precinct sizes.
FieldResult readCodingFields(JPXSegmentReader& segment, bool precinctsGiven, JPXCodingStyle& coding) {
    uint32_t levels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t blockStyle = 0;
    uint32_t transformation = 0;
    if (!segment.readUInt8(levels) || !segment.readUInt8(width) || !segment.readUInt8(height) ||
        !segment.readUInt8(blockStyle) || !segment.readUInt8(transformation)) {
        return FieldResult::Missing;
    }
    // The level limit has to hold before the precinct loop below, which uses the level count to
    // index the exponent arrays.
    if (levels > kJPXMaxLevels || width > 8 || height > 8 || transformation > 1) return FieldResult::OutOfRange;
    coding.levels = static_cast<uint8_t>(levels);
    // The field holds the exponent less 2: a value of 4 is stored as 6, a block 64 samples wide.
    // The largest value let through, 8, gives 1024.
    coding.blockWidthExponent = static_cast<uint8_t>(width + 2);
    coding.blockHeightExponent = static_cast<uint8_t>(height + 2);
    coding.blockStyle = static_cast<uint8_t>(blockStyle);
    coding.transformation = static_cast<uint8_t>(transformation);
    // 15 is the exponent that applies when no precinct sizes are sent. Filling the whole array
    // also leaves defined values in the entries above the last resolution level.
    coding.precinctWidthExponent.fill(15);
    coding.precinctHeightExponent.fill(15);
    if (precinctsGiven) {
        // There is one more resolution than there are decomposition levels, hence the <=: 5 levels
        // are followed by 6 size bytes, lowest resolution first.
        for (uint32_t r = 0; r <= levels; ++r) {
            uint32_t sizes = 0;
            if (!segment.readUInt8(sizes)) return FieldResult::MissingPrecinct;
            // The low four bits are the width exponent and the high four the height exponent, so
            // 0x78 means precincts 256 wide and 128 high.
            coding.precinctWidthExponent[r] = static_cast<uint8_t>(sizes & 0x0F);
            coding.precinctHeightExponent[r] = static_cast<uint8_t>(sizes >> 4);
        }
    }
    return FieldResult::Ok;
}

// Sqcd/Sqcc and the step values; false for a style or length that does not
// fit.
bool readQuantisationFields(JPXSegmentReader& segment, JPXQuantisation& quantisation) {
    uint32_t styleByte = 0;
    if (!segment.readUInt8(styleByte)) return false;
    quantisation.styleByte = static_cast<uint8_t>(styleByte);
    quantisation.steps.clear();
    switch (quantisation.style()) {
        case JPXQuantisationStyle::None:
            // Without quantisation a step is one byte, and the count is not sent: it follows from
            // the bytes left in the segment. Bytes beyond kMaxStepValues stay unread for the
            // caller's finish() to pass over.
            while (segment.bytesLeft() > 0 && quantisation.steps.size() < kMaxStepValues) {
                uint32_t value = 0;
                if (!segment.readUInt8(value)) return false;
                quantisation.steps.push_back(static_cast<uint16_t>(value));
            }
            break;
        // A single value is sent, for the LL band; those of the other bands are derived from it,
        // so steps has one entry here whatever the number of levels.
        case JPXQuantisationStyle::ScalarDerived: {
            uint32_t value = 0;
            if (!segment.readUInt16(value)) return false;
            quantisation.steps.push_back(static_cast<uint16_t>(value));
            break;
        }
        case JPXQuantisationStyle::ScalarExpounded:
            // Asking for two bytes keeps an odd byte at the end from counting as a failed read: 7
            // bytes left give three steps and leave one byte over.
            while (segment.bytesLeft() >= 2 && quantisation.steps.size() < kMaxStepValues) {
                uint32_t value = 0;
                if (!segment.readUInt16(value)) return false;
                quantisation.steps.push_back(static_cast<uint16_t>(value));
            }
            break;
        default:
            return false;
    }
    // A style byte with no step after it is refused, so quantisation taken from a marker has at
    // least one step.
    return !quantisation.steps.empty();
}

}  // namespace

void JPXStream::fail(const char* message) {
    reportPdfError(PdfErrorCategory::SyntaxError, position(), message);
}

// Walks the main header one marker at a time and hands over to parseTileParts at the first SOT, so
// a successful return comes by way of finishCodestream. The have flags enforce the order the
// segments depend on: SIZ makes the component list, COD and QCD fill it, and COC and QCC then
// change single entries.
bool JPXStream::parseCodestream() {
    // Both budgets start afresh here and then serve the codestream as a whole, not one tile:
    // readPOC takes from the memory budget, which setUpTile is also given, and the packet readers
    // get the progression budget.
    memoryBudget_ = kMemoryBudget;
    progressionBudget_ = kProgressionBudget;
    for (;;) {
        uint32_t marker = 0;
        uint32_t segmentLength = 0;
        if (!input_.readMarkerHeader(marker, segmentLength)) {
            fail("Error in JPX codestream");
            return false;
        }
        JPXSegmentReader segment = JPXSegmentReader::forMarker(input_, segmentLength);
        bool ok = true;
        switch (marker) {
            case kSOC:
                break;
            case kSIZ:
                // A second SIZ would replace the component defaults and the tile list that earlier
                // segments have already filled or been checked against.
                if (haveSIZ_) {
                    fail("Duplicate SIZ marker segment in JPX stream");
                    return false;
                }
                ok = readSIZ(segment);
                haveSIZ_ = true;
                break;
            case kCOD:
                // readCOD spreads its values over componentCoding_, which is empty until SIZ has
                // given the number of components.
                if (!haveSIZ_) {
                    fail("JPX COD marker segment before SIZ segment");
                    return false;
                }
                ok = readCOD(segment, nullptr);
                haveCOD_ = true;
                break;
            case kCOC:
                // readCOC keeps part of the style that COD set for the component, so there must be
                // a COD to take it from.
                if (!haveCOD_) {
                    fail("JPX COC marker segment before COD segment");
                    return false;
                }
                ok = readCOC(segment, nullptr);
                break;
            case kQCD:
                if (!haveSIZ_) {
                    fail("JPX QCD marker segment before SIZ segment");
                    return false;
                }
                ok = readQCD(segment, nullptr);
                haveQCD_ = true;
                break;
            case kQCC:
                if (!haveQCD_) {
                    fail("JPX QCC marker segment before QCD segment");
                    return false;
                }
                ok = readQCC(segment, nullptr);
                break;
            case kRGN:
                if (!haveSIZ_) {
                    fail("Error in JPX RGN marker segment");
                    return false;
                }
                ok = readRGN(segment, nullptr);
                break;
            case kPOC:
                if (!haveSIZ_) {
                    fail("Error in JPX POC marker segment");
                    return false;
                }
                ok = readPOC(segment, nullptr, false);
                break;
            case kPPM:
                ok = readPPM(segment);
                break;
            case kTLM:
                ok = skipSegment(segment, "Error in JPX TLM marker segment");
                break;
            case kPLM:
                ok = skipSegment(segment, "Error in JPX PLM marker segment");
                break;
            case kCRG:
                ok = skipSegment(segment, "Error in JPX CRG marker segment");
                break;
            case kCOM:
                ok = skipSegment(segment, "Error in JPX COM marker segment");
                break;
            case kSOT:
                // These three segments are what startTile copies from: the geometry, the coding
                // style and the quantisation. A tile begun without one of them would have nothing
                // to decode with.
                if (!haveSIZ_) {
                    fail("Missing SIZ marker segment in JPX stream");
                    return false;
                }
                if (!haveCOD_) {
                    fail("Missing COD marker segment in JPX stream");
                    return false;
                }
                if (!haveQCD_) {
                    fail("Missing QCD marker segment in JPX stream");
                    return false;
                }
                // The SOT marker and its length have been read but not its fields, so the length
                // goes along for parseTilePart to read them.
                return parseTileParts(segmentLength);
            default:
                reportPdfError(PdfErrorCategory::SyntaxError, position(),
                               "Unknown marker segment {0:02x} in JPX stream", marker);
                ok = skipSegment(segment, "Error in JPX codestream");
                break;
        }
        if (!ok) return false;
        // Moves the input to the end of the segment whatever the reader left unread, so the next
        // marker is looked for in the right place.
        if (!segment.finish()) {
            fail("Error in JPX codestream");
            return false;
        }
    }
}

// Passes over a segment whose content is not used. Nothing has been read from it, so finish() has
// the whole of it to skip; the message names the segment if the input ends first.
bool JPXStream::skipSegment(JPXSegmentReader& segment, const char* message) {
    if (segment.finish()) return true;
    fail(message);
    return false;
}

// Reads the image and tile grid and settles its limits before anything is allocated by those
// numbers. On success there is one default coding entry per component and one empty slot per tile.
bool JPXStream::readSIZ(JPXSegmentReader& segment) {
    JPXImageGeometry& g = geometry_;
    uint32_t capabilities = 0;
    uint32_t components = 0;
    if (!segment.readUInt16(capabilities) || !segment.readUInt32(g.xSize) || !segment.readUInt32(g.ySize) ||
        !segment.readUInt32(g.xOffset) || !segment.readUInt32(g.yOffset) || !segment.readUInt32(g.xTileSize) ||
        !segment.readUInt32(g.yTileSize) || !segment.readUInt32(g.xTileOffset) || !segment.readUInt32(g.yTileOffset) ||
        !segment.readUInt16(components)) {
        fail("Error in JPX SIZ marker segment");
        return false;
    }
    // The count in the file's image header, where there was one, must agree with the codestream's.
    if (haveImageHeader_ && components != componentCount_) {
        fail("Different number of components in JPX SIZ marker segment");
        return false;
    }
    // The image area must not be empty, the tile grid must start at or before it, and the first
    // tile must reach into it. With a tile size of 100 and a tile offset of 0, an image offset of
    // 100 fails, as the first tile would be empty. The sums are made in 64 bits since two 32-bit
    // values can wrap.
    if (g.xSize == 0 || g.ySize == 0 || g.xOffset >= g.xSize || g.yOffset >= g.ySize || g.xTileSize == 0 ||
        g.yTileSize == 0 || g.xTileOffset > g.xOffset || g.yTileOffset > g.yOffset ||
        uint64_t{g.xTileSize} + g.xTileOffset <= g.xOffset || uint64_t{g.yTileSize} + g.yTileOffset <= g.yOffset ||
        components == 0 || components > kMaxComponents) {
        fail("Error in JPX SIZ marker segment");
        return false;
    }
    // The subtraction cannot go below zero: the tile offset is at most the image offset, which is
    // less than the size. The tiles are counted from the tile offset, not from the image offset.
    const uint64_t across = ceilDivide(uint64_t{g.xSize} - g.xTileOffset, g.xTileSize);
    const uint64_t down = ceilDivide(uint64_t{g.ySize} - g.yTileOffset, g.yTileSize);
    if (across == 0 || down == 0 || across * down > kMaxTiles) {
        fail("Bad tile count in JPX SIZ marker segment");
        return false;
    }
    // No overflow here: the tile count is already at most 65535 and the component count at most
    // 16384, so the product stays under 2^30.
    if (across * down * components > kMaxTileComponents) {
        fail("Too many tile-components in JPX SIZ marker segment");
        return false;
    }
    // Widening the first factor makes the product 64-bit; in 32 bits, an area of 65536 by 65536
    // would wrap to 0 and pass.
    if (uint64_t{g.xSize - g.xOffset} * (g.ySize - g.yOffset) > kMaxPixels) {
        fail("JPX image too large");
        return false;
    }
    g.tilesAcross = static_cast<uint32_t>(across);
    g.tilesDown = static_cast<uint32_t>(down);
    g.components.assign(components, JPXComponentGeometry());
    for (JPXComponentGeometry& component : g.components) {
        uint32_t depth = 0;
        uint32_t xSeparation = 0;
        uint32_t ySeparation = 0;
        if (!segment.readUInt8(depth) || !segment.readUInt8(xSeparation) || !segment.readUInt8(ySeparation) ||
            xSeparation == 0 || ySeparation == 0) {
            fail("Error in JPX SIZ marker segment");
            return false;
        }
        // The top bit is the sign and the other seven are the depth less one: 0x87 is signed
        // 8-bit, 0x07 unsigned 8-bit.
        component.isSigned = (depth & 0x80) != 0;
        component.precision = static_cast<uint8_t>((depth & 0x7F) + 1);
        component.xSeparation = static_cast<uint8_t>(xSeparation);
        component.ySeparation = static_cast<uint8_t>(ySeparation);
        if (component.precision > kMaxPrecision) {
            reportPdfError(PdfErrorCategory::Unimplemented, -1,
                           "JPX components of more than 24 bits are not supported");
            return false;
        }
    }
    componentCoding_.assign(components, JPXComponentCoding());
    // An empty slot means that the tile has not begun, which parseTilePart and finishCodestream
    // both test. Clearing first matters, as resize alone would keep tiles already there.
    tiles_.clear();
    tiles_.resize(g.tileCount());
    return true;
}

// With a null tile the values become the defaults for the image; with a tile they change that tile
// alone. Nothing is stored until all the fields have been read and checked.
bool JPXStream::readCOD(JPXSegmentReader& segment, JPXTileState* tile) {
    uint32_t style = 0;
    uint32_t order = 0;
    uint32_t layers = 0;
    uint32_t transform = 0;
    JPXCodingStyle coding;
    if (!segment.readUInt8(style) || !segment.readUInt8(order) || !segment.readUInt16(layers) ||
        !segment.readUInt8(transform) ||
        readCodingFields(segment, (style & kJPXCodingPrecinctsGiven) != 0, coding) != FieldResult::Ok ||
        order > kMaxProgressionOrder || layers == 0 || transform > 1) {
        fail("Error in JPX COD marker segment");
        return false;
    }
    coding.style = static_cast<uint8_t>(style);
    const JPXTileCoding tileCoding{static_cast<uint8_t>(order), layers, static_cast<uint8_t>(transform)};
    if (tile) {
        tile->coding = tileCoding;
        // A component that has had its own COC at this level keeps it, whichever of the two
        // markers came first. startTile does not copy the flag, so a tile's COD does replace what
        // a COC in the main header set.
        for (JPXTileComponent& component : tile->components) {
            if (!component.codingFromComponentMarker) component.coding = coding;
        }
    } else {
        tileCoding_ = tileCoding;
        for (JPXComponentCoding& component : componentCoding_) {
            if (!component.codingFromComponentMarker) component.coding = coding;
        }
    }
    return true;
}

// The index takes one byte for up to 256 components and two from 257 on. It is checked against the
// component count here, so callers can index their component lists with it directly.
bool JPXStream::readComponentIndex(JPXSegmentReader& segment, uint32_t& component) {
    const bool wide = geometry_.components.size() > 256;
    const bool read = wide ? segment.readUInt16(component) : segment.readUInt8(component);
    return read && component < geometry_.components.size();
}

// Overrides the coding style of one component, in the tile if one is given and in the main
// defaults otherwise. The flag it sets keeps a COD at the same level from undoing this.
bool JPXStream::readCOC(JPXSegmentReader& segment, JPXTileState* tile) {
    uint32_t index = 0;
    uint32_t style = 0;
    if (!readComponentIndex(segment, index) || !segment.readUInt8(style)) {
        fail("Error in JPX COC marker segment");
        return false;
    }
    JPXCodingStyle coding;
    switch (readCodingFields(segment, (style & kJPXCodingPrecinctsGiven) != 0, coding)) {
        case FieldResult::Ok:
            break;
        case FieldResult::Missing:
            fail("Error in JPX COC marker segment");
            return false;
        case FieldResult::OutOfRange:
            fail(tile ? "Error in JPX COD marker segment" : "Error in JPX COC marker segment");
            return false;
        case FieldResult::MissingPrecinct:
            fail("Error in JPX COD marker segment");
            return false;
    }
    JPXCodingStyle& target = tile ? tile->components[index].coding : componentCoding_[index].coding;
    // A COC has a say over the precinct bit alone; the other style bits stay as the component had
    // them. This must come before the assignment below, which overwrites the old style.
    coding.style =
        static_cast<uint8_t>((target.style & ~kJPXCodingPrecinctsGiven) | (style & kJPXCodingPrecinctsGiven));
    target = coding;
    if (tile) {
        tile->components[index].codingFromComponentMarker = true;
    } else {
        componentCoding_[index].codingFromComponentMarker = true;
    }
    return true;
}

// Gives the quantisation to the components that have had no QCC at this level. As with COD, a
// tile's QCD outranks a QCC from the main header, because a new tile starts with its flags unset.
bool JPXStream::readQCD(JPXSegmentReader& segment, JPXTileState* tile) {
    JPXQuantisation quantisation;
    if (!readQuantisationFields(segment, quantisation)) {
        fail("Error in JPX QCD marker segment");
        return false;
    }
    if (tile) {
        for (JPXTileComponent& component : tile->components) {
            if (!component.quantisationFromComponentMarker) component.quantisation = quantisation;
        }
    } else {
        for (JPXComponentCoding& component : componentCoding_) {
            if (!component.quantisationFromComponentMarker) component.quantisation = quantisation;
        }
    }
    return true;
}

// Sets the quantisation of one component and flags it, so that a QCD at the same level, before or
// after, leaves it alone.
bool JPXStream::readQCC(JPXSegmentReader& segment, JPXTileState* tile) {
    uint32_t index = 0;
    JPXQuantisation quantisation;
    if (!readComponentIndex(segment, index) || !readQuantisationFields(segment, quantisation)) {
        fail("Error in JPX QCC marker segment");
        return false;
    }
    if (tile) {
        tile->components[index].quantisation = quantisation;
        tile->components[index].quantisationFromComponentMarker = true;
    } else {
        componentCoding_[index].quantisation = quantisation;
        componentCoding_[index].quantisationFromComponentMarker = true;
    }
    return true;
}

bool JPXStream::readRGN(JPXSegmentReader& segment, JPXTileState* tile) {
    uint32_t index = 0;
    uint32_t style = 0;
    uint32_t shift = 0;
    if (!readComponentIndex(segment, index) || !segment.readUInt8(style) || !segment.readUInt8(shift)) {
        fail("Error in JPX RGN marker segment");
        return false;
    }
    if (style != kMaxShiftStyle) {
        reportPdfError(PdfErrorCategory::Unimplemented, -1,
                       "JPX regions of interest other than max-shift are not supported");
        return false;
    }
    // No flag is needed, unlike COC and QCC, since no marker sets the shift for all components at
    // once: the tile starts with the main header's value and its own RGN replaces it.
    uint8_t& target = tile ? tile->components[index].roiShift : componentCoding_[index].roiShift;
    target = static_cast<uint8_t>(shift);
    return true;
}

// Reads a list of progressions and appends it to the tile's list, or to the main header's when
// tile is null. firstPart matters for a tile alone: it decides whether its list starts empty or
// from the progressions already in force.
bool JPXStream::readPOC(JPXSegmentReader& segment, JPXTileState* tile, bool firstPart) {
    const bool wide = geometry_.components.size() > 256;
    // An entry is level start, component start, two bytes of layer end, level end, component end
    // and order: 7 bytes, or 9 when the two component fields take two bytes each.
    const uint64_t entryLength = wide ? 9 : 7;
    if (segment.bytesLeft() < entryLength) {
        fail("Error in JPX POC marker segment");
        return false;
    }
    // Entries are gathered here first, so a bad one leaves the target list as it was.
    std::vector<JPXProgressionVolume> read;
    while (segment.bytesLeft() >= entryLength) {
        uint32_t levelStart = 0;
        uint32_t componentStart = 0;
        uint32_t layerEnd = 0;
        uint32_t levelEnd = 0;
        uint32_t componentEnd = 0;
        uint32_t order = 0;
        const bool ok = segment.readUInt8(levelStart) &&
                        (wide ? segment.readUInt16(componentStart) : segment.readUInt8(componentStart)) &&
                        segment.readUInt16(layerEnd) && segment.readUInt8(levelEnd) &&
                        (wide ? segment.readUInt16(componentEnd) : segment.readUInt8(componentEnd)) &&
                        segment.readUInt8(order);
        if (!ok || order > kMaxProgressionOrder) {
            fail("Error in JPX POC marker segment");
            return false;
        }
        // A component end of 0 stands for the most components there can be.
        if (componentEnd == 0) componentEnd = wide ? 16384 : 256;
        read.push_back({static_cast<uint8_t>(order), layerEnd, levelStart, levelEnd, componentStart, componentEnd});
    }
    std::vector<JPXProgressionVolume>* target = &mainVolumes_;
    if (tile) {
        // In the first tile-part the tile's list is still empty and simply replaces the main
        // header's. Later, with 3 main progressions and 2 new ones, the tile ends up with 5; with
        // none in the main header, the default over the whole tile comes first.
        if (!tile->hasOwnVolumes && !firstPart) {
            // Progressions added in a later tile-part follow the ones the
            // tile has walked so far.
            const uint64_t cost = (mainVolumes_.size() + 1) * sizeof(JPXProgressionVolume);
            if (cost > memoryBudget_) {
                fail("JPX image too large");
                return false;
            }
            memoryBudget_ -= cost;
            tile->volumes = mainVolumes_;
            if (tile->volumes.empty()) tile->volumes.push_back(JPXProgression::wholeTile(*tile));
        }
        // Set even in a later tile-part, so that a further POC appends to this list without
        // copying the main one again.
        tile->hasOwnVolumes = true;
        target = &tile->volumes;
    }
    target->insert(target->end(), read.begin(), read.end());
    return true;
}

// Keeps the segment's bytes with its index and does not interpret them: a tile-part's headers may
// begin in one segment and end in the next, so they can be split up only once parseTileParts has
// joined the segments.
bool JPXStream::readPPM(JPXSegmentReader& segment) {
    uint32_t index = 0;
    if (!segment.readUInt8(index)) {
        fail("Error in JPX PPM marker segment");
        return false;
    }
    std::vector<uint8_t> data;
    for (uint32_t byte = 0; segment.bytesLeft() > 0;) {
        if (!segment.readUInt8(byte)) {
            fail("Error in JPX PPM marker segment");
            return false;
        }
        data.push_back(static_cast<uint8_t>(byte));
    }
    ppmSegments_.emplace_back(index, std::move(data));
    return true;
}

// Appends the segment's bytes to the tile's packed headers. Headers packed in the main header rule
// this out; havePPM_ is already settled by then, as parseTileParts sets it before the first
// tile-part is read.
bool JPXStream::readPPT(JPXSegmentReader& segment, JPXTileState& tile) {
    uint32_t index = 0;
    if (havePPM_ || !segment.readUInt8(index)) {
        fail("Error in JPX PPT marker segment");
        return false;
    }
    for (uint32_t byte = 0; segment.bytesLeft() > 0;) {
        if (!segment.readUInt8(byte)) {
            fail("Error in JPX PPT marker segment");
            return false;
        }
        tile.packedHeaders.push_back(static_cast<uint8_t>(byte));
    }
    tile.usesPackedHeaders = true;
    return true;
}

// Moves the next tile-part's share of the joined PPM data to the tile. Shares lie in the order of
// the tile-parts in the codestream, so this must run exactly once per tile-part, or later ones
// would get the wrong headers.
bool JPXStream::takePPMHeaders(JPXTileState& tile) {
    const size_t left = ppmHeaders_.size() - ppmHeadersRead_;
    uint64_t length = 0;
    if (left >= 4) {
        // The share starts with its length, high byte first: 00 00 01 02 is 258, and the read
        // position then moves on by 262.
        for (int i = 0; i < 4; ++i) length = (length << 8) | ppmHeaders_[ppmHeadersRead_ + static_cast<size_t>(i)];
    }
    // Testing left < 4 first keeps left - 4 from wrapping below zero.
    if (left < 4 || length > left - 4) {
        fail("Error in JPX PPM marker segment");
        return false;
    }
    const auto first = ppmHeaders_.begin() + static_cast<ptrdiff_t>(ppmHeadersRead_ + 4);
    tile.packedHeaders.insert(tile.packedHeaders.end(), first, first + static_cast<ptrdiff_t>(length));
    ppmHeadersRead_ += 4 + static_cast<size_t>(length);
    tile.usesPackedHeaders = true;
    return true;
}

// Reads tile-parts until EOC or a part without a stated length. segmentLength is that of the SOT
// whose marker has just been read, and is refreshed with each following one.
bool JPXStream::parseTileParts(uint32_t segmentLength) {
    if (!ppmSegments_.empty()) {
        // The segments' data runs on from one to the next in index order.
        std::stable_sort(ppmSegments_.begin(), ppmSegments_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [index, data] : ppmSegments_) ppmHeaders_.insert(ppmHeaders_.end(), data.begin(), data.end());
        ppmSegments_.clear();
        havePPM_ = true;
    }
    for (;;) {
        bool runsToEnd = false;
        if (!parseTilePart(segmentLength, runsToEnd)) return false;
        // A tile-part that runs to the end of the codestream is the last.
        if (runsToEnd) return finishCodestream();
        uint32_t marker = 0;
        if (!input_.readMarkerHeader(marker, segmentLength)) {
            fail("Error in JPX codestream");
            return false;
        }
        if (marker == kEOC) return finishCodestream();
        if (marker != kSOT) {
            fail("Missing EOC marker in JPX codestream");
            return false;
        }
    }
}

// Makes the tile at this index, numbered row by row, with the main header's settings as its
// starting point. The index must be below the tile count; a tile already in the slot would be
// replaced, so parseTilePart checks for that first.
JPXTileState& JPXStream::startTile(uint32_t index) {
    auto tile = std::make_unique<JPXTileState>();
    const JPXImageGeometry& g = geometry_;
    const uint32_t column = index % g.tilesAcross;
    const uint32_t row = index / g.tilesAcross;
    tile->coding = tileCoding_;
    // The tile's cell in the grid is cut to the image area. With 256-wide tiles, no offsets and a
    // width of 1000, column 3 runs from 768 to min(1024, 1000) = 1000. The sums are 64-bit because
    // the far edge of the last cell can lie beyond 2^32.
    tile->x0 = static_cast<uint32_t>(std::max<uint64_t>(g.xTileOffset + uint64_t{column} * g.xTileSize, g.xOffset));
    tile->y0 = static_cast<uint32_t>(std::max<uint64_t>(g.yTileOffset + uint64_t{row} * g.yTileSize, g.yOffset));
    tile->x1 = static_cast<uint32_t>(std::min<uint64_t>(g.xTileOffset + uint64_t{column + 1} * g.xTileSize, g.xSize));
    tile->y1 = static_cast<uint32_t>(std::min<uint64_t>(g.yTileOffset + uint64_t{row + 1} * g.yTileSize, g.ySize));
    tile->components.resize(g.components.size());
    for (size_t c = 0; c < g.components.size(); ++c) {
        JPXTileComponent& component = tile->components[c];
        component.geometry = g.components[c];
        // The flags for component markers are left behind on purpose: they rank markers within one
        // header, and the tile's header starts afresh.
        component.coding = componentCoding_[c].coding;
        component.quantisation = componentCoding_[c].quantisation;
        component.roiShift = componentCoding_[c].roiShift;
    }
    tiles_[index] = std::move(tile);
    return *tiles_[index];
}

// Reads one tile-part from its SOT fields through its markers to SOD, then its packets. A tile's
// first part creates it and builds its structures; later parts add packets to the same state.
// runsToEnd tells the caller not to look for another marker.
bool JPXStream::parseTilePart(uint32_t segmentLength, bool& runsToEnd) {
    JPXSegmentReader sot = JPXSegmentReader::forMarker(input_, segmentLength);
    uint32_t index = 0;
    uint32_t partLength = 0;
    uint32_t partIndex = 0;
    uint32_t partCount = 0;
    if (!sot.readUInt16(index) || !sot.readUInt32(partLength) || !sot.readUInt8(partIndex) ||
        !sot.readUInt8(partCount) || !sot.finish() || (partLength != 0 && partLength < kMinTilePartLength)) {
        fail("Error in JPX SOT marker segment");
        return false;
    }
    // A tile index equal to the count is one past the last tile.
    if (index >= tiles_.size() || (partIndex == 0) == (tiles_[index] != nullptr)) {
        fail("Weird tile index in JPX stream");
        return false;
    }
    const bool firstPart = partIndex == 0;
    JPXTileState& tile = firstPart ? startTile(index) : *tiles_[index];
    runsToEnd = partLength == 0;
    // The stated length counts from the first byte of the SOT marker, so the 12 bytes just read
    // come off.
    int64_t length = runsToEnd ? 0 : int64_t{partLength} - kSOTLength;
    for (;;) {
        uint32_t marker = 0;
        if (!input_.readMarkerHeader(marker, segmentLength)) {
            fail("Error in JPX tile-part codestream");
            return false;
        }
        // A segment's length leaves out the two marker bytes, hence the 2. A part of 100 bytes
        // with one 12-byte segment goes 88, 74 and, after SOD with a segment length of 0, 72 bytes
        // of packets.
        length -= int64_t{segmentLength} + 2;
        if (marker == kSOD) break;
        JPXSegmentReader segment = JPXSegmentReader::forMarker(input_, segmentLength);
        bool ok = true;
        switch (marker) {
            // Coding parameters belong in a tile's first tile-part: later
            // ones would change structures already built.
            case kCOD:
                // In later tile-parts the segment is left unread and counts as accepted; finish()
                // below then passes over it.
                ok = !firstPart || readCOD(segment, &tile);
                break;
            case kCOC:
                ok = !firstPart || readCOC(segment, &tile);
                break;
            case kQCD:
                ok = !firstPart || readQCD(segment, &tile);
                break;
            case kQCC:
                ok = !firstPart || readQCC(segment, &tile);
                break;
            case kRGN:
                ok = !firstPart || readRGN(segment, &tile);
                break;
            case kPOC:
                ok = readPOC(segment, &tile, firstPart);
                break;
            case kPPT:
                ok = readPPT(segment, tile);
                break;
            case kPLT:
                ok = skipSegment(segment, "Error in JPX PLT marker segment");
                break;
            case kCOM:
                ok = skipSegment(segment, "Error in JPX COM marker segment");
                break;
            default:
                reportPdfError(PdfErrorCategory::SyntaxError, position(),
                               "Unknown marker segment {0:02x} in JPX tile-part stream", marker);
                ok = skipSegment(segment, "Error in JPX tile-part codestream");
                break;
        }
        if (!ok) return false;
        if (!segment.finish()) {
            fail("Error in JPX tile-part codestream");
            return false;
        }
    }
    // The markers took more than the whole part was said to hold. The count is signed so that this
    // shows as a negative number; when the part runs to the end it means nothing and is not
    // tested.
    if (!runsToEnd && length < 0) {
        fail("Error in JPX SOT marker segment");
        return false;
    }
    // The headers have to be in the tile before the packet reader starts.
    if (havePPM_ && !takePPMHeaders(tile)) return false;
    // Done after the tile's markers, since they may still change the coding style and
    // quantisation, and only once, since later parts go on with the same structures.
    if (firstPart && !setUpTile(tile, memoryBudget_)) return false;
    // A tile without a POC of its own follows the main header's progressions.
    JPXTilePacketReader packets(input_, tile, tile.hasOwnVolumes ? tile.volumes : mainVolumes_, length, runsToEnd,
                                progressionBudget_);
    return packets.readPackets();
}

// Finishes the decode once the tile-parts have been read. Completeness is checked for the whole
// grid first, so an image with a missing tile fails before any transform work is done.
bool JPXStream::finishCodestream() {
    for (const std::unique_ptr<JPXTileState>& tile : tiles_) {
        if (!tile) {
            fail("Uninitialized tile in JPX codestream");
            return false;
        }
    }
    for (const std::unique_ptr<JPXTileState>& tile : tiles_) {
        decodeAndTransform(*tile);
        // The components can be combined only after decodeAndTransform has run for the tile, as
        // this step works on their reconstructed samples.
        if (!inverseComponentTransform(*tile)) return false;
    }
    return true;
}
