// The conversion bar: where its buttons stand, the Convert button's skins
// through a run and a cancel, the cancel question, Remove and Clear, and
// Add with a scripted file list that includes an encrypted file whose
// password prompt is answered like a user would.
#include "app/window/ConversionBar.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/conversion/ConversionColumns.h"
#include "app/dialogs/PasswordPrompt.h"
#include "app/settings/PreferencesValues.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/SettingsFile.h"
#include "app/skin/SkinButton.h"
#include "app/skin/WindowLook.h"
#include "app/window/ConversionListView.h"
#include "conversion/ConversionTestEnvironment.h"
#include "conversion/TestDocuments.h"

namespace conversion_bar_test {

namespace {

constexpr int kRunTimeoutMs = 120000;

QString convertImage(const char* state) {
    return skinImageFile(QStringLiteral("Status/Convert/") + QLatin1String(state) + QStringLiteral(".png"));
}

// Answers the next password prompt: waits for it to unroll, types
// `password` and presses Finish once the prompt enables it.
void answerNextPasswordPrompt(const QString& password) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, password] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* prompt = qobject_cast<PasswordPrompt*>(widget);
            if (!prompt || !prompt->isVisible() || !prompt->isUnrolled()) continue;
            auto* finish = prompt->findChild<QPushButton*>(QStringLiteral("finishButton"));
            prompt->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(password);
            if (!finish->isEnabled()) return;
            finish->click();
            poll->deleteLater();
            return;
        }
    });
    poll->start(20);
}

class ConversionBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        recordingPrompts().reset();
        setProfileOCRSwitch(false);
        setProfileOutputFormat(QStringLiteral("docx"));
        QFile::remove(settingsFilePath());
        ASSERT_TRUE(m_output.isValid());
        ASSERT_TRUE(m_sources.isValid());
        m_bar.setOutputFolderSource([this] { return m_output.path(); });
    }
    void TearDown() override { QFile::remove(settingsFilePath()); }

    SkinButton* button(const char* name) { return m_bar.findChild<SkinButton*>(QLatin1String(name)); }
    SkinButton* convert() { return button("convertButton"); }
    bool addFile(const QString& path) { return m_bar.conversionList().addPDFFile(m_model->rowCount(), path); }

    QTemporaryDir m_output;
    QTemporaryDir m_sources;
    const QString m_onePage = writeDocument(m_sources.filePath(QStringLiteral("one page.pdf")), shortDocument(1));
    const QString m_fourPages = writeDocument(m_sources.filePath(QStringLiteral("four pages.pdf")), shortDocument(4));
    const QString m_long = writeDocument(m_sources.filePath(QStringLiteral("long.pdf")), longDocument());
    std::unique_ptr<QStandardItemModel> m_model = makeConversionListModel();
    ConversionListView m_view{m_model.get()};
    ConversionBar m_bar{m_model.get(), &m_view, nullptr};
};

TEST_F(ConversionBarTest, ButtonsStandWhereTheBarPutsThem) {
    // A hidden widget hears of its size only once shown.
    m_bar.show();
    EXPECT_EQ(m_bar.size(), QSize(765, 56));
    EXPECT_EQ(button("addButton")->geometry(), QRect(10, 12, 96, 32));
    EXPECT_EQ(button("removeButton")->geometry(), QRect(116, 12, 96, 32));
    EXPECT_EQ(button("clearButton")->geometry(), QRect(222, 12, 96, 32));
    EXPECT_TRUE(button("anchorButton")->isHidden());
    EXPECT_EQ(button("anchorButton")->geometry(), QRect(731, 16, 24, 24));
    EXPECT_EQ(convert()->geometry(), QRect(591, 10, 120, 36));
    EXPECT_EQ(button("addButton")->imagePath(SkinButton::ImageState::Hover),
              skinImageFile(QStringLiteral("Status/AddFiles/hover.png")));
    EXPECT_EQ(button("clearButton")->imagePath(SkinButton::ImageState::Disable),
              skinImageFile(QStringLiteral("Status/CleanAll/disable.png")));

    // Convert follows the right edge; the list buttons stay.
    m_bar.resize(900, 56);
    EXPECT_EQ(convert()->geometry(), QRect(726, 10, 120, 36));
    EXPECT_EQ(button("addButton")->geometry(), QRect(10, 12, 96, 32));
    EXPECT_EQ(m_bar.findChild<QWidget*>(QStringLiteral("separator"))->geometry(), QRect(0, 0, 900, 1));
}

