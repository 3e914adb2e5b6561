// The marker segments of a DCT stream: frame and scan headers, Huffman and
// quantisation tables, the restart interval and the JFIF and Adobe
// application segments.
#include <algorithm>
#include <cstring>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/DCTStream.h"
#include "pdf/reader/filters/DCTTransform.h"

namespace {

// These are the second bytes of markers: readMarker drops the 0xFF in front, so the switch in
// readHeaders compares against the code alone.
constexpr int kStartOfImage = 0xd8;
constexpr int kEndOfImage = 0xd9;
constexpr int kStartOfScan = 0xda;
constexpr int kQuantisationTables = 0xdb;
constexpr int kRestartInterval = 0xdd;
constexpr int kHuffmanTables = 0xc4;
constexpr int kJFIF = 0xe0;
constexpr int kAdobe = 0xee;

}  // namespace

// Up to and including the next scan header. Once the planes of a whole-image
// read exist, a frame header ends the image: it would change the layout the
// planes were made for.
DCTStream::HeaderResult DCTStream::readHeaders(bool planesExist) {
    // Each pass takes one marker and the segment that belongs to it. When Frame is returned, only
    // the marker has been consumed: the frame's segment is still unread in the source.
    for (;;) {
        const int marker = readMarker();
        bool ok = true;
        switch (marker) {
            // The three frame kinds share one header layout; only 0xc2 is progressive. Other frame
            // codes, such as 0xc3, reach the default case and fail.
            case 0xc0:
            case 0xc1:
            case 0xc2:
                if (planesExist) return HeaderResult::Frame;
                ok = readFrame(marker == 0xc2);
                break;
            case kHuffmanTables:
                ok = readHuffmanTables();
                break;
            case kStartOfImage:
                break;
            case 0xd0:
            case 0xd1:
            case 0xd2:
            case 0xd3:
            case 0xd4:
            case 0xd5:
            case 0xd6:
            case 0xd7:
                // Between scans: what is left of a damaged scan's intervals.
                if (!planesExist) {
                    reportPdfError(PdfErrorCategory::SyntaxError, position(), "Unknown DCT marker <{0:02x}>", marker);
                    return HeaderResult::Failure;
                }
                break;
            case kEndOfImage:
                return HeaderResult::EndOfImage;
            case kStartOfScan:
                return readScanHeader() ? HeaderResult::Scan : HeaderResult::Failure;
            case kQuantisationTables:
                ok = readQuantisationTables();
                break;
            case kRestartInterval:
                ok = readRestartInterval();
                break;
            case kJFIF:
                ok = readJFIF();
                break;
            case kAdobe:
                ok = readAdobe();
                break;
            case -1:
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT header");
                return HeaderResult::Failure;
            default:
                // From 0xe0 up lie the other application segments and the comment segment 0xfe,
                // which carry a length and can be passed over. A lower code, such as 0xcc, could
                // affect the decoding, so it is a failure.
                if (marker < 0xe0) {
                    reportPdfError(PdfErrorCategory::SyntaxError, position(), "Unknown DCT marker <{0:02x}>", marker);
                    return HeaderResult::Failure;
                }
                ok = skipSegment();
        }
        if (!ok) return HeaderResult::Failure;
    }
}

bool DCTStream::readFrame(bool progressive) {
    read16();
    const int precision = nextByte();
    height_ = read16();
    width_ = read16();
    componentCount_ = nextByte();
    // The count bounds the index into components_, so it is checked before the loop. Setting it to
    // 0 on failure makes readScanHeader refuse every scan, since a scan names at least one
    // component.
    if (componentCount_ < 1 || componentCount_ > 4) {
        componentCount_ = 0;
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad number of components in DCT stream");
        return false;
    }
    if (precision != 8) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT precision {0:d}", precision);
        return false;
    }
    for (int i = 0; i < componentCount_; ++i) {
        Component& component = components_[i];
        component.id = nextByte();
        const int sampling = nextByte();
        component.quantSelector = nextByte();
        component.horizontalFactor = (sampling >> 4) & 0x0f;
        component.verticalFactor = sampling & 0x0f;
        if (sampling < 0 || component.horizontalFactor < 1 || component.horizontalFactor > 4 ||
            component.verticalFactor < 1 || component.verticalFactor > 4) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT sampling factor");
            return false;
        }
        if (component.quantSelector < 0 || component.quantSelector > 3) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT quant table selector");
            return false;
        }
    }
    if (height_ < 0 || width_ < 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT header");
        return false;
    }
    progressive_ = progressive;
    return true;
}

