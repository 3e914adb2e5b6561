/*
 * Checks how the conversion list takes files in, refuses them and lets rows go, by reading the
 * cells of its model and the messages and beeps kept by recordingPrompts(). Files enter through
 * add(), which calls addPDFFile() at the end of the model; the removal tests write status and id
 * cells directly instead, so no conversion has to run. The password fixture adds an encrypted
 * document and answers the prompt through a callback. The recorder and the profile format outlive
 * a single test, so SetUp() puts both back first.
 */
#include "app/conversion/ConversionList.h"

#include <sys/stat.h>

#include <clocale>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <memory>

#include "ConversionTestEnvironment.h"
#include "TestDocuments.h"
#include "app/conversion/ConversionColumns.h"
#include "app/settings/ProfileStore.h"

namespace conversion_list_test {

namespace {

// Initialising this constant is what registers the environment, before main() runs, so the
// QApplication and the recording prompts exist by the time a fixture is built. GoogleTest takes
// ownership of the object; the pointer must not be deleted here.
[[maybe_unused]] const ::testing::Environment* const conversionEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConversionTestEnvironment);

// A short write counts as failure too. The file is closed when the function returns, so the bytes
// are on disk before a caller adds the path.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// GoogleTest builds a new fixture for each test, so ids start again at 1 and the folder is empty
// but for the two documents.
class ConversionListTest : public testing::Test {
protected:
    void SetUp() override {
        recordingPrompts().reset();
        // The format is read from the profile when a file is added, and a test may leave another
        // one there.
        setProfileOutputFormat(QStringLiteral("docx"));
        ASSERT_TRUE(folder.isValid());
    }

    // Adds the row the list would show for `path` at the end.
    bool add(const QString& path) { return list.addPDFFile(model->rowCount(), path); }
    QString cell(int row, int column) const { return cellText(*model, row, column); }
    // A row with the given status and id, standing in for a row of a run.
    void addRowWithStatus(const QString& status, const QString& rowId) {
        const int row = model->rowCount();
        model->insertRow(row);
        setCellText(*model, row, StatusColumn, status);
        setCellText(*model, row, RowIndexColumn, rowId);
    }
    // Ids come back in row order, so one comparison shows both which rows survived and that their
    // order held.
    QStringList remainingIds() const {
        QStringList ids;
        for (int row = 0; row < model->rowCount(); ++row) ids.append(cell(row, RowIndexColumn));
        return ids;
    }

