// The subcommand that shows what recognition finds on a page.
#pragma once

#include <span>

// ocr FILE PAGE [--ocr-lang L] [--ocr-dpi N] [--ocr-preprocess]
// [--password PW]: the page rendered at N dpi (300 by default) and
// recognised in the languages L ("eng" by default; codes joined by "+"),
// turned upright and deskewed first with --ocr-preprocess. One block a line,
// as the converter gets them (words of a line joined into runs) before any is
// dropped:
// kind<TAB>confidence<TAB>x y w h<TAB>size<TAB>text, the box in pixels of
// the picture, the size in points.
int inspectOCR(std::span<char*> arguments);
