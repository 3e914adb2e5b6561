#!/usr/bin/python3
"""The tables of the generated set (grids, merged, styles, layouts: PDFs that
make-tables.py printed from documents of known tables) converted to .docx
with verdocta-convert and read back three ways:

- python-docx: each table of the truth JSON is one w:tbl (nested ones
  included, the fallback copies of alternate content left out) with its
  rows, grid columns, merged cells (gridSpan, vMerge) and cell texts, and
  the document holds no other w:tbl;
- LibreOffice prints the .docx to PDF, and MuPDF's words of that PDF match
  those of the source PDF with F1 >= 0.97 (text clipped by a row of exact
  height, or lost or written twice, lowers it);
- small tables of faults once seen (cell_faults.py writes their PDFs here):
  the .docx holds one w:tbl per PDF whose cells hold the texts each fault
  must give, with the borders, shading, text direction or picture it
  checks;
- with --fidelity (run by hand: a score, not a test), the shared fidelity
  tool reports tableMatch 1.0 for each document, against a truth in its
  own format made from the JSON. It reads the rows of a nested table into
  the table holding it, so it is given the tables that hold no table and
  are held by none.

Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when
python-docx, MuPDF's binding or LibreOffice is missing.
"""
import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

import cell_faults  # noqa: E402
from table_cells import W, grid_cells  # noqa: E402

SKIP = 77
NAMES = ("grids", "merged", "styles", "layouts")
LEAST_WORD_F1 = 0.97
MC_FALLBACK = "{http://schemas.openxmlformats.org/markup-compatibility/2006}Fallback"


def clean(text):
    return " ".join(str(text).split())


def norm_words(text):
    return re.findall(r"\w+", unicodedata.normalize("NFKC", text).lower())


def word_f1(reference, found):
    a, b = collections.Counter(reference), collections.Counter(found)
    common = sum((a & b).values())
    if not reference and not found:
        return 1.0
    if common == 0:
        return 0.0
    precision, recall = common / sum(b.values()), common / sum(a.values())
    return 2 * precision * recall / (precision + recall)


# The truth.

def truth_tables(path):
    """The truth's tables in page order, each a dict with page, index, rows,
    cols, merged (a set of (row, col, rowspan, colspan)), cells (rows of
    texts), parent (index on the page or None) and what."""
    tables = []
    for page in json.load(open(path))["pages"]:
        for index, table in enumerate(page["tables"]):
            parent = table.get("parent")
            tables.append(dict(page=page["page"], index=index, rows=table["rows"], cols=table["cols"],
                               merged={tuple(m) for m in table.get("merged") or []},
                               cells=[[clean(t) for t in row] for row in table["cells"]],
                               parent=parent["table"] if parent else None, what=table.get("what", "")))
    return tables


def expected_shape(table):
    """The grid as the .docx writes it: per row, the w:tc in order as
    (column, gridSpan, vMerge, text); vMerge "restart", "continue" or None."""
    origin = {}
    covered = {}
    for row, col, rowspan, colspan in table["merged"]:
        origin[(row, col)] = (rowspan, colspan)
        for r in range(row, row + rowspan):
            for c in range(col, col + colspan):
                if (r, c) != (row, col):
                    covered[(r, c)] = (row, col)
    rows = []
    for r in range(table["rows"]):
        cells = []
        c = 0
        while c < table["cols"]:
            if (r, c) in covered:
                top = covered[(r, c)]
                rowspan, colspan = origin[top]
                if top[1] == c and top[0] < r:
                    cells.append((c, colspan, "continue", ""))
                    c += colspan
                else:
                    c += 1
                continue
            rowspan, colspan = origin.get((r, c), (1, 1))
            cells.append((c, colspan, "restart" if rowspan > 1 else None, table["cells"][r][c]))
            c += colspan
        rows.append(cells)
    return rows


# The .docx.

def own_text(element):
    """The text of an element's paragraphs without that of tables nested in it."""
    out = []

    def walk(node):
        for child in node:
            if child.tag == W + "tbl":
                continue
            if child.tag == W + "t" and child.text:
                out.append(child.text)
            elif child.tag in (W + "tab", W + "br", W + "cr"):
                out.append(" ")
            elif child.tag == W + "p":
                out.append(" ")
            walk(child)
    walk(element)
    return clean("".join(out))


def in_fallback(element):
    node = element.getparent()
    while node is not None:
        if node.tag == MC_FALLBACK:
            return True
        node = node.getparent()
    return False


