// The three settings dialogs: what they show from the stored settings, what
// OK and closing keep, a save that fails, and the "open after conversion"
// switch that all of them and the main window share.
#include "app/dialogs/OcrOptionsDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/WordOptionsDialog.h"
#include "app/settings/OcrOptionValues.h"
#include "app/settings/OpenAfterConversion.h"
#include "app/settings/PreferencesValues.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/SettingsFile.h"
#include "app/settings/WordOptionValues.h"
#include "app/skin/SkinButton.h"
#include "app/skin/SkinComboBox.h"
#include "app/skin/SkinScale.h"
#include "conversion/ConversionTestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace settings_dialogs_test {

namespace {

class SettingsDialogsTest : public ::testing::Test {
protected:
    // The dialogs are measured at the design size.
    void SetUp() override {
        recordingPrompts().reset();
        removeStoredSettings();
        m_scale = {uiScaleX, uiScaleY};
        uiScaleX = 1.0;
        uiScaleY = 1.0;
    }
    void TearDown() override {
        uiScaleX = m_scale.first;
        uiScaleY = m_scale.second;
        removeStoredSettings();
    }

    // No Settings.xml (nor a file where its folder belongs) and no primary
    // language in the profile.
    static void removeStoredSettings() {
        const QString folder = QFileInfo(settingsFilePath()).path();
        if (QFileInfo(folder).isFile()) QFile::remove(folder);
        QDir(folder).removeRecursively();
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Verdocta"))
            .remove(QStringLiteral("section/OCRLanguagePrimary"));
    }

