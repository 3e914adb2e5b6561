// The package parts of a .docx: written into the work folder once the last
// page has been appended, together with the template parts that ship with
// the program and the media files, then zipped into the output file.
#pragma once

#include <map>
#include <string>

#include "foundation/QdDeflateEncoder.h"

class QdDocxDocument;
class QdString;

// Relationship types (ECMA-376 transitional).
inline constexpr const char* kStylesRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char* kFontTableRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable";
inline constexpr const char* kThemeRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
inline constexpr const char* kSettingsRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
inline constexpr const char* kWebSettingsRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings";
inline constexpr const char* kImageRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kExtendedPropertiesRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr const char* kCorePropertiesRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/metadata/core-properties";
inline constexpr const char* kOfficeDocumentRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// The template parts copied unchanged into every package.
inline constexpr const char* kStylesTemplateName = "styles-2006.xml";
inline constexpr const char* kThemeTemplateName = "theme1-2006.xml";
inline constexpr const char* kWebSettingsTemplateName = "webSettings-2006.xml";

// The folder of the template parts beside the program; autoreleased.
QdString* docxTemplateFolder();
// A template part of the folder; autoreleased.
QdString* docxTemplatePath(const QdString* folder, const char* name);

// The whole package step: every part, the templates and media, the zip inside
// the work folder, the archive renamed over the output file (which so changes
// only once the archive is complete), and the removal of the work folder.
// False, with the reason recorded in the document, when anything failed.
bool writeDocxPackage(QdDocxDocument* document);

// One part each, into the work folder `folder`; false, with errno saying why
// when the system told, when the part could not be written completely.
bool writePackageRels(const std::string& folder);
bool writeAppProperties(const std::string& folder);
bool writeCoreProperties(const std::string& folder, const QdString* outputPath);
bool writeContentTypes(const std::string& folder);
bool writeDocumentRels(const std::string& folder, const QdDocxDocument* document);
bool writeFontTable(const std::string& folder, const QdDocxDocument* document);
bool writeSettingsPart(const std::string& folder);
// Moves the media files into word/media; false names a file that existed but
// could not be moved.
bool moveMediaFiles(const QdDocxDocument* document, const std::string& folder, std::string* failedPath);
// The zipped folder replaces the output only once complete. The files named in
// `deflatedEntries` are deflate segments of the content given, which the
// archive copies as they are.
bool zipPackageFolder(const std::string& folder, const std::string& outputPath,
                      const std::map<std::string, QdDeflatedContent>& deflatedEntries = {});
