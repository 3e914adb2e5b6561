#include "settings/OpenAfterConversion.h"

#include "settings/SettingsFile.h"

bool reloadOpenAfterConversion(int32_t& openAfterConversion) {
    openAfterConversion = 1;
    SettingsReader reader;
    reader.readFlag(kOpenAfterConversionKey, openAfterConversion);
    return reader.loaded();
}
