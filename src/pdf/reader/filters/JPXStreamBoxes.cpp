// The JP2/JPX box layer: the image header, the colour box, the
// palette and channel boxes, and the codestream box, which is decoded.
#include <algorithm>
#include <iterator>
#include <utility>

#include "pdf/reader/BufStream.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/JPXStream.h"

namespace {

// Packs a name as the big-endian number a box header holds, so "jp2h" becomes 0x6A703268. The
// array of 5 admits names of four letters plus the terminator, and the cast through uint8_t keeps
// a signed char from spreading its sign into the other bytes.
constexpr uint32_t boxType(const char (&name)[5]) {
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) | (uint32_t(uint8_t(name[2])) << 8) |
           uint32_t(uint8_t(name[3]));
}

constexpr uint32_t kHeaderSuperBox = boxType("jp2h");
constexpr uint32_t kImageHeaderBox = boxType("ihdr");
constexpr uint32_t kBitsPerComponentBox = boxType("bpcc");
constexpr uint32_t kColourBox = boxType("colr");
constexpr uint32_t kPaletteBox = boxType("pclr");
constexpr uint32_t kComponentMappingBox = boxType("cmap");
constexpr uint32_t kChannelDefinitionBox = boxType("cdef");
constexpr uint32_t kCodestreamBox = boxType("jp2c");

// The one compression type of a JP2 file.
constexpr uint32_t kCompressionJPEG2000 = 7;
// An ihdr BPC of 255: the components differ and the codestream says how.
constexpr uint32_t kBitsVary = 255;
// The colour method that names its space by number. Boxes with other methods are passed over, both
// in decoding and in imageParameters().
constexpr uint32_t kEnumeratedMethod = 1;
constexpr uint32_t kCIELab = 14;
// METH, PREC, APPROX and EnumCS; CIELab may add its seven parameters.
constexpr uint64_t kEnumeratedLength = 7;
// The 7 bytes of the plain form and seven parameters of 4 bytes each: 7 + 28 = 35.
constexpr uint64_t kCIELabWithParametersLength = 35;

// Wider than modeOfEnumeratedSpace(): a space such as 14 is accepted here although no device mode
// stands for it. A number not listed makes parseColourBox() fail, and the whole restart with it.
bool isAcceptedEnumeratedSpace(uint32_t space) {
    switch (space) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
        case 18:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
            return true;
        default:
            return false;
    }
}

JPXColourSpaceMode modeOfEnumeratedSpace(uint32_t space) {
    switch (space) {
        case 0:
        case 17:
            return JPXColourSpaceMode::DeviceGray;
        case 12:
            return JPXColourSpaceMode::DeviceCMYK;
        case 16:
        case 20:
        case 21:
            return JPXColourSpaceMode::DeviceRGB;
        // Unknown is not an answer for the caller of imageParameters(): the search goes on to
        // later colour boxes and then to the codestream.
        default:
            return JPXColourSpaceMode::Unknown;
    }
}

// Reads a byte as two's complement: 0x7F stays 127, 0xFF becomes -1. Precedences need this, or a
// negative one would outrank all the positive ones.
int signedByte(uint32_t byte) {
    return byte >= 0x80 ? static_cast<int>(byte) - 256 : static_cast<int>(byte);
}

}  // namespace

bool JPXStream::parseBoxes() {
    // Codestream markers start with 0xFF, while a box starts with the high byte of its 32-bit
    // length, which would be 0xFF only for a box of nearly 4 GB. One byte is therefore enough to
    // tell the two forms apart.
    if (input_.lookAhead(0) == 0xFF) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, position(),
                       "Naked JPEG 2000 codestream, missing JP2/JPX wrapper");
        if (!parseCodestream()) return false;
        // Without boxes the image header is filled from the SIZ geometry, which exists only once
        // the codestream has been parsed.
        componentCount_ = static_cast<uint32_t>(geometry_.components.size());
        componentDepths_.clear();
        for (const JPXComponentGeometry& component : geometry_.components) {
            componentDepths_.push_back(component.precision);
        }
        // The sizes are the right and bottom edges on the reference grid, so the offsets come off:
        // an xSize of 110 with an xOffset of 10 is 100 wide.
        width_ = geometry_.xSize - geometry_.xOffset;
        height_ = geometry_.ySize - geometry_.yOffset;
        return true;
    }
    for (;;) {
        JPXBoxHeader box;
        const JPXBoxHeaderResult header = input_.readBoxHeader(box);
        if (header == JPXBoxHeaderResult::End) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "No JPEG 2000 codestream in JPX stream");
        }
        if (header != JPXBoxHeaderResult::Read) return false;
        // Only the header of the superbox is consumed. The boxes inside it then come up in this
        // same loop as if they stood at the top level, so no recursion is needed.
        if (box.type == kHeaderSuperBox) continue;
        if (box.type == kCodestreamBox) {
            // A missing image header or colour is reported but does not stop the decoding, because
            // the codestream carries its own sizes and precisions. A file whose only colour boxes
            // use another method gets the second report as well.
            if (!haveImageHeader_) {
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "JPX stream is missing the image header box");
            }
            if (!colour_.accepted) {
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "JPX stream has no supported color spec");
            }
            // The picture is complete with its codestream: later boxes
            // cannot change a sample.
            return parseCodestream();
        }
        // The reader is bounded by the box, so a parser cannot run into the next one. Box types
        // without a case here, and bytes a parser leaves over, are dealt with by finish(), which
        // must succeed before the next header is read.
        JPXSegmentReader data(input_, box.dataLength);
        BoxResult result = BoxResult::Ok;
        switch (box.type) {
            case kImageHeaderBox:
                result = parseImageHeader(data);
                break;
            case kBitsPerComponentBox:
                result = parseBitsPerComponent(data);
                break;
            case kColourBox:
                result = parseColourBox(data);
                break;
            case kPaletteBox:
                result = parsePalette(data);
                break;
            case kComponentMappingBox:
                result = parseComponentMapping(data);
                break;
            case kChannelDefinitionBox:
                result = parseChannelDefinitions(data);
                break;
            default:
                break;
        }
        if (result == BoxResult::Failed) return false;
        if (result == BoxResult::Truncated || !data.finish()) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Unexpected EOF in JPX stream");
            return false;
        }
    }
}

