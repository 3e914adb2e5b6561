// The one environment of the conversion tests: an offscreen QApplication,
// settings and profile in temporary XDG folders, and prompts that record
// what the program shows instead of asking a user. It is registered once,
// in ConversionListTest.cpp; every other file only includes this header.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <ostream>
#include <vector>

#include "app/ui/Prompts.h"

// Shows a QString as its text in the messages of failed expectations.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Records every message as "message<TAB>title<TAB>text" (the text as shown,
// newlines included) and every beep as "beep<TAB>exclamation|asterisk|stop";
// answers messages from a queue, accepting when the queue is empty.
class RecordingPrompts : public Prompts {
public:
    PromptAnswer message(QWidget*, const QString& text, const QString& title, PromptIcon icon, PromptButtons) override {
        records_.append(QStringLiteral("message\t") + title + QLatin1Char('\t') + text);
        icons_.push_back(icon);
        if (answers_.empty()) return PromptAnswer::Accepted;
        const PromptAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    void beep(PromptSound sound) override {
        static const char* const names[] = {"exclamation", "asterisk", "stop"};
        records_.append(QStringLiteral("beep\t") + QLatin1String(names[static_cast<int>(sound)]));
    }

    // The answer of the next message not yet answered.
    void queueAnswer(PromptAnswer answer) { answers_.push_back(answer); }
    const QStringList& records() const { return records_; }
    // The icon of each message, in the order of the "message" records.
    const std::vector<PromptIcon>& icons() const { return icons_; }
    // Forgets the records and the queued answers.
    void reset() {
        records_.clear();
        icons_.clear();
        answers_.clear();
    }

private:
    QStringList records_;
    std::vector<PromptIcon> icons_;
    std::deque<PromptAnswer> answers_;
};

// The prompts the environment installs; tests call reset() in their SetUp.
inline RecordingPrompts& recordingPrompts() {
    static RecordingPrompts instance;
    return instance;
}

class ConversionTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_folder = std::make_unique<QTemporaryDir>();
        const QString config = m_folder->filePath(QStringLiteral("config"));
        setenv("XDG_DATA_HOME", m_folder->filePath(QStringLiteral("data")).toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
        setPrompts(&recordingPrompts());
    }
    void TearDown() override {
        setPrompts(nullptr);
        m_application.reset();
        m_folder.reset();
    }

private:
    int m_argc = 1;
    char m_name[24] = "app_conversion_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QApplication> m_application;
};
