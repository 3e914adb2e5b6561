/*
 * Turns the dictionaries, arrays and names behind PDF links into action objects. parseAction()
 * picks a class by the "S" entry, and the constructor of that class reads its own entries and
 * leaves members unset on bad input. The isOk() test at the end then turns an incomplete object
 * into null, so callers get either a usable action or none. Both go-to classes share
 * readDestination(), which hands arrays to PdfLinkDestination to read the page, then the kind,
 * then the positions. File names are rewritten by getFileSpecName() and URIs by completeUri().
 */
#include "pdf/reader/LinkAction.h"

#include <climits>
#include <cstring>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

// Counts include the page and the kind, so FitR with its four positions needs 6. XYZ needs only 2
// because its positions may be missing. The order must follow the enum, whose value is the index.
constexpr int kMinimumItems[] = {2, 2, 3, 3, 6, 2, 3, 3};  // by PdfLinkDestination::Kind

struct DestinationKindName {
    const char* name;
    PdfLinkDestination::Kind kind;
};

// Searched by name, so the order is free here, unlike in kMinimumItems.
constexpr DestinationKindName kDestinationKinds[] = {
    {"XYZ", PdfLinkDestination::Kind::XYZ},     {"Fit", PdfLinkDestination::Kind::Fit},
    {"FitH", PdfLinkDestination::Kind::FitH},   {"FitV", PdfLinkDestination::Kind::FitV},
    {"FitR", PdfLinkDestination::Kind::FitR},   {"FitB", PdfLinkDestination::Kind::FitB},
    {"FitBH", PdfLinkDestination::Kind::FitBH}, {"FitBV", PdfLinkDestination::Kind::FitBV},
};

std::unique_ptr<PdfByteString> copyOf(const PdfByteString* text) {
    // Null in gives null out, so an optional entry can be copied without a test.
    return text ? std::make_unique<PdfByteString>(*text) : nullptr;
}

// A named destination from a Name or String, or an explicit one, kept only
// when it is ok, from an Array; anything else is reported.
void readDestination(const PdfObjectValue& value, std::unique_ptr<PdfLinkDestination>& destination,
                     std::unique_ptr<PdfByteString>& name) {
    if (value.isName()) {
        name = std::make_unique<PdfByteString>(value.nameValue());
    } else if (value.isString()) {
        name = copyOf(value.stringValue());
    } else if (const PdfArrayObject* array = value.arrayValue()) {
        destination = std::make_unique<PdfLinkDestination>();
        destination->initWithArray(*array);
        // The array reader has already reported the fault. Dropping the object leaves both outputs
        // null, which is what the isOk() of the actions looks at.
        if (!destination->isOk()) destination.reset();
    } else {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Illegal annotation destination");
    }
}

// The conversion of a slash-separated path: each "/" a backslash, and a
// backslash that escapes a "/" dropped.
void appendWindowsSeparators(PdfByteString& out, const char* path, int length) {
    // For example, "a\/b/c" becomes "a/b\c". A backslash before anything else, or at the very end,
    // is kept.
    for (int i = 0; i < length; ++i) {
        if (path[i] == '\\' && i + 1 < length && path[i + 1] == '/') {
            out.appendChar('/');
            ++i;
        } else {
            out.appendChar(path[i] == '/' ? '\\' : path[i]);
        }
    }
}

bool isAsciiLetter(char c) {
    // Plain ranges do not depend on the locale, and a negative char just fails them, where
    // isalpha() would be undefined.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

void PdfLinkDestination::initWithArray(const PdfArrayObject& array) {
    // Set to true only by the last step, so each early return leaves the destination not ok.
    ok_ = false;
    if (array.count() < 2) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Annotation destination array is too short");
        return;
    }
    PdfObjectValue page;
    // Read raw so that an indirect page stays a reference: readPage() needs its object number, not
    // the page dictionary.
    array.rawItemAt(0, page);
    if (!readPage(page)) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Bad annotation destination");
        return;
    }
    ok_ = readKindAndPositions(array);
}

