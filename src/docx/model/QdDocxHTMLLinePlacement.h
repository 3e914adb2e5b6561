// QdDocxHTMLLinePlacement: where the exact HTML layout may place text lines
// itself. While one lives on the writing thread, the paragraphs written
// there place each line at its spot on the page, from the top-left corner
// of the positioned box that holds them (the page, a table's container);
// without one, or inside a scope that names no box (a text box, whose
// content may be turned), the browser lays the lines out.
#pragma once

#include "foundation/QdGeometry.h"

class QdDocxHTMLLinePlacement {
public:
    // Lines are placed from `origin`, the positioned box's top-left corner in
    // page points.
    explicit QdDocxHTMLLinePlacement(QdPoint origin);
    // Lines are not placed.
    QdDocxHTMLLinePlacement();
    ~QdDocxHTMLLinePlacement();
    QdDocxHTMLLinePlacement(const QdDocxHTMLLinePlacement&) = delete;
    QdDocxHTMLLinePlacement& operator=(const QdDocxHTMLLinePlacement&) = delete;

    // The innermost scope of this thread that places lines, or null.
    static const QdDocxHTMLLinePlacement* current();

    QdPoint origin() const { return origin_; }

private:
    QdPoint origin_{};
    bool places_ = false;
    const QdDocxHTMLLinePlacement* outer_ = nullptr;
};
