// The XML form: a "plist" element around one value element.
#pragma once

#include <pugixml.hpp>

#include "foundation/plist/PlistObject.h"

namespace Plist {

// One value element; depth is the number of containers around it.
Object parseXMLNode(const pugi::xml_node& node, int depth = 0);
// The key and value pairs of a "dict" element.
Dictionary parseXMLDictionary(const pugi::xml_node& node, int depth = 0);

}  // namespace Plist