JPXStream::BoxResult JPXStream::parseImageHeader(JPXSegmentReader& data) {
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t components = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t unknownColourSpace = 0;
    uint32_t intellectualProperty = 0;
    // The height comes before the width in the box. The last two bytes have no use here but must
    // be present, or the box counts as truncated.
    if (!data.readUInt32(height) || !data.readUInt32(width) || !data.readUInt16(components) || !data.readUInt8(bits) ||
        !data.readUInt8(compression) || !data.readUInt8(unknownColourSpace) || !data.readUInt8(intellectualProperty)) {
        return BoxResult::Truncated;
    }
    // Checked before any member is set, so a refused header leaves the earlier state as it was.
    if (compression != kCompressionJPEG2000) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Unknown compression type in JPX stream");
        return BoxResult::Failed;
    }
    height_ = height;
    width_ = width;
    componentCount_ = components;
    // Every component starts with the same depth byte; a bits per component box may replace them
    // one by one later.
    componentDepths_.assign(components, static_cast<uint8_t>(bits));
    haveImageHeader_ = true;
    return BoxResult::Ok;
}

JPXStream::BoxResult JPXStream::parseBitsPerComponent(JPXSegmentReader& data) {
    // The image header has to come first, since it sizes componentDepths_ and gives the count that
    // the length is checked against.
    if (!haveImageHeader_) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(),
                       "Found bits per component box before image header box in JPX stream");
        return BoxResult::Failed;
    }
    // The box has one byte per component and no count of its own. Even when the declared length
    // fits, the input may end early, so each read below is still checked.
    if (data.bytesLeft() != componentCount_) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Invalid bits per component box in JPX stream");
        return BoxResult::Failed;
    }
    for (uint8_t& depth : componentDepths_) {
        uint32_t byte = 0;
        if (!data.readUInt8(byte)) return BoxResult::Truncated;
        depth = static_cast<uint8_t>(byte);
    }
    return BoxResult::Ok;
}

JPXStream::BoxResult JPXStream::parseColourBox(JPXSegmentReader& data) {
    // Taken before the first read, because the CIELab test below compares the length of the whole
    // box, not of what is left.
    const uint64_t dataLength = data.bytesLeft();
    uint32_t method = 0;
    uint32_t precedence = 0;
    uint32_t approximation = 0;
    if (!data.readUInt8(method) || !data.readUInt8(precedence) || !data.readUInt8(approximation)) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Error in JPX color spec");
        return BoxResult::Failed;
    }
    // Not an error: the rest of the box is left to finish(), and the file may hold another colour
    // box that can be used.
    if (method != kEnumeratedMethod) return BoxResult::Ok;
    ColourDescription found;
    found.method = method;
    found.precedence = signedByte(precedence);
    if (!data.readUInt32(found.enumeratedSpace) || !isAcceptedEnumeratedSpace(found.enumeratedSpace)) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Error in JPX color spec");
        return BoxResult::Failed;
    }
    if (found.enumeratedSpace == kCIELab) {
        // The length alone tells whether the parameters are present: 35 reads them, 7 takes the
        // defaults, and any other length fails.
        if (dataLength == kCIELabWithParametersLength) {
            for (uint32_t& parameter : found.cieLab) {
                if (!data.readUInt32(parameter)) return BoxResult::Truncated;
            }
        } else if (dataLength == kEnumeratedLength) {
            // In the order of cieLab: range and offset of L (100, 0), of a (255, 128) and of b
            // (255, 96), then the illuminant.
            const uint32_t defaults[7] = {100, 0, 255, 128, 255, 96, 0x00443530};
            std::copy(std::begin(defaults), std::end(defaults), found.cieLab);
        } else {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Error in JPX color spec");
            return BoxResult::Failed;
        }
    }
    found.accepted = true;
    // The first accepted box is taken whatever its precedence, and a later one must be strictly
    // higher, so equal ones keep the first. Of boxes with precedences -1, 2 and 2, the second is
    // used.
    if (!colour_.accepted || found.precedence > colour_.precedence) {
        colour_ = found;
    }
    return BoxResult::Ok;
}

