#!/usr/bin/env python3
"""Makes the fuzz targets' seed folders from the shared corpus.

    make-seeds.py CORPUS_DIR OUTPUT_DIR

Whole files feed the document targets; streams taken out of them with qpdf
feed the others: raw filtered data (behind the two selector bytes that
FuzzStreamFilters reads), decoded font programs, CMap and ToUnicode programs,
and page and form content. The image decoders' targets get the corpus's JPEG
and JPEG 2000 images and small pictures made here with cjpeg and
opj_compress, in the coding variants those tools offer, and the corpus's fax
and JBIG2 images with their parameters and globals turned into the header
bytes those targets read. Every folder keeps at most a few hundred small
files, a few from each document, so that a run over them stays short. The
corpus is only read.
"""

import hashlib
import json
import shutil
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

MAX_FILES = 300
MAX_PER_DOCUMENT = 3
MAX_DOCUMENT_SIZE = 256 << 10
MAX_STREAM_SIZE = {
    "FuzzStreamFilters": 64 << 10,
    "FuzzFontPrograms": 256 << 10,
    "FuzzCMaps": 128 << 10,
    "FuzzContentStream": 64 << 10,
    "FuzzDCT": 64 << 10,
    "FuzzJPX": 64 << 10,
    "FuzzCCITT": 64 << 10,
    "FuzzJBIG2": 64 << 10,
}
TOOL_SECONDS = 20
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


# The image decoders' filter names, and the target each feeds; FuzzDCT reads
# a selector byte (ColorTransform) before the data, FuzzCCITT and FuzzJBIG2
# the headers made by fax_header and jbig2_header.
IMAGE_FILTERS = {"/DCTDecode": "FuzzDCT", "/DCT": "FuzzDCT", "/JPXDecode": "FuzzJPX", "/CCITTFaxDecode": "FuzzCCITT",
                 "/CCF": "FuzzCCITT", "/JBIG2Decode": "FuzzJBIG2"}
DCT_DEFAULT_TRANSFORM = b"\x00"
DCT_NO_TRANSFORM = b"\x01"

# cjpeg's variants: sampling, progression, restart intervals, Huffman tables
# made for the image, grey and untransformed RGB.
CJPEG_OPTIONS = [[], ["-grayscale"], ["-progressive"], ["-restart", "1"], ["-sample", "1x1", "-quality", "95"],
                 ["-optimize", "-progressive", "-grayscale"], ["-rgb"], ["-sample", "2x1", "-restart", "2B"],
                 ["-quality", "10", "-optimize"]]
# opj_compress's: wrapper or bare codestream, reversible or not, levels,
# tiles, progression orders, code-block sizes, markers, layers.
OPJ_OPTIONS = [("jp2", []), ("j2k", []), ("jp2", ["-I", "-r", "20"]), ("jp2", ["-n", "2"]),
               ("jp2", ["-t", "16,16", "-n", "3"]), ("j2k", ["-p", "RPCL", "-SOP", "-EPH"]), ("jp2", ["-b", "16,16"]),
               ("jp2", ["-r", "40,10,1"]), ("j2k", ["-p", "CPRL", "-t", "24,20", "-n", "3"]),
               ("jp2", ["-mct", "0"])]


