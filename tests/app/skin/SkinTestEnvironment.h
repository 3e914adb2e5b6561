// The skin tests draw, make fonts and drive widgets, which needs a
// QApplication; they run on the offscreen platform so that no display is
// needed.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

class SkinTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "app_skin_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// A solid-colour PNG fixture of the given size, written to `path`.
inline bool writeSolidPng(const QString& path, QColor colour, int width = 4, int height = 4) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}
