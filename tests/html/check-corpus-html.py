#!/usr/bin/python3
"""HTML output of corpus files in a browser, against MuPDF.

Every sample (of a long one its first 8 pages) and a fixed choice of
reference-suite files are converted with `verdocta-convert -f html` in the
exact layout and in the text flow, and the viewer probe (viewer_probe.py) is
run on each index page in headless Chromium, four files at a time. The
checks, one summary line each:

- load: each package loads without a script error, with a page div and a
  loaded thumbnail per page.
- words: the words a reader sees are MuPDF's words of the file (bag of words,
  F1 at least 0.97). The text flow hides text boxes and drops text paths, so
  there the words that the exact layout shows inside a text box or text path
  are not expected.
- geometry (exact layout): a MuPDF word is placed when a word of the same
  text on the page has its centre within one word height of it; at least 85 %
  of the words of the unrotated pages are placed.
- pixels (exact layout): the first two pages, shot alone at one CSS pixel per
  point, against MuPDF's rendering, both grey at 40 dpi: ink F1 (dark pixels
  matched within 2 px) at least 0.75.
- modes (samples): everything inline (--html-resources 3) looks as the
  package of files (0) does on the first page: ink F1 at least 0.98.
- print: two multi-page samples printed by Chromium give one sheet per page,
  of the largest page width and height.

Files listed below with a reason are known to fall short of a check; a listed
file that passes fails the run, so that the list is kept true.

    check-corpus-html.py --convert VERDOCTA_CONVERT --corpus CORPUS [--viewer DIR]

Exits 77 (skipped) without Chromium, the corpus, PyMuPDF or numpy.
"""

import argparse
import collections
import concurrent.futures
import csv
import importlib.util
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_probe  # noqa: E402

SKIP = 77
WORKERS = 4
LEAST_WORD_F1 = 0.97
LEAST_PLACED_SHARE = 0.85
LEAST_PAGE_INK_F1 = 0.75
LEAST_MODE_INK_F1 = 0.98
INK_DPI = 40
INK_PAGES = 2
DARK = 160
# Reference-suite files of a few pages that open without a password, in the
# order of the manifest: this many of them. Of a longer sample the first
# MOST_PAGES pages are converted and checked.
REFERENCE_SUITE_FILES = 20
MOST_PAGES = 8
CONVERT_SECONDS = 120
LAYOUTS = ("exact", "flow")
# Printed with Chromium: pages of one size, and pages of both orientations
# (the sheets take the largest width and the largest height).
PRINTED_FILES = ("samples/004-pdflatex-4-pages_pdflatex-4-pages.pdf", "samples/015-arabic_habibi-rotated.pdf")
PRINT_TOLERANCE = 1.0

# Reasons shared with the text output's corpus test
# (tests/corpus/ConversionCorpusTest.cpp), where the cause is the same.
SUBMIT_DRAWN_TWICE = (
    "the button label \"Submit\" is drawn twice over itself (the page text and the button's appearance); the "
    "clean-up keeps one copy of text printed over itself, the reference tool reports both")
REFERENCE_GARBLED = (
    "the reference tool garbles these words (replacement characters, bytes of another code page or noncharacters "
    "in place of letters), while the converter reads them through the font's encoding, ToUnicode map or code page")
DINGBATS = (
    "the reference tool gives dingbat glyphs as the ASCII letters of their codes; the converter gives the dingbats")
APPEARANCES_FROM_VALUES = (
    "the form asks for its fields' appearances to be made from their values (NeedAppearances), and they are; the "
    "reference tool keeps or leaves out what the file stores")
TYPE3_INSIDE_TYPE3 = (
    "the text that a Type 3 glyph procedure shows in a second Type 3 font is not run: a Type 3 glyph is reported as "
    "its character")

# Faults of the HTML output that the checks show.
ROTATION_IGNORED = (
    "pages 1 and 3 are turned by 90 and 270 degrees with their text drawn across the turned page; the converter "
    "turns such pages back so that the text reads upright and stays editable (as in .docx), so they come out "
    "595 x 842 pt where the PDF shows them 842 x 595 pt")
ANNOTATIONS_WITHOUT_APPEARANCE = (
    "the annotation carries no appearance and none is made for it; the reference tool draws it from its entries")

