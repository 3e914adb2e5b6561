/*
 * Turns a finished work folder into the output document. The XML parts are written, the images
 * moved in, the templates copied and the leftovers removed; then the folder is zipped and the
 * archive renamed to the output path. The steps run in a fixed order and stop at the first
 * failure, which is recorded on the document with the path and, where there is one, the system's
 * reason from errno. Each generated part goes through one small writer class that reports trouble
 * when it is closed. The work folder is deleted whether or not the package succeeded.
 */
#include "docx/model/QdDocxPackage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxNamespaces.h"
#include "docx/model/QdZipWriter.h"
#include "foundation/QdFileUtils.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"
#include "foundation/QdXMLFileWriter.h"

namespace {

constexpr const char* kPackageRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kExtendedPropertiesNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
constexpr const char* kVariantTypesNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
constexpr const char* kCorePropertiesNamespace =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr const char* kDublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
constexpr const char* kDublinCoreTermsNamespace = "http://purl.org/dc/terms/";
constexpr const char* kDublinCoreTypesNamespace = "http://purl.org/dc/dcmitype/";
constexpr const char* kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kSchemaLibraryNamespace = "http://schemas.openxmlformats.org/schemaLibrary/2006/main";

constexpr const char* kTemplateFolder = "/Resources.bundle/QdPDF2Word.bundle/XML";
// The archive is made inside the work folder, so that a run killed while
// zipping leaves nothing but its work folder, and is then renamed into place.
constexpr const char* kArchiveName = "/package.docx";
constexpr const char* kCompanyName = "Orvanta Software Co., LTD";

// The file helpers take UTF-16 paths while this code builds its paths in UTF-8, so paths are
// converted at each such call; rename takes the UTF-8 form.
std::u16string widePath(const std::string& path) {
    return utf16FromUtf8(path.data(), path.size());
}

std::string lastComponent(const std::string& path) {
    // "a/b.png" gives "b.png", a path without a slash is returned whole, and one ending in a slash
    // gives an empty name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ensureFolder(const std::string& path) {
    return ensureDirectory(widePath(path).c_str());
}

bool isRegularFile(const std::string& path) {
    // Starts as true so that a path counts as a regular file only when the check has said that it
    // is no folder.
    bool isDirectory = true;
    return fileExistsW(widePath(path).c_str(), &isDirectory) && !isDirectory;
}

// One package part: UTF-8 with a byte-order mark and the XML declaration,
// written without indentation.
class PackagePart {
public:
    // A folder that cannot be made or a file that cannot be opened is not reported here but by
    // close(), so a part is written straight through without checks in between.
    PackagePart(const std::string& folder, const std::string& relativeFolder, const char* name)
        : folderMade_(ensureFolder(folder + relativeFolder)),
          writer_(QdRef<QdXMLFileWriter>::adopt(
              new QdXMLFileWriter(makeOwnedString(folder + relativeFolder + "/" + name).get(), true))),
          openError_(writer_->isOpen() ? 0 : errno) {}

    QdXMLFileWriter* operator->() const { return writer_.get(); }

