#!/usr/bin/python3
"""Compares the reader's image decoders with MuPDF's over the corpus.

    check-image-filters.py --filter DCTDecode|JPXDecode|CCITTFaxDecode|JBIG2Decode --inspect QD_INSPECT
                           [--corpus DIR]

Every image XObject of the corpus whose last filter is the one named (at
most 10 per file for the bilevel filters) is decoded with
`qd-inspect stream FILE NUM` in a child limited to 20 s and 4 GB, and
compared with MuPDF's samples, by PSNR for the continuous-tone filters and
pixel by pixel for the bilevel ones:

- DCTDecode: the decoded stream (`Document.xref_stream`); at least 95% of
  the images MuPDF decodes must come within 30 dB.
- JPXDecode: the image (`fitz.Pixmap(doc, xref)`), for images of 8 or 16 bits
  without alpha (16-bit samples are compared on their high byte, as MuPDF
  keeps 8); at least 85% of the images the reader does not refuse must come
  within 35 dB. An image the decoder gives no data for is counted as refused;
  a file the reader cannot open fails.
- CCITTFaxDecode and JBIG2Decode: the decoded stream (`Document.xref_stream`)
  bit by bit, in rows as wide as the image dictionary's Width with their
  padding bits masked, rows missing on either side counting as wholly
  different; at least 95% of the images MuPDF decodes must have 99.9% of
  their pixels equal.

A crash, a timeout or a child over the memory limit always fails the run.
Prints a summary line and the images that failed; exits 1 below the ratio,
77 (skipped) without a corpus. Needs the python3 that has MuPDF's binding.
"""

import argparse
import math
import operator
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

SECONDS_PER_IMAGE = 20
BYTES_PER_IMAGE = 4 << 30
SKIPPED = 77


@dataclass
class Rule:
    names: tuple  # the filter's names as the last entry of Filter
    threshold: float  # PSNR in dB, or for a bilevel filter the share of equal pixels
    ratio: float
    refusals_excused: bool  # whether refused images leave the ratio's base
    bilevel: bool = False
    per_file: int = 0  # images checked in one file at most, 0 for all

    def describe(self, quality):
        return f"{quality:.2%} equal pixels" if self.bilevel else f"{quality:.1f} dB"

    def describe_threshold(self):
        return f"{self.threshold:.1%} equal pixels" if self.bilevel else f"{self.threshold:g} dB"


# A few bilevel files hold hundreds of pages of the same coding.
BILEVEL_IMAGES_PER_FILE = 10

RULES = {
    "DCTDecode": Rule(("/DCTDecode", "/DCT"), 30.0, 0.95, False),
    "JPXDecode": Rule(("/JPXDecode",), 35.0, 0.85, True),
    "CCITTFaxDecode": Rule(("/CCITTFaxDecode", "/CCF"), 0.999, 0.95, False, True, BILEVEL_IMAGES_PER_FILE),
    "JBIG2Decode": Rule(("/JBIG2Decode",), 0.999, 0.95, False, True, BILEVEL_IMAGES_PER_FILE),
}

# Squares of the differences -255..255, indexed as Python indexes a list
# (negative from the end), so that the sum runs in map() without a loop.
SQUARES = [d * d for d in range(256)] + [d * d for d in range(255, 0, -1)]


def psnr(ours, theirs):
    if ours == theirs:
        return math.inf
    error = sum(map(SQUARES.__getitem__, map(operator.sub, ours, theirs)))
    return 10 * math.log10(255 * 255 * len(ours) / error)


