#!/usr/bin/python3
"""Compares the top-level outline items that qd-inspect lists with MuPDF's.

    check-outline-titles.py --inspect QD_INSPECT [--corpus DIR]

For every corpus file that MuPDF opens without a password and whose outline
has top-level items (`Document.get_toc()`, level 1), `qd-inspect outline
FILE` runs in a child limited to 20 s and 4 GB. Its titles must equal
MuPDF's, in order, with runs of white space and control characters taken as
one space; where both name a page (an explicit destination on our side),
the pages must agree too.
A crash, a timeout or a child over the memory limit fails the run. Prints a
summary line and the files that failed; exits 1 on any failure, 77
(skipped) without a corpus. Needs the python3 that has MuPDF's binding.
"""

import argparse
import os
import re
import resource
import subprocess
import sys
from pathlib import Path

SECONDS_PER_FILE = 20
BYTES_PER_FILE = 4 << 30
SKIPPED = 77


def normalized(title):
    """qd-inspect writes control characters as spaces, to keep one item a line."""
    return re.sub(r"[\s\x00-\x1f\x7f]+", " ", title).strip()


def reference_items(path):
    """MuPDF's top-level (title, page) pairs, page 0 or less when it names none; None when it cannot open the file."""
    import fitz

    try:
        document = fitz.open(path)
        if document.needs_pass:
            return None
        return [(normalized(title), page) for level, title, page in document.get_toc() if level == 1]
    except Exception:
        return None


def limit_child():
    resource.setrlimit(resource.RLIMIT_AS, (BYTES_PER_FILE, BYTES_PER_FILE))


def inspected_items(inspect, path):
    """Our (title, action) pairs, or an error text."""
    try:
        run = subprocess.run([inspect, "outline", str(path)], capture_output=True, timeout=SECONDS_PER_FILE,
                             preexec_fn=limit_child)
    except subprocess.TimeoutExpired:
        return f"no answer in {SECONDS_PER_FILE} s"
    if run.returncode != 0:
        return f"exit status {run.returncode}"
    items = []
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        title, _, action = line.rpartition("\t")
        items.append((normalized(title), action))
    return items


def compare(reference, ours):
    """The first difference in words, or None."""
    titles = [title for title, _ in reference]
    our_titles = [title for title, _ in ours]
    if titles != our_titles:
        return f"titles {our_titles!r} against {titles!r}"
    for (title, page), (_, action) in zip(reference, ours):
        match = re.fullmatch(r"goto:page=(\d+)", action)
        if match and page > 0 and int(match.group(1)) != page:
            return f"{title!r} goes to page {match.group(1)}, against {page}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--inspect", required=True)
    parser.add_argument("--corpus", default=str(Path(__file__).resolve().parents[2] / ".." / "shared" / "corpus"))
    arguments = parser.parse_args()
    corpus = Path(os.path.abspath(arguments.corpus))
    files = sorted(corpus.rglob("*.pdf")) if corpus.is_dir() else []
    if not files:
        print(f"skipped: no corpus folder (with PDF files) at {corpus}")
        return SKIPPED
    import fitz

    fitz.TOOLS.mupdf_display_errors(False)
    checked = 0
    failures = []
    for path in files:
        reference = reference_items(path)
        if not reference:
            continue
        checked += 1
        ours = inspected_items(arguments.inspect, path)
        problem = ours if isinstance(ours, str) else compare(reference, ours)
        if problem:
            failures.append(f"{path.relative_to(corpus)}: {problem}")
    print(f"outline titles: {checked - len(failures)} of {checked} files with an outline agree")
    for failure in failures:
        print("  " + failure)
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
