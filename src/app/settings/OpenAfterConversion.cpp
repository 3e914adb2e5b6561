/*
 * Reads one shared flag through a short-lived SettingsReader, which holds the settings lock until
 * the return.
 */
#include "app/settings/OpenAfterConversion.h"

#include "app/settings/SettingsFile.h"

bool reloadOpenAfterConversion(int32_t& openAfterConversion) {
    openAfterConversion = 1;
    SettingsReader reader;
    reader.readFlag(kOpenAfterConversionKey, openAfterConversion);
    return reader.loaded();
}