# Files whose words differ from MuPDF's (word F1 below LEAST_WORD_F1 in a
# layout), and why.
LOW_WORD_SCORES = {
    "pdfjs/90ms_rksj_h_sample.pdf": REFERENCE_GARBLED,
    "pdfjs/ContentStreamNoCycleType3insideType3.pdf": TYPE3_INSIDE_TYPE3,
    "pdfjs/ThuluthFeatures.pdf": REFERENCE_GARBLED,
    "pdfjs/ZapfDingbats.pdf": DINGBATS,
    "samples/010-pdflatex-forms_pdflatex-forms.pdf": SUBMIT_DRAWN_TWICE,
    "samples/012-libreoffice-form_libreoffice-form.pdf": APPEARANCES_FROM_VALUES,
    "samples/015-arabic_habibi-oneline-cmap.pdf": REFERENCE_GARBLED,
    "samples/015-arabic_habibi-rotated.pdf": REFERENCE_GARBLED,
    "samples/015-arabic_habibi.pdf": REFERENCE_GARBLED,
}

# Files with fewer than LEAST_PLACED_SHARE of MuPDF's words placed, and why.
FEW_PLACED_WORDS = {
    "pdfjs/90ms_rksj_h_sample.pdf": (
        REFERENCE_GARBLED + "; and a fault: its second line is joined to the first (\"Hello ASCII日本語テスト\") "
        "(page 1)"),
    "pdfjs/ContentStreamNoCycleType3insideType3.pdf": TYPE3_INSIDE_TYPE3,
    "pdfjs/ThuluthFeatures.pdf": REFERENCE_GARBLED,
    "pdfjs/Type3WordSpacing.pdf": (
        "fault: the lines of its Type 3 font are set wider than drawn, their word gaps up to twice the page's "
        "(page 1)"),
    "pdfjs/ZapfDingbats.pdf": DINGBATS,
    "pdfjs/annotation-choice-widget.pdf": (
        "fault: the options of its list boxes, one a line in the fields' appearances, run on in lines of several, "
        "and the read-only list box shows none (page 1)"),
    "samples/015-arabic_habibi-oneline-cmap.pdf": REFERENCE_GARBLED,
    "samples/015-arabic_habibi-rotated.pdf": REFERENCE_GARBLED,
    "samples/015-arabic_habibi.pdf": REFERENCE_GARBLED,
}

# Files with a page among the first two whose ink F1 is below
# LEAST_PAGE_INK_F1, and why.
LOW_INK_SCORES = {
    "pdfjs/160F-2019.pdf": (
        "fault: the grid of the form's table sits up to about 15 pt lower than drawn, its rows taller than the "
        "page's, while the words in its cells are in place (page 1)"),
    "pdfjs/ContentStreamNoCycleType3insideType3.pdf": TYPE3_INSIDE_TYPE3,
    "pdfjs/ThuluthFeatures.pdf": (
        "fault: the glyphs of its embedded calligraphic font come out as characters that the browser draws in "
        "other fonts (Latin letters and symbols, some over 100 pt high), not as the page's Arabic shapes"),
    "pdfjs/Type3WordSpacing.pdf": (
        "fault: the glyphs of its Type 3 font are written as characters (□, △) in a browser font, and its lines "
        "are set wider than drawn (page 1)"),
    "pdfjs/annotation-choice-widget.pdf": (
        "fault: the options of its list boxes, one a line in the fields' appearances, run on in lines of several, "
        "and the read-only list box shows none (page 1)"),
    "pdfjs/annotation-line-without-appearance-empty-Rect.pdf": ANNOTATIONS_WITHOUT_APPEARANCE,
    "pdfjs/annotation-line-without-appearance.pdf": ANNOTATIONS_WITHOUT_APPEARANCE,
    "samples/010-pdflatex-forms_pdflatex-forms.pdf": (
        "its few small labels are drawn in a substitute sans-serif font where the page has Computer Modern, and "
        "the letters of another font do not meet the drawn ones on a nearly empty page"),
    "samples/015-arabic_habibi-rotated.pdf": ROTATION_IGNORED,
}

# Samples whose first page differs between resource modes 3 and 0, and why.
MODE_DIFFERENCES = {}

# Printed files whose sheets are not one per page of the largest page size,
# and why.
PRINT_DIFFERENCES = {
    "samples/015-arabic_habibi-rotated.pdf": ROTATION_IGNORED,
}