def docx_tables(path):
    """Every w:tbl of the body outside fallback copies, as a dict with gridCols
    (count) and rows: per w:tr the w:tc as (column, gridSpan, vMerge, text)."""
    import docx
    body = docx.Document(path).element.body
    tables = []
    for tbl in body.iter(W + "tbl"):
        if in_fallback(tbl):
            continue
        grid = tbl.find(W + "tblGrid")
        rows = []
        for tr in tbl.findall(W + "tr"):
            cells = [(column, span, merge, own_text(tc)) for column, span, merge, tc in grid_cells(tr)]
            rows.append(cells)
        tables.append(dict(gridCols=len(grid.findall(W + "gridCol")) if grid is not None else 0, rows=rows))
    return tables


def compact(text):
    return "".join(text.split())


def differences(truth, table):
    """What keeps the .docx table from being the truth's; empty when it is."""
    expected = expected_shape(truth)
    if len(table["rows"]) != truth["rows"]:
        return ["%d rows for %d" % (len(table["rows"]), truth["rows"])]
    if table["gridCols"] != truth["cols"]:
        return ["%d grid columns for %d" % (table["gridCols"], truth["cols"])]
    found = []
    for r, (want, got) in enumerate(zip(expected, table["rows"])):
        shape = [(c, s, m) for c, s, m, _ in want]
        got_shape = [(c, s, m) for c, s, m, _ in got]
        if shape != got_shape:
            found.append("row %d cells (column, span, vMerge) %s for %s" % (r, got_shape, shape))
            continue
        for (c, _, _, text), (_, _, _, got_text) in zip(want, got):
            if compact(text) != compact(got_text):
                found.append("row %d column %d: %r for %r" % (r, c, got_text, text))
    return found


def check_python_docx(name, truth, docx_path):
    failures = []
    tables = docx_tables(docx_path)
    unused = list(range(len(tables)))
    for table in truth:
        label = "%s page %d table %d (%s)" % (name, table["page"], table["index"], table["what"])
        match = next((k for k in unused if not differences(table, tables[k])), None)
        if match is not None:
            unused.remove(match)
            print("python-docx  found   %s" % label)
            continue
        detail = "; ".join("; ".join(differences(table, tables[k])[:3]) for k in unused[:4]) or "no w:tbl left"
        failures.append("python-docx: %s not written: %s" % (label, detail))
    if len(tables) != len(truth):
        failures.append("python-docx: %s has %d w:tbl for %d tables" % (name, len(tables), len(truth)))
    return failures


# The small tables of faults.

def body_tables(docx_path):
    import zipfile
    import xml.etree.ElementTree as ET
    root = ET.fromstring(zipfile.ZipFile(docx_path).read("word/document.xml"))
    for parent in list(root.iter()):
        for child in list(parent):
            if child.tag == MC_FALLBACK:
                parent.remove(child)
    return list(root.iter(W + "tbl"))


def fault_differences(fault, tables):
    if len(tables) != 1:
        return ["%d w:tbl for 1" % len(tables)]
    tbl = tables[0]
    rows = [[compact(own_text(tc)) for tc in tr.findall(W + "tc")] for tr in tbl.findall(W + "tr")]
    want = [[compact(text) for text in row] for row in fault["cells"]]
    found = []
    if rows != want:
        found.append("cells %s for %s" % (rows, want))
    found += ["not so: " + what for what, holds in fault["checks"] if not holds(tbl)]
    return found


def check_cell_faults(convert, folder):
    failures = []
    for fault in cell_faults.faults():
        source = os.path.join(folder, fault["name"] + ".pdf")
        output = os.path.join(folder, fault["name"] + ".docx")
        with open(source, "wb") as out:
            out.write(fault["pdf"])
        result = subprocess.run([convert, source, "-o", output], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=300, check=False)
        if result.returncode != 0 or not os.path.exists(output):
            failures.append("fault %s: verdocta-convert ended with %d" % (fault["name"], result.returncode))
            continue
        found = fault_differences(fault, body_tables(output))
        print("fault        %s %s: %s" % ("FAILED" if found else "found ", fault["name"], fault["what"]))
        failures += ["fault %s (%s): %s" % (fault["name"], fault["what"], text) for text in found]
    return failures


# LibreOffice and MuPDF.

def pdf_words(path):
    import fitz
    words = []
    with fitz.open(path) as document:
        for page in document:
            for word in page.get_text("words"):
                words += norm_words(word[4])
    return words


def print_with_office(docx_paths, folder):
    profile = "file://" + os.path.join(folder, "profile")
    command = ["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir",
               folder] + docx_paths
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=False)


