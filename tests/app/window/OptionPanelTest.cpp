// The option panel beside a conversion list: the page range typed, checked
// and written into the selected row, the format change that rewrites the
// rows not being converted, the OCR switch and language, the output folder
// chooser and the panel's look.
#include "app/conversion/ConversionColumns.h"
#include "app/settings/ProfileStore.h"
#include "app/skin/SkinButton.h"
#include "app/skin/SkinComboBox.h"
#include "app/skin/WindowLook.h"
#include "app/window/ConversionListView.h"
#include "app/window/OptionPanel.h"
#include "conversion/ConversionTestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace option_panel_test {

namespace {

// The documents folder of the tests, named to the desktop's folder lookup
// through the user-dirs file of the temporary configuration folder.
QString testDocumentsFolder() {
    // absoluteFilePath() keeps the ".." as it stands: with a configuration folder of /tmp/t/config
    // this gives /tmp/t/config/../Documents. Callers that compare or write the path pass it
    // through QDir::cleanPath() first, which turns it into /tmp/t/Documents.
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).absoluteFilePath(QStringLiteral("../Documents"));
}

// Must run before a panel is built, since the default output folder is expected below the
// documents folder named here. The QFile closes and flushes when it goes out of scope, so the
// entry is on disk once this returns.
void pointDocumentsFolderIntoTheTestFolders() {
    QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    // Opening a file for writing creates the file but not its missing parent folders.
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("XDG_DOCUMENTS_DIR=\"" + QDir::cleanPath(testDocumentsFolder()).toUtf8() + "\"\n");
}

// Removing the empty key at the root group deletes all keys the application has stored, so the
// panel built next starts from its defaults.
void forgetProfile() {
    QSettings("Orvanta", "Verdocta").remove(QString());
}

// Builds the prompt record as kind, title and text parted by tabs, to be compared letter for
// letter, so the wording must match the panel's exactly. The first arg() fills %1 and %2 in one
// pass; the second puts the page count in both places of %3. For ten.pdf with 10 pages the text
// starts with "ten.pdf" in quotes and 10 Pages, and ends with 10!.
QString rangeMessage(const QString& fileName, int pageCount) {
    return QStringLiteral(
               "message\t%1\t\"%2\", %3 Pages \n\n You may filled in the error page range value, E.g. "
               "1,5,3-12, and the max page number is %3!")
        .arg(QGuiApplication::applicationDisplayName(), fileName)
        .arg(pageCount);
}

// Holds one host window with the list on the left and the panel on the right, both working on
// m_model. Tests set the profile first if they need stored choices, then call makePanel(), then
// add and select rows.
class OptionPanelTest : public ::testing::Test {
protected:
    // Once for the suite is enough, as no test changes the user-dirs file; the profile and the
    // recorded prompts do change and are cleared in SetUp().
    static void SetUpTestSuite() { pointDocumentsFolderIntoTheTestFolders(); }

    void SetUp() override {
        recordingPrompts().reset();
        // The profile outlives a test. Without this, a format, language or folder stored by one
        // test would be taken up by the panel of the next.
        forgetProfile();
    }

    // The panel beside an empty list, shown in an active window so that
    // the range field gains and loses the focus as with a user.
    void makePanel() {
        // The list of an earlier panel goes before the model it shows.
        m_host.reset();
        m_model = makeConversionListModel();
        m_host = std::make_unique<QWidget>();
        m_list = new ConversionListView(m_model.get(), m_host.get());
        m_list->setGeometry(0, 0, 300, 300);
        m_panel = new OptionPanel(m_host.get());
        m_panel->move(300, 0);
        m_panel->setConversionList(m_model.get(), m_list);
        // Qt gives a disabled widget neither focus nor clicks, so the controls are switched on
        // here although the rows come later.
        m_panel->setControlsEnabled(true);
        // Replaces the folder dialog, which would wait for a user. The lambda reads m_chosenFolder
        // when called, so a test can change the answer between two clicks; an empty string means
        // that nothing was picked.
        m_panel->setFolderChooser([this](QWidget*, const QString& title) {
            m_chooserTitles.append(title);
            return m_chosenFolder;
        });
        m_panel->setFolderOpener([this](const QString& folder) { m_openedFolders.append(folder); });
        // The list takes the left 300 pixels and the panel the rest, so both fit without
        // overlapping and either can be clicked.
        m_host->resize(300 + m_panel->width(), m_panel->height());
        m_host->show();
        m_host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    }