def chosen_files(corpus):
    """The files to convert, and the files left out with the reason. As in the
    text output's corpus test, a file must convert when the reference reader
    opens it, finds pages in it and it needs no password."""
    samples, suite, left_out = [], [], []
    with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as manifest:
        for row in csv.DictReader(manifest, delimiter="\t"):
            if row["needs_password"] != "0" or row["opens_in_reference"] != "1":
                continue
            pages = int(row["pages"])
            if row["file"].startswith("samples/"):
                if pages > 0:
                    samples.append(row["file"])
                else:
                    left_out.append((row["file"], "the reference reader finds no pages in it"))
            elif row["file"].startswith("pdfjs/") and 0 < pages <= MOST_PAGES:
                suite.append(row["file"])
    return samples + suite[:REFERENCE_SUITE_FILES], left_out


def word_f1(found, expected):
    if not found and not expected:
        return 1.0
    common = sum((found & expected).values())
    if common == 0:
        return 0.0
    precision = common / sum(found.values())
    recall = common / sum(expected.values())
    return 2 * precision * recall / (precision + recall)


def probe_words(result, in_box=None):
    """The bag of the probe's words; only those inside (or outside) a text
    box or path when in_box is true (or false)."""
    words = collections.Counter()
    for page in result.get("pages", []):
        for word in page.get("words", []):
            if in_box is None or word["inBox"] == in_box:
                words.update(word["text"].split())
    return words


class Reference:
    """MuPDF's view of a file: pages, words with their boxes in points from
    each page's top-left, and the first pages rendered grey at INK_DPI."""

    def __init__(self, path, most_pages):
        import fitz
        import numpy

        fitz.TOOLS.mupdf_display_errors(False)
        self.pages = []
        self.words = collections.Counter()
        self.images = []
        with fitz.open(path) as document:
            self.page_count = document.page_count
            for index, page in enumerate(document):
                if index == most_pages:
                    break
                # MuPDF keeps a tab inside a word; the browser's words part there.
                placed = []
                for word in page.get_text("words"):
                    parts = word[4].split()
                    placed += [(text, word[:4], len(parts) == 1) for text in parts]
                self.words.update(text for text, _, _ in placed)
                self.pages.append({"width": page.rect.width, "height": page.rect.height,
                                   "rotated": page.rotation != 0, "words": placed})
                if index < INK_PAGES:
                    pixmap = page.get_pixmap(dpi=INK_DPI, colorspace=fitz.csGRAY, alpha=False)
                    self.images.append(numpy.frombuffer(pixmap.samples, dtype=numpy.uint8)
                                       .reshape(pixmap.height, pixmap.width).copy())


def area_weights(source, target):
    """The target x source matrix that averages source samples into target
    samples by the share of each source sample that a target sample covers."""
    import numpy

    weights = numpy.zeros((target, source))
    step = source / target
    for index in range(target):
        start, end = index * step, (index + 1) * step
        for sample in range(int(start), min(source, math.ceil(end))):
            weights[index, sample] = min(end, sample + 1) - max(start, sample)
    return weights / step


def shot_image(png_path, width, height, size):
    """The screenshot's page area (width x height CSS pixels from the origin),
    grey and scaled to size (rows, columns) by area averaging."""
    import fitz
    import numpy

    pixmap = fitz.Pixmap(png_path)
    if pixmap.alpha:
        pixmap = fitz.Pixmap(pixmap, 0)
    if pixmap.n != 1:
        pixmap = fitz.Pixmap(fitz.csGRAY, pixmap)
    image = numpy.frombuffer(pixmap.samples, dtype=numpy.uint8).reshape(pixmap.height, pixmap.width)
    image = image[:max(1, math.ceil(height)), :max(1, math.ceil(width))].astype(float)
    rows, columns = size
    return area_weights(image.shape[0], rows) @ image @ area_weights(image.shape[1], columns).T


def dilated(ink):
    """The ink grown by 2 pixels each way (a 5 x 5 box)."""
    import numpy

    padded = numpy.pad(ink, 2)
    grown = numpy.zeros_like(ink)
    rows, columns = ink.shape
    for dy in range(5):
        for dx in range(5):
            grown |= padded[dy:dy + rows, dx:dx + columns]
    return grown


