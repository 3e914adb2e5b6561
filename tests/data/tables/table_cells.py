"""The grid cells of a w:tr as the table checks read them."""

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def grid_cells(tr):
    """(first grid column, span, vMerge, w:tc) of the row's cells; vMerge
    "restart", "continue" or None."""
    cells, column = [], 0
    for tc in tr.findall(W + "tc"):
        properties = tc.find(W + "tcPr")
        span, merge = 1, None
        if properties is not None:
            grid_span = properties.find(W + "gridSpan")
            if grid_span is not None:
                span = int(grid_span.get(W + "val", "1"))
            v_merge = properties.find(W + "vMerge")
            if v_merge is not None:
                merge = v_merge.get(W + "val", "continue")
        cells.append((column, span, merge, tc))
        column += span
    return cells
