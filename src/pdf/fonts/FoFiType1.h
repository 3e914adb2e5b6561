// Reader of an embedded Type 1 font program (PFA text, or PFB segments that
// it unwraps): the font's name, its built-in encoding and its matrix, taken
// from the clear-text part on first use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/FoFiBase.h"

class FoFiType1 : public FoFiBase {
public:
    // Borrows the bytes of a PFA file; a PFB file is unwrapped into a copy.
    static std::unique_ptr<FoFiType1> fromBytes(const uint8_t* bytes, int length);

    // Null when the file names none.
    const char* fontName();
    // 256 glyph names, null where a code has none; null when the file gives
    // no encoding.
    const char* const* encodingNames();
    // [0.001 0 0 0.001 0 0] unless the file gives another.
    const std::array<double, 6>& fontMatrix();

private:
    FoFiType1(const uint8_t* bytes, int length);
    explicit FoFiType1(std::vector<uint8_t> unwrapped);

    static std::vector<uint8_t> unwrapPFB(const uint8_t* bytes, int length);
    void parse();
    // The start of the line after the one at pos; −1 at the end of the data.
    int nextLine(int pos) const;
    std::string_view lineAt(int pos) const;
    void readFontName(std::string_view line);
    void readFontMatrix(std::string_view line);
    // Reads the "dup code /name put" lines after pos; the line where they end.
    int readEncodingArray(int pos);
    void readEncodingGroups(std::string_view line);

    bool parsed_ = false;
    std::optional<std::string> name_;
    bool matrixRead_ = false;
    std::array<double, 6> fontMatrix_{0.001, 0, 0, 0.001, 0, 0};
    const char* const* encoding_ = nullptr;
    std::vector<std::optional<std::string>> ownedNames_;
    std::array<const char*, 256> ownedEncoding_{};
};
