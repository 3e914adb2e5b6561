/*
 * Fills a language combo box from the shared OCR table, appending to whatever the box already
 * holds.
 */
#include "app/dialogs/OcrLanguageList.h"

#include "converter/ocr/QdOCRLanguages.h"

#include <QComboBox>

#include <iterator>

void fillLanguageCombo(QComboBox& box, bool withNone) {
    // With this entry, list positions run one ahead of table indexes.
    if (withNone) box.addItem(QStringLiteral("None"), -1);
    for (int index = 0; index < static_cast<int>(std::size(ocrLanguages)); ++index) {
        const QdOCRLanguage& language = ocrLanguages[index];
        box.addItem(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(language.nativeName),
                                                  QString::fromUtf8(language.englishName)),
                    index);
    }
}
