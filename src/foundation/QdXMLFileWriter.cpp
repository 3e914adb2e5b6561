/*
 * Writes XML as a stream: output goes out as the calls arrive, and only open element names,
 * namespace bindings and scope marks stay in memory. A start tag is left open after its name and
 * declarations so that attributes can follow; the next start, text or end call closes it. Bindings
 * wait until a start tag declares them and hold until that element ends, so a prefix has to be set
 * before the start call that uses it. Unknown URIs and mismatched end names are logged and also
 * kept as misuse.
 */
#include "foundation/QdXMLFileWriter.h"

#include <cstring>

#include "foundation/QdDiagnostics.h"

namespace {

const char* const kXMLNamespaceURI = "http://www.w3.org/XML/1998/namespace";
const char* const kXMLNSNamespaceURI = "http://www.w3.org/2000/xmlns/";

}  // namespace

QdXMLFileWriter::QdXMLFileWriter(const QdString* path, bool writeBOM, QdFileContent content)
    : QdFileWriter(path, writeBOM, "QdXMLFileWriter: Couldn't open file '%s'", content) {
    // Both reserved prefixes count as declared, and the first mark, 2, lies above them: no start
    // tag writes them and no element's end removes them.
    bindings_.push_back({"xml", kXMLNamespaceURI, true});
    bindings_.push_back({"xmlns", kXMLNSNamespaceURI, true});
    scopeMarks_.push_back(bindings_.size());
}

const char* QdXMLFileWriter::className() const {
    return "QdXMLFileWriter";
}

void QdXMLFileWriter::writeStartDocument(const char* encoding, const char* version, const char* standalone) {
    if (!seekToEnd()) return;
    writeString("<?xml version=\"");
    writeString(version ? version : "1.0");
    writeString("\"");
    if (encoding) {
        writeString(" encoding=\"");
        writeString(encoding);
        writeString("\"");
    }
    if (standalone) {
        writeString(" standalone=\"");
        writeString(standalone);
        writeString("\"");
    }
    writeString(" ?>");
}

void QdXMLFileWriter::setPrefix(const char* prefix, const char* uri) {
    std::string boundPrefix = prefix ? prefix : "";
    std::string boundURI = uri ? uri : "";
    if (boundURI.empty() && !boundPrefix.empty()) {
        debugLog("QdXMLFileWriter: prefix '%s' cannot be bound to an empty namespace URI", boundPrefix.c_str());
        return;
    }
    // One start tag may declare a prefix once: a second binding of it before
    // the declaration went out replaces the first.
    for (size_t i = scopeMarks_.back(); i < bindings_.size(); ++i) {
        if (!bindings_[i].declared && bindings_[i].prefix == boundPrefix) {
            bindings_[i].uri = boundURI;
            return;
        }
    }
    // Compared before anything is added, because the pointer leads into bindings_, which push_back
    // may reallocate. If the newest prefix in force for the URI is this one, the declaration is
    // not repeated.
    const std::string* current = prefixForURI(boundURI);
    if (current && *current == boundPrefix) return;
    bindings_.push_back({boundPrefix, boundURI, false});
}

void QdXMLFileWriter::pushNamespaceScope() {
    scopeMarks_.push_back(bindings_.size());
}

void QdXMLFileWriter::writeStartElement(const char* name) {
    startElement(nullptr, name);
}

void QdXMLFileWriter::writeStartElementNS(const char* uri, const char* name) {
    startElement(uri, name);
}

void QdXMLFileWriter::startElement(const char* uri, const char* name) {
    closeStartTag();
    std::string qualified;
    // The element goes on under its bare name, which qualifiedName has already stored, so that its
    // end call still finds a partner in openElements_.
    if (!qualifiedName(uri, name, &qualified)) callerError("Unknown namespace URI", uri);
    writeString("<");
    writeString(qualified.c_str());
    openElements_.push_back(std::move(qualified));
    startTagOpen_ = true;
    // Declarations are written while the enclosing mark is still on top, so the scan finds what
    // was bound since; only then does the new mark go above them. With one prefix set before the
    // first element, the scan covers index 2 and the marks become 2, 3.
    writePendingNamespaces();
    pushNamespaceScope();
}

void QdXMLFileWriter::writePendingNamespaces() {
    for (size_t i = scopeMarks_.back(); i < bindings_.size(); ++i) {
        if (bindings_[i].declared) continue;
        writeNamespace(bindings_[i]);
        bindings_[i].declared = true;
    }
}

void QdXMLFileWriter::writeNamespace(const Binding& binding) {
    writeString(" xmlns");
    if (!binding.prefix.empty()) {
        writeString(":");
        writeString(binding.prefix.c_str());
    }
    writeString("=\"");
    writeEscaped(binding.uri.data(), binding.uri.size());
    writeString("\"");
}

