#!/usr/bin/python3
"""Checks the pictures of converted corpus pages against MuPDF's rendering.

    check-pictures.py --convert VERDOCTA_CONVERT [--corpus DIR] [--calibrate]

Pages: of every corpus file that the reference reader opens without a
password, the first PAGES_PER_FILE pages among its first SCAN_PAGES where
MuPDF's image and drawing boxes (`Page.get_image_info`, `Page.get_drawings`,
each widened by a pixel so that lines count) cover at least 5% of the page
at 40 dpi; pages with a side under an inch are left out, as 40 dpi shows
nothing of them. Past MAX_PAGES such pages, an even spread of MAX_PAGES of them
(every k-th in file order) is kept, so that the check stays within a few
minutes on two cores.

Each page is converted alone (`-p N -j 1`) in a child limited to
SECONDS_PER_PAGE of CPU time and 4 GB, once with the default options and
once with `--no-merge-images --no-shapes-to-images`, and the default
.docx files are turned into PDF by LibreOffice (many per call, with a
profile of its own). Then:

- colour F1 inside the boxes: the first page of LibreOffice's PDF and the
  corpus page are rendered by MuPDF at 40 dpi (LibreOffice's page scaled to
  the corpus page's pixels). A painted pixel (a channel below PAINTED) of
  one rendering is matched when the other has a painted pixel within 2
  pixels whose channels all differ by at most 64; precision counts
  LibreOffice's matched pixels, recall MuPDF's. F1 averages at least
  LEAST_MEAN_F1 over the pages; a page whose conversion or rendering failed
  scores 0;
- a page with an image of at least 8 x 8 pt (get_image_info) gets a picture
  (a v:imagedata in word/document.xml) on at least LEAST_PICTURE_SHARE of
  those pages. MuPDF lists a shading painted through text as an image; an
  image whose box the page's text covers for at least TEXT_COVERED is such
  text, which the converter writes in the shading's colours, and does not
  count;
- converted with both switches off, such a page has at least as many
  pictures as MuPDF lists images of at least 8 x 8 pt on at least
  LEAST_COUNT_SHARE of those pages.

With --calibrate the F1 is measured on .docx files that hold MuPDF's own
image of each page (CALIBRATION_DPI, one picture filling the page) in place
of the converted ones: a reference for what the F1 can reach; nothing is
required of it.

A crash or a timeout of a conversion always fails the run. Prints the
figures and the worst pages; exits 1 below a figure, 77 (skipped) without a
corpus or without LibreOffice. Needs the python3 that has MuPDF's binding.
"""

import argparse
import os
import concurrent.futures
import multiprocessing
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

import fitz

DPI = 40
SCAN_PAGES = 4
PAGES_PER_FILE = 2
MAX_PAGES = 150
LEAST_COVER = 0.05
LEAST_PAGE_SIDE = 72
LEAST_IMAGE_SIDE = 8.0
TEXT_COVERED = 0.9
PAINTED = 250
MATCH_DISTANCE = 2
MATCH_CHANNEL_DIFFERENCE = 64
LEAST_MEAN_F1 = 0.70
LEAST_PICTURE_SHARE = 0.95
LEAST_COUNT_SHARE = 0.90
SECONDS_PER_PAGE = 60
BYTES_PER_PAGE = 4 << 30
OFFICE_BATCH = 40
OFFICE_SECONDS = 600
CALIBRATION_DPI = 96
WORKERS = 2
WORST_SHOWN = 12
SKIPPED = 77
PICTURE = re.compile(rb"<v:imagedata\b")
# The neighbours of a pixel within MATCH_DISTANCE, nearest first: most
# painted pixels match where they are.
OFFSETS = sorted(((dx, dy) for dx in range(-MATCH_DISTANCE, MATCH_DISTANCE + 1)
                  for dy in range(-MATCH_DISTANCE, MATCH_DISTANCE + 1)), key=lambda o: o[0] * o[0] + o[1] * o[1])