    // A row with the cells the panel reads and writes.
    void addRow(const QString& fileName, int pageCount, const QString& status = QStringLiteral("Ready!"),
                const QString& range = QStringLiteral("All Pages")) {
        // The count before the insertion is the index of the new last row. The same number is
        // stored as text in RowIndexColumn, so the first row added gets "0".
        const int row = m_model->rowCount();
        m_model->insertRow(row);
        setCellText(*m_model, row, FileNameColumn, fileName);
        // The count is stored as text. A test passes 0 for a document whose page count is not
        // known.
        setCellText(*m_model, row, PageCountColumn, QString::number(pageCount));
        setCellText(*m_model, row, PageRangeColumn, range);
        setCellText(*m_model, row, FormatColumn, QStringLiteral("docx"));
        setCellText(*m_model, row, StatusColumn, status);
        setCellText(*m_model, row, FileSrcColumn, QStringLiteral("/data/in/") + fileName);
        setCellText(*m_model, row, RowIndexColumn, QString::number(row));
    }

    // Replaces the selection with the cell in column 0 of the row. select() does not move the
    // current index, so the tests rely on the panel going by the selection and not by a current
    // row.
    void selectRow(int row) {
        m_list->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }

    QString cell(int row, int column) const { return cellText(*m_model, row, column); }

    // Gaining the focus is an input of its own: it switches the radios to the custom range and
    // fixes the row that the later check is made for. A row must therefore be selected before this
    // call if its range is to be checked.
    void focusRangeField() {
        m_panel->pageRangeField()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(m_panel->pageRangeField()->hasFocus());
    }
    // Losing the focus sets off the range check. Focus goes to the list by setFocus() and not by a
    // click, so the selected row stays the same.
    void leaveRangeField() {
        m_list->setFocus(Qt::MouseFocusReason);
        ASSERT_FALSE(m_panel->pageRangeField()->hasFocus());
    }
    // The field keeps its text between uses, so it is emptied first; otherwise "12" typed after an
    // earlier "3" would join it. The text then arrives as real key events, one per character.
    void typeIntoRangeField(const QString& text) {
        m_panel->pageRangeField()->clear();
        QTest::keyClicks(m_panel->pageRangeField(), text);
    }

    // The two radios are read apart, so that a test can tell a proper switch from both or neither
    // being checked.
    bool allPagesChecked() const { return m_panel->allPagesRadio()->checkState() == 1; }
    bool customChecked() const { return m_panel->customRadio()->checkState() == 1; }

    // Members are destroyed in reverse order, so m_host and its list go before the model they
    // show. Swapping these two declarations would turn that round.
    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<QWidget> m_host;
    // Both are children of m_host, which deletes them. The pointers are stale from the moment
    // makePanel() resets the host until it assigns the new ones.
    ConversionListView* m_list = nullptr;
    OptionPanel* m_panel = nullptr;
    QString m_chosenFolder;
    QStringList m_chooserTitles;
    QStringList m_openedFolders;
};

