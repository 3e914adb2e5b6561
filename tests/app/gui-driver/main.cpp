// verdocta-gui-driver --out DIR [--password PW] [--range ROW=TEXT]
//                     [--cancel-after N] [--screenshot PNG] FILE...
//
// Runs the real main window on the offscreen platform as a user would: drops
// the files on it, answers the password prompt with PW and every message with
// OK, types each range into its row's field and DIR into the folder field,
// presses Convert (and again after N progress updates, which cancels), and
// waits for the run to end. It prints, one record a line:
//   message<TAB>title<TAB>text        each message shown (newlines as \n)
//   open<TAB>MODE<TAB>PATH            each path the window would open (0 open,
//                                     1 show in its folder); nothing is opened
//   row<TAB>I<TAB>FileName<TAB>PageCount<TAB>PageRange<TAB>Indicator<TAB>Status<TAB>FileDes
//   trace<TAB>I<TAB>pairs             the row's "Indicator/Status" pairs in
//                                     order of change since Convert, by commas
// Exits 0 when the run ended, 1 when it did not, 2 for bad arguments.
#include "app/conversion/ConversionColumns.h"
#include "app/conversion/ConversionRun.h"
#include "app/dialogs/PasswordPrompt.h"
#include "app/skin/SkinButton.h"
#include "app/ui/Prompts.h"
#include "app/window/ConversionBar.h"
#include "app/window/ConversionListView.h"
#include "app/window/MainWindow.h"
#include "app/window/OptionPanel.h"

#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

struct Arguments {
    QString outputFolder;
    std::optional<QString> password;
    std::map<int, QString> ranges;
    int cancelAfter = 0;
    QString screenshot;
    QStringList files;
};

void printLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

std::optional<Arguments> parseArguments(const QStringList& words) {
    Arguments arguments;
    for (int index = 1; index < words.size(); ++index) {
        const QString& word = words[index];
        const bool hasValue = index + 1 < words.size();
        if (word == QLatin1String("--out") && hasValue) {
            arguments.outputFolder = words[++index];
        } else if (word == QLatin1String("--password") && hasValue) {
            arguments.password = words[++index];
        } else if (word == QLatin1String("--range") && hasValue) {
            const QString value = words[++index];
            const int equals = value.indexOf(QLatin1Char('='));
            bool isNumber = false;
            const int row = value.left(equals).toInt(&isNumber);
            if (equals <= 0 || !isNumber || row < 0) return std::nullopt;
            arguments.ranges[row] = value.mid(equals + 1);
        } else if (word == QLatin1String("--cancel-after") && hasValue) {
            bool isNumber = false;
            arguments.cancelAfter = words[++index].toInt(&isNumber);
            if (!isNumber || arguments.cancelAfter < 1) return std::nullopt;
        } else if (word == QLatin1String("--screenshot") && hasValue) {
            arguments.screenshot = words[++index];
        } else if (word.startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else {
            arguments.files.append(word);
        }
    }
    if (arguments.outputFolder.isEmpty() || arguments.files.isEmpty()) return std::nullopt;
    return arguments;
}

// Prints every message and answers OK; beeps are not printed.
class PrintingPrompts : public Prompts {
public:
    PromptAnswer message(QWidget*, const QString& text, const QString& title, PromptIcon, PromptButtons) override {
        printLine(QStringLiteral("message\t") + title + QLatin1Char('\t') + oneLine(text));
        return PromptAnswer::Accepted;
    }
    void beep(PromptSound) override {}
};

// Answers each password prompt once: types the password and presses Finish,
// or presses Cancel without a password or when the prompt is still open
// after an answer (a wrong password).
class PasswordAnswerer : public QObject {
public:
    explicit PasswordAnswerer(std::optional<QString> password) : m_password(std::move(password)) {
        connect(&m_timer, &QTimer::timeout, this, &PasswordAnswerer::look);
        m_timer.start(50);
    }

private:
    void look() {
        auto* prompt = qobject_cast<PasswordPrompt*>(QApplication::activeModalWidget());
        if (!prompt) return;
        auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("passwordField"));
        auto* finish = prompt->findChild<QPushButton*>(QStringLiteral("finishButton"));
        auto* cancel = prompt->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        if (!field || !finish || !cancel || !field->isVisible()) return;
        if (!m_password || m_answered.count(prompt)) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            return;
        }
        if (field->text() != *m_password) {
            field->setFocus();
            QTest::keyClicks(field, *m_password);
            return;
        }
        if (!finish->isEnabled()) return;
        m_answered.insert(prompt);
        QTest::mouseClick(finish, Qt::LeftButton);
    }

    std::optional<QString> m_password;
    std::set<const QObject*> m_answered;
    QTimer m_timer;
};

