#!/usr/bin/env python3
"""Writes a long plain-text PDF for the whole-conversion benchmark.

    bench/make-text-pdf.py PAGES OUTPUT.pdf

Each page carries about 2,700 characters of justified-looking prose in
Helvetica (a standard font, so nothing is embedded): 50 lines of about 54
characters, grouped into paragraphs with an indented first line. The words
come from a fixed seed, so the same PAGES always give the same file.
"""
import random
import sys
import zlib

WORDS = (
    "the of and to in is was for on that with as by at from this be are an or "
    "which have it not were has but their its had been one all more other two "
    "measurement between during within structure document conversion paragraph "
    "character reference however following process number system example "
    "through general information important particular different according "
    "government development university experience especially relationship "
    "temperature population environment significant individual performance"
).split()

LINES_PER_PAGE = 50
LINE_LENGTH = 54
FONT_SIZE = 10
LEADING = 14


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def page_lines(rng):
    lines = []
    while len(lines) < LINES_PER_PAGE:
        paragraph_lines = rng.randint(4, 9)
        for index in range(paragraph_lines):
            if len(lines) == LINES_PER_PAGE:
                break
            words = []
            while len(" ".join(words)) < LINE_LENGTH - 6:
                words.append(rng.choice(WORDS))
            text = " ".join(words)
            if index == 0:
                text = text[0].upper() + text[1:]
            if index == paragraph_lines - 1:
                text += "."
            lines.append((index == 0, text))
    return lines


def page_content(rng, page_number):
    parts = ["BT", f"/F1 {FONT_SIZE} Tf", f"{LEADING} TL", "72 740 Td"]
    for first, text in page_lines(rng):
        indent = 18 if first else 0
        if indent:
            parts.append(f"{indent} 0 Td")
        parts.append(f"({escape(text)}) Tj")
        parts.append(f"{-indent} {-LEADING} Td" if indent else f"0 {-LEADING} Td")
    parts.append("ET")
    parts.append(f"BT /F1 9 Tf 300 40 Td ({page_number}) Tj ET")
    return "\n".join(parts).encode("latin-1")


def write_pdf(page_count, path):
    rng = random.Random(2700)
    objects = {}
    pages_id, font_id = 2, 3
    kids = []
    next_id = 4
    for number in range(1, page_count + 1):
        content = zlib.compress(page_content(rng, number))
        content_id, page_id = next_id, next_id + 1
        next_id += 2
        objects[content_id] = (
            b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content)
            + content + b"\nendstream")
        objects[page_id] = (
            b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
            b"/Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>"
            % (pages_id, font_id, content_id))
        kids.append(page_id)
    objects[1] = b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id
    objects[pages_id] = (b"<< /Type /Pages /Count %d /Kids [%s] >>"
                         % (page_count, b" ".join(b"%d 0 R" % k for k in kids)))
    objects[font_id] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                        b"/Encoding /WinAnsiEncoding >>")

    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (next_id)
    for number in range(1, next_id):
        out += b"%010d 00000 n \n" % offsets[number]
    out += (b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
            % (next_id, xref))
    with open(path, "wb") as handle:
        handle.write(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make-text-pdf.py PAGES OUTPUT.pdf")
    write_pdf(int(sys.argv[1]), sys.argv[2])
