// Fonts built from small dictionaries laid out in memory, the configuration
// store they need, and the text they decode.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../reader/ReaderTestSupport.h"
#include "TestFiles.h"
#include "pdf/fonts/GfxFontFactory.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfDictionaryObject.h"

struct FontStoreFile {
    std::string name;
    std::string content;
};

// Creates the process-wide store once, from a configuration file of the
// given lines and the files it names, written into a folder that lives as
// long as the program; each test program has one configuration. The store
// puts the folder before file arguments, so lines name files as "/name".
inline const TemporaryFolder& useFontStore(const std::vector<std::string>& lines = {},
                                           const std::vector<FontStoreFile>& files = {}) {
    static const TemporaryFolder folder;
    static const bool ready = [&] {
        for (const FontStoreFile& file : files) writeFile(folder / file.name, file.content);
        std::string config;
        for (const std::string& line : lines) config += line + "\n";
        writeFile(folder / "qdpdfrc", config);
        QdPdfInitializeGlobalParams((folder / "qdpdfrc").c_str(), &PdfFontMapLoader::instance());
        return true;
    }();
    (void)ready;
    return folder;
}

// A few objects in memory and the fonts built from them.
class FontFixture {
public:
    void addObject(int number, const std::string& body) { document_.addObject(number, body); }
    // An unfiltered stream with a correct Length.
    void addStream(int number, const std::string& entries, const std::string& data) {
        document_.addObject(
            number, "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream");
    }
    InMemoryDocument& document() { return document_; }

    // The font of the dictionary object, as the font dictionary makes it
    // (null when its constructor failed).
    std::unique_ptr<GfxFont> font(int number, const char* tag = "F1") {
        PdfObjectValue value;
        document_.fetch(number, value);
        if (!value.isDictionary()) return nullptr;
        std::unique_ptr<GfxFont> built =
            createFontFromDictionary(&document_, PdfByteString(tag), {number, 0}, *value.dictionaryValue());
        return built && built->isOk() ? std::move(built) : nullptr;
    }

private:
    InMemoryDocument document_;
};

// What a font decodes from a whole string.
struct DecodedText {
    std::vector<uint32_t> codes;
    std::u32string text;
    std::vector<double> advances;
};

inline DecodedText decode(const GfxFont& font, const std::string& bytes) {
    DecodedText decoded;
    for (size_t at = 0; at < bytes.size();) {
        GfxFontChar c;
        const int used =
            font.getNextChar(bytes.data() + at, static_cast<int>(bytes.size() - at), c, GfxFontChar::kMaxUnits);
        if (used < 1) break;
        decoded.codes.push_back(c.code);
        for (int i = 0; i < c.unitCount; ++i) decoded.text.push_back(static_cast<char32_t>(c.units[i]));
        decoded.advances.push_back(font.getWritingMode() ? c.dy : c.dx);
        at += static_cast<size_t>(used);
    }
    return decoded;
}

// The Unicode units of one code.
inline std::u32string unicodeOf(const GfxFont& font, const std::string& code) {
    GfxFontChar c;
    font.getNextChar(code.data(), static_cast<int>(code.size()), c, GfxFontChar::kMaxUnits);
    return std::u32string(c.units.begin(), c.units.begin() + c.unitCount);
}