TEST_F(OptionPanelTest, FreshProfileGivesTheDefaults) {
    // Stored as on beforehand, so that the "0" read back below proves that setting up the panel
    // wrote it and did not merely find it.
    setProfileOCRSwitch(true);
    makePanel();

    const QString folder = QDir::cleanPath(testDocumentsFolder()) + QStringLiteral("/Verdocta");
    EXPECT_EQ(m_panel->outputFolder(), folder);
    // Setting up the panel also creates the default folder on disk.
    EXPECT_TRUE(QDir(folder).exists());
    // OCR is off at every start, whatever the last run stored.
    EXPECT_EQ(profileString(QStringLiteral("enableOCRTextRecognition"), QString()), QStringLiteral("0"));
    EXPECT_EQ(m_panel->ocrSwitch()->checkState(), 0);
    // These two stay disabled although makePanel() enabled the controls, because they also depend
    // on the OCR switch.
    EXPECT_FALSE(m_panel->languageList()->isEnabled());
    EXPECT_FALSE(m_panel->ocrOptionsButton()->isEnabled());

    EXPECT_TRUE(allPagesChecked());
    EXPECT_FALSE(customChecked());
    EXPECT_EQ(m_panel->pageRangeText(), QString());

    ASSERT_EQ(m_panel->formatList()->count(), 3);
    EXPECT_EQ(m_panel->formatList()->itemText(0), QStringLiteral("Microsoft Word(.docx)"));
    EXPECT_EQ(m_panel->formatList()->itemText(1), QStringLiteral("UTF-8 Plain Text(.txt)"));
    EXPECT_EQ(m_panel->formatList()->itemText(2), QStringLiteral("Web Source Files(.html)"));
    EXPECT_EQ(m_panel->formatList()->currentIndex(), 0);
    EXPECT_TRUE(m_panel->formatList()->iconFor(m_panel->formatList()->itemText(2)).isNull());

    ASSERT_EQ(m_panel->languageList()->count(), 22);
    EXPECT_EQ(m_panel->languageList()->currentText(), QStringLiteral("English (English)"));
    EXPECT_FALSE(m_panel->languageList()->iconFor(m_panel->languageList()->itemText(3)).isNull());

    EXPECT_TRUE(m_panel->emptyLook());
    EXPECT_FALSE(m_panel->hasPreview());
    EXPECT_EQ(m_panel->width(), 230);
    EXPECT_TRUE(m_panel->rect().contains(m_panel->previewFrameRect()));
    EXPECT_LT(m_panel->previewFrameRect().bottom(), m_panel->height() / 2 - 10);
    EXPECT_EQ(m_panel->allPagesRadio()->size(), QSize(16, 16));
    EXPECT_EQ(m_panel->ocrSwitch()->size(), QSize(16, 16));
    // The Word options button stands 20 pixels left of the right edge.
    EXPECT_EQ(m_panel->wordOptionsButton()->geometry().right() + 1, m_panel->width() - 20);
    const int buttonTop = m_panel->wordOptionsButton()->y();
    m_panel->resize(300, m_panel->height());
    // QRect::right() is x + width - 1, so 1 is added to get the true edge. With the panel widened
    // to 300 that edge is 300 - 20 = 280: the button moves with the right side while its height in
    // the panel stays.
    EXPECT_EQ(m_panel->wordOptionsButton()->geometry().right() + 1, 280);
    EXPECT_EQ(m_panel->wordOptionsButton()->y(), buttonTop);
}

TEST_F(OptionPanelTest, OptionsButtonsAskForTheirDialogs) {
    makePanel();
    // The OCR options button is disabled while OCR is off and would send no signal, so OCR is
    // switched on first.
    QTest::mouseClick(m_panel->ocrSwitch(), Qt::LeftButton);
    QSignalSpy word(m_panel, &OptionPanel::wordOptionsRequested);
    QSignalSpy ocr(m_panel, &OptionPanel::ocrOptionsRequested);
    QTest::mouseClick(m_panel->wordOptionsButton(), Qt::LeftButton);
    EXPECT_EQ(word.count(), 1);
    EXPECT_EQ(ocr.count(), 0);
    QTest::mouseClick(m_panel->ocrOptionsButton(), Qt::LeftButton);
    EXPECT_EQ(word.count(), 1);
    EXPECT_EQ(ocr.count(), 1);
}

TEST_F(OptionPanelTest, TakesTheStoredChoicesFromTheProfile) {
    struct Case {
        const char* format;
        int formatIndex;
        const char* language;
        const char* languageText;
    };
    // The last case holds a format and a language the lists do not offer. Both lists then fall
    // back to their first entry, and the null text says that just the index is checked.
    const Case cases[] = {
        {"txt", 1, "deu", "Deutsch (German)"},
        {"html", 2, "eng", "English (English)"},
        {"pdf", 0, "xyz", nullptr},
    };
    // The profile is written before makePanel() because the panel reads it while being set up;
    // each round builds a new panel in place of the last.
    for (const Case& c : cases) {
        setProfileOutputFormat(QLatin1String(c.format));
        setProfileOCRLanguagePrimary(QLatin1String(c.language));
        setProfileOutputDir(QStringLiteral("/data/out"));
        makePanel();
        EXPECT_EQ(m_panel->formatList()->currentIndex(), c.formatIndex) << c.format;
        if (c.languageText) {
            EXPECT_EQ(m_panel->languageList()->currentText(), QString::fromUtf8(c.languageText)) << c.language;
        } else {
            EXPECT_EQ(m_panel->languageList()->currentIndex(), 0) << c.language;
        }
        // "/data/out" is stored without a closing slash and shown with one.
        EXPECT_EQ(m_panel->outputFolder(), QStringLiteral("/data/out/"));
        // Showing the stored choices stores nothing back.
        EXPECT_EQ(profileOCRLanguagePrimary(), QLatin1String(c.language));
    }
}