def netpbm(width, height, channels, maxval):
    """A small picture with edges and gradients, as PGM or PPM."""
    wide = maxval > 255
    samples = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(channels):
                value = (x * 5 + y * 3 * (c + 1) + (40 if (x // 8 + y // 8) % 2 else 0)) % 400 * maxval // 400
                samples += value.to_bytes(2 if wide else 1, "big")
    magic = b"P6" if channels == 3 else b"P5"
    return magic + f"\n{width} {height}\n{maxval}\n".encode() + bytes(samples)


def run_tool(arguments):
    try:
        subprocess.run(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TOOL_SECONDS,
                       check=True)
        return True
    except (subprocess.SubprocessError, OSError):
        return False


def add_made_images(folders):
    """JPEG and JPEG 2000 pictures made with the codec tools, when present."""
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        (work / "rgb.ppm").write_bytes(netpbm(48, 40, 3, 255))
        (work / "grey.pgm").write_bytes(netpbm(37, 33, 1, 255))
        (work / "deep.pgm").write_bytes(netpbm(34, 32, 1, 65535))
        if shutil.which("cjpeg"):
            for n, options in enumerate(CJPEG_OPTIONS):
                output = work / f"{n}.jpg"
                if run_tool(["cjpeg", *options, "-outfile", str(output), str(work / "rgb.ppm")]):
                    data = output.read_bytes()
                    folders["FuzzDCT"].add(DCT_DEFAULT_TRANSFORM + data)
                    if "-rgb" in options:
                        folders["FuzzDCT"].add(DCT_NO_TRANSFORM + data)
        if shutil.which("opj_compress"):
            for n, (kind, options) in enumerate(OPJ_OPTIONS):
                for source in ("rgb.ppm", "grey.pgm", "deep.pgm"):
                    output = work / f"{n}-{source}.{kind}"
                    if run_tool(["opj_compress", "-i", str(work / source), "-o", str(output), *options]):
                        folders["FuzzJPX"].add(output.read_bytes())


# FuzzCCITT's K codes (by the sign of K, all the decoder looks at) and the
# widths it can name with one byte.
FAX_K_CODES = {0: 0, -1: 1, 1: 2}
FAX_COLUMNS = [1, 7, 8, 9, 15, 16, 17, 64, 100, 1728, 2048, 2481]
FAX_EXPLICIT_COLUMNS = 255
# FuzzJBIG2's header for a page alone, and for one behind no globals bytes.
JBIG2_NO_GLOBALS = b"\x00"
JBIG2_EMPTY_GLOBALS = b"\x01\x00\x00"


def fax_header(parameters):
    """FuzzCCITT's six header bytes for a fax stream's DecodeParms."""
    def flag(key, default, bit):
        value = parameters.get(key, default)
        return bit if value is True else 0

    k = parameters.get("/K", 0)
    k = (k > 0) - (k < 0) if isinstance(k, int) else 0
    columns = parameters.get("/Columns", 1728)
    columns = columns if isinstance(columns, int) and 0 < columns < 1 << 16 else 1728
    rows = parameters.get("/Rows")
    rows = rows if isinstance(rows, int) and 0 <= rows < 1 << 16 else None
    flags = FAX_K_CODES[k] | flag("/EncodedByteAlign", False, 4) | flag("/EndOfLine", False, 8) | \
        flag("/EndOfBlock", True, 16) | flag("/BlackIs1", False, 32) | (64 if rows is not None else 0)
    choice = FAX_COLUMNS.index(columns) if columns in FAX_COLUMNS else FAX_EXPLICIT_COLUMNS
    return bytes([flags, choice]) + columns.to_bytes(2, "big") + (rows or 0).to_bytes(2, "big")


def jbig2_header(objects, parameters):
    """FuzzJBIG2's header and globals for a JBIG2 stream's DecodeParms, or
    None when its globals are coded in a way this script does not undo."""
    numbers = references(parameters.get("/JBIG2Globals"))
    if not numbers:
        return JBIG2_NO_GLOBALS
    entry = objects.get(numbers[0])
    if not entry or not entry[1]:
        return JBIG2_NO_GLOBALS
    globals_data = Path(entry[1]).read_bytes()
    names = entry[0].get("/Filter")
    if names in ("/FlateDecode", "/Fl", ["/FlateDecode"], ["/Fl"]):
        try:
            globals_data = zlib.decompress(globals_data)
        except zlib.error:
            return None
    elif names is not None:
        return None
    if len(globals_data) >= 1 << 16:
        return None
    return b"\x01" + len(globals_data).to_bytes(2, "big") + globals_data


def add_image_stream(folders, objects, dictionary, datafile):
    """A corpus image whose only filter is one of the image decoders'."""
    names = dictionary.get("/Filter")
    if isinstance(names, list) and len(names) == 1:
        names = names[0]
    target = IMAGE_FILTERS.get(names) if isinstance(names, str) else None
    if target is None:
        return 0
    parameters = dictionary.get("/DecodeParms", dictionary.get("/DP"))
    if isinstance(parameters, list):
        parameters = parameters[0] if parameters else None
    if isinstance(parameters, str) and references(parameters):
        parameters = dictionary_of(objects, references(parameters)[0])
    parameters = parameters if isinstance(parameters, dict) else {}
    header = b""
    if target == "FuzzDCT":
        header = DCT_DEFAULT_TRANSFORM
    elif target == "FuzzCCITT":
        header = fax_header(parameters)
    elif target == "FuzzJBIG2":
        header = jbig2_header(objects, parameters)
        if header is None:
            return 0
        if header == JBIG2_NO_GLOBALS:
            # The same page behind empty globals keeps the globals' path in
            # the seeds when the corpus has no image with globals.
            folders[target].add(JBIG2_EMPTY_GLOBALS + Path(datafile).read_bytes())
    return folders[target].add(header + Path(datafile).read_bytes())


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
               "FuzzContentStream", "FuzzDCT", "FuzzJPX", "FuzzCCITT", "FuzzJBIG2"]
    folders = {target: SeedFolder(output, target) for target in targets}
    add_made_images(folders)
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
            images = 0
            for number in sorted(raw):
                dictionary, datafile, _ = raw[number]
                if datafile and images < MAX_PER_DOCUMENT:
                    images += add_image_stream(folders, raw, dictionary, datafile)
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
