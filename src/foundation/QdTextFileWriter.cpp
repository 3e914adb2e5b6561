/*
 * Passes document text to the sanitizing write of QdFileWriter, which also holds the path and the
 * open and error state that the description reports.
 */
#include "foundation/QdTextFileWriter.h"

#include <cstring>
#include <string>

#include "foundation/QdString.h"

QdTextFileWriter::QdTextFileWriter(const QdString* path, bool writeBOM)
    : QdFileWriter(path, writeBOM, "QdTextFileWriter: Couldn't open file '%s'") {}

const char* QdTextFileWriter::className() const {
    return "QdTextFileWriter";
}

void QdTextFileWriter::writeText(const char* text, size_t length) {
    writeSanitized(text, length, false);
}

void QdTextFileWriter::writeText(const char* text) {
    // Null writes nothing; strlen could not take it.
    if (text) writeText(text, strlen(text));
}

const char* QdTextFileWriter::descriptionWithIndent(int32_t level) {
    std::string text(static_cast<size_t>(level > 0 ? level : 0), '\t');
    text += "QdTextFileWriter '";
    text += path() ? path()->UTF8String() : "";
    text += isOpen() ? "' open" : "' closed";
    if (hasError()) text += ", failed";
    // The local string dies on return, so a heap copy goes to keepDescription.
    return keepDescription(strdup(text.c_str()));
}
