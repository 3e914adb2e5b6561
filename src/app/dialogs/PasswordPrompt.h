// The prompt that asks for the password of an encrypted PDF while it is
// added to the conversion list. It shows the file's name and size on the
// decrypt picture, unrolls downward when it opens, and tests the typed
// password by opening the file; Finish ends it only with a password (or a
// file) the reader accepts. Enter, Escape and closing the window do nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QLineEdit;
class QPushButton;

class PasswordPrompt : public QDialog {
    Q_OBJECT

public:
    PasswordPrompt(const QString& path, const QString& fileName, const QString& sizeText, QWidget* parent = nullptr);

    // After Finish: the password that opened the file and its page count
    // ("%d"; "0" when the file has no readable catalog).
    QString password() const { return m_password; }
    QString pageCountText() const { return m_pageCountText; }

    // The full size is 450 x 215 design pixels; the prompt grows to it in
    // fifths every 20 ms and shows its controls once it is whole.
    int fullHeight() const { return m_fullHeight; }
    bool isUnrolled() const { return m_isUnrolled; }

    // Escape and a close request land here: the prompt stays.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onUnrollTimer();
    void onFinishStateTimer();
    void onCancelClicked();
    void onFinishClicked();
    void stopTimers();

    QString m_path;
    QString m_fileName;
    QString m_sizeText;
    QString m_password;
    QString m_pageCountText;
    int m_fullWidth;
    int m_fullHeight;
    int m_currentHeight = 0;
    bool m_isUnrolled = false;
    QLineEdit* m_passwordField;
    QPushButton* m_cancelButton;
    QPushButton* m_finishButton;
    QTimer m_unrollTimer;
    QTimer m_finishStateTimer;
};

// Runs the prompt modally for the file at `path`. True on Finish, with the
// password and page count text the prompt accepted; false on Cancel or when
// the file cannot be opened at all (both outputs are then empty).
bool askPassword(QWidget* parent, const QString& path, const QString& fileName, const QString& sizeText,
                 QString& password, QString& pageCount);
