/*
 * Converts between UTF-8 and UTF-16, and builds file names, indents and escaped fields from text.
 * Conversions from UTF-8 share one strict decoder that reports each step's length and validity,
 * and each caller decides what an ill-formed step means: Utf8ToWide gives up, utf16FromUtf8
 * substitutes U+FFFD, and the file name builder writes an underscore. checkUTF8 stands apart with
 * a laxer test of its own that looks at the sequence structure alone. The functions keep no state
 * between calls.
 */
#include "foundation/QdTextUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/QdDiagnostics.h"

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of UTF-8 decoding. An ill-formed step covers the maximal part that
// could have begun a well-formed sequence (at least one byte), so that a
// decoder replacing it resumes at the first byte that broke the sequence.
struct Utf8Step {
    // Has meaning only when valid is true; failed steps set it to 0.
    char32_t codePoint;
    // At least 1 even for a failed step, so loops that add it move forward.
    size_t length;
    bool valid;
};

struct LeadByte {
    size_t continuationCount;
    // These bounds hold for the second byte alone; later continuation bytes range over 80 to BF.
    unsigned char secondLow;
    unsigned char secondHigh;
    unsigned char payloadMask;
};

// The ranges of the second byte exclude overlong forms, surrogates and code
// points above U+10FFFF.
bool describeLead(unsigned char lead, LeadByte& out) {
    // ED has to be tested before the range E1 to EF that contains it, or encoded surrogates would
    // pass. Stray continuation bytes, C0, C1 and F5 upward match no branch.
    if (lead >= 0xC2 && lead <= 0xDF)
        out = {1, 0x80, 0xBF, 0x1F};
    else if (lead == 0xE0)
        out = {2, 0xA0, 0xBF, 0x0F};
    else if (lead == 0xED)
        out = {2, 0x80, 0x9F, 0x0F};
    else if (lead >= 0xE1 && lead <= 0xEF)
        out = {2, 0x80, 0xBF, 0x0F};
    else if (lead == 0xF0)
        out = {3, 0x90, 0xBF, 0x07};
    else if (lead >= 0xF1 && lead <= 0xF3)
        out = {3, 0x80, 0xBF, 0x07};
    else if (lead == 0xF4)
        out = {3, 0x80, 0x8F, 0x07};
    else
        return false;
    return true;
}

// Needs at least one available byte. The lead gives the top bits and each continuation adds six:
// E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D, with length 3.
Utf8Step decodeUtf8(const unsigned char* bytes, size_t available) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return {lead, 1, true};
    LeadByte shape;
    if (!describeLead(lead, shape)) return {0, 1, false};
    char32_t codePoint = lead & shape.payloadMask;
    for (size_t i = 1; i <= shape.continuationCount; ++i) {
        if (i >= available) return {0, i, false};
        const unsigned char low = i == 1 ? shape.secondLow : 0x80;
        const unsigned char high = i == 1 ? shape.secondHigh : 0xBF;
        // The offending byte is not counted: E4 B8 41 fails with length 2, and 41 is then decoded
        // as "A".
        if (bytes[i] < low || bytes[i] > high) return {0, i, false};
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    return {codePoint, shape.continuationCount + 1, true};
}

void appendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // Above U+FFFF the offset's upper and lower ten bits go into a surrogate pair: U+1F600 has
    // offset 0xF600 and becomes D83D DE00.
    const char32_t offset = codePoint - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
}

// The lead byte carries the length mark and top bits, each later byte six more: U+00E9 becomes C3
// A9.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Continuation bytes that the lead byte announces in the lax reading of the
// check: 0 for ASCII, -1 for a byte that cannot lead.
int announcedContinuations(unsigned char byte) {
    if (byte < 0x80) return 0;
    if (byte < 0xC0) return -1;
    if (byte < 0xE0) return 1;
    if (byte < 0xF0) return 2;
    if (byte < 0xF8) return 3;
    if (byte < 0xFC || byte >= 0xFE) return 4;
    return 5;
}

bool isFileNameSafeAscii(unsigned char byte) {
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    const bool digit = byte >= '0' && byte <= '9';
    return letter || digit || byte == '-' || byte == '.' || byte == '_';
}

const char* lastPathComponent(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name;
}

// Needs size of at least 1, since size - 1 would wrap at 0. A short buffer gets a cut name: size 8
// gives "invalid".
void writeInvalidName(char* buffer, size_t size) {
    static constexpr char kInvalidName[] = "invalid_name";
    const size_t length = std::min(sizeof(kInvalidName) - 1, size - 1);
    memcpy(buffer, kInvalidName, length);
    buffer[length] = '\0';
}

}  // namespace

// Counts continuation bytes without judging their values, so overlong forms and surrogates that
// Utf8ToWide refuses pass here. Results are 0x101 for ASCII or empty text, 1 for complete
// multibyte text and 0 for a broken or cut sequence.
uint16_t checkUTF8(const char* text) {
    bool ascii = true;
    int pending = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x80) ascii = false;
        const bool continuation = byte >= 0x80 && byte <= 0xBF;
        if (pending > 0) {
            if (!continuation) return 0;
            --pending;
            continue;
        }
        pending = announcedContinuations(byte);
        if (pending < 0) return 0;
    }
    return static_cast<uint16_t>((ascii ? 0x100 : 0) | (pending == 0 ? 1 : 0));
}

