#!/usr/bin/env python3
"""Runs the viewer probe on an index.html in headless Chromium.

The folder of the index page is copied to a temporary folder (the page may
refer to images and viewer files beside it), the viewer files are added when
a viewer folder is given, the error hook goes first in the head and the probe
last in the body, and Chromium dumps the DOM after loading. The probe's
results come back as a dict (see probe.js): script errors, the pdfViewer
operations, the page divs with each visible word's box, the thumbnails and
what driving the viewer did.

    python3 viewer_probe.py path/to/index.html [--viewer DIR]
"""

import argparse
import html
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
VIEWER_FILES = ("qd-pdf-viewer.css", "qd-pdf-viewer.min.js")
# The dumped text escapes "<", so the output element holds none.
PROBE_OUTPUT = re.compile(r'<pre id="qd-probe"[^>]*>([^<]*)</pre>')
# Headless Chromium leaves the images of a very short window unpainted (one
# 100 pixels high shows none): screenshots are at least this many pixels
# each way.
LEAST_SHOT_SIZE = 400


class ProbeError(Exception):
    pass


def find_chromium():
    """The Chromium program: $QD_CHROMIUM, else chromium on the path, or None."""
    named = os.environ.get("QD_CHROMIUM")
    if named:
        return named if shutil.which(named) else None
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def _script(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as source:
        return "<script>\n" + source.read() + "\n</script>\n"


def instrument(page):
    """The page with the error hook first in its head and the probe last in its body."""
    head = re.search(r"<head[^>]*>", page, re.I)
    if head is None:
        raise ProbeError("the page has no head element")
    page = page[: head.end()] + "\n" + _script("error_hook.js") + page[head.end():]
    body_end = page.lower().rfind("</body>")
    if body_end < 0:
        raise ProbeError("the page has no end of body")
    return page[:body_end] + _script("probe.js") + page[body_end:]


def chromium_command(chromium, profile, *arguments):
    return [
        chromium, "--headless", "--no-sandbox", "--disable-gpu",
        "--user-data-dir=" + profile, "--hide-scrollbars",
    ] + list(arguments)


def prepare(index_html, work, viewer_dir=None, transform=None, instrumented=True):
    """Copies the package into work and returns the path of the page to open,
    with the error hook and the probe unless instrumented is false.

    transform, when given, changes the page's text first (for variants of one
    fixture)."""
    package = os.path.join(work, "package")
    shutil.copytree(os.path.dirname(os.path.abspath(index_html)), package)
    if viewer_dir:
        for name in VIEWER_FILES:
            shutil.copyfile(os.path.join(viewer_dir, name), os.path.join(package, name))
    with open(index_html, encoding="utf-8") as source:
        page = source.read()
    if transform:
        page = transform(page)
    probed = os.path.join(package, "probed.html")
    with open(probed, "w", encoding="utf-8") as target:
        target.write(instrument(page) if instrumented else page)
    return probed


def run_probe(index_html, viewer_dir=None, chromium=None, transform=None,
              window_size="1280,900", query="", timeout=120):
    """Probes index_html and returns the probe's results as a dict. query
    (e.g. "?shot=2") is added to the page's address."""
    chromium = chromium or find_chromium()
    if not chromium:
        raise ProbeError("chromium not found")
    with tempfile.TemporaryDirectory(prefix="qd-viewer-probe-") as work:
        probed = prepare(index_html, work, viewer_dir, transform)
        command = chromium_command(
            chromium, os.path.join(work, "profile"),
            "--window-size=" + window_size, "--virtual-time-budget=4000",
            "--dump-dom", "file://" + probed + query)
        run = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    found = PROBE_OUTPUT.search(run.stdout)
    if found is None:
        raise ProbeError("no probe output (exit %d): %s" % (run.returncode, run.stderr[-2000:]))
    return json.loads(html.unescape(found.group(1)))


def page_size(index_html, page_number):
    """(width, height) in points of the page div of that number in index_html."""
    with open(index_html, encoding="utf-8") as source:
        page = source.read()
    found = re.search(r'id="qd-pdf-page-%d"[^>]*?qd-pdf-width="([\d.]+)"[^>]*?qd-pdf-height="([\d.]+)"'
                      % page_number, page)
    if found is None:
        raise ProbeError("no page %d in %s" % (page_number, index_html))
    return float(found.group(1)), float(found.group(2))


def screenshot(index_html, page_number, png_path, viewer_dir=None, chromium=None, timeout=120):
    """Saves page page_number alone at resetZoom, one pixel per point, as a
    PNG of the page's size (rounded up) into png_path. A page smaller than
    LEAST_SHOT_SIZE is shot in a window of that size, at its top-left corner
    on white."""
    chromium = chromium or find_chromium()
    if not chromium:
        raise ProbeError("chromium not found")
    width, height = page_size(index_html, page_number)
    with tempfile.TemporaryDirectory(prefix="qd-viewer-shot-") as work:
        page = prepare(index_html, work, viewer_dir)
        command = chromium_command(
            chromium, os.path.join(work, "profile"),
            "--window-size=%d,%d" % (max(LEAST_SHOT_SIZE, math.ceil(width)), max(LEAST_SHOT_SIZE, math.ceil(height))),
            "--virtual-time-budget=4000", "--screenshot=" + os.path.abspath(png_path),
            "file://%s?shot=%d" % (page, page_number))
        run = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    if run.returncode != 0 or not os.path.exists(png_path):
        raise ProbeError("screenshot failed (exit %d): %s" % (run.returncode, run.stderr[-2000:]))


def print_to_pdf(index_html, pdf_path, viewer_dir=None, chromium=None, timeout=120):
    """Prints index_html as Chromium does for the print button, into pdf_path."""
    chromium = chromium or find_chromium()
    if not chromium:
        raise ProbeError("chromium not found")
    with tempfile.TemporaryDirectory(prefix="qd-viewer-print-") as work:
        page = prepare(index_html, work, viewer_dir, instrumented=False)
        command = chromium_command(
            chromium, os.path.join(work, "profile"), "--virtual-time-budget=4000",
            "--no-pdf-header-footer", "--print-to-pdf=" + os.path.abspath(pdf_path), "file://" + page)
        run = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    if run.returncode != 0 or not os.path.exists(pdf_path):
        raise ProbeError("printing failed (exit %d): %s" % (run.returncode, run.stderr[-2000:]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("index_html")
    parser.add_argument("--viewer", help="folder holding qd-pdf-viewer.css and qd-pdf-viewer.min.js")
    arguments = parser.parse_args()
    try:
        result = run_probe(arguments.index_html, arguments.viewer)
    except ProbeError as error:
        print("viewer_probe: %s" % error, file=sys.stderr)
        return 1
    json.dump(result, sys.stdout, indent=1)
    print()
    return 1 if result.get("errors") else 0


if __name__ == "__main__":
    sys.exit(main())
