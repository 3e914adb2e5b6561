// FontconfigFontSource: the installed fonts as fontconfig lists them, headed
// by the Windows and Office families that an installed font stands in for
// with the same metrics (Liberation Sans for Arial, Carlito for Calibri...).
// The output names fonts that the reader's machine has, so a document set in
// Arial is written as Arial and measured with Liberation Sans.
#pragma once

#include <string>
#include <vector>

#include "InstalledFontSource.h"

class FontconfigFontSource final : public InstalledFontSource {
public:
    // The Windows families with an installed metric-compatible stand-in, in
    // a fixed order, then every family name of every installed font in byte
    // order (a font with several family names gives each).
    std::vector<std::u16string> faceNames() const override;

    // The Windows families of the first part of faceNames(), as UTF-8.
    static std::vector<std::string> metricCompatibleFamilies();
};
