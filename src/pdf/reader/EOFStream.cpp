#include "EOFStream.h"

#include <utility>

#include "PdfByteString.h"

EOFStream::EOFStream(std::unique_ptr<Stream> source) : FilterStream(std::move(source)) {}

std::unique_ptr<PdfByteString> EOFStream::postScriptFilter(int, const char*) {
    return nullptr;
}