    // Declaration order matters: the folder must exist before the documents are written into it,
    // and the model before the list that works on it. Destruction runs the other way round.
    QTemporaryDir folder;
    const QString onePage = writeDocument(folder.filePath(QStringLiteral("one page.pdf")), shortDocument(1));
    const QString fourPages = writeDocument(folder.filePath(QStringLiteral("four pages.pdf")), shortDocument(4));
    std::unique_ptr<QStandardItemModel> model = makeConversionListModel();
    ConversionList list{*model};
};

TEST_F(ConversionListTest, AddedFileFillsEveryCellOfItsRow) {
    ASSERT_TRUE(add(onePage));
    // Changed between the two additions to show that a row keeps the format it was added with:
    // onePage stays docx while fourPages gets txt.
    setProfileOutputFormat(QStringLiteral("txt"));
    // Inserted above the first row, at the index given.
    ASSERT_TRUE(list.addPDFFile(0, fourPages));

    EXPECT_TRUE(recordingPrompts().records().isEmpty());
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(cell(0, FileNameColumn), QFileInfo(fourPages).fileName());
    EXPECT_EQ(cell(0, FileSizeColumn), fileSizeText(QFileInfo(fourPages).size()));
    EXPECT_EQ(cell(0, PageCountColumn), QStringLiteral("4"));
    EXPECT_EQ(cell(0, PageRangeColumn), QStringLiteral("All Pages"));
    EXPECT_EQ(cell(0, IndicatorColumn), QStringLiteral("0%"));
    EXPECT_EQ(cell(0, FormatColumn), QStringLiteral("txt"));
    EXPECT_EQ(cell(0, StatusColumn), QStringLiteral("Ready!"));
    EXPECT_EQ(cell(0, FileSrcColumn), fourPages);
    EXPECT_EQ(cell(0, FileDesColumn), QString());
    EXPECT_EQ(cell(0, PDFPasswordColumn), QString());
    // Ids follow the order of adding, not the position: the second file sits in row 0 with id 2,
    // and the first has moved down to row 1 with id 1.
    EXPECT_EQ(cell(0, RowIndexColumn), QStringLiteral("2"));
    EXPECT_EQ(cell(0, PageIndexColumn), QString());
    EXPECT_EQ(cell(1, FileSrcColumn), onePage);
    EXPECT_EQ(cell(1, FormatColumn), QStringLiteral("docx"));
    EXPECT_EQ(cell(1, RowIndexColumn), QStringLiteral("1"));

    // Ids are never reused: a row added after a removal gets a new one.
    ASSERT_TRUE(list.deleteRow(0));
    // With its row gone, fourPages no longer counts as a duplicate. onePage is back in row 0, so
    // the new row is row 1.
    ASSERT_TRUE(add(fourPages));
    EXPECT_EQ(cell(1, RowIndexColumn), QStringLiteral("3"));
}

TEST_F(ConversionListTest, RefusedFilesShowTheirMessageAndAddNoRow) {
    ASSERT_TRUE(add(onePage));
    // The name ends in .pdf, so it is the content that gets this file refused.
    const QString textFile = folder.filePath(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(writeBytes(textFile, "These are plain notes, not a PDF document.\n"));
    const QString missing = folder.filePath(QStringLiteral("missing.pdf"));
    const QString folderNamedPdf = folder.filePath(QStringLiteral("folder.pdf"));
    ASSERT_TRUE(QDir().mkpath(folderNamedPdf));
    // A named pipe would block the first read for ever.
    const QString pipe = folder.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString unreadable = QStringLiteral(
        "\n\nSorry, can't open this file, because the file is unreadable and may not be accessible, or "
        "does not exist");

    // The record is the full line RecordingPrompts keeps: kind, title and text, split by tabs. The
    // icon is listed apart because it does not follow from the title: the duplicate message is
    // titled Warning but carries the Information icon.
    struct Case {
        QString path;
        QString record;
        PromptIcon icon;
    };
    const Case cases[] = {
        {onePage,
         QStringLiteral("message\tWarning\t") + onePage + QStringLiteral("\nYou have previously added this file."),
         PromptIcon::Information},
        {missing, QStringLiteral("message\tError\t") + missing + unreadable, PromptIcon::Stop},
        {folderNamedPdf, QStringLiteral("message\tError\t") + folderNamedPdf + unreadable, PromptIcon::Stop},
        {pipe, QStringLiteral("message\tError\t") + pipe + unreadable, PromptIcon::Stop},
        {textFile,
         QStringLiteral("message\tError\t") + textFile +
             QStringLiteral(
                 "\n\nSorry, can't open this file, because it is ether not a supported file type or the file "
                 "has been damaged."),
         PromptIcon::Stop},
    };
    // The callback would accept, so a password question asked for one of these files shows up in
    // the flag.
    bool prompted = false;
    list.setPasswordPrompt([&](const QString&, const QString&, const QString&, QString&, QString&) {
        prompted = true;
        return true;
    });
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.path.toStdString());
        recordingPrompts().reset();
        EXPECT_FALSE(add(refused.path));
        // Comparing the whole list also rules out a second message or a beep.
        EXPECT_EQ(recordingPrompts().records(), QStringList{refused.record});
        // Must stop the test on a mismatch, since front() on an empty vector is undefined.
        ASSERT_EQ(recordingPrompts().icons().size(), 1u);
        EXPECT_EQ(recordingPrompts().icons().front(), refused.icon);
        EXPECT_EQ(model->rowCount(), 1);
        EXPECT_EQ(list.addedFileCount(), 1);
    }
    EXPECT_FALSE(prompted);
}

