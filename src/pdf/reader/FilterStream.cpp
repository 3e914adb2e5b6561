/*
 * Passes closing, position and dictionary queries from a decoder to its source, and so down the
 * chain until a stream answers for itself.
 */
#include "pdf/reader/FilterStream.h"

#include <utility>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"

FilterStream::FilterStream(std::unique_ptr<Stream> source) : source_(std::move(source)) {}

void FilterStream::closeStream() {
    source_->closeStream();
}

int64_t FilterStream::position() {
    // An offset in the source, so it does not count decoded bytes.
    return source_->position();
}

void FilterStream::setPos(int64_t, int) {
    reportPdfError(PdfErrorCategory::Internal, -1, "Called setPos() on FilterStream");
}

std::unique_ptr<PdfByteString> FilterStream::postScriptFilter(int, const char*) {
    return nullptr;
}

bool FilterStream::isBinaryContent(bool) {
    return source_->isBinaryContent(true);
}

BaseStream* FilterStream::rootStream() {
    return source_->rootStream();
}

Stream* FilterStream::rawStream() {
    return source_->rawStream();
}

PdfDictionaryObject* FilterStream::streamDict() {
    return source_->streamDict();
}

Stream* FilterStream::innerStream() {
    // Ownership stays here: the pointer is valid only as long as this stream.
    return source_.get();
}
