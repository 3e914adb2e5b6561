// Sections laid out from pages in the LayoutFixture format, the way the page
// text layout makes them: a band spanning the text area between 72-point
// margins, its content frame the box of its lines.
#pragma once

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxParagraphsFromLines.h"
#include "docx/layout/QdDocxRunTextLine.h"

class SectionFixture {
public:
    static QdDocxSectionProperties properties(float width = 612, float height = 792) {
        QdDocxSectionProperties properties = makeDefaultSectionProperties();
        properties.pageWidth = width;
        properties.pageHeight = height;
        properties.marginTop = properties.marginRight = properties.marginBottom = properties.marginLeft = 72;
        return properties;
    }

    // A section of the line columns (QdArray of QdArray of lines) between
    // the margins, its paragraphs built and merged; `merge` is the Word
    // option isMergeParagraph.
    static QdRef<QdDocxPageSection> layOut(const QdArray* lineColumns, bool merge,
                                           const QdDocxPageSection* previous = nullptr, float pageWidth = 612) {
        QdDocxSectionProperties page = properties(pageWidth);
        QdRef<QdDocxPageSection> section = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(page));
        section->frame = {72, 72, pageWidth - 144, 648};
        QdRef<QdArray> all = QdRef<QdArray>::adopt(new QdArray());
        for (QdObject* column : *lineColumns) all->addObjectsFromArray(static_cast<QdArray*>(column));
        section->contentFrame = boundingBoxOfTextLines(all.get());
        if (previous)
            section->previousSection = QdRef<QdDocxPageSection>::retain(const_cast<QdDocxPageSection*>(previous));
        buildParagraphsFromLines(section.get(), lineColumns);
        mergeParagraphs(section.get(), merge);
        return section;
    }

    // The page's lines as one column.
    static QdRef<QdDocxPageSection> layOut(const std::string& page, bool merge, float pageWidth = 612) {
        QdRef<QdArray> columns = QdRef<QdArray>::adopt(new QdArray());
        columns->addObject(LayoutFixture::lines(page).get());
        return layOut(columns.get(), merge, nullptr, pageWidth);
    }

    static QdArray* column(const QdDocxPageSection* section, int32_t index = 0) {
        return static_cast<QdArray*>(section->paragraphColumns->objectAtIndex(index));
    }

    static QdDocxParagraph* paragraph(const QdDocxPageSection* section, int32_t index, int32_t columnIndex = 0) {
        return static_cast<QdDocxParagraph*>(column(section, columnIndex)->objectAtIndex(index));
    }

    // The text of each paragraph's lines, joined by "/", blank paragraphs
    // as "-".
    static std::vector<std::string> texts(const QdDocxPageSection* section, int32_t columnIndex = 0) {
        std::vector<std::string> result;
        for (QdObject* item : *column(section, columnIndex)) {
            auto* paragraph = static_cast<QdDocxParagraph*>(item);
            std::string text;
            for (QdObject* line : *paragraph->lines) {
                if (!text.empty()) text += "/";
                text += static_cast<QdDocxRunTextLine*>(line)->text->UTF8String();
            }
            result.push_back(text.empty() ? "-" : text);
        }
        return result;
    }
};