def limit_child():
    resource.setrlimit(resource.RLIMIT_CPU, (SECONDS_PER_PAGE, SECONDS_PER_PAGE + 5))
    resource.setrlimit(resource.RLIMIT_AS, (BYTES_PER_PAGE, BYTES_PER_PAGE))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Page:
    def __init__(self, name, number, mask, images):
        self.name = name
        self.number = number
        # One byte per pixel of the 40 dpi rendering: inside a box.
        self.mask = mask
        # MuPDF's images of at least 8 x 8 pt.
        self.images = images
        self.failure = None
        self.pictures = 0
        self.plain_pictures = 0
        self.f1 = 0.0

    @property
    def label(self):
        return f"{self.name} p{self.number}"


def candidate_files(corpus):
    """The corpus files the reference reader opens without a password."""
    for row in (corpus / "MANIFEST.tsv").read_text().splitlines()[1:]:
        name, _size, pages, needs_password, opens = row.split("\t")
        if needs_password == "0" and opens == "1" and pages not in ("0", "-1"):
            yield name


def pixel_matrix(page):
    """From page space to the page's 40 dpi pixels."""
    return page.rotation_matrix * fitz.Matrix(DPI / 72, DPI / 72)


def pixel_box(box, width, height, grow=0):
    """The pixels a box in pixel space touches, grown by `grow` each way and
    clamped to the page first: a box may reach far off it."""
    x0, y0 = int(max(box.x0 - grow, 0)), int(max(box.y0 - grow, 0))
    x1, y1 = int(min(box.x1 + 1 + grow, width)), int(min(box.y1 + 1 + grow, height))
    return x0, y0, x1, y1


def mask_of(page, boxes, width, height, grow):
    """The boxes, in page space, on the page's pixels."""
    to_pixels = pixel_matrix(page)
    mask = bytearray(width * height)
    for box in boxes:
        x0, y0, x1, y1 = pixel_box(box * to_pixels, width, height, grow)
        if x0 >= x1:
            continue
        for y in range(y0, y1):
            mask[y * width + x0:y * width + x1] = b"\1" * (x1 - x0)
    return mask


def box_mask(page, width, height):
    """The boxes of the page's images and drawings on its 40 dpi pixels."""
    boxes = [fitz.Rect(info["bbox"]) for info in page.get_image_info()]
    boxes += [fitz.Rect(drawing["rect"]) for drawing in page.get_drawings()]
    return mask_of(page, boxes, width, height, 1)


def text_mask(page, width, height):
    """The boxes of the page's text spans on its 40 dpi pixels."""
    boxes = [fitz.Rect(span["bbox"])
             for block in page.get_text("dict")["blocks"]
             for line in block.get("lines", [])
             for span in line["spans"]]
    return mask_of(page, boxes, width, height, 0)


def lies_on_text(box, page, mask, width, height):
    """The text covers at least TEXT_COVERED of the box's pixels."""
    x0, y0, x1, y1 = pixel_box(box * pixel_matrix(page), width, height)
    if x0 >= x1 or y0 >= y1:
        return False
    covered = sum(sum(mask[y * width + x0:y * width + x1]) for y in range(y0, y1))
    return covered >= TEXT_COVERED * (x1 - x0) * (y1 - y0)


