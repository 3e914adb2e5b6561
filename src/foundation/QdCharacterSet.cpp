/*
 * Fills character sets with UTF-8 member text, either copied from another set, given by the caller
 * or taken from two built-in lists. The punctuation list is assembled from code points into one
 * shared string, and each punctuation set then receives its own copy through setMembers. That
 * method keeps the text within the fixed buffer and terminated.
 */
#include "foundation/QdCharacterSet.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdTextUtils.h"

namespace {

// Encodes one to three bytes, which covers code points up to U+FFFF; the lists below stay under
// that. U+2217, for example, becomes E2 88 97.
void appendUtf8(std::string& text, char32_t codePoint) {
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Both ends are included.
void appendRange(std::string& text, char32_t first, char32_t last) {
    for (char32_t c = first; c <= last; ++c) appendUtf8(text, c);
}

// A numbered series written with a space between its marks.
void appendSpacedRange(std::string& text, char32_t first, char32_t last) {
    for (char32_t c = first; c <= last; ++c) {
        appendUtf8(text, c);
        if (c != last) text.push_back(' ');
    }
}

void appendEach(std::string& text, std::initializer_list<char32_t> codePoints) {
    for (char32_t c : codePoints) appendUtf8(text, c);
}

// The order here is the order of the member text, which comes to 511 bytes and so fits
// kMaxMemberBytes uncut. Additions must keep it within that limit, or setMembers drops the end.
std::string buildPunctuationList() {
    debugLog("QdCharacterSet - Init()");
    std::string text;
    appendRange(text, 0x21, 0x2A);
    appendUtf8(text, 0x2217);
    // The ASCII ranges leave out digits and letters, which lie in the gaps between them.
    appendRange(text, 0x2B, 0x2F);
    appendRange(text, 0x3A, 0x40);
    appendRange(text, 0x5B, 0x60);
    appendRange(text, 0x7B, 0x7E);
    appendEach(text, {0x27A2, 0x221E, 0x2713, 0x00D7, 0x2717});
    // The separators written by the spaced series are what make the space itself a member of the
    // set.
    appendSpacedRange(text, 0x2460, 0x2469);
    appendSpacedRange(text, 0x2488, 0x2491);
    appendSpacedRange(text, 0x24F5, 0x24FE);
    appendSpacedRange(text, 0x3220, 0x3229);
    appendSpacedRange(text, 0x24B6, 0x24CF);
    appendSpacedRange(text, 0x2160, 0x216B);
    appendEach(text, {0xFF0C, 0x3002, 0xFF01, 0xFF1F, 0xFF1B, 0xFF1A, 0x201C, 0x201D, 0x2018, 0x2019,
                      0x3010, 0x3011, 0xFF08, 0xFF09, 0x300C, 0x300D, 0x300E, 0x300F, 0x3014, 0x3015,
                      0xFF3B, 0xFF3D, 0xFF5B, 0xFF5D, 0x300A, 0x300B, 0x3008, 0x3009, 0xFF1C, 0xFF1E});
    appendRange(text, 0x3016, 0x301B);
    appendEach(text, {0x2192, 0x2191, 0x2193, 0x2190, 0x2194, 0x2195, 0x2026, 0x2014});
    appendEach(text, {0xF076, 0xF06E, 0x25C6, 0x30FB, 0xF0D8, 0x25CF, 0x203A, 0xF075});
    return text;
}

// Built once, on first use, and only read afterwards.
const std::string& punctuationList() {
    // A local static is initialised under the language's own guard, so threads that arrive
    // together still build one list.
    static const std::string list = buildPunctuationList();
    return list;
}

}  // namespace

QdCharacterSet::QdCharacterSet() {
    debugLog("QdCharacterSet QdCharacterSet()");
}

QdCharacterSet::~QdCharacterSet() {
    debugLog("QdCharacterSet ~QdCharacterSet()");
}

QdCharacterSet* QdCharacterSet::initWithCharacterSet(const QdCharacterSet* other) {
    // Without a source the set stays as it was, which for a new one means empty and not inverted.
    if (!other) return this;
    inverted = other->inverted;
    // Copies the whole buffer, terminator included, so no length is needed.
    memcpy(members, other->members, sizeof members);
    return this;
}

QdCharacterSet* QdCharacterSet::whitespaceCharacterSet() {
    debugLog("QdCharacterSet - whitespaceCharacterSet(includeNewlines, includeUTF8)");
    auto* set = new QdCharacterSet;
    set->setMembers(" \t\n\r\v\f");
    return qdAutorelease(set);
}

QdCharacterSet* QdCharacterSet::punctuationCharacterSet() {
    auto* set = new QdCharacterSet;
    set->setMembers(punctuationList().c_str());
    return qdAutorelease(set);
}

void QdCharacterSet::setMembers(const char* utf8) {
    // Looks at no more than one byte past the limit, enough to tell that a text is too long
    // without scanning all of it. Null counts as empty text.
    const size_t length = utf8 ? utf8PrefixLength(utf8, strnlen(utf8, kMaxMemberBytes + 1), kMaxMemberBytes) : 0;
    if (length > 0) memcpy(members, utf8, length);
    // The buffer has one byte beyond kMaxMemberBytes, so the terminator fits even after a text of
    // full length.
    members[length] = '\0';
}

QdObject* QdCharacterSet::copy() const {
    auto* set = (new QdCharacterSet)->initWithCharacterSet(this);
    // initWithCharacterSet leaves the tag alone, so it is carried over here. Unlike the two
    // built-in sets, the copy is returned without being autoreleased.
    set->tag = tag;
    return set;
}

const char* QdCharacterSet::className() const {
    return "QdCharacterSet";
}