def check_office_words(name, source_pdf, printed_pdf):
    if not os.path.exists(printed_pdf):
        return ["LibreOffice: %s.docx was not printed" % name]
    score = word_f1(pdf_words(source_pdf), pdf_words(printed_pdf))
    print("LibreOffice  %s: word F1 %.3f against the source PDF" % (name, score))
    if score < LEAST_WORD_F1:
        return ["LibreOffice: %s words F1 %.3f < %.2f" % (name, score, LEAST_WORD_F1)]
    return []


# The fidelity tool.

def fidelity_truth(truth):
    """Its truth format: paragraphs, and tables as rows of the texts of the
    w:tc (a merged cell once per row it spans, empty below its first)."""
    holders = {(t["page"], t["parent"]) for t in truth if t["parent"] is not None}
    tables = []
    for table in truth:
        if table["parent"] is not None or (table["page"], table["index"]) in holders:
            continue
        tables.append([[text for _, _, _, text in row] for row in expected_shape(table)])
    return {"paragraphs": [], "tables": tables}


def fidelity_runs():
    """The modules the fidelity tool imports are there."""
    command = [sys.executable, "-c", "import fitz, numpy, cv2"]
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False).returncode == 0


def check_fidelity(fidelity, convert, data, folder):
    if not fidelity_runs():
        print("fidelity     skipped: it needs numpy and OpenCV (python3-numpy, python3-opencv)")
        return []
    pdfs = os.path.join(folder, "pdfs")
    os.makedirs(pdfs)
    for name in NAMES:
        shutil.copy(os.path.join(data, name + ".pdf"), pdfs)
        with open(os.path.join(pdfs, name + ".json"), "w") as out:
            json.dump(fidelity_truth(truth_tables(os.path.join(data, name + ".json"))), out)
    csv_path = os.path.join(folder, "fidelity.csv")
    command = [sys.executable, fidelity, "--pdfs", pdfs, "--work", os.path.join(folder, "work"), "--conv",
               "ours=%s {in} -o {out}" % convert, "--no-visual", "--jobs", "2", "--csv", csv_path]
    subprocess.run(command, stdout=subprocess.DEVNULL, timeout=600, check=False)
    if not os.path.exists(csv_path):
        return ["fidelity: no report"]
    import csv
    failures = []
    rows = {row["pdf"]: row for row in csv.DictReader(open(csv_path))}
    for name in NAMES:
        row = rows.get(name + ".pdf", {})
        print("fidelity     %s: tableMatch %s" % (name, row.get("tableMatch") or "-"))
        if row.get("tableMatch") != "1.0":
            failures.append("fidelity: %s tableMatch %s %s" % (name, row.get("tableMatch") or "-",
                                                              row.get("err") or ""))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True, help="verdocta-convert")
    parser.add_argument("--data", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--fidelity", help="the shared fidelity.py, to score the tables by hand")
    arguments = parser.parse_args()
    try:
        import docx  # noqa: F401
        import fitz  # noqa: F401
    except ImportError as error:
        print("skipped: %s" % error)
        return SKIP
    if not shutil.which("soffice"):
        print("skipped: LibreOffice (soffice) is missing")
        return SKIP
    if arguments.fidelity and not os.path.exists(arguments.fidelity):
        print("no fidelity tool at %s" % arguments.fidelity)
        return 1

    failures = []
    with tempfile.TemporaryDirectory(prefix="table-output-") as folder:
        converted = []
        for name in NAMES:
            output = os.path.join(folder, name + ".docx")
            result = subprocess.run([arguments.convert, os.path.join(arguments.data, name + ".pdf"), "-o", output],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300, check=False)
            if result.returncode != 0 or not os.path.exists(output):
                failures.append("%s: verdocta-convert ended with %d: %s" %
                                (name, result.returncode, result.stderr.decode(errors="replace")[-300:]))
                continue
            converted.append(name)
            failures += check_python_docx(name, truth_tables(os.path.join(arguments.data, name + ".json")), output)

        printed = os.path.join(folder, "printed")
        os.makedirs(printed)
        print_with_office([os.path.join(folder, name + ".docx") for name in converted], printed)
        for name in converted:
            failures += check_office_words(name, os.path.join(arguments.data, name + ".pdf"),
                                           os.path.join(printed, name + ".pdf"))

        faults = os.path.join(folder, "faults")
        os.makedirs(faults)
        failures += check_cell_faults(arguments.convert, faults)

        if arguments.fidelity:
            failures += check_fidelity(arguments.fidelity, arguments.convert, arguments.data,
                                       os.path.join(folder, "fidelity"))

    for failure in failures:
        print("FAILED  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
