// QdDocxWriteContext: what writing one page part needs besides its model:
// the options of the document, the measurer of text widths and the numbers
// of the part's shapes. The document makes one for each part it writes and
// puts it in force on the writing thread while the part is written, so that
// parts written at once on several workers never share one.
#pragma once

#include <cstdint>

class QdPDF2WordOptions;
class QdPDFOptions;
class QdTextMeasurer;

class QdDocxWriteContext {
public:
    // Borrows the options (null: defaults) and the measurer (null: the one
    // installed when asked). Shape numbers
    // start from the page's 1-based position, so that they are unique in the
    // document and the same whatever order the pages are written in.
    QdDocxWriteContext(const QdPDFOptions* options, int32_t pagePosition, const QdTextMeasurer* measurer = nullptr);
    QdDocxWriteContext(const QdDocxWriteContext&) = delete;
    QdDocxWriteContext& operator=(const QdDocxWriteContext&) = delete;

    const QdPDFOptions* options() const { return options_; }
    // The word options, null when there are none.
    const QdPDF2WordOptions* wordOptions() const;
    // 0 exact page layout (also without options), 1 text flow.
    int layoutMode() const;
    const QdTextMeasurer& measurer() const;
    // The next id number of a VML shape of the part.
    int64_t nextShapeNumber();

    // The context in force on this thread; outside a part, one without
    // options whose shape numbers start at page 0.
    static QdDocxWriteContext& current();

    // Puts a context in force on this thread for its own length, and the one
    // before it back after.
    class Scope {
    public:
        explicit Scope(QdDocxWriteContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QdDocxWriteContext* previous_;
    };

private:
    const QdPDFOptions* options_;
    const QdTextMeasurer* measurer_;
    int64_t shapeBase_;
    int64_t shapeCount_ = 0;
};
