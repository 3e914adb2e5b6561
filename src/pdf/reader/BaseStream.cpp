/*
 * Owns the stream dictionary and lends it to callers by pointer.
 */
#include "pdf/reader/BaseStream.h"

#include <utility>

BaseStream::BaseStream(PdfObjectValue&& dictionary) : dictionary_(std::move(dictionary)) {}

PdfDictionaryObject* BaseStream::streamDict() {
    return dictionary_.dictionaryValue();
}
