// The main window's reading of the switch that the three settings dialogs
// share: whether each result is opened after a successful conversion. It
// runs when the main window starts and after each settings dialog's OK.
#pragma once

#include <cstdint>

// `openAfterConversion` := 1, then the root's "isOpenFileAfterConversion"
// (on when its text reads as a non-zero integer). False when the file did
// not load.
bool reloadOpenAfterConversion(int32_t& openAfterConversion);
