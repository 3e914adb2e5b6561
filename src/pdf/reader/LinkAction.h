// Link actions and destinations: where an outline item or a link leads
// (a place in this document or another file, a program, a URI, a viewer
// command, a movie), parsed from their dictionaries and arrays. Nothing
// here opens or runs what an action names: actions are data.
#pragma once

#include <initializer_list>
#include <memory>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfObjectValue.h"

class PdfArrayObject;

// The codes are those of the action kinds as the rest of the engine keeps them.
enum class LinkActionKind {
    GoTo = 0,
    GoToR = 1,
    Launch = 2,
    URI = 3,
    Named = 4,
    Movie = 5,
    Unknown = 6,
};

// A place in a document: a page and how to show it.
class PdfLinkDestination {
public:
    enum class Kind { XYZ = 0, Fit = 1, FitH = 2, FitV = 3, FitR = 4, FitB = 5, FitBH = 6, FitBV = 7 };

    // Reads [page kind positions...]; a malformed array is reported and
    // leaves the destination not ok.
    void initWithArray(const PdfArrayObject& array);

    bool isOk() const { return ok_; }
    Kind kind() const { return kind_; }
    bool isPageReference() const { return pageIsReference_; }
    // The page object when `isPageReference`, else unset.
    PdfObjectRef pageReference() const { return pageReference_; }
    // 1-based, when not `isPageReference`.
    int pageNumber() const { return pageNumber_; }
    double left() const { return left_; }
    double bottom() const { return bottom_; }
    double right() const { return right_; }
    double top() const { return top_; }
    double zoom() const { return zoom_; }
    bool changesLeft() const { return changeLeft_; }
    bool changesTop() const { return changeTop_; }
    bool changesZoom() const { return changeZoom_; }

private:
    // One position of the array: where its value goes and the flag that
    // says it is given (none for bottom and right).
    struct Position {
        double* value;
        bool* change;
    };

    bool readPage(const PdfObjectValue& page);
    bool readKindAndPositions(const PdfArrayObject& array);
    bool readXYZ(const PdfArrayObject& array);
    bool readFitPositions(const PdfArrayObject& array, std::initializer_list<Position> positions);

    Kind kind_ = Kind::Fit;
    bool pageIsReference_ = false;
    PdfObjectRef pageReference_;
    int pageNumber_ = 0;
    double left_ = 0;
    double bottom_ = 0;
    double right_ = 0;
    double top_ = 0;
    double zoom_ = 0;
    bool changeLeft_ = false;
    bool changeTop_ = false;
    bool changeZoom_ = false;
    bool ok_ = false;
};

class LinkAction {
public:
    LinkAction() = default;
    LinkAction(const LinkAction&) = delete;
    LinkAction& operator=(const LinkAction&) = delete;
    virtual ~LinkAction() = default;

    virtual bool isOk() const = 0;
    virtual LinkActionKind kind() const = 0;

    // The action of an action dictionary, or null when it is malformed
    // (reported) or incomplete. A relative URI is completed against
    // `baseUri` when it is given and not empty.
    static std::unique_ptr<LinkAction> parseAction(const PdfObjectValue& action, const PdfByteString* baseUri);
    // A go-to action for a destination (array, or name of a named one), or
    // null when it is malformed.
    static std::unique_ptr<LinkAction> parseDestination(const PdfObjectValue& destination);
    // The file a file entry (a string or a dictionary) names, written
    // as a Windows path; null (reported) for anything else.
    static std::unique_ptr<PdfByteString> getFileSpecName(const PdfObjectValue& fileSpec);
    // A URI as written, with "http://" before a bare "www." host, or joined
    // to `baseUri` when it is relative and a base is given.
    static PdfByteString completeUri(const PdfByteString& uri, const PdfByteString* baseUri);
};

// A place in this document: an explicit destination or the name of one.
class LinkGoTo : public LinkAction {
public:
    // A Name or String is a named destination, an Array an explicit one.
    explicit LinkGoTo(const PdfObjectValue& destination);

    bool isOk() const override { return destination_ || namedDestination_; }
    LinkActionKind kind() const override { return LinkActionKind::GoTo; }
    // Null when the action names its destination.
    const PdfLinkDestination* destination() const { return destination_.get(); }
    const PdfByteString* namedDestination() const { return namedDestination_.get(); }

private:
    std::unique_ptr<PdfLinkDestination> destination_;
    std::unique_ptr<PdfByteString> namedDestination_;
};

// A place in another file.
class LinkGoToR : public LinkAction {
public:
    LinkGoToR(const PdfObjectValue& file, const PdfObjectValue& destination);

    bool isOk() const override { return fileName_ && (destination_ || namedDestination_); }
    LinkActionKind kind() const override { return LinkActionKind::GoToR; }
    const PdfByteString* fileName() const { return fileName_.get(); }
    const PdfLinkDestination* destination() const { return destination_.get(); }
    const PdfByteString* namedDestination() const { return namedDestination_.get(); }

private:
    std::unique_ptr<PdfByteString> fileName_;
    std::unique_ptr<PdfLinkDestination> destination_;
    std::unique_ptr<PdfByteString> namedDestination_;
};

// A program or document to open, with its parameters.
class LinkLaunch : public LinkAction {
public:
    explicit LinkLaunch(const PdfDictionaryObject& action);

    bool isOk() const override { return fileName_ != nullptr; }
    LinkActionKind kind() const override { return LinkActionKind::Launch; }
    const PdfByteString* fileName() const { return fileName_.get(); }
    const PdfByteString* parameters() const { return parameters_.get(); }

private:
    std::unique_ptr<PdfByteString> fileName_;
    std::unique_ptr<PdfByteString> parameters_;
};

class LinkURI : public LinkAction {
public:
    LinkURI(const PdfObjectValue& uri, const PdfByteString* baseUri);

    bool isOk() const override { return uri_ != nullptr; }
    LinkActionKind kind() const override { return LinkActionKind::URI; }
    const PdfByteString* uri() const { return uri_.get(); }

private:
    std::unique_ptr<PdfByteString> uri_;
};

// A viewer command such as NextPage.
class LinkNamed : public LinkAction {
public:
    explicit LinkNamed(const PdfObjectValue& name);

    bool isOk() const override { return name_ != nullptr; }
    LinkActionKind kind() const override { return LinkActionKind::Named; }
    const PdfByteString* name() const { return name_.get(); }

private:
    std::unique_ptr<PdfByteString> name_;
};

// A movie to play, by its annotation or its title.
class LinkMovie : public LinkAction {
public:
    explicit LinkMovie(const PdfDictionaryObject& action);

    bool isOk() const override { return annotationReference_.number >= 0 || title_; }
    LinkActionKind kind() const override { return LinkActionKind::Movie; }
    // Number −1 when the action names no annotation.
    PdfObjectRef annotationReference() const { return annotationReference_; }
    const PdfByteString* title() const { return title_.get(); }

private:
    PdfObjectRef annotationReference_;
    std::unique_ptr<PdfByteString> title_;
};

// An action of a type not read further, kept by its name.
class LinkUnknown : public LinkAction {
public:
    explicit LinkUnknown(const char* type);

    bool isOk() const override { return type_ != nullptr; }
    LinkActionKind kind() const override { return LinkActionKind::Unknown; }
    const PdfByteString* type() const { return type_.get(); }

private:
    std::unique_ptr<PdfByteString> type_;
};
