#!/usr/bin/python3
"""Checks the annotations qd-inspect draws and reads against MuPDF's over the corpus.

    check-annotations.py --inspect QD_INSPECT [--corpus DIR]

The files are the corpus files with annotations, an interactive form, links
or an outline, as MuPDF reads them (`Page.annot_xrefs`, `Page.get_links`,
`Document.is_form_pdf`, `Document.get_toc`; MuPDF runs in a child per file,
limited in time, since some files stall it). Then:

- every page of those files scans (`qd-inspect chars FILE PAGE`) in a child
  limited to 10 s and 4 GB, without a crash;
- on pages whose annotations (Popups aside) all carry a normal appearance,
  in a file whose form does not ask for NeedAppearances: the characters of
  the lines ending in " annot 1" equal MuPDF's annotation characters (its
  page text minus its text with the page's Annots removed) with a multiset
  F1 of at least 0.9 on at least 90% of the pages, and the characters of
  `qd-inspect chars FILE PAGE --no-annotations` equal MuPDF's text without
  the Annots with an F1 of at least 0.97 on at least 90% of the pages
  (white space left out, both sides NFKC-normalised; a page where MuPDF
  gives U+FFFD for characters it cannot map is left out);
- every Link that MuPDF lists with an explicit destination page or an
  absolute URI has the same target in `qd-inspect annots FILE PAGE`
  (`goto:page=N`, 1-based; `uri:U`), matched by object number.
The outline's titles are checked by check-outline-titles.py.

A crash or a timeout always fails the run. Prints a summary line and what
failed; exits 1 on a failure, 77 (skipped) without a corpus or without
MuPDF's binding.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import unicodedata
from collections import Counter
from pathlib import Path

from limited_run import run_limited

SECONDS_PER_PAGE = 10
SECONDS_PER_REFERENCE = 120
BYTES_PER_PAGE = 4 << 30
ANNOT_F1 = 0.90
PLAIN_F1 = 0.97
PAGE_RATIO = 0.90
SKIPPED = 77
# A scheme, then a colon: an absolute URI.
ABSOLUTE_URI = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
CHAR_LINE = re.compile(r'^"(.*)" at .* annot ([01])$')
FLAG_HIDDEN = 2
# What MuPDF gives for a character it cannot map to Unicode: a page with it
# has no reference to compare with.
REPLACEMENT = "\ufffd"


# ---- MuPDF's side, in a child per file ----------------------------------

def explicit_destination(document, xref):
    """A Link's destination as an array (Dest, or a GoTo action's D)."""
    kind, _ = document.xref_get_key(xref, "Dest")
    if kind == "array":
        return True
    kind, value = document.xref_get_key(xref, "A/S")
    return value == "/GoTo" and document.xref_get_key(xref, "A/D")[0] == "array"


def page_reference(document, page):
    """What the page's annotations look like to MuPDF, and its texts."""
    annotations = page.annot_xrefs()
    drawn_without_appearance = False
    for xref, *_ in annotations:
        if xref <= 0:
            drawn_without_appearance = True  # a direct annotation: MuPDF gives no way to read it
            continue
        if document.xref_get_key(xref, "Subtype")[1] == "/Popup":
            continue
        flags = document.xref_get_key(xref, "F")[1]
        if flags.isdigit() and int(flags) & FLAG_HIDDEN:
            continue
        if document.xref_get_key(xref, "AP/N")[0] == "null":
            drawn_without_appearance = True
    links = []
    for link in page.get_links():
        xref = link.get("xref", 0)
        if not xref:
            continue
        uri = link.get("uri") or ""
        if link["kind"] == 2 and uri and ABSOLUTE_URI.match(uri):  # LINK_URI
            links.append({"xref": xref, "target": f"uri:{uri}"})
        elif link["kind"] == 1 and explicit_destination(document, xref):  # LINK_GOTO
            links.append({"xref": xref, "target": f"goto:page={link['page'] + 1}"})
    entry = {"annotations": len(annotations), "all_appearances": not drawn_without_appearance, "links": links}
    if annotations:
        entry["with"] = page.get_text("text")
        document.xref_set_key(page.xref, "Annots", "null")
        entry["without"] = document.reload_page(page).get_text("text")
    return entry


def file_reference(path):
    """The JSON record of one file, or None when it has nothing to check."""
    import fitz

    fitz.TOOLS.mupdf_display_errors(False)
    document = fitz.open(path)
    if document.needs_pass:
        return None
    pages = [page_reference(document, page) for page in document]
    try:
        outline = bool(document.get_toc())
    except Exception:
        outline = False
    form = bool(document.is_form_pdf)
    if not form and not outline and not any(p["annotations"] or p["links"] for p in pages):
        return None
    need = document.xref_get_key(document.pdf_catalog(), "AcroForm/NeedAppearances")[1] == "true"
    return {"pages": pages, "need_appearances": need}


def reference(path):
    """MuPDF's record of the file, None when it has nothing to check or MuPDF
    fails on it."""
    try:
        child = subprocess.run([sys.executable, __file__, "--reference", str(path)], capture_output=True,
                               timeout=SECONDS_PER_REFERENCE)
    except subprocess.TimeoutExpired:
        return None
    if child.returncode != 0 or not child.stdout.strip():
        return None
    return json.loads(child.stdout)


# ---- qd-inspect's side ---------------------------------------------------

def characters(text):
    return Counter(c for c in unicodedata.normalize("NFKC", text) if not c.isspace())


def f1(ours, theirs):
    """The multiset F1 of two character counts; 1 when both are empty."""
    if not ours and not theirs:
        return 1.0
    common = sum((ours & theirs).values())
    return 2 * common / (sum(ours.values()) + sum(theirs.values()))


