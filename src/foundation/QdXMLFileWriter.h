// QdXMLFileWriter: writes an XML file event by event, with namespace prefixes
// declared where they come into force; its failures are kept as the file
// writer keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/QdFileWriter.h"

class QdXMLFileWriter : public QdFileWriter {
public:
    // Opens `path` for writing, with the UTF-8 byte-order mark when asked;
    // a deflated writer compresses everything, the mark included.
    QdXMLFileWriter(const QdString* path, bool writeBOM, QdFileContent content = QdFileContent::Plain);

    // Appends `<?xml version="..." encoding="..." standalone="..." ?>` at the
    // end of the file; a null version writes "1.0", a null encoding or
    // standalone leaves that pseudo-attribute out.
    void writeStartDocument(const char* encoding, const char* version, const char* standalone);

    // Binds a prefix ("" for the default namespace) to a URI for the elements
    // started from now on; the declaration goes on the next start tag. An
    // empty URI undeclares the default namespace; a prefix cannot be bound to
    // it and such a call is refused.
    void setPrefix(const char* prefix, const char* uri);
    // Makes the bindings made so far hold without being declared: a page part
    // is a fragment whose prefixes are declared by the document it joins.
    void pushNamespaceScope();

    void writeStartElement(const char* name);
    // A null or empty URI starts an element without a namespace. A URI with
    // no binding in force is the caller's error: the element is written
    // without a prefix and the writer keeps an error.
    void writeStartElementNS(const char* uri, const char* name);
    // Attributes go into the open start tag only; otherwise, or for a null
    // name or value, nothing is written.
    void writeAttribute(const char* name, const char* value) override;
    void writeAttributeNS(const char* uri, const char* name, const char* value);
    // A null or empty format writes nothing at all.
    using QdFileWriter::writeAttributeFormat;
    void writeAttributeNSFormat(const char* uri, const char* name, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Closes an open start tag; a null text writes nothing more.
    void writeCharacters(const char* text);
    void writeCharactersFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Ends the innermost element: "/>" when its start tag is still open.
    void writeEndElement();
    // Ends the innermost element, which must be the one named; a mismatch is
    // the caller's error, kept as an error, and the innermost element's own
    // end tag is written so that the file stays well-formed.
    void writeEndElementNS(const char* uri, const char* name);

    // Ends every element this writer started, then closes the file.
    bool close();

    int32_t openElementCount() const { return static_cast<int32_t>(openElements_.size()); }

    const char* className() const override;

protected:
    ~QdXMLFileWriter() override = default;

private:
    struct Binding {
        std::string prefix;
        std::string uri;
        bool declared;
    };

    void closeStartTag();
    void startElement(const char* uri, const char* name);
    void writePendingNamespaces();
    void writeNamespace(const Binding& binding);
    void popNamespaceScope();
    void writeAttributeValue(const std::string& qualifiedName, const char* value);
    // The prefix of the binding of `uri` that is in force (not shadowed by a
    // newer binding of the same prefix); null when there is none.
    const std::string* prefixForURI(const std::string& uri) const;
    bool isShadowed(size_t bindingIndex) const;
    // "prefix:name", or the name alone; false when the URI has no binding.
    bool qualifiedName(const char* uri, const char* name, std::string* result) const;
    void callerError(const char* message, const char* name);

    // Qualified names of the open elements as written, innermost last.
    std::vector<std::string> openElements_;
    // Bindings in force, oldest first; a newer binding of a prefix hides the
    // older ones until its scope ends.
    std::vector<Binding> bindings_;
    // Per open element, plus the initial entry: the number of bindings in
    // force when it started.
    std::vector<size_t> scopeMarks_;
    bool startTagOpen_ = false;
};
