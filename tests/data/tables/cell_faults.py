"""Small PDFs of tables whose cells once came out wrong, written as plain PDF
operators (no embedded font) with the cells each must give.

Each fault is a dict: name, what, pdf (the file's bytes), cells (rows of the
texts the .docx table's cells hold, blanks left out; None for a cell not
checked) and checks: (what, test) pairs, each test taking the w:tbl element
and answering whether it holds.
"""

PAGE_WIDTH, PAGE_HEIGHT = 612, 792
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
VML = "{urn:schemas-microsoft-com:vml}"
BLIP = "{http://schemas.openxmlformats.org/drawingml/2006/main}blip"

# Helvetica as /F1, Courier as /F2, and Chinese text in the reader's own
# Song font as /F3 (across) and /F4 (vertical writing).
FONTS = {
    "F1": "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>",
    "F2": "<</Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding>>",
}
CJK_FONTS = {"F3": "UniGB-UCS2-H", "F4": "UniGB-UCS2-V"}


def escaped(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


class Page:
    """Operators in top-left page points, turned into PDF space when written."""

    def __init__(self):
        self.operators = []
        self.images = 0

    @staticmethod
    def y(top):
        return PAGE_HEIGHT - top

    def text(self, x, baseline, words, size=10, font="F1", turn=None):
        """turn: 90 (reading down the page) or 270 (reading up)."""
        matrix = {None: "1 0 0 1", 90: "0 -1 1 0", 270: "0 1 -1 0"}[turn]
        self.operators.append("BT /%s %g Tf %s %.2f %.2f Tm (%s) Tj ET" %
                              (font, size, matrix, x, self.y(baseline), escaped(words)))

    def chinese(self, x, baseline, words, size=10, vertical=False, spacing=0):
        codes = "".join("%04X" % ord(c) for c in words)
        self.operators.append("BT /%s %g Tf %g Tc %.2f %.2f Td <%s> Tj ET" %
                              ("F4" if vertical else "F3", size, spacing, x, self.y(baseline), codes))

    def line(self, x1, top1, x2, top2, width=0.5, grey=0):
        self.operators.append("%g G %g w %.2f %.2f m %.2f %.2f l S 0 G" %
                              (grey, width, x1, self.y(top1), x2, self.y(top2)))

    def box(self, x, top, width, height, fill=None, stroke=None):
        paint = "f" if fill is not None else "S"
        colour = "%g g" % fill if fill is not None else "%g G 0.5 w" % stroke
        self.operators.append("%s %.2f %.2f %.2f %.2f re %s 0 g 0 G" %
                              (colour, x, self.y(top + height), width, height, paint))

    def grid(self, left, top, widths, heights, width=0.5, grey=0):
        """Ruling lines of the grid; the cells' left sides and tops."""
        xs, ys = [left], [top]
        for w in widths:
            xs.append(xs[-1] + w)
        for h in heights:
            ys.append(ys[-1] + h)
        for y in ys:
            self.line(xs[0], y, xs[-1], y, width, grey)
        for x in xs:
            self.line(x, ys[0], x, ys[-1], width, grey)
        return xs, ys

    def image(self, x, top, width, height):
        self.images += 1
        self.operators.append("q %.2f 0 0 %.2f %.2f %.2f cm /Im1 Do Q" % (width, height, x, self.y(top + height)))


def pdf_bytes(page):
    """One page with every font, and an 8 x 8 image when the page draws one."""
    objects = {1: "<</Type /Catalog /Pages 2 0 R>>", 2: "<</Type /Pages /Kids [3 0 R] /Count 1>>"}
    fonts, number = [], 5
    for name, font in FONTS.items():
        objects[number] = font
        fonts.append("/%s %d 0 R" % (name, number))
        number += 1
    for name, encoding in CJK_FONTS.items():
        objects[number] = ("<</Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /%s"
                           " /DescendantFonts [%d 0 R]>>" % (encoding, number + 1))
        objects[number + 1] = ("<</Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo"
                               " <</Registry (Adobe) /Ordering (GB1) /Supplement 4>> /DW 1000 /W [1 95 500]"
                               " /FontDescriptor %d 0 R>>" % (number + 2))
        objects[number + 2] = ("<</Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880]"
                               " /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93>>")
        fonts.append("/%s %d 0 R" % (name, number))
        number += 3
    pixels = bytes([200, 30, 30] * 32 + [30, 30, 200] * 32)
    objects[number] = ("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB"
                       " /BitsPerComponent 8", pixels)
    objects[3] = ("<</Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources <</Font <<%s>> /XObject <</Im1 %d 0 R>>"
                  ">> /Contents 4 0 R>>" % (PAGE_WIDTH, PAGE_HEIGHT, " ".join(fonts), number))
    objects[4] = ("", "\n".join(page.operators).encode("latin-1"))
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for key in sorted(objects):
        offsets[key] = len(out)
        body = objects[key]
        if isinstance(body, tuple):
            out += b"%d 0 obj\n<<%s /Length %d>>\nstream\n" % (key, body[0].encode(), len(body[1]))
            out += body[1] + b"\nendstream\nendobj\n"
        else:
            out += b"%d 0 obj\n%s\nendobj\n" % (key, body.encode("latin-1"))
    start = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (max(objects) + 1)
    for key in range(1, max(objects) + 1):
        out += b"%010d 00000 n \n" % offsets[key]
    out += b"trailer\n<</Size %d /Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (max(objects) + 1, start)
    return bytes(out)


# What the .docx table holds.

def cell_elements(tbl):
    return [tr.findall(W + "tc") for tr in tbl.findall(W + "tr")]


def cell_property(tc, name):
    properties = tc.find(W + "tcPr")
    return properties.find(W + name) if properties is not None else None


def value(element, attribute="val"):
    return element.get(W + attribute) if element is not None else None


def fills(tbl, row):
    return [value(cell_property(tc, "shd"), "fill") for tc in cell_elements(tbl)[row]]


def inner_right_colour(tbl, tc):
    """The colour of the right border of a cell that has a neighbour on its
    right: its own, else the table's inside border."""
    borders = cell_property(tc, "tcBorders")
    right = borders.find(W + "right") if borders is not None else None
    if right is None:
        right = tbl.find(W + "tblPr").find(W + "tblBorders").find(W + "insideV")
    return value(right, "color")


def no_merged_cells(tbl):
    return all(cell_property(tc, "gridSpan") is None and cell_property(tc, "vMerge") is None
               for row in cell_elements(tbl) for tc in row)


# The faults.

def sign_at_the_cell_edge():
    """A report drawn in Courier, each row one string: amounts right-aligned
    in their columns, a negative amount's sign against the left edge of its
    cell right after the price of the cell before."""
    page = Page()
    size, pitch = 10, 6.0
    columns = [17, 10, 10, 10]
    rows = [("Item", "Qty", "Price", "Amount"), ("Discount", "1", "43.40", "-43.40"),
            ("Widget", "2", "60.00", "120.00"), ("Refund", "1", "7.25", "-7.25")]
    xs, ys = page.grid(72, 100, [c * pitch for c in columns], [16] * len(rows))
    for r, (item, qty, price, amount) in enumerate(rows):
        line = item.ljust(columns[0]) + qty.rjust(columns[1] - 1) + " " + price.rjust(columns[2])
        line += ("-" + amount[1:].rjust(columns[3] - 2) + " ") if amount.startswith("-") else amount.rjust(columns[3])
        page.text(72, ys[r] + 12, line, size, "F2")
    return page, [list(row) for row in rows], []


def turned_headers():
    """Header cells set turned up, turned down and in vertical writing."""
    page = Page()
    xs, ys = page.grid(72, 100, [120, 40, 40, 40], [70, 20, 20])
    page.text(76, 130, "Product")
    page.text(xs[1] + 24, ys[1] - 6, "Quantity", 9, turn=270)
    page.text(xs[2] + 16, ys[0] + 6, "Weight", 9, turn=90)
    page.chinese(xs[3] + 20, ys[0] + 14, "\u6570\u91cf", vertical=True)
    for r, row in enumerate([("Apples", "3", "1.5", "7"), ("Pears", "4", "2.0", "9")]):
        for k, text in enumerate(row):
            page.text(xs[k] + 4, ys[r + 1] + 14, text)
    directions = lambda tbl: [value(cell_property(tc, "textDirection")) for tc in cell_elements(tbl)[0]]
    checks = [("the header cells' lines run up, down and down", lambda tbl: directions(tbl) == [None, "btLr", "tbRl", "tbRl"])]
    return page, [["Product", "Quantity", "Weight", "\u6570\u91cf"], ["Apples", "3", "1.5", "7"],
                  ["Pears", "4", "2.0", "9"]], checks


def chinese_dates():
    """Dates of digits and Chinese characters as invoices draw them: pieces
    of two fonts one after the other; each font's pieces in one string
    spaced out with character spacing; and a whole row in one string with
    blanks between its cells."""
    page = Page()
    xs, ys = page.grid(72, 100, [110, 40, 40, 150], [20, 20, 20, 20])
    for k, text in enumerate(["\u9879\u76ee\u540d\u79f0", "\u5355\u4f4d", "\u6570\u91cf", "\u5f00\u7968\u65e5\u671f"]):
        page.chinese(xs[k] + 4, ys[0] + 14, text)
    base = ys[1] + 14
    page.chinese(xs[0] + 4, base, "\u529e\u516c\u7528\u54c1")
    page.chinese(xs[1] + 4, base, "\u4e2a")
    page.text(xs[2] + 4, base, "2")
    x = xs[3] + 4
    for piece in ["2020", "\u5e74", "10", "\u6708", "02", "\u65e5"]:
        if piece.isdigit():
            page.text(x, base, piece)
            x += 5.56 * len(piece)
        else:
            page.chinese(x, base, piece)
            x += 10
    base = ys[2] + 14
    page.chinese(xs[0] + 4, base, "\u6253\u5370\u7eb8")
    page.chinese(xs[1] + 4, base, "\u4e2a")
    page.text(xs[2] + 4, base, "5")
    page.chinese(xs[3] + 4, base, "2020\u5e7410\u670802\u65e5")
    # One string: half-width blanks (5 points) carry the text to each cell.
    base = ys[3] + 14
    row = "\u7b14" + " " * 21 + "\u4e2a" + " " * 6 + "8" + " " * 7 + "2021\u5e7401\u670805\u65e5"
    page.chinese(xs[0] + 4, base, row)
    return page, [["\u9879\u76ee\u540d\u79f0", "\u5355\u4f4d", "\u6570\u91cf", "\u5f00\u7968\u65e5\u671f"],
                  ["\u529e\u516c\u7528\u54c1", "\u4e2a", "2", "2020\u5e7410\u670802\u65e5"],
                  ["\u6253\u5370\u7eb8", "\u4e2a", "5", "2020\u5e7410\u670802\u65e5"],
                  ["\u7b14", "\u4e2a", "8", "2021\u5e7401\u670805\u65e5"]], []


def shaded_first_body_row():
    """A dark header row and the first and third body rows shaded by
    rectangles drawn under the ruling."""
    page = Page()
    page.box(72, 100, 350, 20, fill=0.4)
    page.box(72, 120, 350, 20, fill=0.85)
    page.box(72, 160, 350, 20, fill=0.85)
    xs, ys = page.grid(72, 100, [150, 100, 100], [20] * 5)
    rows = [("Name", "Count", "Price"), ("a", "1", "2"), ("b", "3", "4"), ("c", "5", "6"), ("d", "7", "8")]
    for r, row in enumerate(rows):
        for k, text in enumerate(row):
            page.text(xs[k] + 4, ys[r] + 14, text)
    checks = [("the header row is dark", lambda tbl: fills(tbl, 0) == ["666666"] * 3),
              ("the first body row is shaded", lambda tbl: fills(tbl, 1) == ["D9D9D9"] * 3),
              ("the second body row is not", lambda tbl: fills(tbl, 2) == [None] * 3),
              ("the third body row is shaded", lambda tbl: fills(tbl, 3) == ["D9D9D9"] * 3)]
    return page, [list(row) for row in rows], checks


def cell_rectangles(filled):
    """A table of three rows and columns drawn by one rectangle per cell."""
    page = Page()
    rows = [("Name", "Count", "Price"), ("Apples", "12", "3.50"), ("Pears", "7", "2.25")]
    top = 100
    for r, row in enumerate(rows):
        x = 72
        for k, text in enumerate(row):
            width = 120 if k == 0 else 80
            if filled:
                page.box(x, top, width - 2, 18, fill=0.6 if r == 0 else 0.9)
            else:
                page.box(x, top, width, 20, stroke=0)
            page.text(x + 4, top + 13, text)
            x += width
        top += 20
    return page, [list(row) for row in rows]


def stroked_cells():
    """One stroked rectangle per cell."""
    page, cells = cell_rectangles(False)
    return page, cells, [("no merged cell", no_merged_cells)]


def filled_cells_with_gaps():
    """One filled rectangle per cell, white gaps between them, the header
    darker."""
    page, cells = cell_rectangles(True)
    inner = lambda tbl: inner_right_colour(tbl, cell_elements(tbl)[0][0])
    checks = [("no merged cell", no_merged_cells),
              ("the header is shaded", lambda tbl: fills(tbl, 0) == ["999999"] * 3),
              ("the body is shaded", lambda tbl: fills(tbl, 1) == ["E5E5E5"] * 3),
              ("white parts the header's cells", lambda tbl: inner(tbl) == "FFFFFF")]
    return page, [list(row) for row in cells], checks


def picture_in_a_cell():
    """A picture inside a cell."""
    page = Page()
    xs, ys = page.grid(72, 100, [120, 80, 80], [20, 40, 20])
    for r, row in enumerate([("Name", "Photo", "Price"), ("Apples", None, "3.50"), ("Pears", "none", "2.25")]):
        for k, text in enumerate(row):
            if text:
                page.text(xs[k] + 4, ys[r] + 14, text)
    page.image(xs[1] + 10, ys[1] + 5, 30, 30)
    pictures = lambda tc: len(list(tc.iter(VML + "imagedata"))) + len(list(tc.iter(BLIP)))
    checks = [("the picture is in its cell", lambda tbl: pictures(cell_elements(tbl)[1][1]) == 1)]
    return page, [["Name", "Photo", "Price"], ["Apples", "", "3.50"], ["Pears", "none", "2.25"]], checks


def faults():
    made = []
    for make in (sign_at_the_cell_edge, turned_headers, chinese_dates,
                 shaded_first_body_row, stroked_cells, filled_cells_with_gaps, picture_in_a_cell):
        page, cells, checks = make()
        made.append(dict(name=make.__name__, what=make.__doc__.split("\n")[0] if make.__doc__ else make.__name__,
                         pdf=pdf_bytes(page), cells=cells, checks=checks))
    return made