// Every row's "Indicator/Status" pairs in order of change, by row id.
class TraceRecorder : public QObject {
public:
    explicit TraceRecorder(QStandardItemModel& model) : m_model(model) {
        for (int row = 0; row < model.rowCount(); ++row) m_last[rowId(row)] = pair(row);
        connect(&model, &QStandardItemModel::dataChanged, this, &TraceRecorder::changed);
    }
    QStringList traceOf(int row) const {
        const auto found = m_traces.find(rowId(row));
        return found == m_traces.end() ? QStringList() : found->second;
    }
    int progressUpdates() const { return m_progressUpdates; }

private:
    QString rowId(int row) const { return cellText(m_model, row, RowIndexColumn); }
    QString pair(int row) const {
        return cellText(m_model, row, IndicatorColumn) + QLatin1Char('/') + cellText(m_model, row, StatusColumn);
    }
    void changed(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const QString now = pair(row);
            QString& last = m_last[rowId(row)];
            if (now == last) continue;
            last = now;
            m_traces[rowId(row)].append(now);
            if (cellText(m_model, row, StatusColumn) == QLatin1String("Converting")) ++m_progressUpdates;
        }
    }

    QStandardItemModel& m_model;
    std::map<QString, QString> m_last;
    std::map<QString, QStringList> m_traces;
    int m_progressUpdates = 0;
};

void dropFiles(MainWindow& window, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    const QPointF centre(window.width() / 2.0, window.height() / 2.0);
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

// Replaces a field's text by typing, as a user who selected all of it would.
void typeInto(QLineEdit& field, const QString& text) {
    QTest::mouseClick(&field, Qt::LeftButton);
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClicks(&field, text);
}

void clickRow(MainWindow& window, int row) {
    ConversionListView& list = window.listView();
    const QRect rowRect = list.visualRect(window.model().index(row, 0));
    // On the file name, away from the row's buttons.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rowRect.left() + 150, rowRect.top() + rowRect.height() / 4));
}

void printRows(const QStandardItemModel& model, const TraceRecorder* traces) {
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList fields = {QStringLiteral("row"), QString::number(row)};
        for (int column :
             {FileNameColumn, PageCountColumn, PageRangeColumn, IndicatorColumn, StatusColumn, FileDesColumn})
            fields.append(cellText(model, row, column));
        printLine(fields.join(QLatin1Char('\t')));
    }
    if (!traces) return;
    for (int row = 0; row < model.rowCount(); ++row)
        printLine(QStringLiteral("trace\t%1\t%2").arg(row).arg(traces->traceOf(row).join(QLatin1Char(','))));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Verdocta"));
    const std::optional<Arguments> arguments = parseArguments(QApplication::arguments());
    if (!arguments) {
        std::fprintf(stderr,
                     "usage: verdocta-gui-driver --out DIR [--password PW] [--range ROW=TEXT] "
                     "[--cancel-after N] [--screenshot PNG] FILE...\n");
        return 2;
    }

    PrintingPrompts printingPrompts;
    setPrompts(&printingPrompts);
    PasswordAnswerer answerer(arguments->password);

    MainWindow window;
    window.setPathOpener([](PathOpening opening, const QString& path) {
        printLine(QStringLiteral("open\t%1\t%2").arg(opening == PathOpening::Open ? 0 : 1).arg(path));
    });
    window.optionPanel().setFolderChooser([](QWidget*, const QString&) { return QString(); });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;

    dropFiles(window, arguments->files);
    // The window adds dropped files once the drop has ended.
    QApplication::processEvents();
    for (const auto& [row, text] : arguments->ranges) {
        if (row >= window.model().rowCount()) continue;
        clickRow(window, row);
        typeInto(*window.optionPanel().pageRangeField(), text);
    }
    typeInto(*window.optionPanel().outputFolderField(), arguments->outputFolder);

    ConversionBar& bar = window.conversionBar();
    ConversionRun& run = bar.conversionRun();
    auto* convert = bar.findChild<SkinButton*>(QStringLiteral("convertButton"));
    if (!convert) return 1;
    TraceRecorder traces(window.model());
    QEventLoop waitForEnd;
    bool ended = false;
    QObject::connect(&run, &ConversionRun::runEnded, &waitForEnd, [&] {
        ended = true;
        waitForEnd.quit();
    });
    bool cancelPressed = false;
    QObject::connect(&window.model(), &QStandardItemModel::dataChanged, &waitForEnd, [&] {
        if (arguments->cancelAfter == 0 || cancelPressed || traces.progressUpdates() < arguments->cancelAfter) return;
        cancelPressed = true;
        QTimer::singleShot(0, convert, [convert] { QTest::mouseClick(convert, Qt::LeftButton); });
    });

    QTest::mouseClick(convert, Qt::LeftButton);
    if (run.isConverting()) {
        QTimer::singleShot(std::chrono::minutes(30), &waitForEnd, &QEventLoop::quit);
        waitForEnd.exec();
    } else {
        // The run did not start (no folder, or the first row refused): it
        // has ended already.
        ended = true;
    }
    QApplication::processEvents();

    printRows(window.model(), &traces);
    if (!arguments->screenshot.isEmpty() && !window.grab().save(arguments->screenshot)) {
        std::fprintf(stderr, "verdocta-gui-driver: cannot write %s\n", qPrintable(arguments->screenshot));
        return 1;
    }
    setPrompts(nullptr);
    return ended ? 0 : 1;
}