bool DCTStream::readHuffmanTables() {
    // The length counts its own two bytes, hence the 2 taken off. One segment may hold several
    // tables, so the loop runs until the length is used up.
    int remaining = read16() - 2;
    while (remaining > 0) {
        const int selector = nextByte();
        // A source that ends here or among the counts is no error for this method: the tables
        // already built stay, and readHeaders goes on to look for the next marker.
        if (selector < 0) return true;
        if ((selector & 0x0f) >= 4) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT Huffman table");
            return false;
        }
        uint8_t counts[16];
        int total = 0;
        for (uint8_t& count : counts) {
            const int c = nextByte();
            if (c < 0) return true;
            count = static_cast<uint8_t>(c);
            total += c;
        }
        // The 16 counts can add up to 4080, but symbols holds 256, so this test must come before
        // the symbols are read.
        if (total > 256) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT Huffman table");
            return false;
        }
        uint8_t symbols[256];
        for (int i = 0; i < total; ++i) {
            const int c = nextByte();
            if (c < 0) {
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT Huffman table");
                return false;
            }
            symbols[i] = static_cast<uint8_t>(c);
        }
        // Bit 0x10 selects the AC set and the low four bits the table: 0x11 is AC table 1, 0x00 is
        // DC table 0.
        DCTHuffmanTable& table = (selector & 0x10) ? acTables_[selector & 0x0f] : dcTables_[selector & 0x0f];
        if (!table.build(counts, symbols)) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT Huffman table");
            return false;
        }
        // One selector byte, 16 counts and the symbols: a table with 12 symbols uses 29 bytes, so
        // a segment of length 31 holds exactly one.
        remaining -= 17 + total;
    }
    return true;
}

bool DCTStream::readQuantisationTables() {
    int remaining = read16() - 2;
    while (remaining > 0) {
        const int selector = nextByte();
        const int precision = selector >> 4;
        const int index = selector & 0x0f;
        if (selector < 0 || precision > 1 || index > 3) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT quantization table");
            return false;
        }
        for (int i = 0; i < 64; ++i) {
            const int value = precision ? read16() : nextByte();
            if (value < 0) {
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT quantization table");
                return false;
            }
            // The stream lists the entries in zig-zag order, but transformDCTBlock multiplies in
            // natural order: the entry with i = 2 goes to position 8, the start of the second row.
            quantisation_[index][kDCTZigZag[i]] = static_cast<uint16_t>(value);
        }
        remaining -= precision ? 129 : 65;
    }
    return true;
}

bool DCTStream::readRestartInterval() {
    if (read16() != 4) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT restart interval");
        return false;
    }
    const int interval = read16();
    if (interval < 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT restart interval");
        return false;
    }
    // Stored only once it is known to be complete, so a failure keeps the former interval. An
    // interval of 0, which in JPEG turns restarts off, is accepted.
    restartInterval_ = interval;
    return true;
}

// A scan names each of its components once and at most as many as the
// frame has: the same component twice would be read into one plane by two
// block patterns.
bool DCTStream::readScanHeader() {
    const int length = read16();
    const int count = nextByte();
    if (count < 1 || count > 4) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad number of components in DCT stream");
        return false;
    }
    // Two length bytes, the count, two bytes per component and three closing bytes: 8 for one
    // component, 12 for three.
    if (length != 2 * count + 6 || count > componentCount_) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT scan info block");
        return false;
    }
    scanComponentCount_ = count;
    interleaved_ = count == componentCount_;
    for (int i = 0; i < count; ++i) {
        const int id = nextByte();
        const int tables = nextByte();
        int found = -1;
        // The component at the same position is tried first, so that a frame whose three ids are
        // all 1 still works: the scan's entries map to 0, 1 and 2, where the search alone would
        // find 0 each time and fail as a repeat.
        if (i < componentCount_ && components_[i].id == id) {
            found = i;
        } else {
            for (int j = 0; j < componentCount_ && found < 0; ++j) {
                if (components_[j].id == id) found = j;
            }
        }
        if (id < 0 || found < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT component ID in scan info block");
            return false;
        }
        // Looks only at the i entries this scan has written; those after them may be left from an
        // earlier scan.
        const bool repeated =
            std::find(scanComponents_.begin(), scanComponents_.begin() + i, found) != scanComponents_.begin() + i;
        if (repeated || tables < 0 || (tables >> 4) > 3 || (tables & 0x0f) > 3) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT scan info block");
            return false;
        }
        scanComponents_[i] = found;
        // The table choice belongs to the scan, so a later scan may overwrite it: 0x10 means DC
        // table 1 and AC table 0.
        components_[found].dcTable = tables >> 4;
        components_[found].acTable = tables & 0x0f;
    }
    spectralFirst_ = nextByte();
    spectralLast_ = nextByte();
    const int approximation = nextByte();
    if (spectralFirst_ < 0 || spectralLast_ < 0 || approximation < 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT scan info block");
        return false;
    }
    // These are zig-zag positions in a block of 64, both ends included; a scan that carries whole
    // blocks has 0 and 63.
    if (spectralFirst_ > spectralLast_ || spectralLast_ > 63) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT coefficient numbers in scan info block");
        return false;
    }
    approximationHigh_ = approximation >> 4;
    approximationLow_ = approximation & 0x0f;
    return true;
}

