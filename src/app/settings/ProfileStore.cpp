/*
 * Keeps small named strings in one QSettings group. The two general functions do the reading and
 * writing; the others fix a key, a fallback and, for the OCR switch, the text that stands for on.
 * The two OCR readers share a key but differ in their fallback, so they disagree only while the
 * value is missing.
 */
#include "app/settings/ProfileStore.h"

#include <QSettings>

namespace {

// QSettings takes the slash as the end of a group name, so "outputDir" is stored in the group
// "section".
const QString kGroup = QStringLiteral("section/");
const QString kOutputDir = QStringLiteral("outputDir");
const QString kOutputFormat = QStringLiteral("outputFormat");
const QString kEnableOCR = QStringLiteral("enableOCRTextRecognition");
const QString kOCRLanguagePrimary = QStringLiteral("OCRLanguagePrimary");

}  // namespace

QString profileString(const QString& name, const QString& fallback) {
    const QSettings profile(QStringLiteral("Orvanta"), QStringLiteral("Verdocta"));
    return profile.value(kGroup + name, fallback).toString();
}

bool setProfileString(const QString& name, const QString& value) {
    QSettings profile(QStringLiteral("Orvanta"), QStringLiteral("Verdocta"));
    profile.setValue(kGroup + name, value);
    // setValue may leave the change in memory; sync writes it out, so the status read next covers
    // the write itself.
    profile.sync();
    return profile.status() == QSettings::NoError;
}

QString profileOutputDir() {
    return profileString(kOutputDir, QString());
}

bool setProfileOutputDir(const QString& folder) {
    // "/tmp/out" and "/tmp/out/" are both stored as "/tmp/out/", so a file name can be appended
    // directly.
    return setProfileString(kOutputDir, folder.endsWith(u'/') ? folder : folder + u'/');
}

QString profileOutputFormat() {
    return profileString(kOutputFormat, QStringLiteral("docx"));
}

bool setProfileOutputFormat(const QString& format) {
    return setProfileString(kOutputFormat, format);
}

bool profileOCRSwitch() {
    return profileString(kEnableOCR, QStringLiteral("0")) == u"1";
}

bool setProfileOCRSwitch(bool on) {
    return setProfileString(kEnableOCR, on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool profileOCREnabledForConversion() {
    return profileString(kEnableOCR, QStringLiteral("1")) == u"1";
}

QString profileOCRLanguagePrimary() {
    return profileString(kOCRLanguagePrimary, QStringLiteral("eng"));
}

bool setProfileOCRLanguagePrimary(const QString& code) {
    return setProfileString(kOCRLanguagePrimary, code);
}
