// The subcommand that shows a page's annotations as the page drawing reads
// them.
#pragma once

#include <span>

// annots FILE PAGE [--password PW]: a tab-separated line per usable
// annotation of the page, in order: index, object number (-1 when direct),
// subtype, rectangle [xMin yMin xMax yMax], flags, drawn (1 when the flags
// and optional content let the screen drawing draw it), appearance (1 when
// it has a normal appearance stream, generated ones included), border (type
// and width), and a Link's destination or action as the outline subcommand
// writes one ("-" for none and for other annotations).
int inspectAnnotations(std::span<char*> arguments);
