// The subcommands that show what the page scanner reports of a page.
#pragma once

#include <span>

// chars FILE PAGE [--no-annotations] [--password PW]: every character
// report with its text, its origin in the page's user space, its advance in
// text space, the font's name and substitute, size, render mode, fill colour
// and whether an annotation's appearance drew it ("annot 1"). The
// annotations are drawn as the converter draws them unless left out.
int inspectChars(std::span<char*> arguments);

// paths FILE PAGE [--no-annotations] [--password PW]: every path report (plain and pattern
// paints) with its bounding box in the page's user space, its paints, their
// colours and the line width; and every shading fill.
int inspectPaths(std::span<char*> arguments);
