#include "docx/model/QdDocxWriteContext.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "TestFiles.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdTextFileWriter.h"
#include "foundation/QdWriterAttachment.h"

namespace qd_docx_write_context_test {

namespace {

// What another layer might attach to a writer.
class OtherAttachment : public QdWriterAttachment {};

}  // namespace

// Model nodes written outside a page part (by a test, a tool) read a context
// without options, measured by the stand-in, whose shape numbers lie below
// those of the first page; so does a writer that carries something else.
TEST(QdDocxWriteContextTest, AWriterWithoutAPartsContextAnswersOneWithoutOptions) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    OtherAttachment other;
    QdDocxWriteContext part(nullptr, 1);
    for (QdWriterAttachment* attachment :
         {static_cast<QdWriterAttachment*>(nullptr), static_cast<QdWriterAttachment*>(&other)}) {
        SCOPED_TRACE(attachment ? "another attachment" : "none");
        const QdRef<QdTextFileWriter> writer = QdRef<QdTextFileWriter>::adopt(
            new QdTextFileWriter(QdString::stringWithUTF8String((folder / "part.txt").c_str()), false));
        writer->setAttachment(attachment);
        QdDocxWriteContext& context = QdDocxWriteContext::of(*writer);
        EXPECT_NE(&context, &part);
        EXPECT_EQ(context.options(), nullptr);
        EXPECT_EQ(context.wordOptions(), nullptr);
        EXPECT_EQ(context.layoutMode(), 0);
        EXPECT_EQ(&context.measurer(), &QdTextMeasurer::standIn());
        const int64_t first = context.nextShapeNumber();
        EXPECT_GT(first, 0);
        EXPECT_LT(first, part.nextShapeNumber());
        EXPECT_GT(context.nextShapeNumber(), first);
        writer->close();
    }
}

}  // namespace qd_docx_write_context_test
