// QdFileWriter: the output file shared by the XML, HTML and text writers.
//
// A writer owns one output file from construction to close(). Every failure
// on the way is kept: the file did not open, a write was short, the final
// flush or close failed, or a caller broke the writer's rules (an unbound
// namespace, a mismatched end tag). Once hasError() answers true the file must
// not be taken for a finished part, and close() answers false. Writes after a
// failed write are skipped, so a part never has a hole in its middle.
//
// A writer made with QdFileContent::Deflated compresses what it writes: its
// file holds a raw deflate segment (see QdDeflateEncoder) that becomes a zip
// entry, or part of one, without being read again.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/QdDeflateEncoder.h"
#include "foundation/QdObject.h"

class QdString;
class QdWriterAttachment;

enum class QdFileContent { Plain, Deflated };

class QdFileWriter : public QdObject {
public:
    const QdString* path() const { return path_; }
    // The open output file, for callers that write bytes straight to it; null
    // when it did not open, after closing, and for a deflated writer, whose
    // bytes must pass through its compressor. Errors of such writes are found
    // when the file is closed.
    FILE* file() const { return encoder_ ? nullptr : file_; }
    bool isOpen() const { return file_ != nullptr; }
    bool isDeflated() const { return encoder_ != nullptr; }
    bool hasError() const;

    // Writes the bytes unchanged; false when nothing could be written.
    bool writeBytes(const char* bytes, size_t length);
    bool writeString(const char* text);
    // Writes text as well-formed UTF-8 character data: the quotation mark,
    // ampersand and angle brackets become entity references; C0 controls
    // other than tab, line feed and carriage return, and the bytes FE and FF,
    // are dropped; every other ill-formed sequence (a stray or missing
    // continuation byte, an overlong form, an encoded surrogate, a value above
    // U+10FFFF) and the non-characters U+FFFE and U+FFFF become U+FFFD.
    void writeEscaped(const char* bytes, size_t length);
    // Copies the source from its current position to its end; false on a
    // failed read or write.
    bool appendFileContents(FILE* source);
    // Copies a deflate segment that another deflated writer made, from the
    // source's current position to its end, as if its inflated `content` had
    // been written here; false on a failed read or write, and on a writer that
    // does not deflate.
    bool appendDeflatedContents(FILE* source, const QdDeflatedContent& content);
    // Flushes and closes the file; answers whether everything written since
    // the file was opened reached it.
    bool closeFile();
    // What a deflated writer took in, written or appended; empty for a plain
    // one. Complete once the file is closed.
    QdDeflatedContent deflatedContent() const;

    // What the caller attached for the code that writes through this writer
    // (see QdWriterAttachment); borrowed, it must outlive the writing. Null
    // until attached.
    void setAttachment(QdWriterAttachment* attachment) { attachment_ = attachment; }
    QdWriterAttachment* attachment() const { return attachment_; }

    // Nothing copies a writer, and a copy sharing the open file would close
    // it twice: answers null.
    QdObject* copy() const override;

protected:
    // `openFailureFormat` is the diagnostic text logged with the path when
    // the file does not open.
    QdFileWriter(const QdString* path, bool writeBOM, const char* openFailureFormat,
                 QdFileContent content = QdFileContent::Plain);
    ~QdFileWriter() override;

    // Places the next write at the end of what the file already holds, which
    // a deflated writer always does; false when the file cannot be written.
    bool seekToEnd();

    // Writes well-formed UTF-8 as writeEscaped does, with or without the four
    // entity references.
    void writeSanitized(const char* bytes, size_t length, bool escapeMarkup);
    static std::string sanitizedText(const char* bytes, size_t length, bool escapeMarkup);
    // A caller broke the writer's rules; writing goes on.
    void markMisuse() { misused_ = true; }
    // printf formatting in the C locale, never cut.
    static std::string formatText(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

    // Attributes of the markup writers, which make both public. This one
    // writes ` name="value"` with the value escaped, whatever the state of
    // the document; each markup writer overrides it with its own rules on
    // when and which attributes go out, so that the formatted form below is
    // written once for all of them.
    virtual void writeAttribute(const char* name, const char* value);
    // Formats the value and hands it to writeAttribute; a null or empty
    // format writes nothing at all.
    void writeAttributeFormat(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    QdString* path_;
    FILE* file_ = nullptr;
    std::unique_ptr<QdDeflateEncoder> encoder_;
    QdWriterAttachment* attachment_ = nullptr;
    bool writeFailed_ = false;
    bool misused_ = false;
};