JPXStream::BoxResult JPXStream::parsePalette(JPXSegmentReader& data) {
    // Built aside and moved into palette_ only when complete, so a truncated box leaves no
    // half-read palette behind.
    Palette palette;
    uint32_t entryCount = 0;
    uint32_t columnCount = 0;
    if (!data.readUInt16(entryCount) || !data.readUInt8(columnCount)) return BoxResult::Truncated;
    palette.entryCount = entryCount;
    palette.columnCount = columnCount;
    for (uint32_t i = 0; i < columnCount; ++i) {
        uint32_t byte = 0;
        if (!data.readUInt8(byte)) return BoxResult::Truncated;
        // The low 7 bits hold the depth less one and the top bit the sign. Adding 1 to the whole
        // byte leaves the sign in place: 0x87 becomes 0x88, signed with 8 bits.
        palette.depths.push_back(static_cast<uint8_t>(byte + 1));
    }
    // Entries are read as they come, so a count the box cannot hold costs
    // no more memory than the box's bytes.
    for (uint32_t entry = 0; entry < entryCount; ++entry) {
        for (uint32_t column = 0; column < columnCount; ++column) {
            const int bits = palette.depths[column] & 0x7F;
            uint32_t value = 0;
            // Each value takes whole bytes, high byte first: 12 bits are read as 2 bytes.
            for (int i = 0; i < (bits + 7) / 8; ++i) {
                uint32_t byte = 0;
                if (!data.readUInt8(byte)) return BoxResult::Truncated;
                value = (value << 8) | byte;
            }
            const bool isSigned = (palette.depths[column] & 0x80) != 0;
            // Extends the sign of a narrow value: 0xF0 at 8 bits becomes 0xFFFFFFF0, which is -16.
            // The limits on bits keep both shifts defined, and a value of 32 bits needs no
            // extension.
            if (isSigned && bits > 0 && bits < 32 && (value & (uint32_t{1} << (bits - 1)))) {
                value |= ~uint32_t{0} << bits;
            }
            // Stored entry after entry, so column c of entry e is at e * columnCount + c.
            palette.entries.push_back(static_cast<int32_t>(value));
        }
    }
    palette.present = true;
    palette_ = std::move(palette);
    return BoxResult::Ok;
}

JPXStream::BoxResult JPXStream::parseComponentMapping(JPXSegmentReader& data) {
    std::vector<ComponentMapping> mappings;
    // The box has no count, so records of 4 bytes are read while one still fits: 14 bytes give 3
    // mappings and leave 2 for finish(). The new list replaces that of an earlier box.
    while (data.bytesLeft() >= 4) {
        uint32_t component = 0;
        uint32_t type = 0;
        uint32_t column = 0;
        if (!data.readUInt16(component) || !data.readUInt8(type) || !data.readUInt8(column)) {
            return BoxResult::Truncated;
        }
        mappings.push_back({component, static_cast<uint8_t>(type), static_cast<uint8_t>(column)});
    }
    componentMappings_ = std::move(mappings);
    return BoxResult::Ok;
}

JPXStream::BoxResult JPXStream::parseChannelDefinitions(JPXSegmentReader& data) {
    uint32_t count = 0;
    if (!data.readUInt16(count)) return BoxResult::Truncated;
    std::vector<ChannelDefinition> definitions;
    // Each definition takes 6 bytes. The list grows only as they are read, so a count larger than
    // the box ends as truncated without memory being set aside for it.
    for (uint32_t i = 0; i < count; ++i) {
        ChannelDefinition definition{};
        if (!data.readUInt16(definition.index) || !data.readUInt16(definition.type) ||
            !data.readUInt16(definition.association)) {
            return BoxResult::Truncated;
        }
        definitions.push_back(definition);
    }
    channelDefinitions_ = std::move(definitions);
    return BoxResult::Ok;
}

