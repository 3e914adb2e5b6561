/*
 * Builds in-memory indexes from the two embedded property lists and answers font-name lookups from
 * them. A lookup first filters the name, then fetches its index through an accessor that parses
 * the text under a once flag, and then searches: a hash lookup for the catalogue, a linear scan
 * for the replacements. The indexes hold their own copies of the names, so the parsed dictionaries
 * can be dropped as soon as indexing ends. Nothing changes an index after its first build, which
 * is what lets the lookups hold plain references without a lock.
 */
#include "pdf/fonts/FontBook.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdString.h"
#include "foundation/plist/Plist.h"
#include "pdf/fonts/FontBookText.h"

namespace {

// Every Full, Word and PostScript name of the catalogue mapped to its face's
// Full name. Built by walking families and faces in byte order, the first
// face to bring a name keeping it, so one lookup answers what a walk over
// all faces would.
using StandardNames = std::unordered_map<std::string, std::string>;

// Both spellings are stored so that the loose form is worked out once, while indexing, and not on
// each lookup. "CMBX-12" is kept as itself and as "cmbx 12".
struct ReplacedName {
    std::string exact;
    // Lower-cased, with "_", "-", ",", "+" and "@" made blanks.
    std::string loose;
};

struct Replacement {
    std::string name;
    std::vector<ReplacedName> replacedNames;
};

// Changes only the bytes A to Z, whatever the locale. Bytes of multi-byte UTF-8 characters lie
// above that range, so they pass through and the length stays the same.
std::string asciiLowercase(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; });
    return lowered;
}

// Each separator becomes one blank and none is dropped, so "Foo-Bar,Bold" gives "foo bar bold".
std::string looseForm(std::string_view name) {
    std::string loose = asciiLowercase(name);
    std::replace_if(
        loose.begin(), loose.end(),
        [](char byte) { return byte == '_' || byte == '-' || byte == ',' || byte == '+' || byte == '@'; }, ' ');
    return loose;
}

// The view owns nothing: use it only while the string it was taken from is alive and unchanged.
std::string_view bytesOf(const QdString* text) {
    return {text->UTF8String(), static_cast<size_t>(text->byteLength())};
}

// Keeps out null names, one-character names and the "Null" that the page
// scanner gives a font without any name.
bool isLookupName(const QdString* fontName, const char* lookup) {
    // The null test has to come before length(). Very short names are kept out because the
    // replacement search matches substrings, where a single letter would occur in almost any
    // listed name.
    if (!fontName || fontName->length() < 2) {
        debugLog("%s, Error, srcFontNameA is null", lookup);
        return false;
    }
    if (asciiLowercase(bytesOf(fontName)).find("null") != std::string::npos) {
        debugLog("Error, srcFontNameA is null");
        return false;
    }
    return true;
}

// The name without a subset tag: six capital letters and "+".
std::string_view withoutSubsetTag(std::string_view name) {
    // The size test comes first, so that index 6 and the six-letter range exist. It also asks for
    // at least one character after the "+": "ABCDEF+" alone has size 7 and is returned whole.
    const bool tagged = name.size() > 7 && name[6] == '+' && std::all_of(name.begin(), name.begin() + 6, [](char byte) {
                            return byte >= 'A' && byte <= 'Z';
                        });
    return tagged ? name.substr(7) : name;
}

Plist::Dictionary readList(const char* text, size_t length) {
    Plist::Dictionary list;
    if (length > 0) Plist::readDictionaryFromBuffer(text, static_cast<int64_t>(length), list);
    return list;
}

// Null stands both for a missing key and for a value that is not a string, so callers need a
// single test. The pointer leads into the record and lives no longer than it.
const std::string* stringValue(const Plist::Dictionary& record, const char* key) {
    const auto found = record.find(key);
    return found == record.end() ? nullptr : Plist::objectCast<Plist::String>(&found->second);
}

void addFaceNames(const Plist::Dictionary& record, StandardNames& names) {
    const std::string* fullName = stringValue(record, "Full name");
    // Without a Full name there is nothing to map the other names to, so the face adds no entry.
    if (!fullName) return;
    for (const char* key : {"Full name", "Word name", "PostScript name"}) {
        // emplace leaves an existing key alone, which is how the first face keeps a name; an
        // assignment here would let the last one win.
        if (const std::string* name = stringValue(record, key)) names.emplace(*name, *fullName);
    }
}