// Its conversion fails later; adding it is not refused.
TEST_F(ConversionListTest, PdfWithoutPagesIsAdded) {
    const QString path = folder.filePath(QStringLiteral("empty.pdf"));
    // A catalog with an empty page tree, and no cross-reference table, so the reader has to find
    // the objects without one.
    ASSERT_TRUE(writeBytes(path,
                           "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                           "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                           "trailer << /Root 1 0 R >>\n%%EOF\n"));
    ASSERT_TRUE(add(path));
    EXPECT_EQ(cell(0, PageCountColumn), QStringLiteral("0"));
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
}

TEST_F(ConversionListTest, DuplicateTestTrimsTheCellButKeepsCase) {
    ASSERT_TRUE(add(onePage));
    // Two spaces before and one after: the stored cell is trimmed before it is compared with the
    // bare path.
    setCellText(*model, 0, FileSrcColumn, QStringLiteral("  ") + onePage + QStringLiteral(" "));
    EXPECT_TRUE(list.isFileAlreadyAdded(onePage));
    EXPECT_FALSE(list.isFileAlreadyAdded(onePage.toUpper()));
}

class ConversionListPasswordTest : public ConversionListTest {
protected:
    void SetUp() override {
        ConversionListTest::SetUp();
        encrypted = folder.filePath(QStringLiteral("locked copy.pdf"));
        // A negative code means qpdf could not be run, which skips the test; any other code but 0
        // is a failure.
        const int exitCode = writeEncryptedCopy(fourPages, encrypted);
        if (exitCode < 0) GTEST_SKIP() << "qpdf is not installed";
        ASSERT_EQ(exitCode, 0);
    }

    QString encrypted;
};

TEST_F(ConversionListPasswordTest, CancelledOrMissingPromptAddsNoRow) {
    int calls = 0;
    list.setPasswordPrompt([&](const QString& path, const QString& fileName, const QString& sizeText, QString& password,
                               QString& pageCount) {
        ++calls;
        EXPECT_EQ(path, encrypted);
        EXPECT_EQ(fileName, QStringLiteral("locked copy.pdf"));
        EXPECT_EQ(sizeText, fileSizeText(QFileInfo(encrypted).size()));
        // Both outputs are filled in although the prompt is cancelled: the return value alone
        // decides, and no row may come of them.
        password = QStringLiteral("typed");
        pageCount = QStringLiteral("4");
        return false;
    });
    EXPECT_FALSE(add(encrypted));
    EXPECT_EQ(calls, 1);

    // An empty callback acts like a cancelled prompt: the file is refused without a message.
    list.setPasswordPrompt({});
    EXPECT_FALSE(add(encrypted));

    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(list.addedFileCount(), 0);
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
}

TEST_F(ConversionListPasswordTest, FinishedPromptGivesPasswordAndPageCount) {
    list.setPasswordPrompt([](const QString&, const QString&, const QString&, QString& password, QString& pageCount) {
        password = QStringLiteral("user");
        pageCount = QStringLiteral("4");
        return true;
    });
    ASSERT_TRUE(add(encrypted));
    EXPECT_EQ(cell(0, PDFPasswordColumn), QStringLiteral("user"));
    EXPECT_EQ(cell(0, PageCountColumn), QStringLiteral("4"));

    // A file that needs no password keeps an empty one, whatever the last
    // prompt returned.
    ASSERT_TRUE(add(onePage));
    EXPECT_EQ(cell(1, PDFPasswordColumn), QString());
    // The callback is still set and would give 4, so the 1 shows that the earlier answer did not
    // leak into this row.
    EXPECT_EQ(cell(1, PageCountColumn), QStringLiteral("1"));
}

TEST_F(ConversionListTest, LongPathIsKeptWhole) {
    // Each pass adds 61 characters, a slash and a 60-character folder name, until the path has at
    // least 300. From 30 characters it takes five passes: 30 + 5 * 61 = 335. Many short folders
    // are used because file systems limit the length of a single name.
    QString path = folder.path();
    while (path.size() < 300) path += QLatin1Char('/') + QString(60, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(path));
    path += QStringLiteral("/long.pdf");
    ASSERT_GT(path.size(), 300);
    writeDocument(path, shortDocument(1));

    ASSERT_TRUE(add(path));
    EXPECT_EQ(cell(0, FileSrcColumn), path);
    EXPECT_EQ(cell(0, FileNameColumn), QStringLiteral("long.pdf"));
    EXPECT_TRUE(list.isFileAlreadyAdded(path));
}