TEST_F(OptionPanelTest, TypedRangeReachesTheSelectedRowWithEveryKey) {
    makePanel();
    addRow(QStringLiteral("a.pdf"), 10);
    addRow(QStringLiteral("b.pdf"), 10);
    selectRow(0);
    focusRangeField();
    EXPECT_TRUE(customChecked());
    EXPECT_FALSE(allPagesChecked());

    m_panel->pageRangeField()->clear();
    QString typed;
    // The cell follows the raw text: "1", "1-", "1-3", "1-3,", "1-3,7". Unfinished ranges such as
    // "1-" must pass without a prompt, so the check has to wait until the field loses the focus.
    for (const QChar key : QStringLiteral("1-3,7")) {
        QTest::keyClick(m_panel->pageRangeField(), key.toLatin1());
        typed += key;
        EXPECT_EQ(cell(0, PageRangeColumn), typed);
    }
    leaveRangeField();
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("1-3,7"));
    EXPECT_EQ(cell(1, PageRangeColumn), QStringLiteral("All Pages"));
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
}

TEST_F(OptionPanelTest, RangeBeyondTheLastPageWarnsThenFallsBackToAllPages) {
    makePanel();
    addRow(QStringLiteral("ten.pdf"), 10);
    selectRow(0);
    focusRangeField();
    typeIntoRangeField(QStringLiteral("12"));
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("12"));
    leaveRangeField();

    // With an empty display name the expected title would be empty too, and the comparison below
    // could not show that the prompt carries the name.
    ASSERT_FALSE(QGuiApplication::applicationDisplayName().isEmpty());
    EXPECT_EQ(recordingPrompts().records(), QStringList{rangeMessage(QStringLiteral("ten.pdf"), 10)});
    ASSERT_EQ(recordingPrompts().icons().size(), 1u);
    EXPECT_EQ(recordingPrompts().icons()[0], PromptIcon::Stop);
    EXPECT_EQ(m_panel->pageRangeText(), QStringLiteral("All Pages"));
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("All Pages"));
    // The radios are left as they were.
    EXPECT_TRUE(customChecked());
    EXPECT_FALSE(allPagesChecked());
}

TEST_F(OptionPanelTest, RangeIsNotCheckedWithoutAKnownPageCount) {
    makePanel();
    // The same "12" that is refused for a document of 10 pages is kept here: with a count of 0
    // there is no last page to hold it against.
    addRow(QStringLiteral("unknown.pdf"), 0);
    selectRow(0);
    focusRangeField();
    typeIntoRangeField(QStringLiteral("12"));
    leaveRangeField();
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("12"));
}

// The check belongs to the row the field gained the focus with; a focus
// gained without any selected row leaves no earlier row to be checked
// against text that was never its own.
TEST_F(OptionPanelTest, FocusWithoutASelectedRowChecksNoEarlierRow) {
    makePanel();
    addRow(QStringLiteral("ten.pdf"), 10);
    selectRow(0);
    focusRangeField();
    typeIntoRangeField(QStringLiteral("3"));
    leaveRangeField();
    // The row is deselected after "3" has passed its check, so the panel has had row 0 as its
    // checked row once before the second focus.
    m_list->selectionModel()->clearSelection();

    focusRangeField();
    typeIntoRangeField(QStringLiteral("12"));
    leaveRangeField();
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
    // Had the panel held on to row 0, the typed 12 would exceed its 10 pages, raise the prompt and
    // turn this cell into "All Pages".
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("3"));
}