def equal_pixels(ours, theirs, width):
    """The share of equal pixels of two one-bit images `width` pixels wide,
    their rows padded to whole bytes; the rows only one side has are all
    different. The comparison runs on whole images as integers, the padding
    bits masked off."""
    row = (width + 7) // 8
    rows = -(-max(len(ours), len(theirs)) // row)
    if rows == 0:
        return 1.0
    common = min(len(ours), len(theirs)) // row
    size = common * row
    last = (0xFF << (8 - (width - 8 * (row - 1)))) & 0xFF
    mask = int.from_bytes((b"\xff" * (row - 1) + bytes([last])) * common, "big")
    different = ((int.from_bytes(ours[:size], "big") ^ int.from_bytes(theirs[:size], "big")) & mask).bit_count()
    return (common * width - different) / (rows * width)


def last_filter(document, xref):
    kind, value = document.xref_get_key(xref, "Filter")
    if kind == "name":
        return value
    if kind == "array":
        names = value.strip("[]").split()
        return names[-1] if names else None
    return None


def images_of(corpus, rule):
    """(path, xref) of every image whose last filter is the rule's."""
    import fitz

    found = []
    for path in sorted(corpus.rglob("*.pdf")):
        try:
            document = fitz.open(path)
        except Exception:
            continue
        if document.needs_pass:
            continue
        in_file = 0
        for xref in range(1, document.xref_length()):
            if rule.per_file and in_file >= rule.per_file:
                break
            try:
                if (document.xref_is_stream(xref) and document.xref_get_key(xref, "Subtype")[1] == "/Image"
                        and last_filter(document, xref) in rule.names):
                    found.append((path, xref))
                    in_file += 1
            except Exception:
                continue
    return found


def integer_entry(document, xref, key):
    """An integer entry of a dictionary, followed through one reference, or None."""
    kind, value = document.xref_get_key(xref, key)
    if kind == "xref":
        value = document.xref_object(int(value.split()[0]), compressed=True)
    try:
        return int(value)
    except ValueError:
        return None


def codestream_depths(data):
    """The component depths in a JPEG 2000 codestream's SIZ marker (behind SOC), or []."""
    at = data.find(b"\xff\x4f\xff\x51")
    if at < 0 or len(data) < at + 42:
        return []
    count = int.from_bytes(data[at + 40:at + 42], "big")
    depths = data[at + 42:at + 42 + 3 * count:3]
    return [(s & 0x7F) + 1 for s in depths] if len(depths) == count else []


def reference_samples(path, xref, filter_name):
    """MuPDF's samples and their layout (bytes, width, height, components), or
    None when there are none to compare with: MuPDF fails, or a JPEG 2000
    image has alpha or a depth other than 8 or 16 bits, or a bilevel image
    has no width."""
    import fitz

    try:
        document = fitz.open(path)
        if filter_name == "DCTDecode":
            samples = document.xref_stream(xref)
            return (samples, 0, 0, 0) if samples else None
        if RULES[filter_name].bilevel:
            samples = document.xref_stream(xref)
            width = integer_entry(document, xref, "Width")
            return (samples, width, 0, 1) if samples and width and width > 0 else None
        depths = set(codestream_depths(document.xref_stream_raw(xref)))
        if depths not in ({8}, {16}):
            return None
        pixmap = fitz.Pixmap(document, xref)
        if pixmap.alpha:
            return None
        return (pixmap.samples, pixmap.width, pixmap.height, pixmap.n)
    except Exception:
        return None


def limit_child():
    resource.setrlimit(resource.RLIMIT_AS, (BYTES_PER_IMAGE, BYTES_PER_IMAGE))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


@dataclass
class Run:
    status: int = 0  # exit status, or minus the signal
    seconds: float = 0.0
    peak_bytes: int = 0
    timed_out: bool = False
    output: bytes = b""


def run_inspect(inspect, path, xref):
    """qd-inspect's decoded stream, with the child's time and peak memory."""
    run = Run()
    with tempfile.TemporaryFile() as output:
        start = time.monotonic()
        child = subprocess.Popen([inspect, "stream", str(path), str(xref)], stdout=output,
                                 stderr=subprocess.DEVNULL, preexec_fn=limit_child)
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - start > SECONDS_PER_IMAGE:
                run.timed_out = True
                child.kill()
                pid, status, usage = os.wait4(child.pid, 0)
                break
            time.sleep(0.005)
        child.returncode = 0  # reaped here, not by Popen
        run.seconds = time.monotonic() - start
        run.peak_bytes = usage.ru_maxrss * 1024
        run.status = -os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
        output.seek(0)
        run.output = output.read()
    return run


@dataclass
class Summary:
    images: int = 0
    no_reference: int = 0  # MuPDF fails or the image is not of a kind compared
    compared: int = 0
    within: int = 0
    refused: int = 0
    failed: list = field(default_factory=list)
    fatal: list = field(default_factory=list)  # crashes, timeouts, memory
    slowest: tuple = (0.0, "")
    largest: tuple = (0, "")


def comparable(run, reference, filter_name):
    """Our samples reduced to the reference's layout, or None when the sizes disagree."""
    samples, width, height, components = reference
    ours = run.output
    if filter_name == "DCTDecode" or len(ours) == len(samples):
        return ours if len(ours) == len(samples) else None
    if len(ours) == 2 * width * height * components == 2 * len(samples):
        return ours[::2]
    return None


def check(inspect, path, xref, rule, filter_name, summary):
    name = f"{path.name} {xref}"
    reference = reference_samples(path, xref, filter_name)
    run = run_inspect(inspect, path, xref)
    if run.seconds > summary.slowest[0]:
        summary.slowest = (run.seconds, name)
    if run.peak_bytes > summary.largest[0]:
        summary.largest = (run.peak_bytes, name)
    if run.timed_out:
        summary.fatal.append(f"{name}: over {SECONDS_PER_IMAGE} s")
        return
    if run.status < 0:
        summary.fatal.append(f"{name}: killed by signal {signal.Signals(-run.status).name}")
        return
    if run.peak_bytes >= BYTES_PER_IMAGE:
        summary.fatal.append(f"{name}: {run.peak_bytes >> 20} MB")
        return
    if reference is None:
        summary.no_reference += 1
        return
    if run.status != 0:
        summary.failed.append(f"{name}: qd-inspect exit status {run.status}")
        return
    if not run.output:
        summary.refused += 1
        if not rule.refusals_excused:
            summary.failed.append(f"{name}: no data")
        return
    summary.compared += 1
    if rule.bilevel:
        quality = equal_pixels(run.output, reference[0], reference[1])
    else:
        ours = comparable(run, reference, filter_name)
        if ours is None:
            summary.failed.append(f"{name}: {len(run.output)} bytes, MuPDF {len(reference[0])}")
            return
        quality = psnr(ours, reference[0])
    if quality >= rule.threshold:
        summary.within += 1
    else:
        sizes = f" ({len(run.output)} bytes, MuPDF {len(reference[0])})" if rule.bilevel else ""
        summary.failed.append(f"{name}: {rule.describe(quality)}{sizes}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--filter", required=True, choices=sorted(RULES))
    parser.add_argument("--inspect", required=True, help="the qd-inspect program")
    parser.add_argument("--corpus", default=str(Path(__file__).resolve().parents[2] / "../shared/corpus"))
    arguments = parser.parse_args()
    corpus = Path(os.path.abspath(arguments.corpus))
    if not corpus.is_dir():
        print(f"skipped: no corpus folder at {corpus}")
        return SKIPPED
    rule = RULES[arguments.filter]

    summary = Summary()
    for path, xref in images_of(corpus, rule):
        summary.images += 1
        check(arguments.inspect, path, xref, rule, arguments.filter, summary)

    candidates = summary.images - summary.no_reference
    base = candidates - (summary.refused if rule.refusals_excused else 0)
    # Refusing every image passes nothing.
    ratio = summary.within / base if base else 0.0 if candidates else 1.0
    print(f"{arguments.filter}: {summary.images} images, {summary.no_reference} not comparable, "
          f"{summary.compared} compared, {summary.within} within {rule.describe_threshold()} ({ratio:.1%}, "
          f"needed {rule.ratio:.0%}), {summary.refused} refused, {len(summary.failed) + len(summary.fatal)} failed; "
          f"slowest {summary.slowest[0]:.2f} s ({summary.slowest[1]}), "
          f"largest {summary.largest[0] >> 20} MB ({summary.largest[1]})")
    for line in summary.fatal + summary.failed:
        print(f"  {line}")
    return 1 if summary.fatal or ratio < rule.ratio else 0


if __name__ == "__main__":
    sys.exit(main())
