// A locale whose decimal separator is a comma, for the tests that check that
// numbers are written and read the C way whatever the process locale.
#pragma once

#include <stdlib.h>

#include <clocale>
#include <cstring>
#include <optional>
#include <string>

#include "TestFiles.h"

// Switches the whole process to such a locale: an installed one when there is
// one, else one compiled with localedef into a temporary folder. The
// destructor puts back the previous locale and LOCPATH.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        if (const char* current = setlocale(LC_ALL, nullptr)) previous_ = current;
        if (const char* locales = getenv("LOCPATH")) previousLocales_ = locales;
        active_ = useInstalled() || useCompiled();
    }
    ~CommaDecimalLocale() {
        setlocale(LC_ALL, previous_.c_str());
        if (previousLocales_) {
            setenv("LOCPATH", previousLocales_->c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // False when no such locale can be had here: the test skips.
    bool active() const { return active_; }

private:
    static bool decimalSeparatorIsComma() { return strcmp(localeconv()->decimal_point, ",") == 0; }

    static bool useInstalled() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
            if (setlocale(LC_ALL, name) && decimalSeparatorIsComma()) return true;
        }
        return false;
    }

    bool useCompiled() {
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (system(command.c_str()) != 0) return false;
        setenv("LOCPATH", folder_.path().c_str(), 1);
        return setlocale(LC_ALL, "de_DE.UTF-8") && decimalSeparatorIsComma();
    }

    TemporaryFolder folder_;
    std::string previous_ = "C";
    std::optional<std::string> previousLocales_;
    bool active_ = false;
};