// Page numbers are 1-based: an index whose successor is not an int names no
// page.
bool PdfLinkDestination::readPage(const PdfObjectValue& page) {
    if (page.isInteger()) {
        if (page.integerValue() < 0 || page.integerValue() == INT_MAX) return false;
        pageIsReference_ = false;
        // Index 0 is page 1. The test above keeps the addition from overflowing.
        pageNumber_ = page.integerValue() + 1;
        return true;
    }
    if (page.isRef()) {
        pageIsReference_ = true;
        pageReference_ = {page.refNumber(), page.refGeneration()};
        return true;
    }
    return false;
}

bool PdfLinkDestination::readKindAndPositions(const PdfArrayObject& array) {
    PdfObjectValue kindName;
    array.itemAt(1, kindName);
    const DestinationKindName* found = nullptr;
    if (kindName.isName()) {
        for (const DestinationKindName& candidate : kDestinationKinds) {
            if (!strcmp(candidate.name, kindName.nameValue())) found = &candidate;
        }
    }
    if (!found) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Unknown annotation destination type");
        return false;
    }
    kind_ = found->kind;
    // Can be checked only once the kind is known: [page /FitR 0 0 100] has 5 items and fails,
    // while [page /Fit] has the 2 it needs.
    if (array.count() < kMinimumItems[static_cast<int>(kind_)]) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Annotation destination array is too short");
        return false;
    }
    switch (kind_) {
        case Kind::XYZ:
            return readXYZ(array);
        case Kind::Fit:
        case Kind::FitB:
            return true;
        case Kind::FitH:
        case Kind::FitBH:
            return readFitPositions(array, {{&top_, &changeTop_}});
        case Kind::FitV:
        case Kind::FitBV:
            return readFitPositions(array, {{&left_, &changeLeft_}});
        case Kind::FitR:
            // Bottom and right have no flag. When Null they keep their old value, 0 in a fresh
            // object, which looks the same as a given 0.
            return readFitPositions(
                array, {{&left_, &changeLeft_}, {&bottom_, nullptr}, {&right_, nullptr}, {&top_, &changeTop_}});
    }
    return false;
}

// Each of left, top and zoom may be missing or Null (left as it is), but a
// position of another kind spoils the destination.
bool PdfLinkDestination::readXYZ(const PdfArrayObject& array) {
    const Position positions[] = {{&left_, &changeLeft_}, {&top_, &changeTop_}, {&zoom_, &changeZoom_}};
    int index = 2;
    // [page /XYZ 72 null 2] sets left to 72 and zoom to 2 and marks top as unchanged. [page /XYZ]
    // marks all three as unchanged.
    for (const Position& position : positions) {
        PdfObjectValue item;
        array.itemAt(index++, item);  // Null past the end
        if (item.isNumber()) {
            *position.value = item.numberValue();
            *position.change = true;
        } else if (item.isNull()) {
            *position.change = false;
        } else {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Bad annotation destination position");
            return false;
        }
    }
    return true;
}

// A position of the wrong kind makes the destination a plain Fit, which
// still shows the page.
bool PdfLinkDestination::readFitPositions(const PdfArrayObject& array, std::initializer_list<Position> positions) {
    int index = 2;
    for (const Position& position : positions) {
        PdfObjectValue item;
        array.itemAt(index++, item);
        if (item.isNumber()) {
            *position.value = item.numberValue();
            if (position.change) *position.change = true;
        } else if (item.isNull()) {
            if (position.change) *position.change = false;
        } else {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Bad annotation destination position");
            // Positions read before the bad one keep their values and flags, so kind() decides
            // which of them mean anything. Returning true keeps the destination ok.
            kind_ = Kind::Fit;
            return true;
        }
    }
    return true;
}

