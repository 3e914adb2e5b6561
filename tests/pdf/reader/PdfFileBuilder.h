// The filter tests still include the PDF builder from beside the reader
// tests; it lives with the other tests' helpers in tests/support.
#pragma once

#include "../../support/PdfFileBuilder.h"