StandardNames indexFontBook(const Plist::Dictionary& book) {
    StandardNames names;
    for (const auto& [family, faces] : book) {
        const auto* faceRecords = Plist::objectCast<Plist::Dictionary>(&faces);
        if (!faceRecords) continue;
        for (const auto& [postScriptName, face] : *faceRecords) {
            if (const auto* record = Plist::objectCast<Plist::Dictionary>(&face)) addFaceNames(*record, names);
        }
    }
    return names;
}

// Entries of an unexpected type are passed over singly, so one odd value does not cost the rest of
// the list. The dictionary's order is kept in the vector, and the search depends on it.
std::vector<Replacement> indexReplacements(const Plist::Dictionary& list) {
    std::vector<Replacement> replacements;
    for (const auto& [name, value] : list) {
        const auto* sources = Plist::objectCast<Plist::Array>(&value);
        if (!sources) continue;
        Replacement replacement{name, {}};
        for (const Plist::Object& source : *sources) {
            if (const auto* sourceName = Plist::objectCast<Plist::String>(&source)) {
                replacement.replacedNames.push_back({*sourceName, looseForm(*sourceName)});
            }
        }
        replacements.push_back(std::move(replacement));
    }
    return replacements;
}

const StandardNames& standardNames() {
    static std::once_flag once;
    static StandardNames names;
    // Threads arriving during the first build wait here until it is done. If the build throws, the
    // flag stays unset and the next caller tries again.
    std::call_once(once, [] {
        debugLog("Init static _qd_fontBook_");
        names = indexFontBook(readList(kFontBookPlistText, kFontBookPlistTextLength));
    });
    return names;
}

const std::vector<Replacement>& replacements() {
    static std::once_flag once;
    static std::vector<Replacement> list;
    std::call_once(once, [] {
        debugLog("Init static _qd_fontBook_replace");
        list = indexReplacements(readList(kFontBookReplacePlistText, kFontBookReplacePlistTextLength));
    });
    return list;
}

// The exact test is needed for names with separators: "Foo-Bar" has the loose form "foo bar",
// which does not occur in "foo-bar". The substring test runs both ways: "ABCDEF+CMBX12" contains
// "cmbx12", which is why no subset tag is cut off beforehand, and "arial" occurs in "arial bold".
bool replaces(const ReplacedName& replaced, std::string_view name, const std::string& lowerName) {
    if (replaced.exact == name) return true;
    return lowerName.find(replaced.loose) != std::string::npos || replaced.loose.find(lowerName) != std::string::npos;
}

QdString* newString(const std::string& text) {
    return (new QdString)->initWithBytes(static_cast<int32_t>(text.size()), text.data());
}

}  // namespace

QdString* FontBook_FindStandardNameByFontName(const QdString* fontName) {
    if (!isLookupName(fontName, "FontBook_FindStandardNameByFontName")) return nullptr;
    const StandardNames& names = standardNames();
    if (names.empty()) {
        debugLog("Error, FontBook.plist is empty!");
        return nullptr;
    }
    const auto found = names.find(std::string(withoutSubsetTag(bytesOf(fontName))));
    return found == names.end() ? nullptr : newString(found->second);
}

QdString* FontBookReplace_FindReplaceNameByFontName(const QdString* fontName) {
    if (!isLookupName(fontName, "FontBookReplace_FindReplaceNameByFontName")) return nullptr;
    const std::vector<Replacement>& list = replacements();
    if (list.empty()) {
        debugLog("Error, FontBook_Replace.plist is empty!");
        return nullptr;
    }
    const std::string_view name = bytesOf(fontName);
    const std::string lowerName = asciiLowercase(name);
    // The first hit of any sort ends the search, so a substring match in an earlier replacement
    // wins over an exact name in a later one. Reordering the list can therefore change answers.
    for (const Replacement& replacement : list) {
        for (const ReplacedName& replaced : replacement.replacedNames) {
            if (replaces(replaced, name, lowerName)) {
                debugLog("FontBookReplace_FindReplaceNameByFontName: %s -> %s", fontName->UTF8String(),
                         replacement.name.c_str());
                return newString(replacement.name);
            }
        }
    }
    debugLog("FontBookReplace_FindReplaceNameByFontName: %s, none", fontName->UTF8String());
    return nullptr;
}