std::unique_ptr<LinkAction> LinkAction::parseAction(const PdfObjectValue& action, const PdfByteString* baseUri) {
    const PdfDictionaryObject* dictionary = action.dictionaryValue();
    PdfObjectValue type;
    // An action that is no dictionary leaves the type Null and fails the same test as one without
    // "S". Past that test the dictionary is known to exist, so the branches use it unchecked.
    if (dictionary) dictionary->valueForKey("S", type);
    if (!type.isName()) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Bad annotation action");
        return nullptr;
    }
    std::unique_ptr<LinkAction> parsed;
    if (type.isName("GoTo")) {
        PdfObjectValue destination;
        dictionary->valueForKey("D", destination);
        parsed = std::make_unique<LinkGoTo>(destination);
    } else if (type.isName("GoToR")) {
        PdfObjectValue file;
        PdfObjectValue destination;
        dictionary->valueForKey("F", file);
        dictionary->valueForKey("D", destination);
        parsed = std::make_unique<LinkGoToR>(file, destination);
    } else if (type.isName("Launch")) {
        parsed = std::make_unique<LinkLaunch>(*dictionary);
    } else if (type.isName("URI")) {
        PdfObjectValue uri;
        dictionary->valueForKey("URI", uri);
        parsed = std::make_unique<LinkURI>(uri, baseUri);
    } else if (type.isName("Named")) {
        PdfObjectValue name;
        dictionary->valueForKey("N", name);
        parsed = std::make_unique<LinkNamed>(name);
    } else if (type.isName("Movie")) {
        parsed = std::make_unique<LinkMovie>(*dictionary);
    } else {
        // An unfamiliar type is not an error: the caller gets an object that carries the type's
        // name.
        parsed = std::make_unique<LinkUnknown>(type.nameValue());
    }
    if (!parsed->isOk()) return nullptr;
    return parsed;
}

std::unique_ptr<LinkAction> LinkAction::parseDestination(const PdfObjectValue& destination) {
    auto goTo = std::make_unique<LinkGoTo>(destination);
    if (!goTo->isOk()) return nullptr;
    return goTo;
}

std::unique_ptr<PdfByteString> LinkAction::getFileSpecName(const PdfObjectValue& fileSpec) {
    const PdfByteString* name = fileSpec.stringValue();
    // Declared out here because name may point to the string this value holds, which is needed
    // until the conversion is done.
    PdfObjectValue entry;
    if (const PdfDictionaryObject* dictionary = fileSpec.dictionaryValue()) {
        dictionary->valueForKey("DOS", entry);
        // A "DOS" string wins; "F" is looked at only without one.
        if (!entry.isString()) dictionary->valueForKey("F", entry);
        name = entry.stringValue();
    }
    if (!name) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Illegal file spec in link");
        return nullptr;
    }
    const char* path = name->data();
    const int length = name->length();
    auto converted = std::make_unique<PdfByteString>();
    if (length == 1 && path[0] == '/') {
        // Kept as it is; the next branch would turn it into a backslash.
        converted->appendChar('/');
    } else if (length < 2 || path[0] != '/') {
        // A relative path: "dir/a.pdf" becomes "dir\a.pdf". An empty name also comes here and
        // gives an empty result, not null.
        appendWindowsSeparators(*converted, path, length);
    } else if (path[1] == '/') {
        // "//x" is "\x": the second slash stands for the backslash.
        appendWindowsSeparators(*converted, path + 1, length - 1);
    } else if (isAsciiLetter(path[1]) && (length == 2 || path[2] == '/')) {
        // A single letter between slashes is a drive: "/c/dir/a.pdf" becomes "c:\dir\a.pdf" and
        // "/c" becomes "c:". "/cd/x" fails the test and is taken as a network path, "\\cd\x".
        converted->appendChar(path[1]).appendChar(':');
        appendWindowsSeparators(*converted, path + 2, length - 2);
    } else {
        // "/server/share/..." is the network path "\\server\share\...".
        converted->appendCString("\\\\");
        appendWindowsSeparators(*converted, path + 1, length - 1);
    }
    return converted;
}

