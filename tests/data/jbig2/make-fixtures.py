#!/usr/bin/python3
"""Makes the JBIG2 fixtures coded with generic region template 3 and
typical prediction (TPGDON).

Each picture is coded here as JBIG2 data of the embedded organisation (a
page information segment and one immediate lossless generic region, nominal
AT pixel (2, -1)) by an arithmetic coder written from the coder's flow charts
of ITU-T T.88 Annex E. Contexts are numbered as T.88 numbers them (the
template's pixels in raster order, the first in the highest bit), so the
typical-prediction bit is coded in the standard's context 0x0195 and not in
the decoder's own numbering.

- template3-tpgdon.jb2 codes template3-tpgdon.pbm, a small picture whose
  pixels meet the neighbourhood of the typical-prediction context and its
  neighbour (AT pixel 0): a decoder that codes the typical-prediction bit in
  a context of its own loses step.
- bitmap-template3-tpgdon.pdf holds bitmap-reference.pbm coded the same way,
  as an image, for the check that every coding of that picture decodes to it.

MuPDF (through its Python binding) must decode each stream to its picture.

Run from anywhere: /usr/bin/python3 tests/data/jbig2/make-fixtures.py
Needs python3-fitz.
"""

import os
import struct

import fitz

HERE = os.path.dirname(os.path.abspath(__file__))

# Template 3 in raster order: row y-1 from x-3 to x+1, the AT pixel, row y
# from x-4 to x-1.
TEMPLATE3 = [(-3, -1), (-2, -1), (-1, -1), (0, -1), (1, -1), None, (-4, 0), (-3, 0), (-2, 0), (-1, 0)]
AT_PIXEL = (2, -1)
TYPICAL_PREDICTION_CONTEXT = 0x0195

SMALL = [
    "................",
    "..##..#...##..#.",
    ".#.##....#.##...",
    ".#.##....#.##...",
    ".#.##....#.##...",
    "..##..#...##....",
    ".#.#.....#.#....",
    "................",
]

# Qe, NMPS, NLPS, SWITCH (T.88 Table E.1).
PROBABILITIES = [
    (0x5601, 1, 1, 1), (0x3401, 2, 6, 0), (0x1801, 3, 9, 0), (0x0AC1, 4, 12, 0), (0x0521, 5, 29, 0),
    (0x0221, 38, 33, 0), (0x5601, 7, 6, 1), (0x5401, 8, 14, 0), (0x4801, 9, 14, 0), (0x3801, 10, 14, 0),
    (0x3001, 11, 17, 0), (0x2401, 12, 18, 0), (0x1C01, 13, 20, 0), (0x1601, 29, 21, 0), (0x5601, 15, 14, 1),
    (0x5401, 16, 14, 0), (0x5101, 17, 15, 0), (0x4801, 18, 16, 0), (0x3801, 19, 17, 0), (0x3401, 20, 18, 0),
    (0x3001, 21, 19, 0), (0x2801, 22, 19, 0), (0x2401, 23, 20, 0), (0x2201, 24, 21, 0), (0x1C01, 25, 22, 0),
    (0x1801, 26, 23, 0), (0x1601, 27, 24, 0), (0x1401, 28, 25, 0), (0x1201, 29, 26, 0), (0x1101, 30, 27, 0),
    (0x0AC1, 31, 28, 0), (0x09C1, 32, 29, 0), (0x08A1, 33, 30, 0), (0x0521, 34, 31, 0), (0x0441, 35, 32, 0),
    (0x02A1, 36, 33, 0), (0x0221, 37, 34, 0), (0x0141, 38, 35, 0), (0x0111, 39, 36, 0), (0x0085, 40, 37, 0),
    (0x0049, 41, 38, 0), (0x0025, 42, 39, 0), (0x0015, 43, 40, 0), (0x0009, 44, 41, 0), (0x0005, 45, 42, 0),
    (0x0001, 45, 43, 0), (0x5601, 46, 46, 0),
]


class ArithmeticCoder:
    def __init__(self, contexts):
        self.index = [0] * contexts
        self.mps = [0] * contexts
        self.a = 0x8000
        self.c = 0
        self.ct = 12
        self.out = [0]  # the byte before the code word, never written out

    def encode(self, context, decision):
        qe, nmps, nlps, switch = PROBABILITIES[self.index[context]]
        self.a -= qe
        if decision == self.mps[context]:
            if self.a & 0x8000:
                self.c += qe
                return
            if self.a < qe:
                self.a = qe
            else:
                self.c += qe
            self.index[context] = nmps
        else:
            if self.a < qe:
                self.c += qe
            else:
                self.a = qe
            if switch:
                self.mps[context] = 1 - self.mps[context]
            self.index[context] = nlps
        self.renormalise()

    def renormalise(self):
        while True:
            self.a <<= 1
            self.c = (self.c << 1) & 0xFFFFFFFF
            self.ct -= 1
            if self.ct == 0:
                self.byte_out()
            if self.a & 0x8000:
                return

    def byte_out(self):
        if self.out[-1] != 0xFF and self.c >= 0x8000000:
            self.out[-1] += 1
            if self.out[-1] == 0xFF:
                self.c &= 0x7FFFFFF
        if self.out[-1] == 0xFF:
            self.out.append((self.c >> 20) & 0xFF)
            self.c &= 0xFFFFF
            self.ct = 7
        else:
            self.out.append((self.c >> 19) & 0xFF)
            self.c &= 0x7FFFF
            self.ct = 8

    def finish(self):
        top = self.c + self.a
        self.c |= 0xFFFF
        if self.c >= top:
            self.c -= 0x8000
        self.c <<= self.ct
        self.byte_out()
        self.c <<= self.ct
        self.byte_out()
        word = self.out[1:]
        while word and word[-1] == 0xFF:
            word.pop()
        return bytes(word) + b"\xff\xac"