    void writeDeclaration() { writer_->writeStartDocument("UTF-8", "1.0", "yes"); }
    void writeTextElement(const char* uri, const char* name, const char* text) {
        writer_->writeStartElementNS(uri, name);
        writer_->writeCharacters(text);
        writer_->writeEndElement();
    }
    // The attribute takes the element's namespace, which gives forms such as w:val on a w:
    // element.
    void writeEmptyElement(const char* uri, const char* name, const char* attribute, const char* value) {
        writer_->writeStartElementNS(uri, name);
        writer_->writeAttributeNS(uri, attribute, value);
        writer_->writeEndElement();
    }
    // False with errno saying why, when the system told.
    bool close() {
        // The writer is closed first, so the file is finished even when making the folder had
        // failed.
        if (writer_->close() && folderMade_) return true;
        // Calls made since the opening may have changed errno, so the reason the file did not open
        // is put back. If it did open, errno stays as the failed close left it.
        if (openError_ != 0) errno = openError_;
        return false;
    }

private:
    // Members are initialized in this order, and the constructor relies on it: the folder has to
    // exist before the writer opens a file in it, and errno has to be read right after that
    // opening.
    bool folderMade_;
    QdRef<QdXMLFileWriter> writer_;
    int openError_;
};

void writeRelationship(PackagePart& part, const std::string& id, const char* type, const char* target) {
    part->writeStartElementNS(kPackageRelationshipsNamespace, "Relationship");
    part->writeAttribute("Id", id.c_str());
    part->writeAttribute("Type", type);
    part->writeAttribute("Target", target);
    part->writeEndElement();
}

void writeDefault(PackagePart& part, const char* extension, const char* contentType) {
    part->writeStartElementNS(kContentTypesNamespace, "Default");
    part->writeAttribute("Extension", extension);
    part->writeAttribute("ContentType", contentType);
    part->writeEndElement();
}

void writeOverride(PackagePart& part, const char* partName, const char* contentType) {
    part->writeStartElementNS(kContentTypesNamespace, "Override");
    part->writeAttribute("PartName", partName);
    part->writeAttribute("ContentType", contentType);
    part->writeEndElement();
}

// The current time in UTC as W3CDTF, spelled out so that no locale can change
// it.
std::string currentW3CDTFTime() {
    const time_t now = time(nullptr);
    struct tm parts = {};
    gmtime_r(&now, &parts);
    // The text takes 20 characters for a four-digit year, plus the terminator.
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// "/out/report.final.docx" gives "report.final": just the last extension goes. A null path gives
// an empty title, and so does a name whose only dot comes first.
std::string titleOf(const QdString* outputPath) {
    const std::string name = lastComponent(outputPath ? outputPath->UTF8String() : "");
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A template's file name, the package folder to create for it, and the path it gets inside the
// package.
struct TemplateCopy {
    const char* name;
    const char* targetFolder;
    const char* target;
};

// Both the check and the copying walk this table, so an entry added here is covered by both; the
// part's content type has to be added in writeContentTypes as well.
constexpr TemplateCopy kTemplateCopies[] = {
    {kStylesTemplateName, "/word", "/word/styles.xml"},
    {kThemeTemplateName, "/word/theme", "/word/theme/theme1.xml"},
    {kWebSettingsTemplateName, "/word", "/word/webSettings.xml"},
};

// Runs before any part is written, so a missing template ends the packaging before work is spent
// on it. The first one missing is the one reported.
bool checkTemplates(QdDocxDocument* document) {
    for (const TemplateCopy& copy : kTemplateCopies) {
        const std::string source = docxTemplatePath(document->templateFolder(), copy.name)->UTF8String();
        if (!isRegularFile(source)) {
            document->recordFailure("Missing template part " + source);
            return false;
        }
    }
    return true;
}

bool copyTemplates(QdDocxDocument* document, const std::string& folder) {
    for (const TemplateCopy& copy : kTemplateCopies) {
        const std::string source = docxTemplatePath(document->templateFolder(), copy.name)->UTF8String();
        const std::string target = folder + copy.target;
        // Cleared so that a failure that does not set errno is not explained by a stale reason
        // from an earlier call.
        errno = 0;
        if (!ensureFolder(folder + copy.targetFolder) ||
            !copyFileW(widePath(source).c_str(), widePath(target).c_str())) {
            document->recordFailure(
                withSystemReason("Cannot copy the template part " + source + " to " + target, errno));
            return false;
        }
    }
    return true;
}

bool writeParts(QdDocxDocument* document, const std::string& folder) {
    // The functions run in the order listed, up to the first that fails. The names here serve the
    // failure message alone, so they have to be kept in step with the paths the functions write
    // to.
    const std::pair<const char*, std::function<bool()>> parts[] = {
        {"/_rels/.rels", [&] { return writePackageRels(folder); }},
        {"/docProps/app.xml", [&] { return writeAppProperties(folder); }},
        {"/docProps/core.xml", [&] { return writeCoreProperties(folder, document->outputPath()); }},
        {"/[Content_Types].xml", [&] { return writeContentTypes(folder); }},
    };
    for (const auto& [name, write] : parts) {
        if (!write()) {
            document->recordFailure(withSystemReason("Cannot write " + folder + name, errno));
            return false;
        }
    }
    std::string failedMedia;
    // Cleared for the same reason as in copyTemplates: the message below quotes errno.
    errno = 0;
    if (!moveMediaFiles(document, folder, &failedMedia)) {
        document->recordFailure(
            withSystemReason("Cannot move the media file " + failedMedia + " into the package", errno));
        return false;
    }
    // These parts are written once the images are in place; as above, the first failure ends the
    // work.
    const std::pair<const char*, std::function<bool()>> wordParts[] = {
        {"/word/_rels/document.xml.rels", [&] { return writeDocumentRels(folder, document); }},
        {"/word/fontTable.xml", [&] { return writeFontTable(folder, document); }},
        {"/word/settings.xml", [&] { return writeSettingsPart(folder); }},
    };
    for (const auto& [name, write] : wordParts) {
        if (!write()) {
            document->recordFailure(withSystemReason("Cannot write " + folder + name, errno));
            return false;
        }
    }
    return true;
}

// The page parts were appended to word/document.xml and the images moved to
// word/media: what is left of them stays out of the archive.
bool removeWorkFiles(QdDocxDocument* document, const std::string& folder) {
    for (const std::string& path : document->pageFilePaths()) {
        if (!deleteFileOrDirectoryW(widePath(path).c_str())) {
            document->recordFailure(withSystemReason("Cannot remove the page part " + path, errno));
            return false;
        }
    }
    // Pictures that moveMediaFiles passed over because their name was taken can still lie here, so
    // the folder goes with whatever it holds.
    if (!deleteFileOrDirectoryW(widePath(folder + "/tempMedia").c_str())) {
        document->recordFailure(withSystemReason("Cannot remove " + folder + "/tempMedia", errno));
        return false;
    }
    return true;
}

}  // namespace

QdString* docxTemplateFolder() {
    return pathInProgramFolder(QdString::stringWithUTF8String(kTemplateFolder));
}

// A null folder leaves a path that starts at the root, "/" followed by the name.
QdString* docxTemplatePath(const QdString* folder, const char* name) {
    return QdString::stringWithFormat("%s/%s", folder ? folder->UTF8String() : "", name);
}

bool writePackageRels(const std::string& folder) {
    PackagePart part(folder, "/_rels", ".rels");
    part.writeDeclaration();
    // Binding the namespace to the empty prefix makes it the default one, so the elements of this
    // part carry no prefix.
    part->setPrefix("", kPackageRelationshipsNamespace);
    part->writeStartElementNS(kPackageRelationshipsNamespace, "Relationships");
    // Targets are relative to the package root and have no leading slash, unlike the part names in
    // writeContentTypes.
    writeRelationship(part, "rId1", kExtendedPropertiesRelationshipType, "docProps/app.xml");
    writeRelationship(part, "rId2", kCorePropertiesRelationshipType, "docProps/core.xml");
    writeRelationship(part, "rId3", kOfficeDocumentRelationshipType, "word/document.xml");
    return part.close();
}

bool writeAppProperties(const std::string& folder) {
    PackagePart part(folder, "/docProps", "app.xml");
    part.writeDeclaration();
    part->setPrefix("vt", kVariantTypesNamespace);
    part->setPrefix("", kExtendedPropertiesNamespace);
    part->writeStartElementNS(kExtendedPropertiesNamespace, "Properties");
    // Kept in a variable of its own because the table below stores a pointer to its characters,
    // which must stay valid until the loop has written them.
    const std::string company = std::string(kCompanyName) + ", Powered by Orvanta PDF SDK";
    const std::pair<const char*, const char*> properties[] = {
        {"Template", "Normal.dotm"},    {"TotalTime", "0"},         {"Application", "Microsoft Office Word"},
        {"DocSecurity", "0"},           {"ScaleCrop", "false"},     {"Manager", "Microsoft"},
        {"Company", company.c_str()},   {"LinksUpToDate", "false"}, {"SharedDoc", "false"},
        {"HyperlinksChanged", "false"},
    };
    for (const auto& [name, text] : properties) part.writeTextElement(kExtendedPropertiesNamespace, name, text);
    return part.close();
}

bool writeCoreProperties(const std::string& folder, const QdString* outputPath) {
    PackagePart part(folder, "/docProps", "core.xml");
    part.writeDeclaration();
    part->setPrefix("cp", kCorePropertiesNamespace);
    part->setPrefix("dc", kDublinCoreNamespace);
    part->setPrefix("dcterms", kDublinCoreTermsNamespace);
    part->setPrefix("dcmitype", kDublinCoreTypesNamespace);
    part->setPrefix("xsi", kSchemaInstanceNamespace);
    part->writeStartElementNS(kCorePropertiesNamespace, "coreProperties");
    part.writeTextElement(kDublinCoreNamespace, "title", titleOf(outputPath).c_str());
    part.writeTextElement(kCorePropertiesNamespace, "revision", "3");
    // Taken once, so that the created and modified times are the same.
    const std::string now = currentW3CDTFTime();
    for (const char* name : {"created", "modified"}) {
        part->writeStartElementNS(kDublinCoreTermsNamespace, name);
        // The value names the dcterms prefix as plain text, so it is right only while the binding
        // above uses that very prefix.
        part->writeAttributeNS(kSchemaInstanceNamespace, "type", "dcterms:W3CDTF");
        part->writeCharacters(now.c_str());
        part->writeEndElement();
    }
    return part.close();
}

bool writeContentTypes(const std::string& folder) {
    PackagePart part(folder, "", "[Content_Types].xml");
    part.writeDeclaration();
    part->setPrefix("", kContentTypesNamespace);
    part->writeStartElementNS(kContentTypesNamespace, "Types");
    // The extension entries cover parts that have no entry of their own; both .rels files get
    // their type from this one.
    writeDefault(part, "rels", "application/vnd.openxmlformats-package.relationships+xml");
    writeDefault(part, "xml", "application/xml");
    // Parts with a specific type are listed by full name, since the xml entry would otherwise give
    // them the general one. A new part needs its line here.
    writeOverride(part, "/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    writeOverride(part, "/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    writeOverride(part, "/word/document.xml",
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    writeOverride(part, "/word/styles.xml",
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    writeOverride(part, "/word/settings.xml",
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    writeOverride(part, "/word/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    writeOverride(part, "/word/fontTable.xml",
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml");
    writeOverride(part, "/word/webSettings.xml",
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml");
    // These three cover the pictures in word/media. A picture with another extension would have no
    // content type until a line for it is added.
    writeDefault(part, "jpeg", "image/jpeg");
    writeDefault(part, "jpg", "image/jpg");
    writeDefault(part, "png", "image/png");
    return part.close();
}

namespace {

// Each relationship with its id: the package's own are numbered in the
// order they were added; the pictures' follow, ordered by their ids. Pictures
// are added as pages finish on the workers, so that order would change from
// run to run; their ids depend only on their page.
std::vector<std::pair<std::string, const QdDocxRelationship*>> relationshipsInWritingOrder(
    const std::vector<QdDocxRelationship>& relationships) {
    // The result points into the given list, which must outlive it and stay unchanged while it is
    // used.
    std::vector<std::pair<std::string, const QdDocxRelationship*>> ordered;
    long position = 0;
    for (const QdDocxRelationship& relationship : relationships) {
        // Positions count the pictures as well: a list of own, picture, own gives rId_1 and rId_3
        // for the package's own entries.
        ++position;
        if (relationship.relationID.empty()) ordered.emplace_back("rId_" + std::to_string(position), &relationship);
    }
    // Marks where the pictures begin, so that the sort below leaves the numbered entries before it
    // in their order.
    const size_t numbered = ordered.size();
    for (const QdDocxRelationship& relationship : relationships) {
        if (!relationship.relationID.empty()) ordered.emplace_back(relationship.relationID, &relationship);
    }
    // Ids are compared character by character, so one ending in 10 comes before one ending in 2;
    // what counts is that the order is the same on each run.
    std::sort(ordered.begin() + static_cast<std::ptrdiff_t>(numbered), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return ordered;
}

}  // namespace

bool writeDocumentRels(const std::string& folder, const QdDocxDocument* document) {
    PackagePart part(folder, "/word/_rels", "document.xml.rels");
    part.writeDeclaration();
    part->setPrefix("", kPackageRelationshipsNamespace);
    part->writeStartElementNS(kPackageRelationshipsNamespace, "Relationships");
    for (const auto& [id, relationship] : relationshipsInWritingOrder(document->relationships())) {
        writeRelationship(part, id, relationship->type.c_str(), relationship->target.c_str());
    }
    return part.close();
}

// The part is written even for a document without fonts, because writeContentTypes names it in any
// case.
bool writeFontTable(const std::string& folder, const QdDocxDocument* document) {
    PackagePart part(folder, "/word", "fontTable.xml");
    part.writeDeclaration();
    part->setPrefix("r", kRelationshipsNamespace);
    part->setPrefix("w", kWordNamespace);
    part->writeStartElementNS(kWordNamespace, "fonts");
    for (const QdDocxFontEntry& font : document->fonts()) {
        part->writeStartElementNS(kWordNamespace, "font");
        part->writeAttributeNS(kWordNamespace, "name", font.altName.c_str());
        part.writeEmptyElement(kWordNamespace, "pitch", "val", font.pitch.c_str());
        part.writeEmptyElement(kWordNamespace, "altName", "val", font.altName.c_str());
        part.writeEmptyElement(kWordNamespace, "charset", "val", font.charset.c_str());
        part.writeEmptyElement(kWordNamespace, "family", "val", font.family.c_str());
        part->writeEndElement();
    }
    return part.close();
}

// The content is fixed and takes nothing from the document, so every output gets the same
// settings.
bool writeSettingsPart(const std::string& folder) {
    PackagePart part(folder, "/word", "settings.xml");
    part.writeDeclaration();
    part->setPrefix("o", kOfficeNamespace);
    part->setPrefix("r", kRelationshipsNamespace);
    part->setPrefix("m", kMathNamespace);
    part->setPrefix("v", kVMLNamespace);
    part->setPrefix("w10", kWordVMLNamespace);
    part->setPrefix("w", kWordNamespace);
    part->setPrefix("sl", kSchemaLibraryNamespace);
    part->writeStartElementNS(kWordNamespace, "settings");
    part->writeStartElementNS(kWordNamespace, "proofState");
    part->writeAttributeNS(kWordNamespace, "spelling", "clean");
    part->writeAttributeNS(kWordNamespace, "grammar", "clean");
    part->writeEndElement();
    part.writeEmptyElement(kWordNamespace, "zoom", "percent", "120");
    // Measured in twentieths of a point: 720 is 36 points, or half an inch.
    part.writeEmptyElement(kWordNamespace, "defaultTabStop", "val", "720");
    part.writeEmptyElement(kWordNamespace, "drawingGridHorizontalSpacing", "val", "110");
    part.writeEmptyElement(kWordNamespace, "displayHorizontalDrawingGridEvery", "val", "2");
    part->writeStartElementNS(kWordNamespace, "compat");
    // An on/off setting is switched on by being present, so these two elements need no value.
    part->writeStartElementNS(kWordNamespace, "ulTrailSpace");
    part->writeEndElement();
    part->writeStartElementNS(kWordNamespace, "useFELayout");
    part->writeEndElement();
    part->writeEndElement();
    return part.close();
}

// Sets failedPath just before returning false and leaves it alone otherwise; errno then holds the
// reason of the call that failed.
bool moveMediaFiles(const QdDocxDocument* document, const std::string& folder, std::string* failedPath) {
    const std::string mediaFolder = folder + "/word/media";
    if (!ensureFolder(mediaFolder)) {
        *failedPath = mediaFolder;
        return false;
    }
    for (const std::string& path : document->mediaFiles()) {
        if (path.empty()) continue;
        // The media folder is flat: only the file name survives, and the first file listed under a
        // name is the one kept.
        const std::string target = mediaFolder + "/" + lastComponent(path);
        // A file listed twice, or another of the same name, is already there:
        // every relationship with this target points to it.
        if (fileExistsW(widePath(target).c_str())) continue;
        // The file is moved, not copied, so its source is gone afterwards; without the test above,
        // a path listed twice would fail here the second time. Renaming also needs both paths on
        // the same file system.
        if (rename(path.c_str(), target.c_str()) != 0) {
            *failedPath = path;
            return false;
        }
    }
    return true;
}

bool zipPackageFolder(const std::string& folder, const std::string& outputPath,
                      const std::map<std::string, QdDeflatedContent>& deflatedEntries) {
    // Reduces the zip writer's result to success or failure; the caller takes the reason from
    // errno.
    return qd_zip_folder_w(widePath(folder).c_str(), widePath(outputPath).c_str(), deflatedEntries) == QdZipOK;
}

// Returns true only if the document has no failure at the end, including one recorded before this
// call.
bool writeDocxPackage(QdDocxDocument* document) {
    const std::string folder = document->workFolder()->UTF8String();
    const std::string output = document->outputPath()->UTF8String();
    bool isFolder = false;
    // Recording the failure is enough to stop the work: the chain below begins by testing for one.
    if (!fileExistsW(widePath(folder).c_str(), &isFolder) || !isFolder) {
        document->recordFailure("The work folder " + folder + " has disappeared");
    }
    // The order matters. Templates are checked before anything is written, and leftovers are
    // removed last, after the images have been moved out. A step that fails keeps the later ones
    // from running, so its message is not followed by theirs.
    const bool packed = !document->hasFailed() && checkTemplates(document) && writeParts(document, folder) &&
                        copyTemplates(document, folder) && removeWorkFiles(document, folder);
    const std::string archive = folder + kArchiveName;
    // The main document part is handed over already deflated; the key is its name in the archive,
    // without a leading slash.
    const std::map<std::string, QdDeflatedContent> deflated = {{"word/document.xml", document->documentContent()}};
    // Renaming puts the complete archive at the output path in one step, so a half-written one
    // does not appear there. It works only when the work folder and the output lie on the same
    // file system.
    if (packed && (!zipPackageFolder(folder, archive, deflated) || rename(archive.c_str(), output.c_str()) != 0)) {
        document->recordFailure(withSystemReason("Cannot write the output file " + output, errno));
    }
    // Reached on success and on failure alike. After a success the archive has already left the
    // folder, so deleting it does not touch the output.
    deleteFileOrDirectoryW(widePath(folder).c_str());
    return !document->hasFailed();
}
