/*
 * Hands the source to FilterStream, though no read touches it.
 */
#include "pdf/reader/EOFStream.h"

#include <utility>

EOFStream::EOFStream(std::unique_ptr<Stream> source) : FilterStream(std::move(source)) {}
