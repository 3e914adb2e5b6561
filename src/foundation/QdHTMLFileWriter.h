// QdHTMLFileWriter: writes an HTML file element by element, one tab of
// indentation per open element, through the output file and escaping of the
// file writer.
//
// Every tag that starts a new line is preceded by a line feed and one tab per
// open element; an element whose content is text written without a line
// break ends on the line of that text, one with child elements ends on a new
// line at its own depth. Elements always end with a separate end tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/QdFileWriter.h"

class QdHTMLFileWriter : public QdFileWriter {
public:
    // Opens `path` for writing, with the UTF-8 byte-order mark when asked:
    // the whole index page takes one, page part files that are later copied
    // into it do not.
    QdHTMLFileWriter(const QdString* path, bool writeBOM);

    // The indentation level of the next element; a page part presets it so
    // that its fragment is indented where it will be copied.
    int32_t depth() const { return depth_; }
    void setDepth(int32_t depth) { depth_ = depth; }

    void writeStartElement(const char* name);
    // With `inlineTag` no line break and no indentation come before the tag.
    void writeStartElementInline(const char* name, bool inlineTag);
    // With `inlineTag` no line break and no indentation come before the end
    // tag either.
    void writeEndElement(bool inlineTag);
    // Nothing for a null or empty name or value; nothing, and a diagnostic,
    // when no start tag is open.
    void writeAttribute(const char* name, const char* value) override;
    using QdFileWriter::writeAttributeFormat;
    // Closes an open start tag; with `newline` the text starts a new indented
    // line; with `raw` it is written unchanged, else escaped.
    void writeText(bool newline, const char* text, bool raw);
    void writeTextFormat(bool newline, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A comment on a new indented line. The text is made safe for a comment:
    // well-formed UTF-8 without control bytes, with no "--" and no "-" at
    // either end, so text from a document cannot end the comment early.
    void writeCommentFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the text unchanged (markup the caller built itself, such as a
    // document type line or a data URI); nothing for null.
    void writeRaw(const char* text);
    void writeIndent();

    // Closes the file; the caller ends its elements first.
    bool close() { return closeFile(); }

    const char* className() const override;

protected:
    ~QdHTMLFileWriter() override = default;

private:
    void closeStartTag();
    void writeLineBreakAndIndent();

    int32_t depth_ = 0;
    bool startTagOpen_ = false;
    bool breakBeforeEndTag_ = false;
    std::vector<std::string> openElements_;
};
