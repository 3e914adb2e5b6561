#!/usr/bin/python3
"""Recognition accuracy on scans made from the text pages of the samples.

Each chosen page is rendered by MuPDF at 300 dpi in grey, wrapped into a PDF
with img2pdf and converted with `verdocta-convert --ocr -f docx`; a second scan
of the same page is turned by 2 degrees and given 0.2 % of salt-and-pepper
noise, and converted with `--ocr-preprocess` as well. The words of each
result (lower-cased NFKC word characters) are scored against the page's own
words (bag of words, F1):

- the mean over the clean scans is at least 0.95, over the turned and noisy
  ones at least 0.90;
- the clean mean is at most 0.02 below that of `tesseract IMAGE - -l eng` on
  the same images;
- of the words found in both, at least 80 % have a font size within
  max(1.5 pt, 15 %) of the size the page gives them.

    check-ocr-accuracy.py --convert VERDOCTA_CONVERT --corpus CORPUS [--jobs N]

Exits 77 (skipped) without the corpus, PyMuPDF, numpy, img2pdf or tesseract.
"""

import argparse
import collections
import concurrent.futures
import csv
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import zipfile
import xml.etree.ElementTree as ElementTree

SKIP = 77
DPI = 300
LEAST_CLEAN_F1 = 0.95
LEAST_TURNED_F1 = 0.90
MOST_BELOW_ENGINE = 0.02
LEAST_SIZES_MATCHED = 0.80
# A text page has at least this many words; at most PAGES_PER_FILE pages of a
# file and MOST_PAGES pages in all are scanned, so that the run stays short.
LEAST_WORDS = 60
PAGES_PER_FILE = 2
MOST_PAGES = 12
TURN_DEGREES = 2.0
NOISE_SHARE = 0.002
CONVERT_SECONDS = 300
# Files whose pages are no plain text for a Latin-script engine: right-to-left
# script, form fields whose values are no page text, and a German text book
# whose pages are mostly formulas (the engine's own reading of them scores
# about 0.6).
LEFT_OUT = ("samples/015-", "samples/010-", "samples/012-", "samples/009-")
# Turned and noisy scans that the engine cannot read, and why: their words
# count in no mean, and each must still score below LEAST_TURNED_F1.
UNREADABLE_TURNED = {
    ("samples/002-trivial-libre-office-writer_002-trivial-libre-office-writer.pdf", 0): (
        "turned by 2 degrees, this page has no text block for the engine's layout analysis ("
        "`tesseract IMAGE - -l eng` says \"Empty page!!\" too), so there is nothing to deskew by"),
}

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
MC_FALLBACK = "{http://schemas.openxmlformats.org/markup-compatibility/2006}Fallback"


def norm_words(text):
    return re.findall(r"\w+", unicodedata.normalize("NFKC", text).lower())


def word_f1(found, expected):
    found, expected = collections.Counter(found), collections.Counter(expected)
    common = sum((found & expected).values())
    if not found and not expected:
        return 1.0
    if common == 0:
        return 0.0
    precision, recall = common / sum(found.values()), common / sum(expected.values())
    return 2 * precision * recall / (precision + recall)


