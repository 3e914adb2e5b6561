// Writes the CMaps built into libmupdf for the predefined character
// collections, and a cidToUnicode file and a ToUnicode CMap per collection
// made from its UCS2 CMap, in the reader's text formats, with the cmapfile
// that names them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CMapText.h"
#include "MuPdfCMapLoader.h"
#include "PredefinedCollections.h"

class CMapExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CMapExporter {
public:
    // Throws CMapExportError when libmupdf cannot be set up.
    explicit CMapExporter(std::filesystem::path folder);

    // Writes every file of every collection and then the cmapfile; throws
    // CMapExportError on the first CMap that is missing or file that cannot
    // be written. Answers the number of bytes written.
    uintmax_t exportAll(const std::vector<CharacterCollection>& collections);

private:
    struct ContextDeleter {
        void operator()(fz_context* ctx) const { cmapExportDropContext(ctx); }
    };
    struct CMapDeleter {
        fz_context* ctx;
        void operator()(pdf_cmap* cmap) const { cmapExportDropCMap(ctx, cmap); }
    };
    using CMapHandle = std::unique_ptr<pdf_cmap, CMapDeleter>;

    CMapHandle load(const std::string& name);
    CMapDescription describe(const CharacterCollection& collection, const char* name);
    std::vector<uint32_t> unicodeByCid(const char* ucs2CMap);
    uintmax_t write(const std::filesystem::path& relative, const std::string& text);
    std::string configurationText(const std::vector<CharacterCollection>& collections) const;

    std::filesystem::path folder_;
    std::unique_ptr<fz_context, ContextDeleter> context_;
};
