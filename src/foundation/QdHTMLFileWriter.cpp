/*
 * Writes nested elements as a stream, keeping the least state that lets an end tag be placed
 * correctly. A start tag stays open after its name so that attributes can follow; the next
 * element, text, comment or end tag closes it. openElements_ supplies the names for end tags,
 * while depth_ supplies the indentation.
 */
#include "foundation/QdHTMLFileWriter.h"

#include <cstring>

#include "foundation/QdDiagnostics.h"

namespace {

const char* const kIndentUnit = "\t";
const char* const kLineBreak = "\n";

// A comment ends at "-->" and may not hold "--" nor start or end with "-":
// a space goes between two hyphens and before or after a hyphen at an end.
std::string commentSafeText(const std::string& text) {
    // "a--b-" becomes "a- -b- ". The two extra bytes reserved cover a space at each end; inner
    // spaces may still grow the string.
    std::string safe;
    safe.reserve(text.size() + 2);
    // A leading ">" needs the space too, since HTML parsers take "<!-->" as a complete, empty
    // comment.
    if (!text.empty() && (text.front() == '-' || text.front() == '>')) safe += ' ';
    for (char byte : text) {
        if (byte == '-' && !safe.empty() && safe.back() == '-') safe += ' ';
        safe += byte;
    }
    if (!safe.empty() && safe.back() == '-') safe += ' ';
    return safe;
}

}  // namespace

QdHTMLFileWriter::QdHTMLFileWriter(const QdString* path, bool writeBOM)
    : QdFileWriter(path, writeBOM, "QdHTMLFileWriter: Couldn't open file '%s'") {}

const char* QdHTMLFileWriter::className() const {
    return "QdHTMLFileWriter";
}

void QdHTMLFileWriter::writeStartElement(const char* name) {
    writeStartElementInline(name, false);
}

void QdHTMLFileWriter::writeStartElementInline(const char* name, bool inlineTag) {
    closeStartTag();
    // Comes before depth_ grows, so the tag is indented at its parent's content level.
    if (!inlineTag) writeLineBreakAndIndent();
    writeString("<");
    writeString(name);
    // A null name is stored as an empty one, which keeps the stack in step with depth_.
    openElements_.emplace_back(name ? name : "");
    ++depth_;
    startTagOpen_ = true;
    breakBeforeEndTag_ = true;
}

void QdHTMLFileWriter::writeEndElement(bool inlineTag) {
    // The stack is tested and not depth_, because setDepth() can preset a depth without any
    // element being open.
    if (openElements_.empty()) {
        debugLog("Error, QdHTMLFileWriter: Cannot write more end elements than start elements.");
        return;
    }
    // Lowered first so that the end tag lines up with its start tag. For a "div" holding a "p"
    // with inline text "hi", the "p" ends right after "hi" and the "div" ends on a new line.
    --depth_;
    if (startTagOpen_) {
        closeStartTag();
    } else if (breakBeforeEndTag_ && !inlineTag) {
        writeLineBreakAndIndent();
    }
    writeString("</");
    writeString(openElements_.back().c_str());
    writeString(">");
    openElements_.pop_back();
    // The parent now has a child element, so its own end tag goes on a new line.
    breakBeforeEndTag_ = true;
}

void QdHTMLFileWriter::writeAttribute(const char* name, const char* value) {
    if (!name || !*name || !value || !*value) return;
    if (!startTagOpen_) {
        debugLog("Error, QdHTMLFileWriter: No open start element");
        return;
    }
    QdFileWriter::writeAttribute(name, value);
}

void QdHTMLFileWriter::writeText(bool newline, const char* text, bool raw) {
    if (startTagOpen_) {
        closeStartTag();
        breakBeforeEndTag_ = false;
    }
    if (newline) {
        writeLineBreakAndIndent();
        breakBeforeEndTag_ = true;
    }
    // Null text still closes the start tag and writes the requested line break.
    if (!text) return;
    if (raw) {
        writeString(text);
    } else {
        writeEscaped(text, strlen(text));
    }
}

void QdHTMLFileWriter::writeTextFormat(bool newline, const char* format, ...) {
    if (!format || !*format) return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    writeText(newline, text.c_str(), false);
}

void QdHTMLFileWriter::writeCommentFormat(const char* format, ...) {
    if (!format || !*format) return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    closeStartTag();
    writeLineBreakAndIndent();
    writeString("<!--");
    // Sanitizing comes first so that the hyphen rules are applied to the final bytes.
    std::string safe = commentSafeText(sanitizedText(text.data(), text.size(), false));
    writeBytes(safe.data(), safe.size());
    writeString("-->");
}

void QdHTMLFileWriter::writeRaw(const char* text) {
    writeString(text);
}

void QdHTMLFileWriter::writeIndent() {
    for (int32_t level = 0; level < depth_; ++level) writeString(kIndentUnit);
}

void QdHTMLFileWriter::closeStartTag() {
    if (!startTagOpen_) return;
    writeString(">");
    startTagOpen_ = false;
}

void QdHTMLFileWriter::writeLineBreakAndIndent() {
    writeString(kLineBreak);
    writeIndent();
}