bool DCTStream::readJFIF() {
    int remaining = read16() - 2;
    // A shorter segment cannot hold the signature and is just passed over. One with another
    // signature is no error either; it leaves jfifSeen_ as it was.
    if (remaining >= 5) {
        char header[5];
        for (char& c : header) {
            const int byte = nextByte();
            if (byte < 0) {
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT APP0 marker");
                return false;
            }
            c = static_cast<char>(byte);
        }
        remaining -= 5;
        if (memcmp(header, "JFIF\0", 5) == 0) jfifSeen_ = true;
    }
    // The rest must be consumed, for a thumbnail or other data may contain bytes that readMarker
    // would take for a marker.
    for (; remaining > 0; --remaining) {
        if (nextByte() < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT APP0 marker");
            return false;
        }
    }
    return true;
}

bool DCTStream::readAdobe() {
    const int length = read16();
    // Two length bytes and the 12 that are looked at. Unlike in readJFIF, a segment that is too
    // short or lacks the signature fails the whole header.
    bool ok = length >= 14;
    uint8_t header[12] = {};
    for (int i = 0; ok && i < 12; ++i) {
        const int byte = nextByte();
        ok = byte >= 0;
        header[i] = static_cast<uint8_t>(byte);
    }
    ok = ok && memcmp(header, "Adobe", 5) == 0;
    for (int remaining = length - 14; ok && remaining > 0; --remaining) ok = nextByte() >= 0;
    if (!ok) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT Adobe APP14 marker");
        return false;
    }
    adobeSeen_ = true;
    // The transform code is the last of the 12 bytes, kept only when the entire segment could be
    // read.
    adobeTransform_ = header[11];
    return true;
}

bool DCTStream::skipSegment() {
    const int length = read16();
    if (length < 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT header");
        return false;
    }
    for (int remaining = length - 2; remaining > 0; --remaining) {
        if (nextByte() < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT header");
            return false;
        }
    }
    return true;
}

// The next marker code: bytes up to 0xFF are skipped, so are further 0xFF
// bytes, and an 0xFF 0x00 pair is no marker. -1 at the end of the source.
// A marker that stopped the entropy decoder comes first.
int DCTStream::readMarker() {
    if (pendingMarker_ >= 0) {
        const int marker = pendingMarker_;
        // Cleared so that the marker is handed out once; the next call reads the source again.
        pendingMarker_ = -1;
        return marker;
    }
    for (;;) {
        // Bytes 12 FF FF D8 give 0xd8, while FF 00 starts the search afresh. At the end of the
        // source the second loop still asks once more, so nextByte must go on returning a negative
        // value there.
        int c;
        do {
            c = nextByte();
        } while (c >= 0 && c != 0xff);
        do {
            c = nextByte();
        } while (c == 0xff);
        if (c != 0) return c;
    }
}

int DCTStream::read16() {
    const int high = nextByte();
    const int low = nextByte();
    // High byte first: 0x01 0x02 gives 258. A complete pair gives 0 to 65535, so -1 cannot be
    // mistaken for a number.
    return high < 0 || low < 0 ? -1 : (high << 8) | low;
}