void JPXStream::imageParameters(int& bitsPerComponent, int& colorSpaceMode) {
    // Rewinds the source and closes it again at the end. The results go only to the two arguments;
    // none of the members that describe a decoded image change.
    lookAhead_->restart();
    if (input_.lookAhead(0) == 0xFF) {
        imageParametersFromSIZ(bitsPerComponent, colorSpaceMode);
    } else {
        imageParametersFromBoxes(bitsPerComponent, colorSpaceMode);
    }
    lookAhead_->closeStream();
}

// Walks the boxes like parseBoxes(), but remembers only whether each of the two values has been
// found. Input that breaks off ends the search quietly, and what was found so far stands.
void JPXStream::imageParametersFromBoxes(int& bitsPerComponent, int& colorSpaceMode) {
    bool haveBits = false;
    bool haveMode = false;
    int modePrecedence = 0;
    for (;;) {
        JPXBoxHeader box;
        if (input_.readBoxHeader(box) != JPXBoxHeaderResult::Read) return;
        if (box.type == kHeaderSuperBox) continue;
        if (box.type == kCodestreamBox) {
            if (!haveBits || !haveMode) {
                // The codestream fills only the gaps, so it works on copies. If the image header
                // gave 8 bits and no colour box was usable, a SIZ with 3 components supplies
                // DeviceRGB while the 8 stays.
                int bits = bitsPerComponent;
                int mode = colorSpaceMode;
                imageParametersFromSIZ(bits, mode);
                if (!haveBits) bitsPerComponent = bits;
                if (!haveMode) colorSpaceMode = mode;
            }
            return;
        }
        JPXSegmentReader data(input_, box.dataLength);
        if (box.type == kImageHeaderBox) {
            uint32_t skipped = 0;
            uint32_t bits = 0;
            // The height, width and component count are read only to reach the depth byte. A byte
            // of 255 leaves haveBits false, so the depth is later taken from SIZ; otherwise the
            // sign bit is masked off and 0x87 gives 8.
            if (data.readUInt32(skipped) && data.readUInt32(skipped) && data.readUInt16(skipped) &&
                data.readUInt8(bits) && bits != kBitsVary) {
                bitsPerComponent = static_cast<int>((bits & 0x7F) + 1);
                haveBits = true;
            }
        } else if (box.type == kColourBox) {
            uint32_t method = 0;
            uint32_t precedence = 0;
            uint32_t approximation = 0;
            uint32_t space = 0;
            // The method is tested before the next four bytes are read, since only the enumerated
            // method has the number of a space there.
            if (data.readUInt8(method) && data.readUInt8(precedence) && data.readUInt8(approximation) &&
                method == kEnumeratedMethod && data.readUInt32(space)) {
                const JPXColourSpaceMode mode = modeOfEnumeratedSpace(space);
                // Follows the rule of parseColourBox(), where the first box wins among equals, but
                // counts only spaces that have a device mode.
                if (mode != JPXColourSpaceMode::Unknown && (!haveMode || signedByte(precedence) > modePrecedence)) {
                    colorSpaceMode = static_cast<int>(mode);
                    modePrecedence = signedByte(precedence);
                    haveMode = true;
                }
            }
        }
        if (!data.finish()) return;
    }
}

void JPXStream::imageParametersFromSIZ(int& bitsPerComponent, int& colorSpaceMode) {
    constexpr uint32_t kSIZ = 0x51;
    constexpr uint32_t kSOT = 0x90;
    uint32_t marker = 0;
    uint32_t segmentLength = 0;
    while (input_.readMarkerHeader(marker, segmentLength)) {
        // The first tile-part ends the main header. If no SIZ came before it, both values stay as
        // given.
        if (marker == kSOT) return;
        JPXSegmentReader segment = JPXSegmentReader::forMarker(input_, segmentLength);
        if (marker != kSIZ) {
            if (!segment.finish()) return;
            continue;
        }
        uint32_t field = 0;
        // Passes over one 16-bit and eight 32-bit fields, 34 bytes in all, to reach the component
        // count.
        bool ok = segment.readUInt16(field);
        for (int i = 0; ok && i < 8; ++i) ok = segment.readUInt32(field);
        uint32_t components = 0;
        uint32_t firstDepth = 0;
        if (!ok || !segment.readUInt16(components) || !segment.readUInt8(firstDepth)) return;
        // Only the first component's depth is looked at, and it stands for the whole image.
        bitsPerComponent = static_cast<int>((firstDepth & 0x7F) + 1);
        // A count other than 1, 3 or 4, such as grey with an extra channel, leaves the mode as
        // given.
        if (components == 1) colorSpaceMode = static_cast<int>(JPXColourSpaceMode::DeviceGray);
        if (components == 3) colorSpaceMode = static_cast<int>(JPXColourSpaceMode::DeviceRGB);
        if (components == 4) colorSpaceMode = static_cast<int>(JPXColourSpaceMode::DeviceCMYK);
        return;
    }
}
