#!/usr/bin/python3
"""The exact HTML layout in a browser, on small PDFs made here.

Each PDF is converted with verdocta-convert ($QD_CONVERT) and its index page
opened in headless Chromium at zoom 100 %, one CSS pixel per point:

- lines: a justified paragraph keeps the page's line breaks, and the first
  and last word of each line lie within 1 pt of MuPDF's boxes of them;
- painting order: a picture painted before a text lies under it (the text is
  what a click at the word's centre hits), one painted after it covers it.

Exits 77 (skipped) without Chromium or PyMuPDF.
"""

import importlib.util
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zlib

import viewer_probe

SKIPPED = 77
VIEWER_DIR = os.environ.get("QD_HTML_VIEWER_DIR")
CONVERT = os.environ.get("QD_CONVERT")
TOLERANCE = 1.0

# Helvetica's advances in thousandths of an em, of the characters used.
HELVETICA = dict(zip("abcdefghijklmnopqrstuvwxyz", (556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,
                                                     556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500)))
HELVETICA.update({" ": 278, ",": 278, ".": 278, "T": 611, "W": 944, "I": 278, "A": 667})

PARAGRAPH = [
    "The layout of a page keeps every line where the document puts it,",
    "so that words in a browser stand on the places a reader expects,",
    "from the first word of a line to the last word of the same line,",
    "whatever font the browser has at hand for the text it shows us.",
    "A short last line.",
]
LINE_WIDTH = 300.0
FONT_SIZE = 10.0
LEADING = 13.0
LEFT = 72.0
TOP_BASELINE = 700.0


def text_width(text, size):
    return sum(HELVETICA[c] for c in text) * size / 1000.0


def justified_paragraph():
    """Content drawing PARAGRAPH justified to LINE_WIDTH by word spacing."""
    content = "BT /F1 %g Tf %g TL %g %g Td\n" % (FONT_SIZE, LEADING, LEFT, TOP_BASELINE)
    for index, line in enumerate(PARAGRAPH):
        last = index == len(PARAGRAPH) - 1
        spaces = line.count(" ")
        spacing = 0.0 if last else (LINE_WIDTH - text_width(line, FONT_SIZE)) / spaces
        content += "%.4f Tw (%s) Tj T*\n" % (spacing, line)
    return content + "ET\n"


def painting_order():
    """A grey picture, then a text over it; a text, then a black picture over it."""
    return ("q 200 0 0 30 60 592 cm /Grey Do Q\n"
            "BT /F1 12 Tf 72 602 Td (Shaded words) Tj ET\n"
            "BT /F1 12 Tf 72 552 Td (Covered words) Tj ET\n"
            "q 200 0 0 30 60 542 cm /Black Do Q\n")