// On an empty list the run starts and ends at once: the button shows its
// cancel skin for that moment and is back to its idle skin and enabled.
TEST_F(ConversionBarTest, ConvertOnAnEmptyListFlashesTheCancelSkin) {
    QStringList skinsShown;
    QObject::connect(&m_bar.conversionRun(), &ConversionRun::convertingChanged, &m_bar,
                     [&] { skinsShown.append(convert()->imagePath(SkinButton::ImageState::Normal)); });
    convert()->click();
    EXPECT_EQ(skinsShown, (QStringList{convertImage("cancel"), convertImage("normal")}));
    EXPECT_FALSE(m_bar.isConverting());
    EXPECT_TRUE(convert()->isEnabled());
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
}

TEST_F(ConversionBarTest, AnimationTickTurnsTheListsConvertingIcon) {
    emit m_bar.conversionRun().animationTick(4);
    EXPECT_EQ(m_view.animationFrame(), 4);
    emit m_bar.conversionRun().animationTick(0);
    EXPECT_EQ(m_view.animationFrame(), 0);
}

TEST_F(ConversionBarTest, CancelQuestionDecidesWhetherTheRunStops) {
    PreferencesValues oneThread;
    oneThread.threadMaxIndex = 0;
    ASSERT_TRUE(oneThread.saveSettings().saved);
    ASSERT_TRUE(addFile(m_long));
    QSignalSpy ended(&m_bar.conversionRun(), &ConversionRun::runEnded);

    convert()->click();
    ASSERT_TRUE(m_bar.isConverting());
    EXPECT_EQ(convert()->imagePath(SkinButton::ImageState::Normal), convertImage("cancel"));
    EXPECT_EQ(convert()->imagePath(SkinButton::ImageState::Hover), convertImage("cancel"));
    EXPECT_EQ(convert()->imagePath(SkinButton::ImageState::Disable), convertImage("cancel-disable"));
    const QString question =
        "message\tWarning\tThe document is being converted. Canceling the conversion will lose the conversion "
        "progress. Do you want to cancel?\n";

    // Cancel in the question leaves the run alone.
    recordingPrompts().queueAnswer(PromptAnswer::Refused);
    convert()->click();
    EXPECT_EQ(recordingPrompts().records(), (QStringList{"beep\texclamation", question}));
    EXPECT_EQ(recordingPrompts().icons(), std::vector<PromptIcon>{PromptIcon::Warning});
    EXPECT_TRUE(m_bar.isConverting());
    EXPECT_FALSE(m_bar.conversionRun().isCancelRequested());
    EXPECT_TRUE(convert()->isEnabled());

    // OK cancels: the button stays on its cancel skin, disabled, until the
    // run ends.
    convert()->click();
    EXPECT_TRUE(m_bar.conversionRun().isCancelRequested());
    EXPECT_EQ(cellText(*m_model, 0, StatusColumn), QStringLiteral("Canceling"));
    EXPECT_FALSE(convert()->isEnabled());
    EXPECT_EQ(convert()->shownState(), SkinButton::ImageState::Disable);
    EXPECT_EQ(convert()->imagePath(SkinButton::ImageState::Disable), convertImage("cancel-disable"));
    // Enabling the bar's controls does not enable a cancelled Convert.
    m_bar.setControlsEnabled(true);
    EXPECT_FALSE(convert()->isEnabled());
    EXPECT_FALSE(m_bar.cancelConversion());

    ASSERT_TRUE(ended.wait(kRunTimeoutMs));
    EXPECT_FALSE(m_bar.isConverting());
    EXPECT_TRUE(convert()->isEnabled());
    EXPECT_EQ(convert()->imagePath(SkinButton::ImageState::Normal), convertImage("normal"));
    EXPECT_EQ(cellText(*m_model, 0, StatusColumn), QStringLiteral("Failed"));
    EXPECT_TRUE(m_bar.cancelConversion());
}

