// Puts the decryption of one object's bytes on its raw stream.
#include <utility>

#include "pdf/reader/PdfFileKey.h"
#include "pdf/reader/Stream.h"
#include "pdf/reader/security/DecryptStream.h"

std::unique_ptr<Stream> Stream::createDecryptFilter(std::unique_ptr<Stream> source, const PdfFileKey& key,
                                                    int objectNumber, int generation) {
    return std::make_unique<DecryptStream>(std::move(source), key, objectNumber, generation);
}
