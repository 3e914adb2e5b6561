// Runs of the conversion list with documents built here: each row's cells as they
// change, the messages, the results and what a cancel leaves behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConversionTestEnvironment.h"
#include "TestDocuments.h"
#include "TestFiles.h"
#include "app/conversion/ConversionColumns.h"
#include "app/conversion/ConversionRun.h"
#include "app/settings/PreferencesValues.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/SettingsFile.h"

namespace conversion_run_test {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kRunTimeoutMs = 120000;

bool pythonDocxInstalled() {
    return std::system((std::string(kPython) + " -c 'import docx' 2>/dev/null").c_str()) == 0;
}

bool pythonDocxOpens(const QString& path) {
    const std::string command =
        std::string(kPython) + " -c 'import docx, sys; docx.Document(sys.argv[1])' " + shellQuoted(path.toStdString());
    return std::system(command.c_str()) == 0;
}

// The "Indicator/Status" pairs of each row, by row id, in the order the
// model announced them; a pair is kept only when it differs from the last.
class ProgressTraces {
public:
    explicit ProgressTraces(QStandardItemModel& model) : model_(model) {
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context_,
                         [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                             for (int row = topLeft.row(); row <= bottomRight.row(); ++row) record(row);
                         });
    }
    QStringList of(const QString& rowId) const { return traces_.value(rowId); }

private:
    void record(int row) {
        const QString pair =
            cellText(model_, row, IndicatorColumn) + QLatin1Char('/') + cellText(model_, row, StatusColumn);
        QStringList& trace = traces_[cellText(model_, row, RowIndexColumn)];
        if (trace.isEmpty() || trace.last() != pair) trace.append(pair);
    }

    QStandardItemModel& model_;
    QObject context_;
    QMap<QString, QStringList> traces_;
};

class ConversionRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the reader's CMap configuration beside the program every
        // document fails.
        ASSERT_TRUE(fs::exists(fs::path(QD_BINARY_DIR) / "bin/Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile"))
            << "build qd_cmap_resources and qd_resources first";
        recordingPrompts().reset();
        // Recognition needs language data the tests do not have.
        setProfileOCRSwitch(false);
        QFile::remove(settingsFilePath());
        ASSERT_TRUE(output_.isValid());
        ASSERT_TRUE(sources_.isValid());
    }
    void TearDown() override { QFile::remove(settingsFilePath()); }

    // Appends a row as the list makes it when a file is added; returns its
    // id.
    QString addRow(const QString& path, int pageCount, const QString& range = QStringLiteral("All Pages")) {
        const int row = model_->rowCount();
        model_->insertRow(row);
        const QString id = QString::number(++addedFiles_);
        setCellText(*model_, row, FileNameColumn, QFileInfo(path).fileName());
        setCellText(*model_, row, PageCountColumn, QString::number(pageCount));
        setCellText(*model_, row, PageRangeColumn, range);
        setCellText(*model_, row, IndicatorColumn, QStringLiteral("0%"));
        setCellText(*model_, row, FormatColumn, QStringLiteral("docx"));
        setCellText(*model_, row, StatusColumn, QStringLiteral("Ready!"));
        setCellText(*model_, row, FileSrcColumn, path);
        setCellText(*model_, row, RowIndexColumn, id);
        return id;
    }
    // A document of `pageCount` pages named `name`, so that rows differ.
    QString document(const QString& name, int pageCount) {
        return writeDocument(sources_.filePath(name), shortDocument(pageCount));
    }
    QString pair(int row) const {
        return cellText(*model_, row, IndicatorColumn) + QLatin1Char('/') + cellText(*model_, row, StatusColumn);
    }
    QStringList outputEntries() const {
        return QDir(output_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Starts a run and waits for its end; false when it did not end in time.
    bool runToEnd(QSignalSpy& ended) {
        run_.start(output_.path());
        return !run_.isConverting() || ended.wait(kRunTimeoutMs);
    }

    QTemporaryDir output_;
    QTemporaryDir sources_;
    std::unique_ptr<QStandardItemModel> model_ = makeConversionListModel();
    ConversionRun run_{model_.get()};
    int addedFiles_ = 0;
};

// Every document of the run ends on its own: a missing file fails between
// two that succeed, each success is opened once, and the run beeps for its
// last success.
TEST_F(ConversionRunTest, RowsEndSuccessFailedSuccessWithRisingTraces) {
    const QString gone = document(QStringLiteral("gone.pdf"), 1);
    const QString first = addRow(document(QStringLiteral("four pages.pdf"), 4), 4, QStringLiteral("1-3"));
    const QString second = addRow(gone, 1);
    const QString third = addRow(document(QStringLiteral("one page.pdf"), 1), 1);
    ASSERT_TRUE(QFile::remove(gone));
    ProgressTraces traces(*model_);
    QSignalSpy ended(&run_, &ConversionRun::runEnded);
    QSignalSpy opened(&run_, &ConversionRun::openResult);
    QSignalSpy ticks(&run_, &ConversionRun::animationTick);
    // Whether the animation ran each time a row showed it was saving. How
    // many frames it showed depends on how fast the documents convert: the
    // records of a whole document can reach the list at once.
    QList<bool> animatingWhileSaving;
    QObject::connect(model_.get(), &QAbstractItemModel::dataChanged, model_.get(), [&](const QModelIndex& topLeft) {
        if (cellText(*model_, topLeft.row(), StatusColumn) == "Saving") animatingWhileSaving.append(run_.isAnimating());
    });

    ASSERT_TRUE(runToEnd(ended));

    EXPECT_EQ(pair(0), "100%/Success");
    EXPECT_EQ(pair(1), "0%/Failed");
    EXPECT_EQ(pair(2), "100%/Success");
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended.at(0).at(0).toBool());
    EXPECT_EQ(recordingPrompts().records(), QStringList{"beep\tasterisk"});
    EXPECT_FALSE(run_.isConverting());
    EXPECT_TRUE(run_.runningRowId().isEmpty());

    for (const QString& id : {first, third}) {
        const QStringList trace = traces.of(id);
        SCOPED_TRACE(trace.join(QLatin1Char(',')).toStdString());
        ASSERT_GE(trace.size(), 3);
        EXPECT_EQ(trace.first(), "1%/Converting");
        EXPECT_EQ(trace.mid(trace.size() - 2), (QStringList{"99%/Saving", "100%/Success"}));
        for (int i = 1; i < trace.size(); ++i)
            EXPECT_GE(trace[i].section(QLatin1Char('%'), 0, 0).toInt(),
                      trace[i - 1].section(QLatin1Char('%'), 0, 0).toInt());
    }
    EXPECT_EQ(traces.of(second), (QStringList{"1%/Converting", "0%/Failed"}));

    const QString firstOutput = cellText(*model_, 0, FileDesColumn);
    const QString thirdOutput = cellText(*model_, 2, FileDesColumn);
    EXPECT_EQ(firstOutput, output_.filePath(QStringLiteral("four pages.docx")));
    EXPECT_EQ(thirdOutput, output_.filePath(QStringLiteral("one page.docx")));
    EXPECT_TRUE(cellText(*model_, 1, FileDesColumn).isEmpty());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).at(0).toString(), firstOutput);
    EXPECT_EQ(opened.at(1).at(0).toString(), thirdOutput);
    EXPECT_EQ(outputEntries().size(), 2);
    if (pythonDocxInstalled()) {
        EXPECT_TRUE(pythonDocxOpens(firstOutput));
        EXPECT_TRUE(pythonDocxOpens(thirdOutput));
    } else {
        ADD_FAILURE() << "python-docx is not installed for " << kPython;
    }

    // The animation ran with the documents and stopped with the run.
    EXPECT_FALSE(animatingWhileSaving.isEmpty());
    EXPECT_FALSE(animatingWhileSaving.contains(false));
    EXPECT_FALSE(run_.isAnimating());
    for (const QList<QVariant>& tick : ticks) EXPECT_TRUE(tick.at(0).toInt() >= 0 && tick.at(0).toInt() < 6);
    const qsizetype ticksAtEnd = ticks.size();
    QTest::qWait(100);
    EXPECT_EQ(ticks.size(), ticksAtEnd);
}

