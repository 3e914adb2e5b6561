// cmap-export FOLDER: writes the CMaps built into libmupdf, the
// cidToUnicode files and UCS2 ToUnicode CMaps made from them and the
// cmapfile naming them into FOLDER, in the text formats that the PDF reader
// parses.
#include <cstdio>

#include "CMapExporter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cmap-export FOLDER\n");
        return 2;
    }
    try {
        CMapExporter exporter(argv[1]);
        const uintmax_t bytes = exporter.exportAll(predefinedCollections());
        std::printf("cmap-export: %ju bytes written into %s\n", bytes, argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cmap-export: %s\n", error.what());
        return 1;
    }
    return 0;
}