def drawn_characters(output, annotation):
    """The characters of the `chars` lines drawn from annotations (or not)."""
    wanted = "1" if annotation else "0"
    text = []
    for line in output.splitlines():
        match = CHAR_LINE.match(line)
        if match and match.group(2) == wanted:
            text.append(match.group(1))
    return characters("".join(text))


def link_targets(output):
    """Object number -> the last field of each Link line of `annots`."""
    targets = {}
    for line in output.splitlines():
        fields = line.split("\t")
        if len(fields) >= 9 and fields[2] == "Link" and fields[1].lstrip("-").isdigit():
            targets[int(fields[1])] = fields[-1]
    return targets


class Checks:
    def __init__(self, inspect):
        self.inspect = inspect
        self.fatal = []
        self.failures = []
        self.slowest = (0.0, "")
        self.scanned = 0
        self.unreadable = []
        self.annot_pages = self.annot_good = 0
        self.plain_pages = self.plain_good = 0
        self.links = self.links_good = 0

    def scan(self, name, arguments):
        """The output of a qd-inspect run, or None after a crash or timeout."""
        status, seconds, timed_out, output = run_limited([self.inspect] + arguments, SECONDS_PER_PAGE, BYTES_PER_PAGE)
        if seconds > self.slowest[0]:
            self.slowest = (seconds, name)
        if timed_out:
            self.fatal.append(f"{name}: over {SECONDS_PER_PAGE} s")
            return None
        if status < 0:
            self.fatal.append(f"{name}: killed by signal {signal.Signals(-status).name}")
            return None
        return output

    def check_file(self, path, record):
        for number, page in enumerate(record["pages"], 1):
            name = f"{path.name} p{number}"
            output = self.scan(name, ["chars", str(path), str(number)])
            if output is None:
                continue
            self.scanned += 1
            if page["annotations"] and page["all_appearances"] and not record["need_appearances"]:
                self.compare_characters(name, path, number, page, output)
            if page["links"]:
                self.compare_links(name, path, number, page["links"])

    def compare_characters(self, name, path, number, page, output):
        theirs_with, theirs_without = characters(page["with"]), characters(page["without"])
        theirs_annot = theirs_with - theirs_without
        ours_annot = drawn_characters(output, True)
        if REPLACEMENT in theirs_with:
            self.unreadable.append(name)
            return
        if ours_annot or theirs_annot:
            self.annot_pages += 1
            score = f1(ours_annot, theirs_annot)
            if score >= ANNOT_F1:
                self.annot_good += 1
            else:
                self.failures.append(f"{name}: annotation characters F1 {score:.2f} "
                                     f"({sum(ours_annot.values())} ours, {sum(theirs_annot.values())} MuPDF's)")
        plain = self.scan(name + " --no-annotations", ["chars", str(path), str(number), "--no-annotations"])
        if plain is None:
            return
        self.plain_pages += 1
        leaked = drawn_characters(plain, True)
        score = f1(drawn_characters(plain, False), theirs_without)
        if score >= PLAIN_F1 and not leaked:
            self.plain_good += 1
        else:
            self.failures.append(f"{name} --no-annotations: F1 {score:.2f} against MuPDF without Annots, "
                                 f"{sum(leaked.values())} annotation characters")

    def compare_links(self, name, path, number, links):
        output = self.scan(name + " annots", ["annots", str(path), str(number)])
        if output is None:
            return
        ours = link_targets(output)
        for link in links:
            self.links += 1
            got = ours.get(link["xref"])
            if got == link["target"]:
                self.links_good += 1
            else:
                self.failures.append(f"{name} Link {link['xref']}: {got or 'missing'}, MuPDF {link['target']}")

    def passed(self):
        annot_ratio = self.annot_good / self.annot_pages if self.annot_pages else 1.0
        plain_ratio = self.plain_good / self.plain_pages if self.plain_pages else 1.0
        print(f"{self.scanned} pages scanned, slowest {self.slowest[0]:.2f} s ({self.slowest[1]}); "
              f"annotation characters on {self.annot_good} of {self.annot_pages} pages ({annot_ratio:.1%}, "
              f"needed {PAGE_RATIO:.0%}); without annotations {self.plain_good} of {self.plain_pages} "
              f"({plain_ratio:.1%}); Links {self.links_good} of {self.links}; {len(self.unreadable)} pages left out, MuPDF cannot map their text to Unicode "
              f"({', '.join(self.unreadable[:5])})")
        for line in self.fatal + self.failures:
            print(f"  {line}")
        return (not self.fatal and annot_ratio >= PAGE_RATIO and plain_ratio >= PAGE_RATIO
                and self.links_good == self.links)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--inspect", help="the qd-inspect program")
    parser.add_argument("--corpus", default=str(Path(__file__).resolve().parents[2] / "../shared/corpus"))
    parser.add_argument("--reference", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.reference:
        print(json.dumps(file_reference(arguments.reference)))
        return 0
    corpus = Path(os.path.abspath(arguments.corpus))
    if not corpus.is_dir():
        print(f"skipped: no corpus folder at {corpus}")
        return SKIPPED
    if not arguments.inspect:
        print("skipped: no qd-inspect")
        return SKIPPED
    try:
        import fitz  # noqa: F401
    except ImportError:
        print("No MuPDF binding: skipped")
        return SKIPPED
    checks = Checks(arguments.inspect)
    for path in sorted(corpus.rglob("*.pdf")):
        record = reference(path)
        if record:
            checks.check_file(path, record)
    return 0 if checks.passed() else 1


if __name__ == "__main__":
    sys.exit(main())
