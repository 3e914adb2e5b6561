// QdTextFileWriter: the owner of a plain-text output file. The plain-text
// writers of the document model write their pieces through it and take its
// line end from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/QdFileWriter.h"

class QdTextFileWriter : public QdFileWriter {
public:
    // Opens `path` for writing, with the UTF-8 byte-order mark when asked:
    // the whole text output takes one, page part files that are later copied
    // into it do not.
    QdTextFileWriter(const QdString* path, bool writeBOM);

    const char* indentUnit() const { return "\t"; }
    const char* lineEnd() const { return "\n"; }

    // Writes text from a document as well-formed UTF-8: ill-formed sequences
    // and the non-characters U+FFFE and U+FFFF become U+FFFD; C0 controls
    // other than tab, line feed and carriage return, and the bytes FE and FF,
    // are dropped.
    void writeText(const char* text, size_t length);
    void writeText(const char* text);
    void writeLineEnd() { writeString(lineEnd()); }

    bool close() { return closeFile(); }

    const char* className() const override;
    const char* descriptionWithIndent(int32_t level) override;

protected:
    ~QdTextFileWriter() override = default;
};
