/*
 * Loads an XML property list with pugixml and converts its element tree into an Object. readXML
 * finds the first top-level plist element and passes its first child to parseXMLNode, which
 * chooses a converter by element name. Arrays and dictionaries call back into parseXMLNode with a
 * depth one larger. `out` is assigned only once the whole tree has been converted, so a read that
 * throws leaves it as it was.
 */
#include "foundation/plist/PlistXmlReader.h"

#include <locale.h>
#include <stdlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/plist/Plist.h"
#include "foundation/plist/PlistBase64.h"
#include "foundation/plist/PlistBuffer.h"

namespace Plist {
namespace {

bool named(const pugi::xml_node& node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

// The value of the first child: the text of <string>abc</string>.
std::string nodeText(const pugi::xml_node& node) {
    // An element without children gives an empty pugixml handle whose value is "", so an empty
    // string element reads as "" and an empty integer element as 0.
    return node.first_child().value();
}

Integer parseInteger(const std::string& text) {
    // Reading stops at the first character that is no digit, so "12abc" gives 12; values beyond 64
    // bits are clamped to the nearest limit.
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Reals are written with a point whatever locale the process has chosen.
Real parseReal(const std::string& text) {
    // glibc answers its built-in object for "C" without allocating.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (!cLocale) return std::strtod(text.c_str(), nullptr);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// Fields that the text does not give stay at 1970-01-01T00:00:00Z.
Date parseDate(const std::string& text) {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // Scanning stops at the first mismatch: "2024-05" sets year and month only and gives
    // 2024-05-01T00:00:00Z.
    std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &year, &month, &day, &hour, &minute, &second);
    Date date(0);
    date.set(month, day, year, hour, minute, second);
    return date;
}

Data parseData(const std::string& text) {
    Data bytes;
    base64Decode(text.data(), text.data() + text.size(), bytes);
    return bytes;
}

void requireDepth(int depth) {
    // Called before a container visits its children, which bounds the recursion: depths 0 to
    // kMaxNestingDepth - 1 pass.
    if (depth >= kMaxNestingDepth) throw Error("Plist: containers nested too deeply");
}

Array parseXMLArray(const pugi::xml_node& node, int depth) {
    requireDepth(depth);
    Array array;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        array.push_back(parseXMLNode(child, depth + 1));
    }
    return array;
}

}  // namespace

void readXML(const void* data, int64_t length, Object& out) {
    requireBuffer(data, length);
    pugi::xml_document document;
    // The default flags drop comments, declarations and blank text, so the sibling walks below do
    // not meet them between elements.
    const pugi::xml_parse_result result =
        document.load_buffer(data, static_cast<size_t>(length), pugi::parse_default, pugi::encoding_auto);
    if (result.status != pugi::status_ok) {
        throw Error(std::string("Plist: XML parsed with error ") + result.description());
    }
    pugi::xml_node plist;
    for (pugi::xml_node node = document.first_child(); node && !plist; node = node.next_sibling()) {
        if (named(node, "plist")) plist = node;
    }
    // Without a plist element, or with an empty one, this passes an empty handle; its name ""
    // matches no type and parseXMLNode throws.
    out = parseXMLNode(plist.first_child());
}

Object parseXMLNode(const pugi::xml_node& node, int depth) {
    if (named(node, "dict")) return parseXMLDictionary(node, depth);
    if (named(node, "array")) return parseXMLArray(node, depth);
    if (named(node, "string")) return nodeText(node);
    if (named(node, "integer")) return parseInteger(nodeText(node));
    if (named(node, "real")) return parseReal(nodeText(node));
    if (named(node, "true")) return true;
    if (named(node, "false")) return false;
    if (named(node, "data")) return parseData(nodeText(node));
    if (named(node, "date")) return parseDate(nodeText(node));
    throw Error(std::string("Plist: XML unknown node type ") + node.name());
}

Dictionary parseXMLDictionary(const pugi::xml_node& node, int depth) {
    requireDepth(depth);
    Dictionary dictionary;
    for (pugi::xml_node keyNode = node.first_child(); keyNode;) {
        if (!named(keyNode, "key")) throw Error("Plist: XML dictionary key expected but not found");
        const std::string key = nodeText(keyNode);
        const pugi::xml_node valueNode = keyNode.next_sibling();
        if (!valueNode) {
            throw Error("Plist: XML dictionary value expected for key " + key + "but not found");
        }
        // Caught here because parseXMLNode would report only an unknown node type, without saying
        // which key lacks its value.
        if (named(valueNode, "key")) {
            throw Error("Plist: XML dictionary value expected for key " + key + "but found another key node");
        }
        // A repeated key keeps its last value.
        dictionary.insert_or_assign(key, parseXMLNode(valueNode, depth + 1));
        keyNode = valueNode.next_sibling();
    }
    return dictionary;
}

}  // namespace Plist
