/*
 * Asks for a PDF's password in a frameless modal window that rolls open downward, and takes it
 * only once checkPdfFile reports neither a file error nor a needed password. askPassword runs the
 * prompt and copies its results. Two timers drive the window: one grows it and then reveals the
 * field and buttons, the other enables Finish according to the typed text. The prompt ends through
 * done(), called on Cancel, on an accepted password or on a file error; a wrong password keeps it
 * open.
 */
#include "app/dialogs/PasswordPrompt.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "app/ui/Prompts.h"
#include "converter/QdPdfFileCheck.h"

namespace {

constexpr int kDesignWidth = 450;
constexpr int kDesignHeight = 215;
constexpr int kUnrollIntervalMs = 20;
constexpr int kFinishStateIntervalMs = 100;
// The prompt grows by this fraction of its height at each unrolling tick.
constexpr int kUnrollSteps = 5;

const QString kFontFamily = QStringLiteral("Microsoft YaHei");
const QColor kSizeTextColor(128, 128, 128);

const char* const kCannotOpenMessage = "Fail to open this file,\nplease rename it in English and try again!";
const char* const kWrongPasswordMessage = "Incorrect password,\nPlease input correct password";

// The right and bottom edges lie just outside the box, while QRect's two-point constructor
// includes its corner, hence the - 1. Unscaled, 180 to 405 gives a width of 225.
QRect designRect(int left, int top, int right, int bottom) {
    return QRect(QPoint(scaledX(left), scaledY(top)), QPoint(scaledX(right) - 1, scaledY(bottom) - 1));
}

// One line of text cut with an ellipsis at its end when it does not fit.
void drawElidedLine(QPainter& painter, const QRect& box, const QString& text) {
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

}  // namespace

PasswordPrompt::PasswordPrompt(const QString& path, const QString& fileName, const QString& sizeText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_path(path),
      m_fileName(fileName),
      m_sizeText(sizeText),
      m_fullWidth(scaledX(kDesignWidth)),
      m_fullHeight(scaledY(kDesignHeight)),
      m_passwordField(new QLineEdit(this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this)),
      m_finishButton(new QPushButton(QStringLiteral("Finish"), this)) {
    setModal(true);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setFont(QFont(kFontFamily, 9));
    m_passwordField->setGeometry(designRect(180, 100, 405, 126));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(designRect(225, 160, 305, 188));
    m_finishButton->setObjectName(QStringLiteral("finishButton"));
    m_finishButton->setGeometry(designRect(325, 160, 405, 188));
    // Enter clicks no button: Finish is pressed, never defaulted to.
    for (QPushButton* button : {m_cancelButton, m_finishButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Hidden explicitly, as showing the dialog would otherwise show its children too, over a
    // window still one pixel high.
    m_passwordField->hide();
    m_cancelButton->hide();
    m_finishButton->hide();
    m_finishButton->setEnabled(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &PasswordPrompt::onCancelClicked);
    connect(m_finishButton, &QPushButton::clicked, this, &PasswordPrompt::onFinishClicked);

    // Centred where the whole prompt will stand, then rolled up to grow
    // downward from its top edge.
    QRect frame(0, 0, m_fullWidth, m_fullHeight);
    // A hidden or absent owner gives no useful centre, so the primary screen's free area is used
    // instead.
    const QWidget* owner = parent ? parent->window() : nullptr;
    if (owner && owner->isVisible()) {
        frame.moveCenter(owner->geometry().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame.moveCenter(screen->availableGeometry().center());
    }
    move(frame.topLeft());
    resize(m_fullWidth, 1);

    m_unrollTimer.setInterval(kUnrollIntervalMs);
    connect(&m_unrollTimer, &QTimer::timeout, this, &PasswordPrompt::onUnrollTimer);
    m_finishStateTimer.setInterval(kFinishStateIntervalMs);
    connect(&m_finishStateTimer, &QTimer::timeout, this, &PasswordPrompt::onFinishStateTimer);
    m_unrollTimer.start();
    m_finishStateTimer.start();
}

// QDialog sends Escape and window close requests here; doing nothing keeps the prompt open. Code
// that must end it calls done(), which does not pass through reject().
void PasswordPrompt::reject() {}

void PasswordPrompt::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void PasswordPrompt::onUnrollTimer() {
    // At least one pixel a tick, so that a tiny scale still unrolls.
    m_currentHeight += std::max(1, m_fullHeight / kUnrollSteps);
    // The test is strict, so reaching the full height exactly takes one more tick: at 215 pixels
    // the step is 43, the fifth tick gives 215 and only the sixth, with 258, shows the controls
    // and is cut back to 215.
    if (m_currentHeight > m_fullHeight) {
        m_passwordField->show();
        m_cancelButton->show();
        m_finishButton->show();
        m_passwordField->setFocus();
        m_currentHeight = m_fullHeight;
        m_isUnrolled = true;
        m_unrollTimer.stop();
    }
    resize(m_fullWidth, std::max(1, m_currentHeight));
    update();
}

void PasswordPrompt::onFinishStateTimer() {
    // Trimming serves this test alone: blanks by themselves leave Finish disabled, but
    // onFinishClicked passes the text on with its spaces, since they may belong to the password.
    m_finishButton->setEnabled(!m_passwordField->text().trimmed().isEmpty());
}

void PasswordPrompt::stopTimers() {
    m_unrollTimer.stop();
    m_finishStateTimer.stop();
}

void PasswordPrompt::onCancelClicked() {
    stopTimers();
    done(Rejected);
}

void PasswordPrompt::onFinishClicked() {
    const QString password = m_passwordField->text();
    const QdPdfFileCheck check = checkPdfFile(m_path.toUtf8().toStdString(), password.toUtf8().toStdString());
    if (check.status == QdPdfFileStatus::FileError) {
        // The prompt closes before the message appears, so the message belongs to the prompt's
        // parent. askPassword returns false, just as after Cancel.
        stopTimers();
        done(Rejected);
        prompts().message(parentWidget(), QLatin1String(kCannotOpenMessage), QStringLiteral("Error"),
                          PromptIcon::Information);
        return;
    }
    if (check.status == QdPdfFileStatus::NeedsPassword) {
        // Neither the timers nor the typed text are touched, so the user can correct the password
        // and press Finish again.
        prompts().message(this, QLatin1String(kWrongPasswordMessage), QStringLiteral("Error"), PromptIcon::Information);
        return;
    }
    // Stored before done(), because askPassword reads both once exec() returns.
    m_password = password;
    m_pageCountText = QString::number(check.pageCount);
    stopTimers();
    done(Accepted);
}

void PasswordPrompt::paintEvent(QPaintEvent*) {
    if (m_fileName.isEmpty() || m_sizeText.isEmpty()) return;
    // Drawn whole off screen, then shown in one piece.
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&canvas);
        const QRect client = rect();
        painter.fillRect(client, Qt::white);
        painter.setPen(kBorderColor);
        painter.drawRect(client.adjusted(0, 0, -1, -1));
        const QImage picture(skinImageFile(QStringLiteral("decrypt/bk.png")));
        // Stretched to the current size, the picture unrolls with the window, and its opaque parts
        // cover the fill and border drawn before. Without it the plain bordered face remains.
        if (!picture.isNull()) painter.drawImage(client, picture);
        if (m_isUnrolled) {
            painter.setFont(QFont(kFontFamily, 10));
            painter.setPen(kTextColor);
            drawElidedLine(painter, designRect(180, 40, 405, 56), m_fileName);
            painter.setPen(kSizeTextColor);
            drawElidedLine(painter, designRect(180, 64, 405, 80), m_sizeText);
        }
    }
    QPainter(this).drawImage(0, 0, canvas);
}

bool askPassword(QWidget* parent, const QString& path, const QString& fileName, const QString& sizeText,
                 QString& password, QString& pageCount) {
    // Cleared first, so a cancelled prompt leaves both texts empty whatever the caller passed in.
    password.clear();
    pageCount.clear();
    PasswordPrompt prompt(path, fileName, sizeText, parent);
    if (prompt.exec() != QDialog::Accepted) return false;
    password = prompt.password();
    pageCount = prompt.pageCountText();
    return true;
}