TEST(ConversionFileSizeText, MegabytesAboveOneKibibyteElseKilobytes) {
    // The unit changes just above 1024 bytes, so small files round down to nothing: 3000 / 1048576
    // is about 0.003 and shows as 0.0 MB. 1572864 / 1048576 gives 1.5 MB.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 KB"},    {512, "0.5 KB"},         {1024, "1.0 KB"},    {1025, "0.0 MB"},
        {3000, "0.0 MB"}, {1024 * 1024, "1.0 MB"}, {1572864, "1.5 MB"}, {52428800, "50.0 MB"},
    };
    for (const auto& size : cases) EXPECT_EQ(fileSizeText(size.bytes), QLatin1String(size.text)) << size.bytes;
}

TEST(ConversionFileSizeText, DecimalPointUnderAGermanLocale) {
    // Qt's default locale and the C library's locale are separate settings, and either could bring
    // in a decimal comma, so each is switched in turn.
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(fileSizeText(1024 * 1024), QStringLiteral("1.0 MB"));
    QLocale::setDefault(previousLocale);

    // Copied into a string because a later setlocale() call may overwrite the buffer it returns.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The texts are taken first and checked after the locale is restored, so the checks run under
    // the old locale.
    const QString megabyte = fileSizeText(1024 * 1024);
    const QString halfKilobyte = fileSizeText(512);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(megabyte, QStringLiteral("1.0 MB"));
    EXPECT_EQ(halfKilobyte, QStringLiteral("0.5 KB"));
}

TEST_F(ConversionListTest, DeleteRowRefusesBusyRowsAndTheRunningRow) {
    addRowWithStatus(QStringLiteral("Converting"), QStringLiteral("1"));
    addRowWithStatus(QStringLiteral("Canceling"), QStringLiteral("2"));
    addRowWithStatus(QStringLiteral("Success"), QStringLiteral("3"));
    addRowWithStatus(QStringLiteral("Failed"), QStringLiteral("4"));
    addRowWithStatus(QStringLiteral("Ready!"), QStringLiteral("5"));
    // The run's row has just ended and its status no longer says so.
    list.setRunningRowId(QStringLiteral("3"));

    // Rows 0 and 1 are refused for their status, row 2 because its id is the running one although
    // it reads Success.
    for (int row = 0; row < 3; ++row) {
        recordingPrompts().reset();
        EXPECT_FALSE(list.deleteRow(row)) << row;
        EXPECT_EQ(recordingPrompts().records(), QStringList{QStringLiteral("beep\tstop")}) << row;
    }
    recordingPrompts().reset();
    // With five rows, 5 is one past the end. An index outside the list is refused silently, unlike
    // a busy row, which beeps.
    EXPECT_FALSE(list.deleteRow(5));
    EXPECT_FALSE(list.deleteRow(-1));
    EXPECT_TRUE(list.deleteRow(3));
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
    EXPECT_EQ(remainingIds(), (QStringList{"1", "2", "3", "5"}));

    // Once the run is over its last row may go.
    list.setRunningRowId({});
    // Row 2 still holds id 3, the row refused above; clearing the running id is all that changed
    // for it.
    EXPECT_TRUE(list.deleteRow(2));
    EXPECT_EQ(remainingIds(), (QStringList{"1", "2", "5"}));
}

TEST_F(ConversionListTest, ClearListSparesBusyRowsAndTheRunningRow) {
    for (const char* status : {"Ready!", "Converting", "Success", "Canceling", "Failed", "Completed", "Ready!"}) {
        // The count is read before the row is inserted, so the ids run from 1 to 7 in the order of
        // the statuses.
        addRowWithStatus(QLatin1String(status), QString::number(model->rowCount() + 1));
    }
    list.setRunningRowId(QStringLiteral("6"));
    list.clearList();
    // 2 and 4 stay for their status, 6 as the running row despite reading Completed. Spared rows
    // cause no beep here, unlike in deleteRow().
    EXPECT_EQ(remainingIds(), (QStringList{"2", "4", "6"}));
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
}

}  // namespace

}  // namespace conversion_list_test