def ink_f1(reference, found):
    """F1 of the dark pixels of two grey images of one size, each matched
    within 2 pixels of the other's."""
    reference_ink, found_ink = reference < DARK, found < DARK
    reference_count, found_count = reference_ink.sum(), found_ink.sum()
    if reference_count == 0 and found_count == 0:
        return 1.0
    if reference_count == 0 or found_count == 0:
        return 0.0
    recall = (reference_ink & dilated(found_ink)).sum() / reference_count
    precision = (found_ink & dilated(reference_ink)).sum() / found_count
    return 0.0 if recall + precision == 0 else 2 * recall * precision / (recall + precision)


def distance_to_box(x, y, box):
    x0, y0, x1, y1 = box
    return math.hypot(max(x0 - x, 0, x - x1), max(y0 - y, 0, y - y1))


def placed_words(reference, result):
    """(placed, counted): MuPDF's words of the unrotated pages, and how many
    of them a DOM word of the same text is centred within one word height of.
    A MuPDF word that holds a tab is several words in the browser: each of
    them is placed when centred within one word height of the whole box."""
    placed = counted = 0
    dom_pages = result.get("pages", [])
    sizes = result.get("pageSizes", [])
    for index, page in enumerate(reference.pages):
        if page["rotated"]:
            continue
        centres = collections.defaultdict(list)
        if index < len(dom_pages) and index < len(sizes) and dom_pages[index]["qdWidth"]:
            scale = sizes[index]["width"] / dom_pages[index]["qdWidth"]
            for word in dom_pages[index]["words"]:
                centres[word["text"]].append(((word["x"] + word["width"] / 2) / scale,
                                              (word["y"] + word["height"] / 2) / scale))
        for text, box, whole in page["words"]:
            counted += 1
            x0, y0, x1, y1 = box
            reach = max(y1 - y0, 1.0)
            if whole:
                near = (math.hypot((x0 + x1) / 2 - cx, (y0 + y1) / 2 - cy) for cx, cy in centres[text])
            else:
                near = (distance_to_box(cx, cy, box) for cx, cy in centres[text])
            if any(distance <= reach for distance in near):
                placed += 1
    return placed, counted


def load_problems(result, page_count):
    problems = ["script error: %s" % error for error in result.get("errors", [])]
    pages = result.get("pages", [])
    if len(pages) != page_count:
        problems.append("%d page divs for %d pages" % (len(pages), page_count))
    loaded = sum(1 for thumbnail in result.get("thumbnails", []) if thumbnail.get("loaded"))
    if loaded != page_count:
        problems.append("%d thumbnails loaded for %d pages" % (loaded, page_count))
    return problems


