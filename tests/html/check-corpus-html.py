#!/usr/bin/python3
"""HTML output of corpus files in a browser: every sample and a fixed choice
of reference-suite files are converted with `verdocta-convert -f html` in the
exact layout and in the text flow, and the viewer probe (viewer_probe.py) is
run on each index page in headless Chromium. Each package must load without
a script error, hold a page div per converted page and, with the navigation
bar, a loaded thumbnail per page; the words a reader sees must be MuPDF's
words of the file (bag of words, F1 at least 0.97). The text flow hides text
boxes and drops text paths, so there it is the visible text that counts.

    check-corpus-html.py --convert VERDOCTA_CONVERT --corpus CORPUS [--viewer DIR]

Exits 77 (skipped) without Chromium, the corpus or PyMuPDF.
"""

import argparse
import collections
import csv
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_probe  # noqa: E402

SKIP = 77
LEAST_WORD_F1 = 0.97
# Reference-suite files of a few pages that open without a password, in the
# order of the manifest: this many of them.
REFERENCE_SUITE_FILES = 20
MOST_PAGES = 8
CONVERT_SECONDS = 120
LAYOUTS = ("exact", "flow")


def chosen_files(corpus):
    samples, suite = [], []
    with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as manifest:
        for row in csv.DictReader(manifest, delimiter="\t"):
            if row["needs_password"] != "0" or row["opens_in_reference"] != "1":
                continue
            if row["file"].startswith("samples/"):
                samples.append(row["file"])
            elif row["file"].startswith("pdfjs/") and 0 < int(row["pages"]) <= MOST_PAGES:
                suite.append(row["file"])
    return samples + suite[:REFERENCE_SUITE_FILES]


def reference_words(path):
    import fitz

    fitz.TOOLS.mupdf_display_errors(False)
    words = collections.Counter()
    with fitz.open(path) as document:
        for page in document:
            # MuPDF keeps a tab inside a word; the browser's words part there.
            for word in page.get_text("words"):
                words.update(word[4].split())
    return words


def word_f1(found, expected):
    if not found and not expected:
        return 1.0
    common = sum((found & expected).values())
    if common == 0:
        return 0.0
    precision = common / sum(found.values())
    recall = common / sum(expected.values())
    return 2 * precision * recall / (precision + recall)


def probe_words(result):
    words = collections.Counter()
    for page in result.get("pages", []):
        for word in page.get("words", []):
            words.update(word["text"].split())
    return words


def check_file(convert, corpus, name, layout, work, viewer, expected):
    """A list of problems with the file's package in one layout."""
    package = os.path.join(work, layout, os.path.basename(name) + ".html")
    os.makedirs(os.path.dirname(package), exist_ok=True)
    command = [convert, os.path.join(corpus, name), "-f", "html", "--html-layout", layout, "-o", package]
    try:
        run = subprocess.run(command, capture_output=True, text=True, timeout=CONVERT_SECONDS)
    except subprocess.TimeoutExpired:
        return ["the conversion took over %d s" % CONVERT_SECONDS]
    if run.returncode != 0:
        return ["the conversion failed (%d): %s" % (run.returncode, run.stderr.strip()[-300:])]
    result = viewer_probe.run_probe(os.path.join(package, "index.html"), viewer)
    problems = ["script error: %s" % error for error in result.get("errors", [])]
    pages = result.get("pages", [])
    page_count = expected["pages"]
    if len(pages) != page_count:
        problems.append("%d page divs for %d pages" % (len(pages), page_count))
    loaded = sum(1 for thumbnail in result.get("thumbnails", []) if thumbnail.get("loaded"))
    if loaded != page_count:
        problems.append("%d thumbnails loaded for %d pages" % (loaded, page_count))
    score = word_f1(probe_words(result), expected["words"])
    if score < LEAST_WORD_F1:
        problems.append("word F1 %.3f" % score)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--convert", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--viewer")
    arguments = parser.parse_args()
    if not os.path.isdir(arguments.corpus) or not viewer_probe.find_chromium():
        print("skipped: no corpus or no Chromium")
        return SKIP
    try:
        import fitz  # noqa: F401
    except ImportError:
        print("skipped: no PyMuPDF")
        return SKIP

    failures = 0
    files = chosen_files(arguments.corpus)
    with tempfile.TemporaryDirectory(prefix="qd-corpus-html-") as work:
        for name in files:
            path = os.path.join(arguments.corpus, name)
            import fitz

            try:
                with fitz.open(path) as document:
                    expected = {"pages": document.page_count, "words": reference_words(path)}
            except RuntimeError as error:
                print("%s: left out, MuPDF cannot read its words (%s)" % (name, error))
                continue
            for layout in LAYOUTS:
                problems = check_file(arguments.convert, arguments.corpus, name, layout, work, arguments.viewer,
                                      expected)
                for problem in problems:
                    print("%s (%s): %s" % (name, layout, problem))
                failures += 1 if problems else 0
    print("%d files in %d layouts, %d packages with problems" % (len(files), len(LAYOUTS), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