char16_t* Utf8ToWide(const char* text) {
    if (!text) return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strlen(text);
    std::u16string wide;
    wide.reserve(length);
    for (size_t i = 0; i < length;) {
        const Utf8Step step = decodeUtf8(bytes + i, length - i);
        // One bad step abandons the whole conversion, so a caller can tell ill-formed text from a
        // converted one.
        if (!step.valid) return nullptr;
        appendUtf16(wide, step.codePoint);
        i += step.length;
    }
    // One unit per input byte is enough, since even a four-byte sequence makes just two units.
    // calloc's zeros supply the terminator.
    auto* block = static_cast<char16_t*>(calloc(length + 1, sizeof(char16_t)));
    if (!block) return nullptr;
    std::copy(wide.begin(), wide.end(), block);
    return block;
}

std::u16string utf16FromUtf8(const char* text, size_t length) {
    std::u16string wide;
    if (!text) return wide;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    wide.reserve(length);
    for (size_t i = 0; i < length;) {
        const Utf8Step step = decodeUtf8(bytes + i, length - i);
        appendUtf16(wide, step.valid ? step.codePoint : kReplacementCharacter);
        i += step.length;
    }
    return wide;
}

std::u16string utf16FromUtf8(const char* text) {
    return utf16FromUtf8(text, text ? strlen(text) : 0);
}

std::string utf8FromUtf16(const char16_t* text, size_t length) {
    std::string out;
    if (!text) return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(text[i + 1])) {
            // Rebuilds the code point from both halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra ++i skips the low half.
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string utf8FromUtf16(const char16_t* text) {
    return utf8FromUtf16(text, wideLength(text));
}

size_t wideLength(const char16_t* text) {
    if (!text) return 0;
    size_t length = 0;
    while (text[length]) ++length;
    return length;
}

size_t utf8PrefixLength(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    // Backs up while the first byte left out is a continuation byte: for "aé" with limit 2, that
    // byte is A9, so the cut moves to 1 and drops "é" whole. Reading text[cut] stays in range
    // because limit < length.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

std::string utf8Prefix(const std::string& text, size_t limit) {
    return text.substr(0, utf8PrefixLength(text.data(), text.size(), limit));
}

// A byte that begins no well-formed UTF-8 sequence is replaced like any other
// byte a file name may not hold, so that the name is always valid UTF-8.
void safeFileNameFromPath(const char* path, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // Leaves an empty string for a null path, so the buffer is terminated whenever size is not 0.
    buffer[0] = '\0';
    if (!path) return;
    const char* name = lastPathComponent(path);
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    const size_t nameLength = strlen(name);
    if (nameLength == 0) {
        writeInvalidName(buffer, size);
        return;
    }
    size_t written = 0;
    for (size_t i = 0; i < nameLength;) {
        size_t length = 1;
        bool copy = isFileNameSafeAscii(bytes[i]);
        if (bytes[i] >= 0x80) {
            const Utf8Step step = decodeUtf8(bytes + i, nameLength - i);
            copy = step.valid;
            // An ill-formed sequence keeps length 1 and is replaced byte by byte: E4 B8 41 becomes
            // "__A". A well-formed one is copied whole.
            if (copy) length = step.length;
        }
        // Stopping at equality keeps a byte for the terminator, and a multibyte character that
        // does not fit is left out whole.
        if (written + length >= size) break;
        if (copy)
            memcpy(buffer + written, name + i, length);
        else
            buffer[written] = '_';
        written += length;
        i += length;
    }
    // A name with no character but underscores identifies nothing and gives way to the fixed name.
    // This also covers a buffer too small for the first character.
    const bool onlyUnderscores = std::all_of(buffer, buffer + written, [](char c) { return c == '_'; });
    if (onlyUnderscores)
        writeInvalidName(buffer, size);
    else
        buffer[written] = '\0';
}

const char* findStringIgnoringCase(const char* haystack, const char* needle) {
    if (!haystack || !needle) return nullptr;
    if (!*needle) return haystack;
    for (const char* start = haystack; *start; ++start) {
        const char* h = start;
        const char* n = needle;
        while (*h && *n &&
               std::tolower(static_cast<unsigned char>(*h)) == std::tolower(static_cast<unsigned char>(*n))) {
            ++h;
            ++n;
        }
        if (!*n) return start;
        // The haystack ran out before the needle; later starts have even less text left, so the
        // search can end here.
        if (!*h) return nullptr;
    }
    return nullptr;
}

char* indentString(int32_t level) {
    // Computed in 64 bits because level * 4 can overflow int32_t. Zero and negative levels give an
    // empty string.
    const int64_t spaces = level > 0 ? int64_t(level) * 4 : 0;
    auto* text = static_cast<char*>(allocArrayOrExit(spaces + 1, 1));
    memset(text, ' ', static_cast<size_t>(spaces));
    text[spaces] = '\0';
    return text;
}

std::string escapedLineField(std::u16string_view text) {
    std::string field;
    // Going byte by byte is sound because the escaped characters are ASCII and do not occur inside
    // multibyte sequences.
    for (const char c : utf8FromUtf16(text.data(), text.size())) {
        switch (c) {
            case '\\':
                // The backslash is doubled so that a reader can tell a written backslash and "t"
                // from an escaped tab.
                field += "\\\\";
                break;
            case '\t':
                field += "\\t";
                break;
            case '\r':
                field += "\\r";
                break;
            case '\n':
                field += "\\n";
                break;
            default:
                field += c;
        }
    }
    return field;
}
