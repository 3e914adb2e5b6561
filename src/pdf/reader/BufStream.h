// A look-ahead of a few bytes over a source.
#pragma once

#include <vector>

#include "pdf/reader/FilterStream.h"

class BufStream : public FilterStream {
public:
    // `count` bytes of look-ahead, at least 1.
    BufStream(std::unique_ptr<Stream> source, int count);

    StreamKind streamKind() const override { return StreamKind::Other; }
    void restart() override;
    int readChar() override;
    int peekChar() override;
    // The byte `index` places ahead without consuming; −1 past the look-ahead.
    int lookChar(int index) const;

private:
    std::vector<int> buffer_;
};
