// PDFDocEncoding, the file format's one-byte encoding of text strings that
// carry no UTF-16 mark, and of the passwords of the older encryption
// revisions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode value of a byte; 0 for the codes the encoding leaves
// undefined (0x7F, 0x9F, 0xAD).
uint32_t pdfDocEncodingToUnicode(uint8_t byte);

// UTF-8 text in PDFDocEncoding; false when the text is not UTF-8 or holds a
// character the encoding has no code for.
bool utf8ToPdfDocEncoding(std::string_view utf8, std::string& out);