    static void writeSettingsFile(const QByteArray& text) {
        QDir().mkpath(QFileInfo(settingsFilePath()).path());
        QFile file(settingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private:
    std::pair<double, double> m_scale;
};

// The check box whose label reads `label`.
SkinButton& checkBox(QDialog& dialog, const char* label) {
    for (SkinButton* button : dialog.findChildren<SkinButton*>()) {
        if (button->accessibleName() == QLatin1String(label)) return *button;
    }
    ADD_FAILURE() << "no check box " << label;
    return *dialog.findChild<SkinButton*>();
}

bool isChecked(QDialog& dialog, const char* label) {
    return checkBox(dialog, label).checkState() == 1;
}

QLabel& label(QDialog& dialog, const char* text) {
    for (QLabel* candidate : dialog.findChildren<QLabel*>()) {
        if (candidate->text() == QLatin1String(text)) return *candidate;
    }
    ADD_FAILURE() << "no label " << text;
    return *dialog.findChild<QLabel*>();
}

// The dialog's lists, top to bottom.
QList<SkinComboBox*> lists(QDialog& dialog) {
    return dialog.findChildren<SkinComboBox*>();
}

QStringList entries(const SkinComboBox& list) {
    QStringList texts;
    for (int index = 0; index < list.count(); ++index) texts.append(list.itemText(index));
    return texts;
}

void pressOk(QDialog& dialog) {
    for (SkinButton* button : dialog.findChildren<SkinButton*>()) {
        if (button->text() == QLatin1String("OK")) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no OK button";
}

const char kOpenAfter[] = "Open file after conversion";

using DialogMaker = std::function<std::unique_ptr<QDialog>()>;

template <typename Dialog>
DialogMaker maker() {
    return [] { return std::make_unique<Dialog>(nullptr); };
}

// The shown dialog's OK, the signal it gave, and whether it closed.
struct OkOutcome {
    int savedSignals = 0;
    bool closed = false;
};

template <typename Dialog>
OkOutcome pressOkAndWatch(Dialog& dialog) {
    QSignalSpy saved(&dialog, &Dialog::settingsSaved);
    dialog.show();
    pressOk(dialog);
    return {static_cast<int>(saved.count()), !dialog.isVisible() && dialog.result() == QDialog::Accepted};
}

// With no settings stored, each dialog shows the defaults.
TEST_F(SettingsDialogsTest, ShowDefaultsWithoutSettingsFile) {
    PreferencesDialog preferences(nullptr);
    EXPECT_EQ(preferences.windowTitle(), QStringLiteral("Preferences"));
    const QList<SkinComboBox*> preferenceLists = lists(preferences);
    ASSERT_EQ(preferenceLists.size(), 3);
    EXPECT_EQ(preferenceLists[0]->currentText(), QStringLiteral("4 threads (Default)"));
    EXPECT_EQ(preferenceLists[0]->count(), 10);
    EXPECT_EQ(preferenceLists[1]->currentText(), QStringLiteral("144 dpi (Default)"));
    EXPECT_EQ(entries(*preferenceLists[1]).first(), QStringLiteral("36 dpi"));
    EXPECT_EQ(entries(*preferenceLists[2]),
              QStringList({QStringLiteral("30%"), QStringLiteral("60%"), QStringLiteral("83%"),
                           QStringLiteral("92% (Default)"), QStringLiteral("100%")}));
    EXPECT_EQ(preferenceLists[2]->currentIndex(), 3);
    EXPECT_TRUE(isChecked(preferences, kOpenAfter));
    EXPECT_TRUE(isChecked(preferences, "Convert PDF annotations"));

    WordOptionsDialog word(nullptr);
    EXPECT_EQ(word.windowTitle(), QStringLiteral("Settings"));
    for (const char* box : {kOpenAfter, "Merge Paragraph if Need", "Trim Blank Space Characters",
                            "Convert Shapes to Image", "Merge intersect images"}) {
        EXPECT_TRUE(isChecked(word, box)) << box;
    }

    OcrOptionsDialog ocr(nullptr);
    const QList<SkinComboBox*> ocrLists = lists(ocr);
    ASSERT_EQ(ocrLists.size(), 4);
    EXPECT_EQ(ocrLists[0]->currentText(), QStringLiteral("English (English)"));
    EXPECT_EQ(ocrLists[0]->count(), 22);
    EXPECT_EQ(ocrLists[1]->currentText(), QStringLiteral("None"));
    EXPECT_EQ(ocrLists[2]->currentText(), QStringLiteral("None"));
    EXPECT_EQ(ocrLists[2]->count(), 23);
    EXPECT_EQ(ocrLists[3]->currentText(), QStringLiteral("300 dpi"));
    EXPECT_FALSE(isChecked(ocr, "Scanning pre-processing"));
    EXPECT_TRUE(isChecked(ocr, kOpenAfter));
}

// Each dialog opens at its size, with its controls top to bottom in the
// order of their settings and the OK button at the bottom right.
TEST_F(SettingsDialogsTest, ControlsRunTopToBottom) {
    struct Case {
        DialogMaker make;
        QSize size;
        QRect okButton;
    };
    const Case cases[] = {
        {maker<PreferencesDialog>(), QSize(480, 400), QRect(395, 365, 68, 20)},
        {maker<WordOptionsDialog>(), QSize(480, 440), QRect(395, 405, 68, 20)},
        {maker<OcrOptionsDialog>(), QSize(500, 460), QRect(415, 425, 68, 20)},
    };
    for (const Case& item : cases) {
        const std::unique_ptr<QDialog> dialog = item.make();
        EXPECT_EQ(dialog->size(), item.size);
        int lastTop = -1;
        QRect ok;
        for (SkinButton* button : dialog->findChildren<SkinButton*>()) {
            if (button->text() == QLatin1String("OK")) ok = button->geometry();
        }
        EXPECT_EQ(ok, item.okButton) << dialog->windowTitle().toStdString();
        for (SkinComboBox* list : lists(*dialog)) {
            EXPECT_GT(list->y(), lastTop);
            EXPECT_LE(list->geometry().bottom(), item.size.height());
            lastTop = list->y();
        }
        for (SkinButton* button : dialog->findChildren<SkinButton*>()) {
            if (button->text() == QLatin1String("OK")) continue;
            EXPECT_GT(button->y(), lastTop) << button->accessibleName().toStdString();
            EXPECT_LT(button->geometry().bottom(), ok.top());
            lastTop = button->y();
        }
    }
}

// OK writes what the dialog shows and says so; closing keeps nothing.
TEST_F(SettingsDialogsTest, OkSavesAndClosingDoesNot) {
    {
        PreferencesDialog dialog(nullptr);
        dialog.show();
        lists(dialog)[0]->setCurrentIndex(0);
        checkBox(dialog, "Convert PDF annotations").click();
        dialog.reject();
    }
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));

    PreferencesDialog dialog(nullptr);
    lists(dialog)[0]->setCurrentIndex(0);
    lists(dialog)[1]->setCurrentIndex(0);
    checkBox(dialog, "Convert PDF annotations").click();
    const OkOutcome outcome = pressOkAndWatch(dialog);
    EXPECT_EQ(outcome.savedSignals, 1);
    EXPECT_TRUE(outcome.closed);
    EXPECT_TRUE(recordingPrompts().records().isEmpty());

    PreferencesValues stored;
    ASSERT_TRUE(stored.loadSettings());
    EXPECT_EQ(stored.threadMaxIndex, 0);
    EXPECT_EQ(stored.imageDPIIndex, 0);
    EXPECT_EQ(stored.imageQualityIndex, 3);
    EXPECT_EQ(stored.parserAnnots, 0);
    EXPECT_EQ(stored.openAfterConversion, 1);
    EXPECT_EQ(stored.makePDFOptions()->imageDPI, 36);

    // The Word switches: closed with a change, then OK with another.
    {
        WordOptionsDialog word(nullptr);
        checkBox(word, "Merge Paragraph if Need").click();
        word.reject();
    }
    WordOptionsDialog word(nullptr);
    checkBox(word, "Convert Shapes to Image").click();
    EXPECT_EQ(pressOkAndWatch(word).savedSignals, 1);
    WordOptionValues wordStored;
    ASSERT_TRUE(wordStored.loadSettings());
    EXPECT_EQ(wordStored.mergeParagraph, 1);
    EXPECT_EQ(wordStored.convertShapes, 0);
    // The save left the preferences written above as they were.
    ASSERT_TRUE(stored.loadSettings());
    EXPECT_EQ(stored.threadMaxIndex, 0);
}

// A click on a check box's label toggles the box; two clicks leave it.
TEST_F(SettingsDialogsTest, LabelClickTogglesItsCheckBox) {
    OcrOptionsDialog dialog(nullptr);
    dialog.show();
    QLabel& preProcessing = label(dialog, "Scanning pre-processing");
    QTest::mouseClick(&preProcessing, Qt::LeftButton);
    EXPECT_TRUE(isChecked(dialog, "Scanning pre-processing"));
    QTest::mouseClick(&preProcessing, Qt::LeftButton);
    EXPECT_FALSE(isChecked(dialog, "Scanning pre-processing"));
    QTest::mouseClick(&label(dialog, kOpenAfter), Qt::LeftButton);
    EXPECT_FALSE(isChecked(dialog, kOpenAfter));
    // A right click is no click.
    QTest::mouseClick(&preProcessing, Qt::RightButton);
    EXPECT_FALSE(isChecked(dialog, "Scanning pre-processing"));

    pressOk(dialog);
    OcrOptionValues stored;
    ASSERT_TRUE(stored.loadSettings());
    EXPECT_EQ(stored.scanPreProcess, 0);
    EXPECT_EQ(stored.openAfterConversion, 0);
}

// A save that fails is told to the user, and the dialog stays open with
// what the user chose, so that nothing is lost silently.
TEST_F(SettingsDialogsTest, FailedSaveWarnsAndKeepsDialogOpen) {
    // A file where the settings folder belongs: the folder cannot be made.
    const QString folder = QFileInfo(settingsFilePath()).path();
    QDir().mkpath(QFileInfo(folder).path());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    struct Case {
        DialogMaker make;
        const char* title;
    };
    const Case cases[] = {
        {maker<PreferencesDialog>(), "Preferences"},
        {maker<WordOptionsDialog>(), "Settings"},
        {maker<OcrOptionsDialog>(), "Settings"},
    };
    for (const Case& item : cases) {
        recordingPrompts().reset();
        const std::unique_ptr<QDialog> dialog = item.make();
        checkBox(*dialog, kOpenAfter).click();
        QSignalSpy saved(dialog.get(), SIGNAL(settingsSaved()));
        dialog->show();
        pressOk(*dialog);

        EXPECT_TRUE(dialog->isVisible()) << item.title;
        EXPECT_EQ(saved.count(), 0);
        ASSERT_EQ(recordingPrompts().records().size(), 1);
        const QString expectedStart = QStringLiteral("message\t") + QLatin1String(item.title) +
                                      QStringLiteral("\tThe settings could not be saved.\n");
        EXPECT_TRUE(recordingPrompts().records().first().startsWith(expectedStart))
            << recordingPrompts().records().first().toStdString();
        EXPECT_GT(recordingPrompts().records().first().size(), expectedStart.size());
        EXPECT_EQ(recordingPrompts().icons().front(), PromptIcon::Warning);
        // The choice is still there for another try.
        EXPECT_FALSE(isChecked(*dialog, kOpenAfter));
    }
    EXPECT_TRUE(QFileInfo(folder).isFile());
}

// The switch is one stored value: a change saved in any dialog shows in the
// other two and in the main window's reading.
TEST_F(SettingsDialogsTest, OpenAfterConversionIsSharedByAllDialogs) {
    const DialogMaker makers[] = {maker<PreferencesDialog>(), maker<WordOptionsDialog>(), maker<OcrOptionsDialog>()};
    bool expected = true;
    for (int round = 0; round < 2; ++round) {
        for (const DialogMaker& make : makers) {
            const std::unique_ptr<QDialog> changer = make();
            EXPECT_EQ(isChecked(*changer, kOpenAfter), expected);
            checkBox(*changer, kOpenAfter).click();
            changer->show();
            pressOk(*changer);
            expected = !expected;

            for (const DialogMaker& makeOther : makers) {
                const std::unique_ptr<QDialog> other = makeOther();
                EXPECT_EQ(isChecked(*other, kOpenAfter), expected) << other->windowTitle().toStdString();
            }
            int32_t mainWindowValue = -1;
            EXPECT_TRUE(reloadOpenAfterConversion(mainWindowValue));
            EXPECT_EQ(mainWindowValue, expected ? 1 : 0);
        }
    }
}

// The language lists: "None" first in the further ones, entries saved as
// their place in the list, and the recognition record built from them.
TEST_F(SettingsDialogsTest, OcrLanguageListsWithNone) {
    {
        OcrOptionsDialog dialog(nullptr);
        const QList<SkinComboBox*> ocrLists = lists(dialog);
        EXPECT_EQ(ocrLists[1]->itemData(0).toInt(), -1);
        ocrLists[0]->setCurrentIndex(1);  // French
        ocrLists[1]->setCurrentIndex(3);  // German, after "None"
        ocrLists[2]->setCurrentIndex(0);  // None
        EXPECT_EQ(ocrLists[1]->currentText(), QStringLiteral("Deutsch (German)"));
        pressOk(dialog);
    }
    OcrOptionValues stored;
    ASSERT_TRUE(stored.loadSettings());
    EXPECT_EQ(profileOCRLanguagePrimary(), QStringLiteral("fra"));
    EXPECT_EQ(stored.secondaryLanguageIndex, 3);
    EXPECT_EQ(stored.thirdLanguageIndex, 0);
    EXPECT_STREQ(stored.makeOCROptions()->languages, "fra+deu");

    // The last entry of the further lists is the last language.
    {
        OcrOptionsDialog dialog(nullptr);
        EXPECT_EQ(lists(dialog)[0]->currentText(), QStringLiteral("Français (French)"));
        EXPECT_EQ(lists(dialog)[1]->currentIndex(), 3);
        lists(dialog)[2]->setCurrentIndex(22);
        EXPECT_EQ(lists(dialog)[2]->currentText(), QStringLiteral("Čeština (Czech)"));
        pressOk(dialog);
    }
    OcrOptionsDialog reopened(nullptr);
    EXPECT_EQ(lists(reopened)[2]->currentIndex(), 22);
    ASSERT_TRUE(stored.loadSettings());
    EXPECT_STREQ(stored.makeOCROptions()->languages, "fra+deu+ces");
}

// Stored values out of range: the preference lists show no selection (and
// OK keeps the value unusable, so the conversion uses its default); the OCR
// reader brings its indexes back into the lists.
TEST_F(SettingsDialogsTest, StoredIndexesOutOfRange) {
    writeSettingsFile(
        "<?xml version=\"1.0\" ?>\n<Settings><threadMax_Index>10</threadMax_Index>"
        "<imageDPI_Index>-2</imageDPI_Index><Options-OCR-Tesseract><m_LanguageSecondary>23</m_LanguageSecondary>"
        "<m_ImageDPI>9</m_ImageDPI></Options-OCR-Tesseract></Settings>\n");
    OcrOptionsDialog ocr(nullptr);
    EXPECT_EQ(lists(ocr)[1]->currentText(), QStringLiteral("None"));
    EXPECT_EQ(lists(ocr)[3]->currentText(), QStringLiteral("48 dpi"));

    PreferencesDialog preferences(nullptr);
    EXPECT_EQ(lists(preferences)[0]->currentIndex(), -1);
    EXPECT_EQ(lists(preferences)[1]->currentIndex(), -1);
    EXPECT_EQ(lists(preferences)[2]->currentIndex(), 3);
    pressOk(preferences);
    PreferencesValues stored;
    ASSERT_TRUE(stored.loadSettings());
    EXPECT_EQ(stored.threadMaxIndex, -1);
    const std::unique_ptr<QdPDFOptions> options = stored.makePDFOptions();
    EXPECT_EQ(options->threadMax, 4);
    EXPECT_EQ(options->imageDPI, 300);
}

}  // namespace

}  // namespace settings_dialogs_test
