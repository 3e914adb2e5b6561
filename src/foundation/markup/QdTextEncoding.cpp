/*
 * Turns an encoding name into a code page and converts text between that page and UTF-16. Both
 * conversions resolve the name through encodingCodePage and then branch: UTF-8 goes to the shared
 * text helpers, UTF-16 and UTF-32 to the byte loops here, and the remaining pages to iconv. The
 * iconv path exchanges UTF-16 as little-endian bytes and, after a refused sequence, writes a
 * replacement and starts again behind it. The name table and the answers about which pages iconv
 * can open are kept for the life of the process.
 */
#include "foundation/markup/QdTextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/QdTextUtils.h"
#include "foundation/markup/QdMarkupTables.h"

namespace {

constexpr int kUtf16LECodePage = 1200;
constexpr int kUtf16BECodePage = 1201;
constexpr int kUtf32LECodePage = 12000;
constexpr int kUtf32BECodePage = 12001;
constexpr size_t kMaxEncodingNameLength = 100;
constexpr char16_t kReplacement = 0xFFFD;

// Code pages whose converter reports no lost characters.
bool reportsNoLoss(int codePage) {
    switch (codePage) {
        case 50220:
        case 50221:
        case 50222:
        case 50225:
        case 50227:
        case 50229:
        case 52936:
        case 54936:
        case 65000:
        case kUtf8CodePage:
            return true;
        default:
            return codePage >= 57002 && codePage <= 57011;
    }
}

// The name under which iconv knows a code page: "CP<n>", or the name glibc
// gives the pages it spells differently.
std::string iconvName(int codePage) {
    static const std::unordered_map<int, const char*> kNames = {
        {708, "ASMO-708"},
        {10000, "MACINTOSH"},
        {10007, "MAC-CYRILLIC"},
        {10017, "MAC-UK"},
        {10029, "MAC-CENTRALEUROPE"},
        {10079, "MAC-IS"},
        {20127, "ASCII"},
        {20261, "T.61-8BIT"},
        {20269, "ISO_6937"},
        {20866, "KOI8-R"},
        {20932, "EUC-JP"},
        {21866, "KOI8-U"},
        {28591, "ISO-8859-1"},
        {28592, "ISO-8859-2"},
        {28593, "ISO-8859-3"},
        {28594, "ISO-8859-4"},
        {28595, "ISO-8859-5"},
        {28596, "ISO-8859-6"},
        {28597, "ISO-8859-7"},
        {28598, "ISO-8859-8"},
        {28599, "ISO-8859-9"},
        {28603, "ISO-8859-13"},
        {28605, "ISO-8859-15"},
        {38598, "ISO-8859-8"},
        {50220, "ISO-2022-JP"},
        {50221, "ISO-2022-JP"},
        {50222, "ISO-2022-JP"},
        {50225, "ISO-2022-KR"},
        {51932, "EUC-JP"},
        {51936, "EUC-CN"},
        {51949, "EUC-KR"},
        {54936, "GB18030"},
        {65000, "UTF-7"},
    };
    const auto found = kNames.find(codePage);
    return found != kNames.end() ? found->second : "CP" + std::to_string(codePage);
}

// UTF-16 little-endian bytes, the form iconv is given and gives back.
constexpr const char* kIconvUtf16 = "UTF-16LE";

// Owns one iconv descriptor. Copying is deleted because two owners would close the same
// descriptor. The descriptor carries shift state between calls, so each conversion opens its own.
class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from) : handle_(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle() {
        if (valid()) iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // iconv_open reports failure as -1 cast to iconv_t, not as null. The destructor relies on this
    // test so that it does not close a descriptor that was never opened.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; on return `input` and `length` say where it
    // stopped, and the result is iconv's errno (0 when all was taken).
    int convert(const char*& input, size_t& length, std::string& out) {
        char buffer[4096];
        // Each pass moves the buffer into `out` before the error is looked at, so the output made
        // ahead of a failure is kept. E2BIG only means that the buffer was full, and the loop goes
        // on from where iconv left `input`.
        for (;;) {
            char* next = buffer;
            size_t room = sizeof buffer;
            // A null input ends the text: a stateful encoding returns to its
            // initial state.
            const size_t status = input ? iconv(handle_, const_cast<char**>(&input), &length, &next, &room)
                                        : iconv(handle_, nullptr, nullptr, &next, &room);
            // errno is saved at once, because the append below may allocate and change it.
            const int error = status == static_cast<size_t>(-1) ? errno : 0;
            out.append(buffer, static_cast<size_t>(next - buffer));
            if (error != E2BIG) return error;
        }
    }

private:
    iconv_t handle_;
};

// Tests a page by opening a converter from it to UTF-16 and remembers the answer, failures
// included, so that a page is tried only once. The lock guards the map, which threads share.
bool iconvConverts(int codePage) {
    static std::mutex mutex;
    static std::unordered_map<int, bool> known;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = known.find(codePage);
    if (found != known.end()) return found->second;
    const bool converts = IconvHandle(kIconvUtf16, iconvName(codePage)).valid();
    known.emplace(codePage, converts);
    return converts;
}

// Returns 0 for a name that leads to no page: one of 100 or more characters, one with a character
// outside ASCII, or one not in the table. encodingCodePage turns that 0 into the ANSI page.
int codePageOfName(std::u16string_view name) {
    if (name.empty()) return kAnsiCodePage;
    if (name.size() >= kMaxEncodingNameLength) return 0;
    // Built on the first call that gets this far; the language makes that initialization
    // thread-safe. emplace keeps the first entry, so when two pages list the same name the earlier
    // one in the table wins.
    static const std::unordered_map<std::string, int> kByName = [] {
        std::unordered_map<std::string, int> byName;
        for (const QdEncodingNames& entry : kEncodingNames) {
            const std::string_view names = entry.names;
            for (size_t start = 0; start < names.size();) {
                size_t end = names.find(' ', start);
                if (end == std::string_view::npos) end = names.size();
                byName.emplace(names.substr(start, end - start), entry.codePage);
                start = end + 1;
            }
        }
        return byName;
    }();
    std::string lowered;
    for (const char16_t c : name) {
        if (c >= 0x80) return 0;
        lowered += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    const auto found = kByName.find(lowered);
    return found == kByName.end() ? 0 : found->second;
}

// The casts to unsigned char keep bytes of 0x80 and above from being sign-extended over the other
// half: FD FF gives 0xFFFD. The caller must see to it that at + 1 is in range.
char16_t littleEndianUnit(const std::string& bytes, size_t at) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                             << 8);
}

