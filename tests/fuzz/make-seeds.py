#!/usr/bin/env python3
"""Makes the fuzz targets' seed folders from the shared corpus.

    make-seeds.py CORPUS_DIR OUTPUT_DIR

Whole files feed the document targets; streams taken out of them with qpdf
feed the others: raw filtered data (behind the two selector bytes that
FuzzStreamFilters reads), decoded font programs, CMap and ToUnicode programs,
and page and form content. Every folder keeps at most a few hundred small
files, a few from each document, so that a run over them stays short. The
corpus is only read.
"""

import hashlib
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

MAX_FILES = 300
MAX_PER_DOCUMENT = 3
MAX_DOCUMENT_SIZE = 256 << 10
MAX_STREAM_SIZE = {
    "FuzzStreamFilters": 64 << 10,
    "FuzzFontPrograms": 256 << 10,
    "FuzzCMaps": 128 << 10,
    "FuzzContentStream": 64 << 10,
}
QPDF_SECONDS = 20

# The selector bytes of FuzzStreamFilters: its filter entries and, for a
# predictor, the parameter set of the matching kind.
FILTERS = ["/ASCIIHexDecode", "/ASCII85Decode", "/LZWDecode", "/RunLengthDecode", "/FlateDecode"]
ABBREVIATIONS = {"/AHx": 0, "/A85": 1, "/LZW": 2, "/RL": 3, "/Fl": 4}
CHAINS = {("/ASCIIHexDecode", "/FlateDecode"): 5, ("/ASCII85Decode", "/LZWDecode"): 6,
          ("/FlateDecode", "/RunLengthDecode"): 7}
TIFF_PARAMETERS = 1
PNG_PARAMETERS = 4


def filter_selector(dictionary):
    """The two selector bytes for a stream with supported filters, or None."""
    names = dictionary.get("/Filter")
    selector = None
    if isinstance(names, list):
        names = [FILTERS[ABBREVIATIONS[n]] if n in ABBREVIATIONS else n for n in names]
        selector = CHAINS.get(tuple(names))
        if selector is None and len(names) == 1:
            names = names[0]
        elif selector is None:
            return None
    if isinstance(names, str):
        selector = ABBREVIATIONS.get(names, FILTERS.index(names) if names in FILTERS else None)
    if selector is None:
        return None
    parameters = dictionary.get("/DecodeParms")
    if isinstance(parameters, list):
        parameters = next((p for p in parameters if isinstance(p, dict)), None)
    predictor = parameters.get("/Predictor", 1) if isinstance(parameters, dict) else 1
    kind = PNG_PARAMETERS if isinstance(predictor, int) and predictor >= 10 else \
        TIFF_PARAMETERS if predictor == 2 else 0
    return bytes([selector, kind])


def references(value):
    """Object numbers of the references in a qpdf JSON value."""
    if isinstance(value, str) and value.endswith(" R"):
        return [int(value.split()[0])]
    if isinstance(value, list):
        return [n for item in value for n in references(item)]
    return []


def read_objects(pdf, folder, decode_level):
    """{number: (dictionary, data path or None, value)} as qpdf sees the file."""
    out = folder / "out.json"
    try:
        subprocess.run(["qpdf", "--json=2", "--json-stream-data=file", f"--json-stream-prefix={folder}/s",
                        f"--decode-level={decode_level}", str(pdf), str(out)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=QPDF_SECONDS)
        document = json.loads(out.read_text())
    except (subprocess.TimeoutExpired, OSError, ValueError):
        return {}
    objects = {}
    for entry in document.get("qpdf", [{}, {}])[1:2]:
        for key, body in entry.items():
            if not key.startswith("obj:"):
                continue
            number = int(key[4:].split()[0])
            if "stream" in body:
                stream = body["stream"]
                objects[number] = (stream.get("dict", {}), stream.get("datafile"), None)
            else:
                objects[number] = ({}, None, body.get("value"))
    return objects


def dictionary_of(objects, number):
    entry = objects.get(number)
    if not entry:
        return {}
    return entry[2] if isinstance(entry[2], dict) else entry[0]


def classify(objects):
    """Stream object numbers by the target they feed."""
    fonts, cmaps, contents = set(), set(), set()
    for number in objects:
        dictionary = dictionary_of(objects, number)
        for key in ("/FontFile", "/FontFile2", "/FontFile3"):
            fonts.update(references(dictionary.get(key)))
        cmaps.update(references(dictionary.get("/ToUnicode")))
        if dictionary.get("/Subtype") == "/Type0":
            cmaps.update(references(dictionary.get("/Encoding")))
        if dictionary.get("/Type") == "/CMap":
            cmaps.add(number)
        if dictionary.get("/Type") == "/Page":
            contents.update(references(dictionary.get("/Contents")))
        if dictionary.get("/Subtype") == "/Form":
            contents.add(number)
        if dictionary.get("/Subtype") == "/Type3":
            charprocs = dictionary.get("/CharProcs")
            if isinstance(charprocs, str):
                charprocs = dictionary_of(objects, references(charprocs)[0]) if references(charprocs) else {}
            if isinstance(charprocs, dict):
                for value in charprocs.values():
                    contents.update(references(value))
    return {"FuzzFontPrograms": fonts, "FuzzCMaps": cmaps, "FuzzContentStream": contents}


class SeedFolder:
    def __init__(self, root, target):
        self.path = root / target
        self.path.mkdir(parents=True, exist_ok=True)
        self.limit = MAX_STREAM_SIZE.get(target, MAX_DOCUMENT_SIZE)
        self.hashes = set()

    def full(self):
        return len(self.hashes) >= MAX_FILES

    def add(self, data):
        if not data or len(data) > self.limit or self.full():
            return False
        digest = hashlib.sha1(data).hexdigest()
        if digest in self.hashes:
            return False
        self.hashes.add(digest)
        (self.path / digest).write_bytes(data)
        return True


def add_streams(folder, objects, numbers):
    added = 0
    for number in sorted(numbers):
        entry = objects.get(number)
        if added >= MAX_PER_DOCUMENT or not entry or not entry[1]:
            continue
        try:
            added += folder.add(Path(entry[1]).read_bytes())
        except OSError:
            pass


def main():
    corpus, output = Path(sys.argv[1]), Path(sys.argv[2])
    targets = ["FuzzLexerParser", "FuzzXRefRepair", "FuzzStreamFilters", "FuzzFontPrograms", "FuzzCMaps",
               "FuzzContentStream"]
    folders = {target: SeedFolder(output, target) for target in targets}
    for pdf in sorted(corpus.rglob("*.pdf")):
        if all(folder.full() for folder in folders.values()):
            break
        if pdf.stat().st_size <= MAX_DOCUMENT_SIZE:
            data = pdf.read_bytes()
            folders["FuzzLexerParser"].add(data)
            folders["FuzzXRefRepair"].add(data)
        with tempfile.TemporaryDirectory() as work:
            raw = read_objects(pdf, Path(work), "none")
            filtered = 0
            for number in sorted(raw):
                dictionary, datafile, _ = raw[number]
                selector = filter_selector(dictionary) if datafile else None
                if selector is None or filtered >= MAX_PER_DOCUMENT:
                    continue
                filtered += folders["FuzzStreamFilters"].add(selector + Path(datafile).read_bytes())
        with tempfile.TemporaryDirectory() as work:
            decoded = read_objects(pdf, Path(work), "generalized")
            for target, numbers in classify(decoded).items():
                add_streams(folders[target], decoded, numbers)
    for target, folder in folders.items():
        print(f"{target}: {len(folder.hashes)} seeds")


if __name__ == "__main__":
    main()