// A second run converts every row again, beside the earlier results, and
// does not open them when the user switched that off.
TEST_F(ConversionRunTest, SecondRunWritesBesideTheFirstResultAndHonoursTheOpenSwitch) {
    addRow(document(QStringLiteral("one page.pdf"), 1), 1);
    QSignalSpy ended(&run_, &ConversionRun::runEnded);
    ASSERT_TRUE(runToEnd(ended));
    {
        // The writer holds the settings lock until it goes.
        SettingsWriter writer;
        writer.writeInteger(kOpenAfterConversionKey, 0);
        ASSERT_TRUE(writer.save().saved);
    }
    QSignalSpy opened(&run_, &ConversionRun::openResult);

    ASSERT_TRUE(runToEnd(ended));

    EXPECT_EQ(pair(0), "100%/Success");
    EXPECT_EQ(cellText(*model_, 0, FileDesColumn), output_.filePath(QStringLiteral("one page (2).docx")));
    EXPECT_TRUE(opened.isEmpty());
}

// A row whose range does not fit its document stops the run there with the
// message; rows after it are not touched.
TEST_F(ConversionRunTest, PageRangeBeyondTheDocumentStopsTheRunAtThatRow) {
    const struct {
        int badRow;
        const char* expectedFirst;  // how row 0 ends
        bool beeps;
    } cases[] = {{1, "100%/Success", true}, {0, "0%/Ready!", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badRow);
        model_->removeRows(0, model_->rowCount());
        recordingPrompts().reset();
        for (int row = 0; row < 3; ++row) {
            const QString name = QStringLiteral("case%1-row%2.pdf").arg(c.badRow).arg(row);
            addRow(document(name, row == c.badRow ? 4 : 1), row == c.badRow ? 4 : 1,
                   row == c.badRow ? QStringLiteral("7") : QStringLiteral("All Pages"));
        }
        QSignalSpy ended(&run_, &ConversionRun::runEnded);
        QSignalSpy attention(&run_, &ConversionRun::rowNeedsAttention);

        ASSERT_TRUE(runToEnd(ended));

        EXPECT_EQ(pair(0), c.expectedFirst);
        EXPECT_EQ(pair(c.badRow), "0%/Ready!");
        EXPECT_EQ(pair(2), "0%/Ready!");
        ASSERT_EQ(attention.size(), 1);
        EXPECT_EQ(attention.at(0).at(0).toInt(), c.badRow);
        QStringList expected{
            QStringLiteral("message\t") + QGuiApplication::applicationDisplayName() +
            QStringLiteral("\t\"case%1-row%1.pdf\", 4 Pages \n\nYou may filled in the error page range "
                           "value, E.g. 1,5,3-12, and the max page number is 4!")
                .arg(c.badRow)};
        if (c.beeps) expected.append(QStringLiteral("beep\tasterisk"));
        EXPECT_EQ(recordingPrompts().records(), expected);
        EXPECT_EQ(recordingPrompts().icons(), std::vector<PromptIcon>{PromptIcon::Stop});
        ASSERT_EQ(ended.size(), 1);
        EXPECT_EQ(ended.at(0).at(0).toBool(), c.beeps);
        EXPECT_FALSE(run_.isConverting());
    }
}

// Cancelling shows at once, ends the document as failed without leaving any
// file, and the run stops before the next row.
TEST_F(ConversionRunTest, CancelEndsTheRowFailedAndLeavesNothingBehind) {
    PreferencesValues oneThread;
    oneThread.threadMaxIndex = 0;
    ASSERT_TRUE(oneThread.saveSettings().saved);
    const QString cancelled =
        addRow(writeDocument(sources_.filePath(QStringLiteral("long.pdf")), longDocument()), kLongDocumentPages);
    addRow(document(QStringLiteral("one page.pdf"), 1), 1);
    ProgressTraces traces(*model_);
    QSignalSpy ended(&run_, &ConversionRun::runEnded);
    QSignalSpy cancelSignal(&run_, &ConversionRun::cancelRequested);
    QSignalSpy converting(&run_, &ConversionRun::convertingChanged);

    run_.start(output_.path());
    ASSERT_TRUE(run_.isConverting());
    // Pages are being converted once the work folder is there.
    QTRY_VERIFY_WITH_TIMEOUT(cellText(*model_, 0, StatusColumn) == "Converting" && !outputEntries().isEmpty(),
                             kRunTimeoutMs);

    EXPECT_FALSE(run_.cancel());
    EXPECT_EQ(pair(0), "10%/Canceling");
    EXPECT_TRUE(run_.isCancelRequested());
    EXPECT_EQ(cancelSignal.size(), 1);
    EXPECT_FALSE(run_.cancel());
    EXPECT_EQ(cancelSignal.size(), 1);

    ASSERT_TRUE(ended.wait(kRunTimeoutMs));
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_EQ(pair(0), "0%/Failed");
    EXPECT_EQ(pair(1), "0%/Ready!");
    const QStringList trace = traces.of(cancelled);
    EXPECT_EQ(trace.mid(trace.indexOf("10%/Canceling")), (QStringList{"10%/Canceling", "0%/Failed"}))
        << trace.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(outputEntries(), QStringList());
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
    ASSERT_EQ(converting.size(), 2);
    EXPECT_FALSE(converting.at(1).at(0).toBool());
    EXPECT_FALSE(run_.isCancelRequested());
    EXPECT_TRUE(run_.cancel());
}