// Remove only asks the window to remove the selection; Clear keeps the
// running row even when its status no longer says it converts.
TEST_F(ConversionBarTest, RemoveAndClearSpareTheRunningRow) {
    ASSERT_TRUE(addFile(m_long));
    ASSERT_TRUE(addFile(m_onePage));
    QSignalSpy removeSignal(&m_bar, &ConversionBar::removeSelectedRequested);
    QSignalSpy clearedSignal(&m_bar, &ConversionBar::listCleared);
    QSignalSpy ended(&m_bar.conversionRun(), &ConversionRun::runEnded);

    button("removeButton")->click();
    EXPECT_EQ(removeSignal.size(), 1);
    EXPECT_EQ(m_model->rowCount(), 2);

    convert()->click();
    ASSERT_TRUE(m_bar.isConverting());
    EXPECT_EQ(m_bar.conversionList().runningRowId(), QStringLiteral("1"));
    // A row that has finished its pages and is being saved.
    setCellText(*m_model, 0, StatusColumn, QStringLiteral("Completed"));
    button("clearButton")->click();
    EXPECT_EQ(clearedSignal.size(), 1);
    ASSERT_EQ(m_model->rowCount(), 1);
    EXPECT_EQ(cellText(*m_model, 0, RowIndexColumn), QStringLiteral("1"));

    m_bar.cancelConversion();
    ASSERT_TRUE(ended.wait(kRunTimeoutMs));
    EXPECT_TRUE(m_bar.conversionList().runningRowId().isEmpty());
    button("clearButton")->click();
    EXPECT_EQ(m_model->rowCount(), 0);
    EXPECT_EQ(clearedSignal.size(), 2);
}

TEST_F(ConversionBarTest, AddButtonAddsTheChosenFilesThroughThePasswordPrompt) {
    const QString encrypted = m_sources.filePath(QStringLiteral("locked.pdf"));
    const int exitCode = writeEncryptedCopy(m_fourPages, encrypted);
    if (exitCode < 0) GTEST_SKIP() << "qpdf is not installed";
    ASSERT_EQ(exitCode, 0);
    ASSERT_TRUE(addFile(m_onePage));
    QSignalSpy added(&m_bar, &ConversionBar::filesAdded);

    // The dialog's answer: a file already listed, the encrypted copy and a
    // missing file.
    const QString missing = m_sources.filePath(QStringLiteral("gone.pdf"));
    m_bar.setFileChooser([&](QWidget*) { return QStringList{m_onePage, encrypted, missing}; });
    answerNextPasswordPrompt(QStringLiteral("user"));
    button("addButton")->click();

    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).toInt(), 1);
    ASSERT_EQ(m_model->rowCount(), 2);
    EXPECT_EQ(cellText(*m_model, 1, FileSrcColumn), encrypted);
    EXPECT_EQ(cellText(*m_model, 1, PageCountColumn), QStringLiteral("4"));
    EXPECT_EQ(cellText(*m_model, 1, PDFPasswordColumn), QStringLiteral("user"));
    EXPECT_EQ(recordingPrompts().records().size(), 2);

    // A cancelled dialog adds nothing and says nothing.
    m_bar.setFileChooser([](QWidget*) { return QStringList(); });
    button("addButton")->click();
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(m_model->rowCount(), 2);
}

}  // namespace

}  // namespace conversion_bar_test