class FileCheck:
    """Converts one file as the checks need it and measures the results."""

    def __init__(self, settings, name, work):
        self.settings = settings
        self.name = name
        self.work = work
        self.path = os.path.join(settings["corpus"], name)
        self.page_options = []

    def convert(self, label, *options):
        """The index page of the package written with the options, or raises
        RuntimeError saying why there is none."""
        package = os.path.join(self.work, label, os.path.basename(self.name) + ".html")
        os.makedirs(os.path.dirname(package), exist_ok=True)
        command = [self.settings["convert"], self.path, "-f", "html", *self.page_options, *options, "-o", package]
        try:
            run = subprocess.run(command, capture_output=True, text=True, timeout=CONVERT_SECONDS)
        except subprocess.TimeoutExpired:
            raise RuntimeError("the conversion (%s) took over %d s" % (label, CONVERT_SECONDS))
        if run.returncode != 0:
            raise RuntimeError("the conversion (%s) failed (%d): %s"
                               % (label, run.returncode, run.stderr.strip()[-300:]))
        return os.path.join(package, "index.html")

    def shot(self, index_html, page_number, reference):
        """Page page_number of the package as MuPDF's image of it is sized."""
        png = os.path.join(self.work, "shot-%d.png" % page_number)
        viewer_probe.screenshot(index_html, page_number, png, self.settings["viewer"])
        page = reference.pages[page_number - 1]
        return shot_image(png, page["width"], page["height"], reference.images[page_number - 1].shape)

    def run(self):
        measured = {"name": self.name, "problems": [], "words": {}}
        try:
            reference = Reference(self.path, MOST_PAGES)
        except RuntimeError as error:
            measured["leftOut"] = "MuPDF cannot read its words (%s)" % error
            return measured
        page_count = len(reference.pages)
        if reference.page_count > page_count:
            self.page_options = ["-p", "1-%d" % page_count]
        try:
            exact = self.convert("exact", "--html-layout", "exact")
            exact_result = viewer_probe.run_probe(exact, self.settings["viewer"])
            measured["problems"] += ["exact: " + p for p in load_problems(exact_result, page_count)]
            measured["words"]["exact"] = word_f1(probe_words(exact_result), reference.words)
            measured["placed"] = placed_words(reference, exact_result)
            shots = [self.shot(exact, number, reference) for number in range(1, len(reference.images) + 1)]
            measured["ink"] = [ink_f1(image, shot) for image, shot in zip(reference.images, shots)]

            flow = self.convert("flow", "--html-layout", "flow")
            flow_result = viewer_probe.run_probe(flow, self.settings["viewer"])
            measured["problems"] += ["flow: " + p for p in load_problems(flow_result, page_count)]
            visible = reference.words - probe_words(exact_result, in_box=True)
            measured["words"]["flow"] = word_f1(probe_words(flow_result), visible)

            if self.name.startswith("samples/") and shots:
                inline = self.convert("inline", "--html-layout", "exact", "--html-resources", "3")
                measured["modes"] = ink_f1(shots[0], self.shot(inline, 1, reference))
            if self.name in PRINTED_FILES:
                measured["print"] = self.printed_problems(exact, reference)
        except (RuntimeError, viewer_probe.ProbeError, subprocess.TimeoutExpired) as error:
            measured["problems"].append(str(error))
        return measured

    def printed_problems(self, index_html, reference):
        import fitz

        printed = os.path.join(self.work, "printed.pdf")
        viewer_probe.print_to_pdf(index_html, printed, self.settings["viewer"])
        width = max(page["width"] for page in reference.pages)
        height = max(page["height"] for page in reference.pages)
        problems = []
        with fitz.open(printed) as document:
            if document.page_count != len(reference.pages):
                problems.append("%d sheets for %d pages" % (document.page_count, len(reference.pages)))
            for number, sheet in enumerate(document, 1):
                if abs(sheet.rect.width - width) > PRINT_TOLERANCE or abs(sheet.rect.height - height) > PRINT_TOLERANCE:
                    problems.append("sheet %d is %.1f x %.1f pt, not %.1f x %.1f"
                                    % (number, sheet.rect.width, sheet.rect.height, width, height))
        return problems


def measure(settings, name):
    with tempfile.TemporaryDirectory(prefix="qd-corpus-html-") as work:
        return FileCheck(settings, name, work).run()


class Report:
    """Collects the failures of each check and prints them."""

    def __init__(self):
        self.failures = 0

    def fail(self, name, check, text):
        print("%s (%s): %s" % (name, check, text))
        self.failures += 1

    def known(self, check, listing, list_name, name, short, detail):
        """Judges a file against a check with a known list: returns whether
        it fell short (listed or not)."""
        if short and name not in listing:
            self.fail(name, check, detail)
        elif not short and name in listing:
            self.fail(name, check, "%s now; remove it from %s" % (detail, list_name))
        return short


KNOWN_LISTS = {"LOW_WORD_SCORES": LOW_WORD_SCORES, "FEW_PLACED_WORDS": FEW_PLACED_WORDS,
               "LOW_INK_SCORES": LOW_INK_SCORES, "MODE_DIFFERENCES": MODE_DIFFERENCES,
               "PRINT_DIFFERENCES": PRINT_DIFFERENCES}