TEST_F(OptionPanelTest, FormatChangeSparesRowsBeingConvertedOrCancelled) {
    makePanel();
    addRow(QStringLiteral("done.pdf"), 4, QStringLiteral("Success"));
    setCellText(*m_model, 0, IndicatorColumn, QStringLiteral("100%"));
    setCellText(*m_model, 0, FileDesColumn, QStringLiteral("/data/out/done.docx"));
    addRow(QStringLiteral("running.pdf"), 4, QStringLiteral("Converting"));
    setCellText(*m_model, 1, IndicatorColumn, QStringLiteral("45%"));
    setCellText(*m_model, 1, FileDesColumn, QStringLiteral("/data/out/running.docx"));
    addRow(QStringLiteral("stopping.pdf"), 4, QStringLiteral("Canceling"));
    setCellText(*m_model, 2, IndicatorColumn, QStringLiteral("10%"));
    addRow(QStringLiteral("waiting.pdf"), 4);

    m_panel->formatList()->setCurrentIndex(1);

    EXPECT_EQ(profileOutputFormat(), QStringLiteral("txt"));
    // The finished row 0 goes back to waiting: "Success" becomes "Ready!", and the progress and
    // the path of the docx result are emptied, as the row now stands for a txt result not yet
    // made. Row 3 was waiting already and just takes the new format.
    for (int row : {0, 3}) {
        EXPECT_EQ(cell(row, FormatColumn), QStringLiteral("txt")) << row;
        EXPECT_EQ(cell(row, StatusColumn), QStringLiteral("Ready!")) << row;
        EXPECT_EQ(cell(row, FileDesColumn), QString()) << row;
        EXPECT_EQ(cell(row, IndicatorColumn), QString()) << row;
    }
    // Rows 1 and 2 keep their cells, since the work in progress still belongs to the docx format
    // it began with.
    EXPECT_EQ(cell(1, FormatColumn), QStringLiteral("docx"));
    EXPECT_EQ(cell(1, StatusColumn), QStringLiteral("Converting"));
    EXPECT_EQ(cell(1, IndicatorColumn), QStringLiteral("45%"));
    EXPECT_EQ(cell(1, FileDesColumn), QStringLiteral("/data/out/running.docx"));
    EXPECT_EQ(cell(2, FormatColumn), QStringLiteral("docx"));
    EXPECT_EQ(cell(2, StatusColumn), QStringLiteral("Canceling"));
    EXPECT_EQ(cell(2, IndicatorColumn), QStringLiteral("10%"));
}

// A row's settings are shown without being written back: showing a row
// changes no row's format, status or range.
TEST_F(OptionPanelTest, ShowingARowsSettingsChangesNoRow) {
    makePanel();
    addRow(QStringLiteral("done.pdf"), 4, QStringLiteral("Success"), QStringLiteral("2-3"));
    selectRow(0);

    // The format passed differs from the row's docx, so a write-back would show in the cells
    // checked below. The blanks around it are trimmed before the lookup, which gives index 1.
    m_panel->showRowSettings(QStringLiteral("2-3"), QStringLiteral(" txt "));
    EXPECT_TRUE(customChecked());
    EXPECT_FALSE(allPagesChecked());
    EXPECT_EQ(m_panel->pageRangeText(), QStringLiteral("2-3"));
    EXPECT_EQ(m_panel->formatList()->currentIndex(), 1);

    // "pdf" is not among the offered formats, so the list falls back to index 0.
    m_panel->showRowSettings(QStringLiteral("All Pages"), QStringLiteral("pdf"));
    EXPECT_TRUE(allPagesChecked());
    EXPECT_FALSE(customChecked());
    EXPECT_EQ(m_panel->pageRangeText(), QStringLiteral("All Pages"));
    EXPECT_EQ(m_panel->formatList()->currentIndex(), 0);

    EXPECT_EQ(cell(0, StatusColumn), QStringLiteral("Success"));
    EXPECT_EQ(cell(0, FormatColumn), QStringLiteral("docx"));
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("2-3"));
    // The list stood at txt for a while, yet the profile still gives docx. An index set by
    // showRowSettings() must not take the path of a user's choice, which stores the format and
    // resets rows.
    EXPECT_EQ(profileOutputFormat(), QStringLiteral("docx"));
}