def make_pdf(content):
    """One Letter page of the content, with Helvetica as /F1 and two 2 by 2
    grey-level pictures, /Grey (light) and /Black."""
    objects = [
        "<</Type /Catalog /Pages 2 0 R>>",
        "<</Type /Pages /Kids [3 0 R] /Count 1>>",
        "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources <</Font <</F1 5 0 R>> /XObject <</Grey 6 0 R /Black 7 0 R>>>>>>",
        None,
        "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>",
        None,
        None,
    ]
    streams = {4: ("", content.encode("latin-1"))}
    for number, level in ((6, 0xD0), (7, 0x00)):
        streams[number] = ("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray"
                           " /BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(bytes([level] * 4)))
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        if number in streams:
            entries, data = streams[number]
            out += b"%d 0 obj\n<<%s /Length %d>>\nstream\n" % (number, entries.encode(), len(data))
            out += data + b"\nendstream\nendobj\n"
        else:
            out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<</Size %d /Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def convert(pdf_bytes, work, name):
    pdf = os.path.join(work, name + ".pdf")
    with open(pdf, "wb") as target:
        target.write(pdf_bytes)
    package = os.path.join(work, name + ".html")
    subprocess.run([CONVERT, pdf, "-f", "html", "--html-layout", "exact", "-o", package], check=True,
                   capture_output=True, timeout=120)
    return pdf, os.path.join(package, "index.html")


def mupdf_lines(pdf):
    """MuPDF's words of the first page, grouped by line: [(text, box)] each."""
    import fitz

    lines = {}
    with fitz.open(pdf) as document:
        for x0, y0, x1, y1, text, block, line, _ in document[0].get_text("words"):
            lines.setdefault((block, line), []).append((text, (x0, y0, x1, y1)))
    return [sorted(words, key=lambda word: word[1][0]) for _, words in sorted(lines.items())]


# Reports, for each word given as [text, x, y] in points from the page's
# top-left corner, the element a click there hits and whether it is text.
HIT_SCRIPT = """
<script>
window.addEventListener('load', function () {
  var page = document.querySelector('.qd-pdf-page');
  var origin = page.getBoundingClientRect();
  var scale = origin.width / parseFloat(page.getAttribute('qd-pdf-width'));
  var hits = {};
  %s.forEach(function (probe) {
    var hit = document.elementFromPoint(origin.left + probe[1] * scale, origin.top + probe[2] * scale);
    hits[probe[0]] = hit ? hit.tagName.toLowerCase() + '.' + (hit.className || '') : '';
  });
  var out = document.createElement('pre');
  out.id = 'qd-hits';
  out.textContent = JSON.stringify(hits);
  document.body.appendChild(out);
});
</script>
"""


def hits(index_html, points):
    with tempfile.TemporaryDirectory(prefix="qd-paint-") as work:
        script = HIT_SCRIPT % json.dumps(points)
        page = viewer_probe.prepare(index_html, work, VIEWER_DIR,
                                    transform=lambda text: text.replace("</body>", script + "</body>"),
                                    instrumented=False)
        command = viewer_probe.chromium_command(
            viewer_probe.find_chromium(), os.path.join(work, "profile"), "--window-size=1280,900",
            "--virtual-time-budget=4000", "--dump-dom", "file://" + page)
        run = subprocess.run(command, capture_output=True, text=True, timeout=120)
    found = re.search(r'<pre id="qd-hits">([^<]*)</pre>', run.stdout)
    if not found:
        raise viewer_probe.ProbeError("no hit output: " + run.stderr[-2000:])
    return json.loads(found.group(1).replace("&quot;", '"').replace("&amp;", "&"))


class PlacedLinesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qd-placed-lines-")
        cls.pdf, index = convert(make_pdf(justified_paragraph()), cls.work.name, "paragraph")
        cls.result = viewer_probe.run_probe(index, VIEWER_DIR)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def browser_words(self):
        page = self.result["pages"][0]
        scale = self.result["pageSizes"][0]["width"] / page["qdWidth"]
        self.assertAlmostEqual(scale, 1.0, msg="zoom 100 %: a CSS pixel per point")
        return [(w["text"], (w["x"], w["y"], w["x"] + w["width"], w["y"] + w["height"])) for w in page["words"]]

    def test_lines_break_where_the_page_breaks_them(self):
        rows = {}
        for text, box in self.browser_words():
            rows.setdefault(round(box[3]), []).append(text)
        self.assertEqual([" ".join(words) for _, words in sorted(rows.items())], PARAGRAPH)

    def test_first_and_last_words_lie_on_their_boxes(self):
        browser = self.browser_words()
        lines = mupdf_lines(self.pdf)
        self.assertEqual(len(lines), len(PARAGRAPH))
        position = 0
        for line in lines:
            shown = browser[position:position + len(line)]
            position += len(line)
            for (text, box), (shown_text, shown_box) in ((line[0], shown[0]), (line[-1], shown[-1])):
                self.assertEqual(text, shown_text)
                for side, (mine, theirs) in enumerate(zip(shown_box, box)):
                    if side in (1, 3):
                        continue
                    self.assertLessEqual(abs(mine - theirs), TOLERANCE,
                                         "%s: %s against MuPDF's %s" % (text, shown_box, box))
                centre, reference_centre = (shown_box[1] + shown_box[3]) / 2, (box[1] + box[3]) / 2
                self.assertLessEqual(abs(centre - reference_centre), TOLERANCE,
                                     "%s: %s against MuPDF's %s" % (text, shown_box, box))


class PaintingOrderTest(unittest.TestCase):
    def test_a_picture_lies_under_the_text_painted_after_it_and_over_the_text_before_it(self):
        with tempfile.TemporaryDirectory(prefix="qd-paint-order-") as work:
            _, index = convert(make_pdf(painting_order()), work, "paint")
            found = hits(index, [["shaded", 80, 792 - 606], ["covered", 80, 792 - 556]])
        self.assertTrue(found["shaded"].startswith("span"), found)
        self.assertTrue(found["covered"].startswith("img"), found)


if __name__ == "__main__":
    if not viewer_probe.find_chromium() or importlib.util.find_spec("fitz") is None or not CONVERT:
        print("skipped: needs Chromium, PyMuPDF and $QD_CONVERT")
        sys.exit(SKIPPED)
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