def pages_to_check(corpus):
    fitz.TOOLS.mupdf_display_errors(False)
    found = []
    for name in candidate_files(corpus):
        try:
            document = fitz.open(corpus / name)
            taken = 0
            for index in range(min(document.page_count, SCAN_PAGES)):
                if taken >= PAGES_PER_FILE:
                    break
                page = document[index]
                if min(page.rect.width, page.rect.height) < LEAST_PAGE_SIDE:
                    continue
                width, height = page_pixel_size(page)
                mask = box_mask(page, width, height)
                if sum(mask) < LEAST_COVER * width * height:
                    continue
                text = text_mask(page, width, height)
                images = sum(1 for info in page.get_image_info()
                             if fitz.Rect(info["bbox"]).width >= LEAST_IMAGE_SIDE
                             and fitz.Rect(info["bbox"]).height >= LEAST_IMAGE_SIDE
                             and not lies_on_text(fitz.Rect(info["bbox"]), page, text, width, height))
                found.append(Page(name, index + 1, mask, images))
                taken += 1
        except Exception:
            continue
    if len(found) > MAX_PAGES:
        step = len(found) / MAX_PAGES
        found = [found[int(i * step)] for i in range(MAX_PAGES)]
    return found


def page_pixel_size(page):
    box = (page.rect * fitz.Matrix(DPI / 72, DPI / 72)).irect
    return box.width, box.height


def convert(program, corpus, page, output, switches):
    """None, or why the conversion failed; a crash or timeout is fatal."""
    arguments = [program, str(corpus / page.name), "-p", str(page.number), "-j", "1", "-o", str(output)] + switches
    try:
        run = subprocess.run(arguments, capture_output=True, timeout=4 * SECONDS_PER_PAGE, preexec_fn=limit_child)
    except subprocess.TimeoutExpired:
        raise RuntimeError(f"{page.label}: over {4 * SECONDS_PER_PAGE} s")
    if run.returncode < 0:
        if -run.returncode in (signal.SIGXCPU, signal.SIGKILL):
            raise RuntimeError(f"{page.label}: over {SECONDS_PER_PAGE} s of CPU time")
        raise RuntimeError(f"{page.label}: killed by signal {signal.Signals(-run.returncode).name}")
    if run.returncode:
        return f"exit status {run.returncode}: {run.stderr.decode(errors='replace').strip()}"
    return None


def picture_count(package):
    import zipfile

    try:
        with zipfile.ZipFile(package) as archive:
            return len(PICTURE.findall(archive.read("word/document.xml")))
    except Exception:
        return 0


def office_to_pdf(packages, folder):
    """LibreOffice's PDF of each package, in batches of OFFICE_BATCH."""
    profile = folder / "office-profile"
    outdir = folder / "office-pdf"
    for start in range(0, len(packages), OFFICE_BATCH):
        batch = [str(package) for package in packages[start:start + OFFICE_BATCH]]
        try:
            subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                            "--outdir", str(outdir)] + batch, capture_output=True, timeout=OFFICE_SECONDS,
                           env={"HOME": str(profile), "PATH": "/usr/bin:/bin"})
        except subprocess.TimeoutExpired:
            pass
    return {package: outdir / (package.stem + ".pdf") for package in packages}


def calibration_package(corpus, page, output):
    """A .docx holding MuPDF's image of the page, filling it: a picture
    anchored at the page's corner (an inline one would sit where the
    paragraph's line puts it)."""
    import docx
    from docx.oxml import parse_xml
    from docx.shared import Pt

    document = fitz.open(corpus / page.name)
    source = document[page.number - 1]
    image = output.with_suffix(".png")
    source.get_pixmap(matrix=fitz.Matrix(CALIBRATION_DPI / 72, CALIBRATION_DPI / 72), alpha=False).save(str(image))
    package = docx.Document()
    section = package.sections[0]
    section.page_width, section.page_height = Pt(source.rect.width), Pt(source.rect.height)
    section.left_margin = section.right_margin = section.top_margin = section.bottom_margin = Pt(0)
    section.header_distance = section.footer_distance = Pt(0)
    run = package.add_paragraph().add_run()
    run.add_picture(str(image), width=Pt(source.rect.width), height=Pt(source.rect.height))
    inline = run._r.xpath(".//wp:inline")[0]
    namespace = 'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"'
    anchor = parse_xml(
        f'<wp:anchor {namespace} distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="0" '
        'behindDoc="1" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
        '<wp:positionH relativeFrom="page"><wp:posOffset>0</wp:posOffset></wp:positionH>'
        '<wp:positionV relativeFrom="page"><wp:posOffset>0</wp:posOffset></wp:positionV></wp:anchor>')
    for child in list(inline):
        anchor.append(child)
        if child.tag.endswith("}extent"):
            anchor.append(parse_xml(f'<wp:effectExtent {namespace} l="0" t="0" r="0" b="0"/>'))
            anchor.append(parse_xml(f"<wp:wrapNone {namespace}/>"))
    inline.getparent().replace(inline, anchor)
    package.save(str(output))