TEST_F(OptionPanelTest, RadiosAndTheirLabelsSetTheSelectedRowsRange) {
    makePanel();
    addRow(QStringLiteral("a.pdf"), 10, QStringLiteral("Ready!"), QStringLiteral("4"));
    // The blanks are there to show where trimming happens: the field keeps " 2-3 " as set, while
    // the cell later receives "2-3".
    m_panel->setPageRangeText(QStringLiteral(" 2-3 "));

    // No row selected: the radios switch, but no cell and no text changes.
    QTest::mouseClick(m_panel->customLabel(), Qt::LeftButton);
    EXPECT_TRUE(customChecked());
    EXPECT_FALSE(allPagesChecked());
    QTest::mouseClick(m_panel->allPagesRadio(), Qt::LeftButton);
    EXPECT_TRUE(allPagesChecked());
    EXPECT_FALSE(customChecked());
    EXPECT_EQ(m_panel->pageRangeText(), QStringLiteral(" 2-3 "));
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("4"));

    selectRow(0);
    QTest::mouseClick(m_panel->customRadio(), Qt::LeftButton);
    EXPECT_TRUE(customChecked());
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("2-3"));
    // A click on the checked radio keeps it checked.
    QTest::mouseClick(m_panel->customRadio(), Qt::LeftButton);
    EXPECT_TRUE(customChecked());

    // Choosing all pages replaces the typed range in the field as well as in the cell, so "2-3"
    // does not come back with the custom radio.
    QTest::mouseClick(m_panel->allPagesLabel(), Qt::LeftButton);
    EXPECT_TRUE(allPagesChecked());
    EXPECT_FALSE(customChecked());
    EXPECT_EQ(m_panel->pageRangeText(), QStringLiteral("All Pages"));
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("All Pages"));
}

TEST_F(OptionPanelTest, OcrSwitchAndLabelStoreTheSwitchAndFreeTheLanguage) {
    makePanel();
    const QString key = QStringLiteral("enableOCRTextRecognition");

    QTest::mouseClick(m_panel->ocrLabel(), Qt::LeftButton);
    EXPECT_EQ(profileString(key, QString()), QStringLiteral("1"));
    EXPECT_TRUE(m_panel->languageList()->isEnabled());
    EXPECT_TRUE(m_panel->ocrOptionsButton()->isEnabled());
    QTest::mouseClick(m_panel->ocrLabel(), Qt::LeftButton);
    EXPECT_EQ(profileString(key, QString()), QStringLiteral("0"));
    EXPECT_FALSE(m_panel->languageList()->isEnabled());
    EXPECT_FALSE(m_panel->ocrOptionsButton()->isEnabled());

    QTest::mouseClick(m_panel->ocrSwitch(), Qt::LeftButton);
    EXPECT_EQ(profileString(key, QString()), QStringLiteral("1"));
    EXPECT_TRUE(m_panel->languageList()->isEnabled());

    // An empty list disables the language whatever the switch says.
    m_panel->setControlsEnabled(false);
    EXPECT_FALSE(m_panel->ocrSwitch()->isEnabled());
    EXPECT_FALSE(m_panel->languageList()->isEnabled());
    EXPECT_FALSE(m_panel->ocrOptionsButton()->isEnabled());
    EXPECT_FALSE(m_panel->pageRangeField()->isEnabled());
    // The output folder does not depend on the rows, so it can be chosen while the list is empty.
    EXPECT_TRUE(m_panel->browseButton()->isEnabled());
    m_panel->setControlsEnabled(true);
    // The switch was left on above and kept its state while disabled, so enabling the controls
    // frees the language again without another click.
    EXPECT_TRUE(m_panel->languageList()->isEnabled());

    const int german = m_panel->languageList()->findText(QStringLiteral("Deutsch (German)"));
    // findText() gives -1 when the entry is missing, and setting that index would clear the choice
    // instead of selecting a language.
    ASSERT_GE(german, 0);
    m_panel->languageList()->setCurrentIndex(german);
    EXPECT_EQ(profileOCRLanguagePrimary(), QStringLiteral("deu"));
    // The profile is changed behind the panel's back; selectPrimaryLanguage() has to read it again
    // for the list to follow.
    setProfileOCRLanguagePrimary(QStringLiteral("fra"));
    m_panel->selectPrimaryLanguage();
    EXPECT_EQ(m_panel->languageList()->currentText(), QStringLiteral("Français (French)"));
}