// Removing the element's mark uncovers the enclosing one, and cutting back to that drops the
// bindings the element declared and those set inside it: marks 2, 3 become 2, and the third
// binding goes. A sibling needing the prefix must set it again.
void QdXMLFileWriter::popNamespaceScope() {
    if (scopeMarks_.size() < 2) return;
    scopeMarks_.pop_back();
    if (bindings_.size() > scopeMarks_.back()) bindings_.resize(scopeMarks_.back());
}

void QdXMLFileWriter::writeAttribute(const char* name, const char* value) {
    // Has to come first: the call below builds a std::string from the name, which must not be
    // null.
    if (!name) return;
    writeAttributeValue(name, value);
}

void QdXMLFileWriter::writeAttributeNS(const char* uri, const char* name, const char* value) {
    if (!name || !startTagOpen_ || !value) return;
    std::string qualified;
    if (!qualifiedName(uri, name, &qualified)) {
        callerError("Unknown namespace URI", uri);
        // Unlike an element, an attribute with an unknown URI is left out entirely.
        return;
    }
    writeAttributeValue(qualified, value);
}

void QdXMLFileWriter::writeAttributeNSFormat(const char* uri, const char* name, const char* format, ...) {
    if (!format || !*format) return;
    va_list arguments;
    va_start(arguments, format);
    std::string value = formatText(format, arguments);
    va_end(arguments);
    writeAttributeNS(uri, name, value.c_str());
}

void QdXMLFileWriter::writeAttributeValue(const std::string& qualifiedName, const char* value) {
    if (!startTagOpen_ || !value) return;
    // The qualified call bypasses virtual dispatch; a plain one would reach this class's override
    // and recurse without end.
    QdFileWriter::writeAttribute(qualifiedName.c_str(), value);
}

void QdXMLFileWriter::writeCharacters(const char* text) {
    // Happens even for null text, so the element then ends with a full end tag instead of "/>".
    closeStartTag();
    if (text) writeEscaped(text, strlen(text));
}

void QdXMLFileWriter::writeCharactersFormat(const char* format, ...) {
    if (!format || !*format) return;
    closeStartTag();
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    writeEscaped(text.data(), text.size());
}

void QdXMLFileWriter::writeEndElement() {
    if (openElements_.empty()) {
        debugLog("QdXMLFileWriter: Cannot write more end elements than start elements.");
        return;
    }
    if (startTagOpen_) {
        writeString("/>");
    } else {
        writeString("</");
        writeString(openElements_.back().c_str());
        writeString(">");
    }
    // Right for the parent too, whose start tag was closed when this child started.
    startTagOpen_ = false;
    popNamespaceScope();
    openElements_.pop_back();
}

void QdXMLFileWriter::writeEndElementNS(const char* uri, const char* name) {
    std::string qualified;
    bool known = qualifiedName(uri, name, &qualified);
    // The name is resolved with the bindings in force now, before the element's scope is popped,
    // and compared as written, prefix included.
    if (!openElements_.empty() && (!known || qualified != openElements_.back()))
        callerError("End tag does not match the open element", name);
    writeEndElement();
}

bool QdXMLFileWriter::close() {
    while (!openElements_.empty()) writeEndElement();
    return closeFile();
}

void QdXMLFileWriter::closeStartTag() {
    if (!startTagOpen_) return;
    writeString(">");
    startTagOpen_ = false;
}

// Searches newest first. If `a` is bound to one URI and then to another, the first URI yields
// null, since writing `a` would now mean the second.
const std::string* QdXMLFileWriter::prefixForURI(const std::string& uri) const {
    for (size_t i = bindings_.size(); i-- > 0;) {
        if (bindings_[i].uri == uri && !isShadowed(i)) return &bindings_[i].prefix;
    }
    return nullptr;
}

bool QdXMLFileWriter::isShadowed(size_t index) const {
    for (size_t newer = index + 1; newer < bindings_.size(); ++newer) {
        if (bindings_[newer].prefix == bindings_[index].prefix) return true;
    }
    return false;
}

bool QdXMLFileWriter::qualifiedName(const char* uri, const char* name, std::string* result) const {
    *result = name ? name : "";
    if (!uri || !*uri) return true;
    const std::string* prefix = prefixForURI(uri);
    if (!prefix) return false;
    if (!prefix->empty()) *result = *prefix + ":" + *result;
    return true;
}

void QdXMLFileWriter::callerError(const char* message, const char* name) {
    debugLog("QdXMLFileWriter: %s: '%s'", message, name ? name : "");
    markMisuse();
}
