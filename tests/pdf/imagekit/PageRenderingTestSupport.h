// One-page PDF files for the page rendering tests.
#pragma once

#include <string>

#include "PdfFileBuilder.h"

// A page of the media box (four numbers) drawing the content in black, with
// further entries of the page dictionary (/Rotate, /CropBox, /Resources).
inline std::string onePageDocument(const std::string& mediaBox, const std::string& content,
                                   const std::string& pageEntries = "") {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents 4 0 R " + pageEntries + ">>");
    builder.addStream(4, "", content);
    builder.addXRefTable("/Size 5 /Root 1 0 R");
    return builder.bytes();
}

// A Letter page with a black 100-point square in its top left corner.
inline std::string cornerSquareDocument() {
    return onePageDocument("0 0 612 792", "0 692 100 100 re f");
}