TEST_F(OptionPanelTest, FolderChooserStoresThePickedFolderWithAClosingSlash) {
    makePanel();
    const QString before = m_panel->outputFolder();
    m_chosenFolder.clear();
    QTest::mouseClick(m_panel->browseButton(), Qt::LeftButton);
    EXPECT_EQ(m_chooserTitles, QStringList{QStringLiteral("Please select the output directory:")});
    EXPECT_EQ(m_panel->outputFolder(), before);
    // The panel shows its default folder, but neither showing it nor leaving the chooser without a
    // pick stores it.
    EXPECT_EQ(profileOutputDir(), QString());

    // A slash is added just where it is missing: "/data/Out" gains one, while "/" and
    // "/data/with/" stay as they are and do not end in two.
    const struct {
        const char* picked;
        const char* stored;
    } cases[] = {{"/data/Out", "/data/Out/"}, {"/", "/"}, {"/data/with/", "/data/with/"}};
    for (const auto& c : cases) {
        m_chosenFolder = QLatin1String(c.picked);
        m_panel->onBrowseClicked();
        EXPECT_EQ(m_panel->outputFolder(), QLatin1String(c.stored)) << c.picked;
        EXPECT_EQ(profileOutputDir(), QLatin1String(c.stored)) << c.picked;
    }
}

TEST_F(OptionPanelTest, RevealOpensTheFolderAsTyped) {
    makePanel();
    m_panel->outputFolderField()->setText(QStringLiteral("  /data/Typed  "));
    QTest::mouseClick(m_panel->revealButton(), Qt::LeftButton);
    m_panel->outputFolderField()->setText(QStringLiteral("   "));
    QTest::mouseClick(m_panel->revealButton(), Qt::LeftButton);
    // The two clicks give one entry. The first text is trimmed and closed with a slash; the second
    // is blank after trimming, so the opener is not called.
    EXPECT_EQ(m_openedFolders, QStringList{QStringLiteral("/data/Typed/")});
    // A typed folder is used but never stored.
    EXPECT_EQ(profileOutputDir(), QString());
}

TEST_F(OptionPanelTest, PaintsTheLookOfTheListAndThePreview) {
    makePanel();
    const QRect frame = m_panel->previewFrameRect();
    // Eight pixels in from the lower left corner, this point lies left of the picture placed
    // below, which starts 20 pixels in, so it shows the frame's own background in both looks.
    const QPoint inside(frame.x() + 8, frame.bottom() - 8);

    QImage shot = m_panel->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 300), kBorderColor);
    EXPECT_EQ(shot.pixelColor(m_panel->width() - 1, 300), kBorderColor);
    EXPECT_EQ(shot.pixelColor(inside), QColor(227, 227, 227));
    // The eye picture stands in the middle of the frame while there is no
    // preview.
    EXPECT_NE(shot.pixelColor(frame.center()), QColor(227, 227, 227));

    m_panel->setEmptyLook(false);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The 10 by 10 image must be stretched to this 60 by 80 rectangle. Drawn at its own size it
    // would leave the centre and the bottom right corner, both checked below, without red.
    const QRect pictureRect(frame.x() + 20, frame.y() + 4, 60, 80);
    m_panel->setPreview(red, pictureRect);
    shot = m_panel->grab().toImage();
    EXPECT_EQ(shot.pixelColor(m_panel->width() / 2, m_panel->height() - 2), QColor(245, 245, 248));
    EXPECT_EQ(shot.pixelColor(inside), QColor(245, 245, 245));
    EXPECT_EQ(shot.pixelColor(pictureRect.center()), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(pictureRect.bottomRight()), QColor(Qt::red));
    // The switch must take over the panel's new background through its palette, or it would keep
    // the colour of the other look.
    EXPECT_EQ(m_panel->ocrSwitch()->palette().color(QPalette::Button), QColor(245, 245, 248));

    m_panel->clearPreview();
    EXPECT_FALSE(m_panel->hasPreview());
    shot = m_panel->grab().toImage();
    // Read near the corner and not at the centre, where the eye picture may be drawn again once
    // the preview is gone.
    EXPECT_NE(shot.pixelColor(pictureRect.topLeft() + QPoint(1, 1)), QColor(Qt::red));
}

}  // namespace

}  // namespace option_panel_test
