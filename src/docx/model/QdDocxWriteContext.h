// QdDocxWriteContext: what writing one page part needs besides its model:
// the options of the document, the measurer of text widths and the numbers
// of the part's shapes. The document makes one for each part it writes and
// attaches it to the writer of that part; the model's writers read it from
// the writer they write to, so that parts written at once on several
// workers never share one.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/QdWriterAttachment.h"

class QdFileWriter;
class QdPDF2WordOptions;
class QdPDFOptions;
class QdTextMeasurer;

class QdDocxWriteContext : public QdWriterAttachment {
public:
    // Borrows the options (null: defaults) and the measurer. Shape numbers
    // start from the page's 1-based position, so that they are unique in the
    // document and the same whatever order the pages are written in.
    QdDocxWriteContext(const QdPDFOptions* options, int32_t pagePosition, const QdTextMeasurer& measurer);
    // Without a measurer: the stand-in measures.
    QdDocxWriteContext(const QdPDFOptions* options, int32_t pagePosition);
    QdDocxWriteContext(const QdDocxWriteContext&) = delete;
    QdDocxWriteContext& operator=(const QdDocxWriteContext&) = delete;

    // The context attached to the writer; for a writer without one, a
    // context without options whose shape numbers start at page 0.
    static QdDocxWriteContext& of(const QdFileWriter& writer);

    const QdPDFOptions* options() const { return options_; }
    // The word options, null when there are none.
    const QdPDF2WordOptions* wordOptions() const;
    // 0 exact page layout (also without options), 1 text flow.
    int layoutMode() const;
    const QdTextMeasurer& measurer() const { return measurer_; }
    // The next id number of a VML shape of the part.
    int64_t nextShapeNumber();

private:
    const QdPDFOptions* options_;
    const QdTextMeasurer& measurer_;
    int64_t shapeBase_;
    // Counted atomically for the context of writers without one, which
    // every thread shares.
    std::atomic<int64_t> shapeCount_{0};
};
