// Every message box and beep of the desktop program goes through one
// `Prompts` object, so that tests can answer the questions and record the
// texts instead of a user.
#pragma once

#include <QString>

class QWidget;

enum class PromptIcon { Information, Warning, Stop, Question };
enum class PromptButtons { Ok, OkCancel, YesNo };
// The answer of a prompt: OK and Yes accept, Cancel, No and closing refuse.
enum class PromptAnswer { Accepted, Refused };
enum class PromptSound { Exclamation, Asterisk, Stop };

class Prompts {
public:
    virtual ~Prompts() = default;

    // Shows `text` under `title` and waits for the answer.
    virtual PromptAnswer message(QWidget* parent, const QString& text, const QString& title, PromptIcon icon,
                                 PromptButtons buttons = PromptButtons::Ok) = 0;
    virtual void beep(PromptSound sound) = 0;
};

// The prompts in use: modal message boxes unless a test replaced them.
Prompts& prompts();
// Replaces the prompts in use; nullptr restores the message boxes. The
// caller keeps ownership and restores before `replacement` is destroyed.
void setPrompts(Prompts* replacement);
