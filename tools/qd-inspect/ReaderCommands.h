// The subcommands that read a PDF file through the reader: its pages, one
// object, one stream's decoded bytes.
#pragma once

#include <span>

// pages FILE [--password PW]: the open result, the page count and each
// page's media box, crop box and rotation.
int inspectPages(std::span<char*> arguments);
// object FILE NUM [--password PW]: the object in PDF-like syntax.
int inspectObject(std::span<char*> arguments);
// stream FILE NUM [--password PW]: the stream's decoded bytes on standard output.
int inspectStream(std::span<char*> arguments);
