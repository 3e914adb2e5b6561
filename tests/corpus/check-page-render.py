#!/usr/bin/python3
"""Compares `qd-inspect render` with MuPDF's command-line renderer.

    check-page-render.py --inspect QD_INSPECT [--corpus DIR] [--dpi N]

The first page of every corpus file that the reference reader opens without
a password (every file of samples/, every fourth of the others, pages of at
most 4 million pixels) is rendered at N dpi by `qd-inspect render` in a
child limited to 20 s and 4 GB, and by `mutool draw -A 0`. A page matches
when both have the same size and the mean absolute difference of their
red, green and blue bytes is below 0.5.

Both draw with MuPDF 1.21, but the tool's "-A 0" also changes how it
scales images, which anti-aliasing level 0 set on a context does not: on
pages with scaled images the tool's pixels differ from ours (ours are its
"-A 8" pixels there), while text and vector graphics match exactly. At
least 90% of the pages must match; a crash, a timeout, or a page that the
tool renders and qd-inspect does not fails the run. Prints a summary line
and the pages that differ; exits 1 on failure, 77 (skipped) without a
corpus or without mutool. Needs the python3 that has MuPDF's binding (to
read the PNG files).
"""

import argparse
import os
import operator
import resource
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import fitz

SECONDS_PER_PAGE = 20
BYTES_PER_PAGE = 4 << 30
MAX_PIXELS = 4_000_000
OTHERS_STEP = 4
MAX_MEAN_DIFFERENCE = 0.5
RATIO = 0.90
SKIPPED = 77


def limit_child():
    resource.setrlimit(resource.RLIMIT_AS, (BYTES_PER_PAGE, BYTES_PER_PAGE))


def candidate_files(corpus):
    """The corpus files the reference reader opens without a password."""
    rows = (corpus / "MANIFEST.tsv").read_text().splitlines()[1:]
    others = 0
    for row in rows:
        name, _size, pages, needs_password, opens = row.split("\t")
        if needs_password != "0" or opens != "1" or pages == "0":
            continue
        if not name.startswith("samples/"):
            others += 1
            if others % OTHERS_STEP:
                continue
        yield name


def page_pixels(path, dpi):
    """The first page's pixel count at the resolution, or None."""
    try:
        with fitz.open(path) as document:
            rect = document[0].rect
    except Exception:
        return None
    return rect.width * dpi / 72 * rect.height * dpi / 72


def rgb_samples(path):
    pixmap = fitz.Pixmap(str(path))
    if pixmap.alpha:
        pixmap = fitz.Pixmap(pixmap, 0)
    return pixmap.width, pixmap.height, pixmap.samples


def compare(name, path, dpi, inspect, folder):
    """None when the page matches, else what differs; raises on a failure."""
    reference = folder / "reference.png"
    ours = folder / "ours.png"
    for png in (reference, ours):
        png.unlink(missing_ok=True)
    drawn = subprocess.run(["mutool", "draw", "-q", "-A", "0", "-r", str(dpi), "-o", str(reference), str(path), "1"],
                           capture_output=True, timeout=120)
    if drawn.returncode or not reference.exists():
        return None
    try:
        run = subprocess.run([inspect, "render", str(path), "1", "--dpi", str(dpi), "-o", str(ours)],
                             capture_output=True, timeout=SECONDS_PER_PAGE, preexec_fn=limit_child)
    except subprocess.TimeoutExpired:
        raise RuntimeError(f"{name}: over {SECONDS_PER_PAGE} s")
    if run.returncode:
        raise RuntimeError(f"{name}: qd-inspect exited with {run.returncode}: {run.stderr.decode(errors='replace')}")
    width, height, theirs = rgb_samples(reference)
    our_width, our_height, our_samples = rgb_samples(ours)
    if (our_width, our_height) != (width, height):
        return f"{our_width} x {our_height} pixels, the tool {width} x {height}"
    difference = sum(map(abs, map(operator.sub, our_samples, theirs))) / len(theirs)
    return None if difference < MAX_MEAN_DIFFERENCE else f"mean difference {difference:.3f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--inspect", required=True)
    parser.add_argument("--corpus", default=str(Path(__file__).resolve().parents[2] / "../shared/corpus"))
    parser.add_argument("--dpi", type=int, default=72)
    arguments = parser.parse_args()
    corpus = Path(os.path.abspath(arguments.corpus))
    if not (corpus / "MANIFEST.tsv").exists():
        print(f"skipped: no corpus folder (with its MANIFEST.tsv) at {corpus}")
        return SKIPPED
    if not shutil.which("mutool"):
        print("skipped: mutool is not installed")
        return SKIPPED

    compared = 0
    differing = []
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name in candidate_files(corpus):
            path = corpus / name
            pixels = page_pixels(path, arguments.dpi)
            if pixels is None or pixels > MAX_PIXELS:
                continue
            try:
                outcome = compare(name, path, arguments.dpi, arguments.inspect, Path(folder))
            except RuntimeError as failure:
                failures.append(str(failure))
                continue
            compared += 1
            if outcome:
                differing.append(f"{name}: {outcome}")
    matched = compared - len(differing)
    ratio = matched / compared if compared else 0
    print(f"{matched} of {compared} pages match the tool ({ratio:.1%}, at least {RATIO:.0%} needed); "
          f"{len(failures)} failed")
    for line in differing + failures:
        print("  " + line)
    return 0 if compared and ratio >= RATIO and not failures else 1


if __name__ == "__main__":
    sys.exit(main())
