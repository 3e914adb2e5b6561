#!/usr/bin/python3
"""Makes the fax fixtures of the CCITT decoder tests.

Each picture is drawn here as a PBM file (1 is black), turned into a TIFF
with ppm2tiff and coded by tiffcp as one strip in each of four ways: Group 3
one-dimensional (g3), Group 3 two-dimensional (g3:2d), Group 3 with each
end-of-line ending on a byte boundary (g3:fill) and Group 4 (g4). The strip
bytes are kept as NAME-CODING.fax, and fixtures.tsv gives the parameters of
a PDF image that carries them. tiffcp codes a min-is-white image, so fax
white is a 0 bit and BlackIs1 true makes the decoded rows those of the PBM.

Each strip is then decoded by MuPDF (through its Python binding) and must
give the PBM's rows exactly, so the tests compare with what MuPDF decodes.

Run from anywhere: /usr/bin/python3 tests/data/ccitt/make-fixtures.py
Needs libtiff-tools (ppm2tiff, tiffcp, tiffinfo) and python3-fitz.
"""

import os
import random
import re
import subprocess
import tempfile

import fitz

HERE = os.path.dirname(os.path.abspath(__file__))

# coding name: (tiffcp compression, K, EndOfLine, EncodedByteAlign)
CODINGS = {
    "g3": ("g3", 0, True, False),
    "g3-2d": ("g3:2d", 4, True, False),
    "g3-fill": ("g3:fill", 0, True, True),
    "g4": ("g4", -1, False, False),
}


def features(width=301, height=64):
    """Long runs, runs that end at the row's end, single pixels, all-white
    and all-black rows, and edges that move a few pixels from row to row
    (every vertical mode), on a width that is no multiple of 8."""
    rng = random.Random(11)
    rows = []
    for y in range(height):
        row = [0] * width
        kind = y % 8
        if kind == 0:
            pass  # all white
        elif kind == 1:
            row = [1] * width  # all black
        elif kind == 2:
            for x in range(0, width, 2):
                row[x] = 1  # single pixels
        elif kind == 3:
            for x in range(width - 37, width):
                row[x] = 1  # a black run up to the row's end
            row[0] = 1
        elif kind == 4:
            left = 40 + (y * 3) % 7
            for x in range(left, left + 200 + y % 5):
                row[x] = 1  # a long run whose edges move
        else:
            x = 0
            colour = rng.randrange(2)
            while x < width:
                run = rng.choice([1, 1, 2, 3, 5, 8, 13, 40, 90])
                for i in range(x, min(x + run, width)):
                    row[i] = colour
                x += run
                colour ^= 1
        rows.append(row)
    return width, rows


def noise(width=203, height=48):
    """Pixels of mixed density: short runs and every two-dimensional mode,
    pass codes included."""
    rng = random.Random(23)
    rows = []
    previous = [0] * width
    for y in range(height):
        density = (y % 6) / 6.0
        row = []
        for x in range(width):
            if rng.random() < 0.6:
                row.append(previous[x])  # keep edges near the row above
            else:
                row.append(1 if rng.random() < density else 0)
        rows.append(row)
        previous = row
    return width, rows


def runs(width=2700):
    """Runs of every terminating length and every make-up length in both
    colours, up to the extended make-up codes, so that every run code of
    either table comes out; rows that start black give the white run 0."""
    rng = random.Random(37)
    pending = []
    for colour in (0, 1):
        lengths = list(range(1, 64)) + [64 * m for m in range(1, 41)]
        rng.shuffle(lengths)
        pending.append(lengths)
    rows = []
    while pending[0] or pending[1]:
        row = []
        colour = len(rows) % 2
        while len(row) < width:
            run = pending[colour].pop() if pending[colour] else rng.randrange(1, 64)
            row.extend([colour] * run)
            colour ^= 1
        rows.append(row[:width])
    return width, rows


PICTURES = {"features": features, "noise": noise, "runs": runs}


def pbm_bytes(width, rows):
    out = bytearray(b"P4\n%d %d\n" % (width, len(rows)))
    for row in rows:
        packed = bytearray((width + 7) // 8)
        for x, pixel in enumerate(row):
            if pixel:
                packed[x // 8] |= 0x80 >> (x % 8)
        out += packed
    return bytes(out)


def pbm_rows(data):
    header = data.split(b"\n", 2)
    width, height = map(int, header[1].split())
    return width, height, header[2]


def strip_of(tiff):
    info = subprocess.run(["tiffinfo", "-s", tiff], check=True, capture_output=True, text=True).stdout
    strips = re.findall(r"^\s+\d+: \[\s*(\d+),\s*(\d+)\]", info, re.M)
    assert len(strips) == 1, "one strip expected"
    assert "min-is-white" in info
    offset, count = map(int, strips[0])
    with open(tiff, "rb") as f:
        f.seek(offset)
        return f.read(count)


def mupdf_decode(data, width, height, k, end_of_line, byte_align):
    doc = fitz.open()
    doc.new_page()
    xref = doc.get_new_xref()
    doc.update_object(xref, "<< >>")
    doc.update_stream(xref, data, new=True, compress=False)
    doc.xref_set_key(xref, "Filter", "/CCITTFaxDecode")
    doc.xref_set_key(
        xref,
        "DecodeParms",
        "<< /K %d /Columns %d /Rows %d /BlackIs1 true /EndOfLine %s /EncodedByteAlign %s >>"
        % (k, width, height, "true" if end_of_line else "false", "true" if byte_align else "false"),
    )
    return doc.xref_stream(xref)


def main():
    lines = ["# file\tK\tEndOfLine\tEncodedByteAlign\tBlackIs1\tColumns\tRows\texpected rows"]
    with tempfile.TemporaryDirectory() as work:
        for name, draw in PICTURES.items():
            width, rows = draw()
            pbm = pbm_bytes(width, rows)
            pbm_file = os.path.join(HERE, name + ".pbm")
            with open(pbm_file, "wb") as f:
                f.write(pbm)
            plain = os.path.join(work, name + ".tif")
            subprocess.run(["ppm2tiff", pbm_file, plain], check=True)
            _, height, expected = pbm_rows(pbm)
            for coding, (compression, k, end_of_line, byte_align) in CODINGS.items():
                coded = os.path.join(work, "%s-%s.tif" % (name, coding))
                subprocess.run(["tiffcp", "-c", compression, "-r", "1000000", plain, coded], check=True)
                data = strip_of(coded)
                fax = "%s-%s.fax" % (name, coding)
                with open(os.path.join(HERE, fax), "wb") as f:
                    f.write(data)
                decoded = mupdf_decode(data, width, height, k, end_of_line, byte_align)
                assert decoded == expected, "MuPDF decodes %s otherwise" % fax
                lines.append(
                    "\t".join(
                        [fax, str(k), str(int(end_of_line)), str(int(byte_align)), "1", str(width), str(height),
                         name + ".pbm"]
                    )
                )
    with open(os.path.join(HERE, "fixtures.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
