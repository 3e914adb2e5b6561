// QdWriterAttachment: what the caller of a file writer attached to it for
// the code that writes through it: a borrowed object the writer hands back
// unchanged, so that whatever a file's writing needs besides the writer
// travels with the writer instead of through every write function. The
// writer knows nothing of it; the layer that attaches it derives its own
// kind from this one and casts back when it reads it.
#pragma once

class QdWriterAttachment {
public:
    virtual ~QdWriterAttachment() = default;

protected:
    QdWriterAttachment() = default;
    QdWriterAttachment(const QdWriterAttachment&) = default;
    QdWriterAttachment& operator=(const QdWriterAttachment&) = default;
};
