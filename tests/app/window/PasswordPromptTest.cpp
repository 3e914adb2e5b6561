// The password prompt on an AES-256 copy of a four-page document: it unrolls
// before it shows its controls, Finish waits for a non-blank password, a
// wrong password keeps the prompt open and the right one gives the page
// count. Only Cancel and Finish end it.
#include "app/dialogs/PasswordPrompt.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "conversion/ConversionTestEnvironment.h"
#include "conversion/TestDocuments.h"

namespace password_prompt_test {

namespace {

constexpr int kWaitMs = 5000;

// Records the prompt's height at each resize and whether the password field
// was shown then.
class ResizeRecorder : public QObject {
public:
    explicit ResizeRecorder(PasswordPrompt& prompt) : m_prompt(prompt) { prompt.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            heights.push_back(m_prompt.height());
            fieldShown.push_back(m_prompt.findChild<QLineEdit*>(QStringLiteral("passwordField"))->isVisible());
        }
        return false;
    }
    std::vector<int> heights;
    std::vector<bool> fieldShown;

private:
    PasswordPrompt& m_prompt;
};

class PasswordPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        recordingPrompts().reset();
        ASSERT_TRUE(m_folder.isValid());
        const QString source = writeDocument(m_folder.filePath(QStringLiteral("four pages.pdf")), shortDocument(4));
        m_encrypted = m_folder.filePath(QStringLiteral("locked.pdf"));
        const int exitCode = writeEncryptedCopy(source, m_encrypted);
        if (exitCode < 0) GTEST_SKIP() << "qpdf is not installed";
        ASSERT_EQ(exitCode, 0);
    }

    // A shown prompt for `path`, waited for until it has unrolled.
    std::unique_ptr<PasswordPrompt> openPrompt(const QString& path) {
        auto prompt = std::make_unique<PasswordPrompt>(path, QStringLiteral("locked.pdf"), QStringLiteral("0.1 MB"));
        prompt->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompt->isUnrolled(); }, kWaitMs));
        return prompt;
    }
    static QLineEdit* field(PasswordPrompt& prompt) {
        return prompt.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    }
    static QPushButton* finish(PasswordPrompt& prompt) {
        return prompt.findChild<QPushButton*>(QStringLiteral("finishButton"));
    }
    // Types `text` and waits for the Finish state timer to have looked at it:
    // a tick's time at least, and on a loaded machine until Finish stands as
    // the text asks (enabled for anything but blanks).
    static void type(PasswordPrompt& prompt, const QString& text) {
        field(prompt)->setText(text);
        QTest::qWait(250);
        const bool enabled = !text.trimmed().isEmpty();
        EXPECT_TRUE(QTest::qWaitFor([&] { return finish(prompt)->isEnabled() == enabled; }, kWaitMs))
            << "Finish never followed the text";
    }

    QTemporaryDir m_folder;
    QString m_encrypted;
};

TEST_F(PasswordPromptTest, UnrollsInFifthsAndShowsTheControlsOnlyWhenWhole) {
    PasswordPrompt prompt(m_encrypted, QStringLiteral("locked.pdf"), QStringLiteral("0.1 MB"));
    ResizeRecorder recorder(prompt);
    prompt.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.isUnrolled(); }, kWaitMs));

    // Shown rolled up, then 215 design pixels at scale 1 in five steps of
    // 43; the sixth tick shows the controls at the full height.
    ASSERT_EQ(prompt.fullHeight(), 215);
    EXPECT_EQ(recorder.heights, (std::vector<int>{1, 43, 86, 129, 172, 215}));
    EXPECT_EQ(recorder.fieldShown, std::vector<bool>(6, false));
    EXPECT_EQ(prompt.size(), QSize(450, 215));
    EXPECT_TRUE(field(prompt)->isVisible());
    EXPECT_TRUE(finish(prompt)->isVisible());
    EXPECT_TRUE(prompt.findChild<QPushButton*>(QStringLiteral("cancelButton"))->isVisible());
    EXPECT_EQ(field(prompt)->echoMode(), QLineEdit::Password);
}

TEST_F(PasswordPromptTest, FinishWaitsForTheRightPassword) {
    auto prompt = openPrompt(m_encrypted);
    EXPECT_FALSE(finish(*prompt)->isEnabled());
    type(*prompt, QStringLiteral("   \t "));
    EXPECT_FALSE(finish(*prompt)->isEnabled());

    type(*prompt, QStringLiteral("wrong"));
    ASSERT_TRUE(finish(*prompt)->isEnabled());
    finish(*prompt)->click();
    EXPECT_EQ(recordingPrompts().records(),
              QStringList{QStringLiteral("message\tError\tIncorrect password,\nPlease input correct password")});
    EXPECT_EQ(recordingPrompts().icons(), std::vector<PromptIcon>{PromptIcon::Information});
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->result(), QDialog::Rejected);
    EXPECT_EQ(field(*prompt)->text(), QStringLiteral("wrong"));

    type(*prompt, QStringLiteral("user"));
    finish(*prompt)->click();
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(prompt->result(), QDialog::Accepted);
    EXPECT_EQ(prompt->password(), QStringLiteral("user"));
    EXPECT_EQ(prompt->pageCountText(), QStringLiteral("4"));
    EXPECT_EQ(recordingPrompts().records().size(), 1);
}

// The owner password opens the file as well: it is tried as both.
TEST_F(PasswordPromptTest, OwnerPasswordIsAccepted) {
    auto prompt = openPrompt(m_encrypted);
    type(*prompt, QStringLiteral("owner"));
    finish(*prompt)->click();
    EXPECT_EQ(prompt->result(), QDialog::Accepted);
    EXPECT_EQ(prompt->pageCountText(), QStringLiteral("4"));
}

TEST_F(PasswordPromptTest, FileThatCannotBeOpenedEndsThePromptAsCancelled) {
    auto prompt = openPrompt(m_folder.filePath(QStringLiteral("gone.pdf")));
    type(*prompt, QStringLiteral("user"));
    finish(*prompt)->click();
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(prompt->result(), QDialog::Rejected);
    EXPECT_TRUE(prompt->pageCountText().isEmpty());
    EXPECT_EQ(recordingPrompts().records(),
              QStringList{QStringLiteral(
                  "message\tError\tFail to open this file,\nplease rename it in English and try again!")});
}

TEST_F(PasswordPromptTest, EnterEscapeAndCloseLeaveItOpen) {
    auto prompt = openPrompt(m_encrypted);
    type(*prompt, QStringLiteral("user"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(field(*prompt), key);
        QTest::keyClick(prompt.get(), key);
    }
    EXPECT_FALSE(prompt->close());
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_TRUE(prompt->password().isEmpty());

    prompt->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(prompt->result(), QDialog::Rejected);
    EXPECT_TRUE(recordingPrompts().records().isEmpty());
}

}  // namespace

}  // namespace password_prompt_test