PdfByteString LinkAction::completeUri(const PdfByteString& uri, const PdfByteString* baseUri) {
    const char* text = uri.data();
    const char* colon = static_cast<const char*>(memchr(text, ':', static_cast<size_t>(uri.length())));
    const char* slash = static_cast<const char*>(memchr(text, '/', static_cast<size_t>(uri.length())));
    // A colon before the first slash ends a scheme, so the URI is already absolute. In "a/b:c" the
    // slash comes first and the URI counts as relative.
    if (colon && (!slash || colon < slash)) return uri;
    // Tested before the base, so that a bare host is not joined to it as if it were a relative
    // path.
    if (uri.compareToCStringN("www.", 4) == 0) return PdfByteString("http://").appendString(uri);
    if (!baseUri || baseUri->length() == 0) return uri;
    PdfByteString joined(*baseUri);
    const char last = baseUri->data()[baseUri->length() - 1];
    // Leaves exactly one slash at the seam: "base" with "x", and "base/" with "/x", both give
    // "base/x". A base ending in "?" takes the text directly, as in "base?x". The join is purely
    // textual, so ".." segments stay as written.
    if (last != '/' && last != '?') joined.appendChar('/');
    if (uri.length() > 0 && text[0] == '/') return joined.appendString(PdfByteString(uri, 1, uri.length() - 1));
    return joined.appendString(uri);
}

LinkGoTo::LinkGoTo(const PdfObjectValue& destination) {
    readDestination(destination, destination_, namedDestination_);
}

LinkGoToR::LinkGoToR(const PdfObjectValue& file, const PdfObjectValue& destination) {
    fileName_ = getFileSpecName(file);
    // Read even when the file was bad, so faults in both entries are reported. isOk() needs both.
    readDestination(destination, destination_, namedDestination_);
}

// A file given only for Windows comes with its parameters in a Win dictionary.
LinkLaunch::LinkLaunch(const PdfDictionaryObject& action) {
    PdfObjectValue file;
    action.valueForKey("F", file);
    // Any "F" that is not Null settles the matter: a malformed one is reported and "Win" is not
    // tried in its place.
    if (!file.isNull()) {
        fileName_ = getFileSpecName(file);
        return;
    }
    PdfObjectValue windows;
    action.valueForKey("Win", windows);
    const PdfDictionaryObject* launch = windows.dictionaryValue();
    PdfObjectValue windowsFile;
    if (launch) launch->valueForKey("F", windowsFile);
    // Also true when there is no "Win" dictionary, since the value is then still Null. Past this
    // test launch cannot be null.
    if (!windowsFile.isString()) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Bad launch-type link action");
        return;
    }
    // Copied as written, without the separator conversion that getFileSpecName() applies.
    fileName_ = copyOf(windowsFile.stringValue());
    PdfObjectValue parameters;
    launch->valueForKey("P", parameters);
    // Parameters are optional: without a string here they stay null and the action is still ok.
    parameters_ = copyOf(parameters.stringValue());
}

LinkURI::LinkURI(const PdfObjectValue& uri, const PdfByteString* baseUri) {
    if (!uri.isString()) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Illegal URI-type link");
        return;
    }
    uri_ = std::make_unique<PdfByteString>(completeUri(*uri.stringValue(), baseUri));
}

LinkNamed::LinkNamed(const PdfObjectValue& name) {
    // Any other kind of value is not reported; name_ stays null and parseAction() returns null.
    if (name.isName()) name_ = std::make_unique<PdfByteString>(name.nameValue());
}

LinkMovie::LinkMovie(const PdfDictionaryObject& action) {
    PdfObjectValue annotation;
    // Read raw because the reference itself is the result; a resolved value would no longer tell
    // which object it was. When it is found, the title is not read.
    action.rawValueForKey("Annot", annotation);
    if (annotation.isRef()) {
        annotationReference_ = {annotation.refNumber(), annotation.refGeneration()};
        return;
    }
    PdfObjectValue title;
    action.valueForKey("T", title);
    if (title.isString()) {
        title_ = copyOf(title.stringValue());
        return;
    }
    // Also reached when the keys exist but hold the wrong kinds: "Annot" must be a reference and
    // "T" a string.
    reportPdfError(PdfErrorCategory::SyntaxError, -1, "Movie action is missing both the Annot and T keys");
}

LinkUnknown::LinkUnknown(const char* type) {
    if (type) type_ = std::make_unique<PdfByteString>(type);
}