def generic_region_data(rows):
    """Template 3 with typical prediction; pixels outside the picture and
    not yet coded are 0."""
    width, height = len(rows[0]), len(rows)
    coder = ArithmeticCoder(1 << 10)

    def pixel(x, y, at_x, at_y):
        if x < 0 or y < 0 or x >= width or (y, x) >= (at_y, at_x):
            return 0
        return rows[y][x]

    typical = 0
    for y in range(height):
        repeats = int(rows[y] == (rows[y - 1] if y > 0 else [0] * width))
        coder.encode(TYPICAL_PREDICTION_CONTEXT, repeats ^ typical)
        typical = repeats
        if typical:
            continue
        for x in range(width):
            context = 0
            for place in TEMPLATE3:
                dx, dy = place or AT_PIXEL
                context = (context << 1) | pixel(x + dx, y + dy, x, y)
            coder.encode(context, rows[y][x])
    return coder.finish()


def segment(number, kind, data):
    return struct.pack(">IBBBI", number, kind, 0, 1, len(data)) + data


def jbig2_stream(rows):
    width, height = len(rows[0]), len(rows)
    page = struct.pack(">IIIIBH", width, height, 0, 0, 0, 0)
    region = struct.pack(">IIiiB", width, height, 0, 0, 0)
    region += bytes([3 << 1 | 8, AT_PIXEL[0] & 0xFF, AT_PIXEL[1] & 0xFF]) + generic_region_data(rows)
    return segment(0, 48, page) + segment(1, 39, region)


def pbm_bytes(rows):
    out = bytearray(b"P4\n%d %d\n" % (len(rows[0]), len(rows)))
    for row in rows:
        packed = bytearray((len(row) + 7) // 8)
        for x, black in enumerate(row):
            if black:
                packed[x // 8] |= 0x80 >> (x % 8)
        out += packed
    return bytes(out)


def pbm_rows(data):
    header = data.split(b"\n", 2)
    width, height = map(int, header[1].split())
    packed = header[2]
    per_row = (width + 7) // 8
    return [[(packed[y * per_row + x // 8] >> (7 - x % 8)) & 1 for x in range(width)] for y in range(height)]


def image_pdf(rows, stream):
    """One page showing the JBIG2 image at one point per pixel."""
    width, height = len(rows[0]), len(rows)
    content = b"q %d 0 0 %d 0 0 cm /Im0 Do Q" % (width, height)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /XObject << /Im0 5 0 R >> >> "
        b"/Contents 4 0 R >>" % (width, height),
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 1 "
        b"/Filter /JBIG2Decode /Length %d >>\nstream\n%s\nendstream" % (width, height, len(stream), stream),
    ]
    out = bytearray(b"%PDF-1.5\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def mupdf_decode(pdf):
    """The rows MuPDF decodes from the PDF's JBIG2 image, a black pixel as
    a 0 bit."""
    doc = fitz.open("pdf", pdf)
    for xref in range(1, doc.xref_length()):
        if doc.xref_get_key(xref, "Filter")[1] == "/JBIG2Decode":
            return doc.xref_stream(xref)
    raise AssertionError("no JBIG2 image")


def inverted_rows(rows):
    return bytes(byte ^ 0xFF for byte in pbm_bytes(rows).split(b"\n", 2)[2])


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    small = [[int(c == "#") for c in row] for row in SMALL]
    stream = jbig2_stream(small)
    assert mupdf_decode(image_pdf(small, stream)) == inverted_rows(small), "MuPDF decodes the small picture otherwise"
    write("template3-tpgdon.pbm", pbm_bytes(small))
    write("template3-tpgdon.jb2", stream)

    with open(os.path.join(HERE, "bitmap-reference.pbm"), "rb") as f:
        reference = pbm_rows(f.read())
    pdf = image_pdf(reference, jbig2_stream(reference))
    assert mupdf_decode(pdf) == inverted_rows(reference), "MuPDF decodes the reference picture otherwise"
    write("bitmap-template3-tpgdon.pdf", pdf)


if __name__ == "__main__":
    main()