def rendering(pdf, page_number, size=None):
    """(width, height, RGB samples) at 40 dpi, or scaled to `size`."""
    document = fitz.open(pdf)
    page = document[page_number - 1]
    matrix = fitz.Matrix(DPI / 72, DPI / 72)
    if size:
        matrix = fitz.Matrix(size[0] / page.rect.width, size[1] / page.rect.height)
    pixmap = page.get_pixmap(matrix=matrix, alpha=False)
    if size and (pixmap.width, pixmap.height) != size:
        fitted = fitz.Pixmap(fitz.csRGB, fitz.IRect(0, 0, size[0], size[1]), False)
        fitted.clear_with(255)
        fitted.copy(pixmap, pixmap.irect)
        pixmap = fitted
    return pixmap.width, pixmap.height, bytes(pixmap.samples)


def matched_share(ours, theirs, width, height, mask):
    """(painted pixels of `ours` inside the mask, how many `theirs` matches)."""
    painted = matched = 0
    limit = MATCH_CHANNEL_DIFFERENCE
    for y in range(height):
        row = y * width
        for x in range(width):
            i = row + x
            if not mask[i]:
                continue
            r, g, b = ours[3 * i], ours[3 * i + 1], ours[3 * i + 2]
            if r >= PAINTED and g >= PAINTED and b >= PAINTED:
                continue
            painted += 1
            for dx, dy in OFFSETS:
                xx, yy = x + dx, y + dy
                if xx < 0 or yy < 0 or xx >= width or yy >= height:
                    continue
                j = 3 * (yy * width + xx)
                r2, g2, b2 = theirs[j], theirs[j + 1], theirs[j + 2]
                if r2 >= PAINTED and g2 >= PAINTED and b2 >= PAINTED:
                    continue
                if abs(r2 - r) <= limit and abs(g2 - g) <= limit and abs(b2 - b) <= limit:
                    matched += 1
                    break
    return painted, matched


def colour_f1(job):
    """F1 of the two renderings inside the mask, or why there is none."""
    reference_pdf, number, office_pdf, mask = job
    try:
        width, height, theirs = rendering(reference_pdf, number)
        _, _, ours = rendering(office_pdf, 1, (width, height))
    except Exception as error:
        return None, f"no rendering: {error}"
    if len(mask) != width * height:
        return None, "the page's size changed"
    office_painted, office_matched = matched_share(ours, theirs, width, height, mask)
    reference_painted, reference_matched = matched_share(theirs, ours, width, height, mask)
    if office_painted == 0 and reference_painted == 0:
        return 1.0, None
    if office_painted == 0 or reference_painted == 0:
        return 0.0, None
    precision = office_matched / office_painted
    recall = reference_matched / reference_painted
    return (2 * precision * recall / (precision + recall) if precision + recall else 0.0), None


