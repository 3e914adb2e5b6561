#!/usr/bin/python3
"""Writes negatives.pdf: pages of ruling-like drawings that are no tables.

    make-negatives.py [FOLDER]

One page each, in this order: underlined text, a frame round the page, a
bar chart with grid lines, check boxes of a form, bare graph paper at a
7.5-point pitch. Written as plain PDF operators (Helvetica, no embedded
font), so the file is small and exactly what is drawn here; the table test
expects no table on any of its pages. negatives.json names the pages.
"""

import json
import os
import sys

PAGE_WIDTH, PAGE_HEIGHT = 612, 792


class Page:
    """Operators in top-left page points, turned into PDF space when written."""

    def __init__(self, what):
        self.what = what
        self.operators = []

    def y(self, top):
        return PAGE_HEIGHT - top

    def text(self, x, top, words, size=10):
        escaped = words.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        self.operators.append(f"BT /F1 {size} Tf {x:.2f} {self.y(top + size):.2f} Td ({escaped}) Tj ET")

    def line(self, x1, top1, x2, top2, width=0.5):
        self.operators.append(f"{width} w {x1:.2f} {self.y(top1):.2f} m {x2:.2f} {self.y(top2):.2f} l S")

    def box(self, x, top, w, h, width=0.5, fill=None):
        if fill:
            self.operators.append(f"{fill[0]} {fill[1]} {fill[2]} rg {x:.2f} {self.y(top + h):.2f} {w:.2f} {h:.2f} re f 0 g")
        else:
            self.operators.append(f"{width} w {x:.2f} {self.y(top + h):.2f} {w:.2f} {h:.2f} re S")

    def stream(self):
        return "\n".join(self.operators).encode()


def underlines():
    page = Page("underlined text")
    words = "Every line of this paragraph has underlined words".split()
    for row in range(12):
        top = 100 + row * 18
        x = 72
        for number, word in enumerate(words):
            page.text(x, top, word)
            width = 5.6 * len(word)
            if (row + number) % 3 == 0:
                page.line(x, top + 12, x + width, top + 12, 0.6)
            x += width + 6
    for row in range(4):
        top = 360 + row * 30
        page.text(72, top, f"Field {row + 1}:")
        page.line(140, top + 12, 400, top + 12, 0.5)
    return page


def page_frame():
    page = Page("frame round the page")
    page.box(36, 36, PAGE_WIDTH - 72, PAGE_HEIGHT - 72, 1.0)
    page.line(36, 80, PAGE_WIDTH - 36, 80, 1.0)
    page.text(72, 50, "A report whose pages have a frame and a ruled heading", 12)
    for row in range(20):
        page.text(72, 110 + row * 16, "Running text inside the frame, line after line of it, no table at all.")
    return page


def bar_chart():
    page = Page("bar chart with grid lines")
    left, base, top, right = 100, 500, 200, 500
    page.text(200, 170, "Sales by quarter", 12)
    for step in range(6):
        level = base - step * (base - top) / 5
        page.line(left, level, right, level, 0.4)
        page.text(left - 30, level - 5, str(step * 20))
    page.line(left, top, left, base, 0.8)
    heights = (120, 260, 180, 90, 230, 150)
    for number, height in enumerate(heights):
        x = left + 15 + number * 64
        page.box(x, base - height, 40, height, fill=(0.2, 0.4, 0.8))
        page.text(x + 8, base + 6, f"Q{number + 1}")
        page.text(x + 8, base - height - 14, str(height // 3))
    return page


def check_boxes():
    page = Page("check boxes of a form")
    page.text(72, 80, "Which of these apply? Tick all that do.", 12)
    options = ("Employed", "Student", "Retired", "Self-employed", "Other", "None",
               "Full time", "Part time", "Seasonal")
    for number, option in enumerate(options):
        x = 72 + (number % 3) * 160
        top = 120 + (number // 3) * 24
        page.box(x, top, 10, 10, 0.6)
        page.text(x + 16, top, option)
    return page


def graph_paper():
    page = Page("bare graph paper")
    pitch = 7.5
    columns = int((PAGE_WIDTH - 60) / pitch)
    rows = int((PAGE_HEIGHT - 60) / pitch)
    for column in range(columns + 1):
        page.line(30 + column * pitch, 30, 30 + column * pitch, 30 + rows * pitch, 0.25)
    for row in range(rows + 1):
        page.line(30, 30 + row * pitch, 30 + columns * pitch, 30 + row * pitch, 0.25)
    return page


def write_pdf(path, pages):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for page in pages:
        content = page.stream()
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
                       b"/Resources << /Font << /F1 3 0 R >> >> >>" % (PAGE_WIDTH, PAGE_HEIGHT, len(objects)))
        kids.append(len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as file:
        file.write(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    pages = [underlines(), page_frame(), bar_chart(), check_boxes(), graph_paper()]
    write_pdf(os.path.join(folder, "negatives.pdf"), pages)
    truth = {"file": "negatives.pdf",
             "pages": [{"page": n, "what": page.what, "tables": []} for n, page in enumerate(pages, 1)]}
    with open(os.path.join(folder, "negatives.json"), "w") as out:
        json.dump(truth, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