def judge(measured_files, report):
    checked = [m for m in measured_files if "leftOut" not in m]
    names = {m["name"] for m in checked}
    for list_name, listing in KNOWN_LISTS.items():
        for name in sorted(set(listing) - names):
            report.fail(name, "lists", "listed in %s but not checked; remove it from there" % list_name)
    loads = sum(1 for m in checked if m["problems"])
    for m in checked:
        for problem in m["problems"]:
            report.fail(m["name"], "load", problem)
    print("load: %d files in %d layouts, %d with problems" % (len(checked), len(LAYOUTS), loads))

    for m in checked:
        short = {layout: score for layout, score in m["words"].items() if score < LEAST_WORD_F1}
        if short and m["name"] not in LOW_WORD_SCORES:
            for layout, score in short.items():
                report.fail(m["name"], "words, " + layout, "word F1 %.3f" % score)
        elif not short and m["name"] in LOW_WORD_SCORES and len(m["words"]) == len(LAYOUTS):
            report.fail(m["name"], "words", "word F1 at least %.2f in both layouts now; remove it from LOW_WORD_SCORES"
                        % LEAST_WORD_F1)
    for layout in LAYOUTS:
        scores = [m["words"][layout] for m in checked if layout in m["words"]]
        print("words (%s): %d files, %d below F1 %.2f (%d files listed in LOW_WORD_SCORES)"
              % (layout, len(scores), sum(1 for s in scores if s < LEAST_WORD_F1), LEAST_WORD_F1,
                 len(LOW_WORD_SCORES)))

    placed_files = [m for m in checked if "placed" in m and m["placed"][1] > 0]
    short = 0
    for m in placed_files:
        placed, counted = m["placed"]
        share = placed / counted
        short += report.known("geometry", FEW_PLACED_WORDS, "FEW_PLACED_WORDS", m["name"], share < LEAST_PLACED_SHARE,
                              "%d of %d words placed (%.1f %%)" % (placed, counted, 100 * share))
    print("geometry: %d files, %d with under %d %% of the words placed (%d listed in FEW_PLACED_WORDS)"
          % (len(placed_files), short, round(100 * LEAST_PLACED_SHARE), len(FEW_PLACED_WORDS)))

    ink_files = [m for m in checked if m.get("ink")]
    short = 0
    for m in ink_files:
        scores = ", ".join("page %d %.3f" % (number, score) for number, score in enumerate(m["ink"], 1))
        short += report.known("pixels", LOW_INK_SCORES, "LOW_INK_SCORES", m["name"],
                              min(m["ink"]) < LEAST_PAGE_INK_F1, "ink F1 " + scores)
    print("pixels: %d files, %d with a page below ink F1 %.2f (%d listed in LOW_INK_SCORES)"
          % (len(ink_files), short, LEAST_PAGE_INK_F1, len(LOW_INK_SCORES)))

    mode_files = [m for m in checked if "modes" in m]
    short = 0
    for m in mode_files:
        short += report.known("modes", MODE_DIFFERENCES, "MODE_DIFFERENCES", m["name"],
                              m["modes"] < LEAST_MODE_INK_F1, "mode 3 against mode 0: ink F1 %.3f" % m["modes"])
    print("modes: %d samples, %d with mode 3 unlike mode 0 (ink F1 below %.2f)"
          % (len(mode_files), short, LEAST_MODE_INK_F1))

    printed = {m["name"]: m["print"] for m in checked if "print" in m}
    short = 0
    for name in PRINTED_FILES:
        if name not in printed:
            report.fail(name, "print", "not printed")
            continue
        short += report.known("print", PRINT_DIFFERENCES, "PRINT_DIFFERENCES", name, bool(printed[name]),
                              "; ".join(printed[name]) or "one sheet per page, of the largest page size")
    print("print: %d files printed, %d without one sheet per page of the largest page size (%d listed in "
          "PRINT_DIFFERENCES)" % (len(printed), short, len(PRINT_DIFFERENCES)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--convert", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--viewer")
    arguments = parser.parse_args()
    arguments.corpus = os.path.abspath(arguments.corpus)
    if not os.path.isdir(arguments.corpus):
        print("skipped: no corpus folder at %s" % arguments.corpus)
        return SKIP
    if not viewer_probe.find_chromium():
        print("skipped: no Chromium")
        return SKIP
    if importlib.util.find_spec("fitz") is None or importlib.util.find_spec("numpy") is None:
        print("skipped: no PyMuPDF or no numpy")
        return SKIP

    files, left_out = chosen_files(arguments.corpus)
    for name, reason in left_out:
        print("%s: left out, %s" % (name, reason))
    settings = {"convert": arguments.convert, "corpus": arguments.corpus, "viewer": arguments.viewer}
    with concurrent.futures.ProcessPoolExecutor(max_workers=WORKERS) as pool:
        measured = list(pool.map(measure, [settings] * len(files), files))
    for m in measured:
        if "leftOut" in m:
            print("%s: left out, %s" % (m["name"], m["leftOut"]))

    report = Report()
    judge(measured, report)
    print("%d files, %d failures" % (len(files), report.failures))
    return 1 if report.failures else 0


if __name__ == "__main__":
    sys.exit(main())
