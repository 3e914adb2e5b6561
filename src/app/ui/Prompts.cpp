/*
 * Sends prompts through a replaceable pointer that starts at a static message box implementation.
 * That implementation translates the program's own icon and button kinds into Qt's and reduces the
 * button pressed to accepted or refused, so callers do not handle Qt's button values.
 */
#include "app/ui/Prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon messageBoxIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Stop:
            return QMessageBox::Critical;
        case PromptIcon::Question:
            return QMessageBox::Question;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons messageBoxButtons(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::Ok:
            return QMessageBox::Ok;
        case PromptButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case PromptButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

class MessageBoxPrompts : public Prompts {
public:
    PromptAnswer message(QWidget* parent, const QString& text, const QString& title, PromptIcon icon,
                         PromptButtons buttons) override {
        QMessageBox box(messageBoxIcon(icon), title, text, messageBoxButtons(buttons), parent);
        const int answer = box.exec();
        // A box offers either Ok or Yes as its accepting button, so testing for both serves every
        // button set.
        return answer == QMessageBox::Ok || answer == QMessageBox::Yes ? PromptAnswer::Accepted : PromptAnswer::Refused;
    }
    // The desktop has one system sound; every kind of beep sounds it.
    void beep(PromptSound) override { QApplication::beep(); }
};

MessageBoxPrompts messageBoxPrompts;
Prompts* currentPrompts = &messageBoxPrompts;

}  // namespace

Prompts& prompts() {
    return *currentPrompts;
}

void setPrompts(Prompts* replacement) {
    // Null is replaced here, so the pointer is never null and prompts() can dereference it
    // unchecked.
    currentPrompts = replacement ? replacement : &messageBoxPrompts;
}
