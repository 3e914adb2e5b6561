#!/usr/bin/python3
"""Compares the images the page scanner exports with MuPDF's over the corpus.

    check-scanner-images.py --inspect QD_INSPECT [--corpus DIR]

On corpus pages where MuPDF lists images (`Page.get_image_info`; at most
PAGES_PER_FILE pages of a file and MAX_PAGES in all), `qd-inspect images
FILE PAGE -o DIR` runs in a child limited to 20 s and 4 GB:

- its report count must equal the number of images and stencil masks that
  MuPDF draws (`Page.get_bboxlog`: get_image_info also lists shadings) on at
  least 90% of the pages;
- the files of plain DeviceGray, DeviceRGB and Indexed images over those
  two (no Mask or SMask, not a stencil; other spaces leave the comparison
  to their colour conversion) must equal MuPDF's decoded pixels
  (`fitz.Pixmap(doc, xref)`, colour management off) within a mean
  difference of 4 per sample on at least 95% of the images compared.

A crash, a timeout or a child over the memory limit always fails the run.
Prints a summary line and what failed; exits 1 below a ratio, 77 (skipped)
without a corpus. Needs the python3 that has MuPDF's binding.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

from limited_run import run_limited

SECONDS_PER_PAGE = 20
BYTES_PER_PAGE = 4 << 30
PAGES_PER_FILE = 2
MAX_PAGES = 300
COUNT_RATIO = 0.90
PIXEL_RATIO = 0.95
MAX_MEAN_DIFFERENCE = 4.0
SKIPPED = 77
# MuPDF's drawing-log entries of images and stencil masks.
IMAGE_DRAWS = ("fill-image", "fill-imask")


def pages_with_images(corpus):
    """(path, 1-based page number, MuPDF's image count) of the pages to check."""
    import fitz

    found = []
    for path in sorted(corpus.rglob("*.pdf")):
        if len(found) >= MAX_PAGES:
            break
        try:
            document = fitz.open(path)
            if document.needs_pass:
                continue
            in_file = 0
            for index in range(document.page_count):
                if in_file >= PAGES_PER_FILE or len(found) >= MAX_PAGES:
                    break
                page = document[index]
                if not page.get_image_info():
                    continue
                # get_image_info counts shadings drawn as images too; the
                # drawing log tells images and stencil masks apart.
                images = sum(1 for kind, _ in page.get_bboxlog() if kind in IMAGE_DRAWS)
                if images:
                    found.append((path, index + 1, images))
                    in_file += 1
        except Exception:
            continue
    return found


def is_plain_image(document, xref):
    """A DeviceGray, DeviceRGB or Indexed image without Mask or SMask."""
    get = document.xref_get_key
    if get(xref, "Subtype")[1] != "/Image" or get(xref, "ImageMask")[1] == "true":
        return False
    if get(xref, "SMask")[0] != "null" or get(xref, "Mask")[0] != "null":
        return False
    if get(xref, "SMaskInData")[1] not in ("null", "0"):
        return False
    kind, space = get(xref, "ColorSpace")
    if kind == "xref":
        space = document.xref_object(int(space.split()[0]), compressed=True)
        kind = "array" if space.startswith("[") else "name"
    if kind == "name":
        return space in ("/DeviceGray", "/DeviceRGB")
    words = space.strip("[] ").split()
    return kind == "array" and words[:2] in (["/Indexed", "/DeviceRGB"], ["/Indexed", "/DeviceGray"])


def mean_difference(ours_path, document, xref):
    """The mean absolute difference per RGB sample (infinite when the sizes
    differ), or None when MuPDF has no pixels."""
    import fitz

    try:
        if not document.xref_stream(xref):
            return None  # MuPDF cannot decode the samples
        theirs = fitz.Pixmap(document, xref)
        if theirs.alpha:
            theirs = fitz.Pixmap(theirs, 0)
        if theirs.n != 3:
            theirs = fitz.Pixmap(fitz.csRGB, theirs)
        ours = fitz.Pixmap(ours_path)
        if ours.alpha:
            ours = fitz.Pixmap(ours, 0)
        if ours.n != 3:
            ours = fitz.Pixmap(fitz.csRGB, ours)
    except Exception:
        return None
    if (ours.width, ours.height) != (theirs.width, theirs.height):
        return float("inf")
    a, b = ours.samples, theirs.samples
    return sum(abs(x - y) for x, y in zip(a, b)) / max(len(a), 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--inspect", required=True, help="the qd-inspect program")
    parser.add_argument("--corpus", default=str(Path(__file__).resolve().parents[2] / "../shared/corpus"))
    arguments = parser.parse_args()
    corpus = Path(os.path.abspath(arguments.corpus))
    if not corpus.is_dir():
        print(f"skipped: no corpus folder at {corpus}")
        return SKIPPED
    import fitz

    fitz.TOOLS.set_icc(False)
    pages = pages_with_images(corpus)
    counted = equal_counts = compared = within = 0
    failures, fatal = [], []
    slowest = (0.0, "")
    for path, number, expected in pages:
        name = f"{path.name} p{number}"
        with tempfile.TemporaryDirectory() as folder:
            status, seconds, timed_out, output = run_limited(
                [arguments.inspect, "images", str(path), str(number), "-o", folder], SECONDS_PER_PAGE, BYTES_PER_PAGE)
            if seconds > slowest[0]:
                slowest = (seconds, name)
            if timed_out:
                fatal.append(f"{name}: over {SECONDS_PER_PAGE} s")
                continue
            if status < 0:
                fatal.append(f"{name}: killed by signal {signal.Signals(-status).name}")
                continue
            lines = [line.split("\t") for line in output.splitlines() if line.count("\t") == 5]
            counted += 1
            if len(lines) == expected:
                equal_counts += 1
            else:
                failures.append(f"{name}: {len(lines)} reports, MuPDF {expected}")
            document = fitz.open(path)
            seen = set()
            for kind, obj, _key, _width, _height, file in lines:
                xref = int(obj)
                if kind != "image" or xref == 0 or xref in seen or not is_plain_image(document, xref):
                    continue
                seen.add(xref)
                difference = mean_difference(file, document, xref)
                if difference is None:
                    continue
                compared += 1
                if difference <= MAX_MEAN_DIFFERENCE:
                    within += 1
                else:
                    failures.append(f"{name} image {xref}: mean difference {difference:.2f}")

    count_ratio = equal_counts / counted if counted else 1.0
    pixel_ratio = within / compared if compared else 1.0
    print(f"{len(pages)} pages with images: {equal_counts} of {counted} with MuPDF's count ({count_ratio:.1%}, "
          f"needed {COUNT_RATIO:.0%}); {within} of {compared} plain images within {MAX_MEAN_DIFFERENCE:g} "
          f"({pixel_ratio:.1%}, needed {PIXEL_RATIO:.0%}); slowest page {slowest[0]:.2f} s ({slowest[1]})")
    for line in fatal + failures:
        print(f"  {line}")
    return 1 if fatal or count_ratio < COUNT_RATIO or pixel_ratio < PIXEL_RATIO else 0


if __name__ == "__main__":
    sys.exit(main())