std::u16string fromIconv(int codePage, std::string_view bytes) {
    IconvHandle converter(kIconvUtf16, iconvName(codePage));
    std::string utf16;
    const char* input = bytes.data();
    size_t length = bytes.size();
    while (length > 0) {
        const int error = converter.convert(input, length, utf16);
        if (error == 0) break;
        // An invalid sequence, or one cut off by the end.
        utf16 += "\xFD\xFF";
        // After EILSEQ one byte is skipped and the conversion tried again, so several refused
        // bytes in a row give one U+FFFD each. After another error, such as EINVAL for a sequence
        // cut off by the end, a single U+FFFD stands for all that is left.
        if (error != EILSEQ) break;
        ++input;
        --length;
    }
    std::u16string text;
    text.reserve(utf16.size() / 2);
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) text += littleEndianUnit(utf16, i);
    return text;
}

std::string toIconv(int codePage, std::u16string_view text, bool* lost) {
    std::string utf16;
    utf16.reserve(text.size() * 2);
    // Writes the low byte first whatever the host's byte order, to match kIconvUtf16.
    for (const char16_t c : text) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    IconvHandle converter(iconvName(codePage), kIconvUtf16);
    std::string out;
    const char* input = utf16.data();
    size_t length = utf16.size();
    bool substituted = false;
    while (length > 0) {
        const int error = converter.convert(input, length, out);
        if (error == 0) break;
        substituted = true;
        out += '?';
        if (error != EILSEQ) break;
        // Skip the character iconv refused: a surrogate pair whole.
        const size_t at = static_cast<size_t>(input - utf16.data()) / 2;
        // iconv leaves `input` at the refused character, so half its byte distance is the index in
        // `text`. A full pair is skipped as 4 bytes and costs one "?"; skipping only 2 would leave
        // the low half to be refused again and give a second one.
        const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 &&
                          text[at + 1] <= 0xDFFF;
        const size_t skipped = std::min(length, pair ? size_t{4} : size_t{2});
        input += skipped;
        length -= skipped;
    }
    // This must follow the last of the text: it writes whatever brings a stateful encoding back to
    // its initial state, such as the escape to ASCII that closes ISO-2022-JP text.
    const char* end = nullptr;
    size_t none = 0;
    converter.convert(end, none, out);
    // The flag is only set, not cleared, so the caller must start it at false and may carry it
    // through several conversions. A null pointer means that the caller does not ask.
    if (substituted && lost && !reportsNoLoss(codePage)) *lost = true;
    return out;
}

