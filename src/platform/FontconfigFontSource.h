// FontconfigFontSource: the installed fonts as fontconfig lists them, headed
// by the Windows and Office families that an installed font stands in for
// with the same metrics (Liberation Sans for Arial, Carlito for Calibri...)
// and followed by the Chinese, Japanese and Korean Windows families that an
// installed font of their script stands in for (Noto Serif CJK SC for
// SimSun). The output names fonts that the reader's machine has, so a
// document set in Arial is written as Arial and measured with Liberation
// Sans, and one set in SimSun keeps SimSun.
#pragma once

#include <string>
#include <vector>

#include "platform/InstalledFontSource.h"

class FontconfigFontSource final : public InstalledFontSource {
public:
    // Whether the family is installed, and under which name: the installed
    // family that fontconfig answers for it when that is the family itself or
    // a font its configuration aliases to it (a metric-compatible stand-in,
    // URW Bookman for Bookman Old Style), and for a CJK Windows family the
    // font of its script that its language gets. Empty when fontconfig would
    // only fall back on a generic family. The one test of "installed" for
    // every font name the output writes.
    static std::string servingFamily(const std::string& family);

    // The Windows families with an installed metric-compatible stand-in, in
    // a fixed order, then every family name of every installed font in byte
    // order (a font with several family names gives each), then the CJK
    // Windows families with a stand-in, in a fixed order. They come last so
    // that a loose lookup, which takes the first name containing the one
    // asked for, still finds the installed families first.
    std::vector<std::u16string> faceNames() const override;

    // The Windows families of the first part of faceNames(), as UTF-8.
    static std::vector<std::string> metricCompatibleFamilies();
    // The CJK Windows families of the last part: those for which fontconfig
    // answers, for their language, a font that has the characters of their
    // script.
    static std::vector<std::string> cjkFamilies();
};
