// QdDocxPagePart: what the output document needs of a finished page to write
// its part file. The page model implements it; the document knows nothing
// else of the page.
#pragma once

#include <cstdint>

class QdHTMLFileWriter;
class QdTextFileWriter;
class QdXMLFileWriter;

class QdDocxPagePart {
public:
    // The 1-based ordinal of the page among the converted pages: it names the
    // part file and its place in the output.
    virtual int32_t pagePosition() const = 0;
    // The page's body content as a WordprocessingML fragment; every prefix of
    // the document part is already bound on the writer.
    virtual void writeDocxPart(QdXMLFileWriter* writer) = 0;
    virtual void writeTextPart(QdTextFileWriter* writer) = 0;
    virtual void writeHTMLPart(QdHTMLFileWriter* writer) = 0;

protected:
    ~QdDocxPagePart() = default;
};