def page_words_with_sizes(page):
    """The words of a PDF page in reading order, each with its span's size."""
    words = []
    for block in page.get_text("dict")["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                words += [(word, span["size"]) for word in norm_words(span["text"])]
    return words


def docx_words_with_sizes(path):
    """The words of a .docx main part with their run's size in points (None
    when the run names none); alternate content counts once."""
    with zipfile.ZipFile(path) as package:
        root = ElementTree.fromstring(package.read("word/document.xml"))
    for parent in list(root.iter()):
        for child in list(parent):
            if child.tag == MC_FALLBACK:
                parent.remove(child)
    words = []
    for paragraph in root.iter(W + "p"):
        pieces = []
        for run in paragraph.findall(W + "r"):
            size = run.find(W + "rPr/" + W + "sz")
            points = int(size.get(W + "val")) / 2 if size is not None else None
            text = "".join(t.text or "" for t in run.iter(W + "t"))
            pieces.append((text, points))
        # Words may run over run boundaries: the text of the paragraph is
        # split into words, each taking the size of the run it starts in.
        text = "".join(piece for piece, _ in pieces)
        starts = []
        for piece, points in pieces:
            starts += [points] * len(piece)
        for match in re.finditer(r"\w+", unicodedata.normalize("NFKC", text).lower()):
            start = min(match.start(), len(starts) - 1)
            words.append((match.group(0), starts[start] if starts else None))
    return words


def sizes_matched(expected, found):
    """(words found in both, those whose sizes agree within max(1.5 pt, 15 %))."""
    by_word = collections.defaultdict(list)
    for word, size in found:
        by_word[word].append(size)
    both = agreeing = 0
    for word, size in expected:
        if not by_word[word]:
            continue
        got = by_word[word].pop(0)
        both += 1
        if got is not None and abs(got - size) <= max(1.5, 0.15 * size):
            agreeing += 1
    return both, agreeing


def chosen_pages(corpus):
    import fitz

    fitz.TOOLS.mupdf_display_errors(False)
    chosen = []
    with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as manifest:
        for row in csv.DictReader(manifest, delimiter="\t"):
            name = row["file"]
            if not name.startswith("samples/") or name.startswith(LEFT_OUT):
                continue
            if row["needs_password"] != "0" or row["opens_in_reference"] != "1":
                continue
            with fitz.open(os.path.join(corpus, name)) as document:
                taken = 0
                for page in document:
                    if taken == PAGES_PER_FILE or len(chosen) == MOST_PAGES:
                        break
                    words = page_words_with_sizes(page)
                    if len(words) >= LEAST_WORDS and all(word.isascii() for word, _ in words[:LEAST_WORDS]):
                        chosen.append((name, page.number))
                        taken += 1
    return chosen


def turned_and_noisy(grey):
    """The grey image turned by TURN_DEGREES about its centre (white brought
    in) with NOISE_SHARE of its pixels set to black or white at random."""
    import numpy

    height, width = grey.shape
    angle = math.radians(TURN_DEGREES)
    ys, xs = numpy.indices((height, width), dtype=numpy.float32)
    cy, cx = (height - 1) / 2, (width - 1) / 2
    sx = numpy.rint(math.cos(angle) * (xs - cx) + math.sin(angle) * (ys - cy) + cx).astype(numpy.int64)
    sy = numpy.rint(-math.sin(angle) * (xs - cx) + math.cos(angle) * (ys - cy) + cy).astype(numpy.int64)
    inside = (sx >= 0) & (sx < width) & (sy >= 0) & (sy < height)
    turned = numpy.full_like(grey, 255)
    turned[inside] = grey[sy[inside], sx[inside]]
    random = numpy.random.default_rng(7)
    noisy = random.random(grey.shape) < NOISE_SHARE
    turned[noisy] = numpy.where(random.random(int(noisy.sum())) < 0.5, 0, 255).astype(numpy.uint8)
    return turned


def save_grey_png(grey, path):
    import fitz

    height, width = grey.shape
    pixmap = fitz.Pixmap(fitz.csGRAY, width, height, grey.tobytes(), 0)
    pixmap.set_dpi(DPI, DPI)
    pixmap.save(path)


def make_scans(corpus, name, page_number, folder):
    """clean.png/.pdf and turned.png/.pdf of the page in `folder`."""
    import fitz
    import numpy

    with fitz.open(os.path.join(corpus, name)) as document:
        pixmap = document[page_number].get_pixmap(dpi=DPI, colorspace=fitz.csGRAY, alpha=False)
    grey = numpy.frombuffer(pixmap.samples, dtype=numpy.uint8).reshape(pixmap.height, pixmap.width)
    save_grey_png(grey, os.path.join(folder, "clean.png"))
    save_grey_png(turned_and_noisy(grey), os.path.join(folder, "turned.png"))
    for scan in ("clean", "turned"):
        subprocess.run(["img2pdf", os.path.join(folder, scan + ".png"), "-o", os.path.join(folder, scan + ".pdf")],
                       check=True, capture_output=True)


def recognise(convert, folder, scan, preprocess):
    output = os.path.join(folder, scan + ".docx")
    command = [convert, os.path.join(folder, scan + ".pdf"), "--ocr", "-f", "docx", "-o", output]
    if preprocess:
        command.append("--ocr-preprocess")
    run = subprocess.run(command, capture_output=True, text=True, timeout=CONVERT_SECONDS)
    if run.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (" ".join(command), run.returncode, run.stderr.strip()[-300:]))
    return docx_words_with_sizes(output)