def fatal_failure(function, item):
    try:
        function(item)
    except RuntimeError as error:
        return str(error)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--convert", required=True, help="the verdocta-convert program")
    parser.add_argument("--corpus", default=str(Path(__file__).resolve().parents[2] / "../shared/corpus"))
    parser.add_argument("--calibrate", action="store_true", help="score MuPDF's page images instead")
    arguments = parser.parse_args()
    corpus = Path(os.path.abspath(arguments.corpus))
    if not (corpus / "MANIFEST.tsv").exists():
        print(f"skipped: no corpus folder (with its MANIFEST.tsv) at {corpus}")
        return SKIPPED
    if not shutil.which("soffice"):
        print("skipped: LibreOffice (soffice) is missing")
        return SKIPPED

    pages = pages_to_check(corpus)
    fatal = []
    with tempfile.TemporaryDirectory() as work:
        folder = Path(work)
        packages = {}

        def convert_page(index_page):
            index, page = index_page
            package = folder / f"{index:04d}.docx"
            if arguments.calibrate:
                calibration_package(corpus, page, package)
                return
            plain = folder / f"{index:04d}-plain.docx"
            page.failure = convert(arguments.convert, corpus, page, package, [])
            page.pictures = picture_count(package)
            if page.images and not convert(arguments.convert, corpus, page, plain,
                                           ["--no-merge-images", "--no-shapes-to-images"]):
                page.plain_pictures = picture_count(plain)

        # MuPDF's binding is not to be shared by threads.
        with concurrent.futures.ThreadPoolExecutor(1 if arguments.calibrate else WORKERS) as pool:
            for index, outcome in enumerate(pool.map(lambda item: fatal_failure(convert_page, item), enumerate(pages))):
                if outcome:
                    fatal.append(outcome)
                    pages[index].failure = outcome
                elif not pages[index].failure:
                    packages[index] = folder / f"{index:04d}.docx"

        pdfs = office_to_pdf(list(packages.values()), folder)
        jobs = [(str(corpus / page.name), page.number, str(pdfs[packages[index]]), page.mask)
                for index, page in enumerate(pages) if index in packages]
        scored = [page for index, page in enumerate(pages) if index in packages]
        with multiprocessing.Pool(WORKERS) as pool:
            for page, (f1, failure) in zip(scored, pool.map(colour_f1, jobs)):
                page.f1 = f1 or 0.0
                page.failure = failure

    return report(pages, fatal, arguments.calibrate)


def report(pages, fatal, calibrating):
    mean_f1 = sum(page.f1 for page in pages) / len(pages) if pages else 0.0
    with_images = [page for page in pages if page.images]
    pictured = [page for page in with_images if page.pictures > 0]
    counted = [page for page in with_images if page.plain_pictures >= page.images]
    picture_share = len(pictured) / len(with_images) if with_images else 1.0
    count_share = len(counted) / len(with_images) if with_images else 1.0
    what = "MuPDF's page images (calibration)" if calibrating else "converted pages"
    print(f"{len(pages)} pages with images or drawings, {what}: colour F1 {mean_f1:.3f} on average "
          f"(needed {LEAST_MEAN_F1:.2f})")
    if not calibrating:
        print(f"{len(with_images)} pages with images of at least {LEAST_IMAGE_SIDE:g} pt: a picture on "
              f"{len(pictured)} ({picture_share:.1%}, needed {LEAST_PICTURE_SHARE:.0%}); without merging and shapes "
              f"to images at least MuPDF's image count on {len(counted)} ({count_share:.1%}, needed "
              f"{LEAST_COUNT_SHARE:.0%})")
    print("worst pages:")
    for page in sorted(pages, key=lambda page: page.f1)[:WORST_SHOWN]:
        print(f"  {page.label}: F1 {page.f1:.3f}" + (f" ({page.failure})" if page.failure else ""))
    if not calibrating:
        for page in with_images:
            if page.pictures == 0:
                print(f"  {page.label}: no picture, MuPDF has {page.images} images")
            elif page.plain_pictures < page.images:
                print(f"  {page.label}: {page.plain_pictures} pictures without merging, MuPDF {page.images} images")
    for line in fatal:
        print(f"  fatal: {line}")
    if calibrating:
        return 0
    failed = fatal or mean_f1 < LEAST_MEAN_F1 or picture_share < LEAST_PICTURE_SHARE or count_share < LEAST_COUNT_SHARE
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
