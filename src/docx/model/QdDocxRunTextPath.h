// QdDocxRunTextPath: one string drawn as a shape of its own (rotated or
// mirrored text, large coloured titles), written as a VML text-path shape.
#pragma once

#include "docx/model/QdDocxRunPict.h"
#include "docx/model/QdDocxTextPathInfo.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdTextMeasurer;

class QdDocxRunTextPath : public QdDocxRunPict {
public:
    QdDocxRunTextPath();
    // Copies the text (empty for null) and the properties (defaults for
    // null) and retains the description.
    QdDocxRunTextPath(const QdString* text, QdDocxTextPathInfo* info, const QdDocxRunProperties* properties);

    // w:r > w:pict > v:shape with a v:textpath.
    void writeDocx(QdXMLFileWriter* writer) override;
    // "[" text "]".
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // A div of class "textpath"; nothing in the text-flow layout.
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;

    // The run properties, a copy of the text and of the description, sourceTag.
    QdDocxRunTextPath* copy() const override;
    const char* className() const override;

    const QdString* text() const { return text_.get(); }
    void setText(const QdString* text);
    // The description as a text-path description, or null.
    QdDocxTextPathInfo* textPathInfo() const;

    // When the measurer has the first font not installed and its substitute
    // installed: the substitute names take the font names' places and, with
    // allCaps, the text is upper-cased. Kept in the run for later writers.
    // The writers fit with the measurer of the part they write.
    void fitTextPathFont(const QdTextMeasurer& measurer);

protected:
    ~QdDocxRunTextPath() override = default;

private:
    void writeTextPathVML(QdXMLFileWriter* writer);
    // The text-path description, or a default one for a run without.
    QdRef<QdDocxTextPathInfo> descriptionOrDefault() const;

    QdRef<QdString> text_;
};