// The running row removed from the list: its end finds no row, and the run
// ends there instead of starting over at row 0.
TEST_F(ConversionRunTest, RemovingTheRunningRowEndsTheRun) {
    addRow(document(QStringLiteral("first.pdf"), 1), 1);
    const QString kept = addRow(document(QStringLiteral("second.pdf"), 1), 1);
    ProgressTraces traces(*model_);
    QSignalSpy ended(&run_, &ConversionRun::runEnded);

    run_.start(output_.path());
    ASSERT_EQ(run_.runningRowId(), "1");
    model_->removeRow(0);
    ASSERT_TRUE(ended.wait(kRunTimeoutMs));

    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_EQ(pair(0), "0%/Ready!");
    EXPECT_TRUE(traces.of(kept).isEmpty());
    QTest::qWait(50);
    EXPECT_EQ(ended.size(), 1);
}

// A row the converter cannot take any page of fails and opens nothing.
TEST_F(ConversionRunTest, RowWithoutPagesFails) {
    addRow(document(QStringLiteral("one page.pdf"), 1), 0);
    QSignalSpy ended(&run_, &ConversionRun::runEnded);
    QSignalSpy opened(&run_, &ConversionRun::openResult);

    ASSERT_TRUE(runToEnd(ended));

    EXPECT_EQ(pair(0), "0%/Failed");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(outputEntries(), QStringList());
}

// No run starts into a folder it cannot write: every row is reset, the
// message is shown, and only an accepted message opens the chooser.
TEST_F(ConversionRunTest, MissingOutputFolderStartsNoRun) {
    addRow(document(QStringLiteral("one page.pdf"), 1), 1);
    setCellText(*model_, 0, IndicatorColumn, QStringLiteral("100%"));
    setCellText(*model_, 0, StatusColumn, QStringLiteral("Success"));
    setCellText(*model_, 0, FileDesColumn, QStringLiteral("/old/result.docx"));
    const QString file = sources_.filePath(QStringLiteral("a-file"));
    writeFile(file.toStdString(), "x");
    const struct {
        QString folder;
        PromptAnswer answer;
    } cases[] = {{output_.filePath(QStringLiteral("missing")), PromptAnswer::Accepted},
                 {file, PromptAnswer::Accepted},
                 {output_.filePath(QStringLiteral("missing")), PromptAnswer::Refused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        recordingPrompts().reset();
        recordingPrompts().queueAnswer(c.answer);
        QSignalSpy chooser(&run_, &ConversionRun::outputFolderMissing);
        QSignalSpy converting(&run_, &ConversionRun::convertingChanged);

        run_.start(c.folder);

        EXPECT_EQ(recordingPrompts().records(),
                  QStringList{"message\tWarning\tThe output folder does not exist. Please reselect an output folder "
                              "and try again!"});
        EXPECT_EQ(chooser.size(), c.answer == PromptAnswer::Accepted ? 1 : 0);
        EXPECT_TRUE(converting.isEmpty());
        EXPECT_FALSE(run_.isConverting());
        EXPECT_EQ(pair(0), "0%/Ready!");
        EXPECT_TRUE(cellText(*model_, 0, FileDesColumn).isEmpty());
    }
}

// An empty list: the run starts and ends at once, without a sound.
TEST_F(ConversionRunTest, EmptyListEndsAtOnce) {
    QSignalSpy converting(&run_, &ConversionRun::convertingChanged);
    QSignalSpy ended(&run_, &ConversionRun::runEnded);

    run_.start(output_.path());

    ASSERT_EQ(converting.size(), 2);
    EXPECT_TRUE(converting.at(0).at(0).toBool());
    EXPECT_FALSE(converting.at(1).at(0).toBool());
    ASSERT_EQ(ended.size(), 1);
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
}

}  // namespace

}  // namespace conversion_run_test
