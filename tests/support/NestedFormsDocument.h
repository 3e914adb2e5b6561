// A one-page PDF of forms that draw forms, the heaviest small drawing the
// bounds of a conversion and of a page render are tried on: each level a
// transparency group of one unit drawing the next level four times at half
// its size, twelve levels deep, so four million squares at the bottom.
#pragma once

#include <string>

#include "PdfFileBuilder.h"

// The top form is drawn `size` points wide at (x, y); a non-empty `title`
// is also written above it in Helvetica.
inline std::string nestedFormsDocument(int size, int x, int y, const std::string& title = "") {
    constexpr int kDepth = 12;
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    const std::string font = title.empty() ? "" : " /Font <</F1 5 0 R>>";
    builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</XObject <</F 10 0 R>>" +
                             font + ">> /Contents 4 0 R>>");
    std::string content = "q " + std::to_string(size) + " 0 0 " + std::to_string(size) + " " + std::to_string(x) + " " +
                          std::to_string(y) + " cm /F Do Q";
    if (!title.empty()) content += " BT /F1 24 Tf 72 720 Td (" + title + ") Tj ET";
    builder.addStream(4, "", content);
    if (!title.empty()) {
        builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    }
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group <</S /Transparency>>";
    for (int level = 0; level < kDepth; ++level) {
        const int object = 10 + level;
        if (level == kDepth - 1) {
            builder.addStream(object, form, "0 0 1 rg 0 0 1 1 re f");
            continue;
        }
        builder.addStream(object, form + " /Resources <</XObject <</F " + std::to_string(object + 1) + " 0 R>>>>",
                          "q .5 0 0 .5 0 0 cm /F Do Q q .5 0 0 .5 .5 0 cm /F Do Q "
                          "q .5 0 0 .5 0 .5 cm /F Do Q q .5 0 0 .5 .5 .5 cm /F Do Q");
    }
    builder.addXRefTable("/Size " + std::to_string(10 + kDepth) + " /Root 1 0 R");
    return builder.bytes();
}
