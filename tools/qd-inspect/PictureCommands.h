// The subcommand that shows the pictures a .docx conversion makes of a page.
#pragma once

#include <span>

// pictures FILE PAGE [--no-shapes-to-images] [--no-merge-images]
// [--password PW]: converts the page as a .docx conversion does (the page
// parser with the default options, through the page's layout, with a work
// folder of its own so that shapes become images and media are saved) and
// prints the page's image and path runs after layout, images first, one
// tab-separated line each: CLASS (image or path), KIND (the path's kind name,
// "image" for images), X, Y, W and H (the box in page points), Z (the
// z-index), WRAP (5 behind the text, 6 in front of it), ANCHOR (paragraph, or
// page for a picture placed from the page's top) and FILE (the image file's
// name, "-" for paths). The two switches turn the Word options off as they do
// on verdocta-convert's command line.
int inspectPictures(std::span<char*> arguments);