def engine_words(folder, scan):
    run = subprocess.run(["tesseract", os.path.join(folder, scan + ".png"), "-", "-l", "eng"], capture_output=True,
                         text=True, timeout=CONVERT_SECONDS, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    return norm_words(run.stdout)


def score_page(convert, corpus, name, page_number, work):
    import fitz

    folder = os.path.join(work, "%s-%d" % (os.path.basename(name), page_number))
    os.makedirs(folder)
    with fitz.open(os.path.join(corpus, name)) as document:
        expected = page_words_with_sizes(document[page_number])
    make_scans(corpus, name, page_number, folder)
    clean = recognise(convert, folder, "clean", False)
    turned = recognise(convert, folder, "turned", True)
    source = [word for word, _ in expected]
    both, agreeing = sizes_matched(expected, clean)
    return {
        "clean": word_f1([word for word, _ in clean], source),
        "turned": word_f1([word for word, _ in turned], source),
        "engine": word_f1(engine_words(folder, "clean"), source),
        "both": both,
        "agreeing": agreeing,
    }


def missing_tools():
    try:
        import fitz  # noqa: F401
        import numpy  # noqa: F401
    except ImportError as error:
        return str(error)
    for tool in ("img2pdf", "tesseract"):
        if not shutil.which(tool):
            return "%s is not installed" % tool
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--convert", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    arguments = parser.parse_args()
    arguments.corpus = os.path.abspath(arguments.corpus)
    if not os.path.isdir(arguments.corpus):
        print("skipped: no corpus folder at %s" % arguments.corpus)
        return SKIP
    missing = missing_tools()
    if missing:
        print("skipped: %s" % missing)
        return SKIP

    pages = chosen_pages(arguments.corpus)
    scores = {}
    with tempfile.TemporaryDirectory(prefix="qd-ocr-accuracy-") as work:
        with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
            futures = {
                pool.submit(score_page, arguments.convert, arguments.corpus, name, number, work): (name, number)
                for name, number in pages
            }
            for future in concurrent.futures.as_completed(futures):
                name, number = futures[future]
                try:
                    scores[(name, number)] = future.result()
                except (RuntimeError, subprocess.SubprocessError) as error:
                    print("%s page %d: %s" % (name, number + 1, error))
                    return 1
    for (name, number), score in sorted(scores.items()):
        print("%s page %d: word F1 %.3f clean, %.3f turned and noisy, %.3f the engine's own; sizes %d of %d" %
              (name, number + 1, score["clean"], score["turned"], score["engine"], score["agreeing"], score["both"]))
    if not scores:
        print("no text pages found")
        return 1

    def mean(key, pages):
        return sum(scores[page][key] for page in pages) / len(pages) if pages else 0.0

    readable = [page for page in scores if page not in UNREADABLE_TURNED]
    both = sum(score["both"] for score in scores.values())
    agreeing = sum(score["agreeing"] for score in scores.values())
    sizes = agreeing / both if both else 0.0
    clean, turned, engine = mean("clean", list(scores)), mean("turned", readable), mean("engine", list(scores))
    print("%d pages: mean word F1 %.3f clean, %.3f turned and noisy (%d pages), %.3f the engine's own; sizes agree "
          "for %.1f %%" % (len(scores), clean, turned, len(readable), engine, 100 * sizes))
    failures = []
    if clean < LEAST_CLEAN_F1:
        failures.append("clean scans score below %.2f" % LEAST_CLEAN_F1)
    if turned < LEAST_TURNED_F1:
        failures.append("turned and noisy scans score below %.2f" % LEAST_TURNED_F1)
    if clean < engine - MOST_BELOW_ENGINE:
        failures.append("clean scans score more than %.2f below the engine's own" % MOST_BELOW_ENGINE)
    if sizes < LEAST_SIZES_MATCHED:
        failures.append("fewer than %d %% of the sizes agree" % (100 * LEAST_SIZES_MATCHED))
    for (name, number), reason in UNREADABLE_TURNED.items():
        if (name, number) not in scores:
            failures.append("%s page %d is listed in UNREADABLE_TURNED but not scanned" % (name, number + 1))
        elif scores[(name, number)]["turned"] >= LEAST_TURNED_F1:
            failures.append("%s page %d reads turned now; remove it from UNREADABLE_TURNED" % (name, number + 1))
    for failure in failures:
        print("failed: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