// Joins the bytes by shifting, so the result does not depend on the host's byte order: 20 AC with
// bigEndian and AC 20 without it both give U+20AC.
std::u16string fromUtf16Bytes(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return text;
}

std::string toUtf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::u16string fromUtf32Bytes(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 4);
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        char32_t c = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Takes the most significant byte first in both forms: indexes 0 to 3 for big-endian,
            // 3 down to 0 for little-endian.
            const auto byte = static_cast<unsigned char>(bytes[i + (bigEndian ? k : 3 - k)]);
            c = c << 8 | byte;
        }
        // Surrogate values are not characters in UTF-32, and letting them through could form a
        // false pair in the UTF-16 result.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            text += kReplacement;
        } else if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200,
            // which gives the pair D83D DE00.
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
    }
    return text;
}

// A surrogate pair joins into one code point; an unpaired surrogate becomes
// "?".
std::string toUtf32Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    bytes.reserve(text.size() * 4);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i takes the low half
            // too, so the loop does not meet it again as an unpaired surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = u'?';
        }
        for (size_t k = 0; k < 4; ++k) {
            const int shift = static_cast<int>(bigEndian ? 24 - 8 * k : 8 * k);
            bytes += static_cast<char>((c >> shift) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace

// The Unicode pages return without a question to iconv because the loops and helpers used here
// convert them. Any other page has to pass iconvConverts first, and reading and writing under an
// unknown name fall back to the same page.
int encodingCodePage(std::u16string_view name) {
    const int codePage = codePageOfName(name);
    switch (codePage) {
        case kUtf8CodePage:
        case kUtf16LECodePage:
        case kUtf16BECodePage:
        case kUtf32LECodePage:
        case kUtf32BECodePage:
            return codePage;
        default:
            return codePage != 0 && iconvConverts(codePage) ? codePage : kAnsiCodePage;
    }
}

bool isWideUnicodeEncoding(std::u16string_view name) {
    const int codePage = encodingCodePage(name);
    return codePage == kUtf16LECodePage || codePage == kUtf16BECodePage || codePage == kUtf32LECodePage ||
           codePage == kUtf32BECodePage;
}

std::u16string convertToUtf16(std::u16string_view encoding, std::string_view bytes) {
    const int codePage = encodingCodePage(encoding);
    switch (codePage) {
        case kUtf8CodePage:
            return utf16FromUtf8(bytes.data(), bytes.size());
        case kUtf16LECodePage:
        case kUtf16BECodePage:
            return fromUtf16Bytes(bytes, codePage == kUtf16BECodePage);
        case kUtf32LECodePage:
        case kUtf32BECodePage:
            return fromUtf32Bytes(bytes, codePage == kUtf32BECodePage);
        default:
            return fromIconv(codePage, bytes);
    }
}

std::string convertFromUtf16(std::u16string_view encoding, std::u16string_view text, bool* lost) {
    const int codePage = encodingCodePage(encoding);
    switch (codePage) {
        case kUtf8CodePage:
            return utf8FromUtf16(text.data(), text.size());
        case kUtf16LECodePage:
        case kUtf16BECodePage:
            return toUtf16Bytes(text, codePage == kUtf16BECodePage);
        case kUtf32LECodePage:
        case kUtf32BECodePage:
            return toUtf32Bytes(text, codePage == kUtf32BECodePage);
        default:
            // Only this path is given `lost`; the others leave the flag as it was.
            return toIconv(codePage, text, lost);
    }
}
