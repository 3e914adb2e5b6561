#!/usr/bin/python3
"""The tables of converted corpus files, as written.

The first PAGES pages of every corpus file that the reference reader opens
without a password go through qd-inspect tables. Those where it reports a
table, those with tables counted by hand (tests/data/tables/corpus/
tables.json), every file of samples/ and every STRIDE-th of pdfjs/ then go
through verdocta-convert as .docx and as text, and:

- in word/document.xml (the fallback copies of alternate content left out)
  every w:tbl has a w:tr, the gridSpan values of each row add up to the
  table's w:gridCol count, and a continuing vMerge lies under a cell of the
  row above that starts in the same grid column with the same span and
  starts or continues the merge;
- the w:tbl count equals the number of tables, nested ones included, that
  qd-inspect tables reports;
- in the text every table stands between two rules of 36 em dashes: twice
  as many rules as tables, and where no table nests in another, the rules
  pair up in order and the lines between each pair are one per row of a
  table qd-inspect reports (the row counts agree as multisets);
- the text of each cell of each w:tbl against MuPDF's words whose middle
  lies in the box qd-inspect reports for that cell (outside the tables
  nested in it), read in lines from the top, each from the left: per table
  the word F1 (words as the shared fidelity tool cuts them) must be 1.0 and
  the order (the ratio of the two word sequences, cell after cell) at least
  0.92, except for the tables listed in KNOWN_LOW with the reason; a listed
  table that reaches both fails too, so that the list stays true. Each
  w:tbl is matched to the table qd-inspect reports of the same rows and
  columns that scores best.

A file that does not convert is left to the conversion tests and only
counted. Exit status 0 when every check holds, 1 when one fails, 77
(skipped) without the corpus.
"""
import argparse
import collections
import concurrent.futures
import difflib
import json
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "tables"))
from table_cells import W, grid_cells  # noqa: E402

SKIP = 77
STRIDE = 12
PAGES = 10
TIME_LIMIT = 180
RULE = "\u2014" * 36
MC_FALLBACK = "{http://schemas.openxmlformats.org/markup-compatibility/2006}Fallback"
LEAST_ORDER = 0.92
# (file, page, table number on the page as qd-inspect prints it): why its
# cells cannot match MuPDF's words.
BROKEN_FONT = "a broken font: MuPDF reads words of unknown characters the page's text lacks"
INSTALLED_GLYPH_ORDER = ("a Windows face the file does not carry, shown by glyph ids: the converter names the "
                         "glyphs by the face's standard order, MuPDF reads replacement characters")
TURNED_BESIDE_ACROSS = ("a label turned up rows whose first cells merge, beside their headings set across: it stays "
                        "a turned text box of the page over the merged cell")
KNOWN_LOW = {
    ("pdfjs/160F-2019.pdf", 1, 2): TURNED_BESIDE_ACROSS,
    ("pdfjs/issue6127.pdf", 1, 1): BROKEN_FONT,
    ("pdfjs/issue6127.pdf", 1, 2): INSTALLED_GLYPH_ORDER,
    ("pdfjs/issue6127.pdf", 1, 3): BROKEN_FONT,
    ("pdfjs/issue6127.pdf", 2, 1): BROKEN_FONT,
    ("pdfjs/issue6127.pdf", 2, 2): INSTALLED_GLYPH_ORDER,
    ("pdfjs/issue6127.pdf", 2, 3): BROKEN_FONT,
}


def readable_files(corpus):
    """name -> page count of the files the reference reader opens without a
    password."""
    files = {}
    for row in open(os.path.join(corpus, "MANIFEST.tsv")).read().splitlines()[1:]:
        name, _size, pages, needs_password, opens = row.split("\t")
        if needs_password == "0" and opens == "1" and int(pages) > 0:
            files[name] = int(pages)
    return files


def sampled_files(files, tables_json):
    """The files converted whether or not qd-inspect finds tables in them."""
    with_tables = [d["file"] for d in json.load(open(tables_json))["documents"]]
    pdfjs = sorted(name for name in files if name.startswith("pdfjs/"))
    return set(with_tables + [name for name in files if name.startswith("samples/")] + pdfjs[::STRIDE])


def run(command):
    try:
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT,
                                check=False)
        return result.returncode, result.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "timeout", ""


# What qd-inspect tables reports.

def inspected_tables(output):
    """Every table line as a dict: page, id, parent, rows, cols and its cells
    (row, col, box as x, y, width, height)."""
    tables = {}
    for line in output.splitlines():
        fields = line.split("\t")
        if fields[0] == "table" and len(fields) >= 10:
            tables[(int(fields[1]), int(fields[2]))] = dict(
                page=int(fields[1]), id=int(fields[2]), parent=int(fields[3]), rows=int(fields[8]),
                cols=int(fields[9]), box=[float(v) for v in fields[4:8]], cells=[])
        elif fields[0] == "cell" and len(fields) >= 15 and (int(fields[1]), int(fields[2])) in tables:
            tables[(int(fields[1]), int(fields[2]))]["cells"].append(
                dict(row=int(fields[3]), col=int(fields[4]), box=[float(v) for v in fields[7:11]]))
    return list(tables.values())


# The .docx.

def without_fallbacks(root):
    for parent in list(root.iter()):
        for child in list(parent):
            if child.tag == MC_FALLBACK:
                parent.remove(child)
    return root


def table_faults(tbl, number):
    """What is wrong with the w:tbl, numbered in document order."""
    faults = []
    rows = tbl.findall(W + "tr")
    if not rows:
        return ["w:tbl %d has no w:tr" % number]
    columns = grid_columns(tbl)
    above = []
    for r, tr in enumerate(rows):
        cells = [cell[:3] for cell in grid_cells(tr)]
        spans = sum(span for _, span, _ in cells)
        if spans != columns:
            faults.append("w:tbl %d row %d: spans add up to %d for %d w:gridCol" % (number, r, spans, columns))
        for column, span, merge in cells:
            if merge != "continue":
                continue
            if not any(c == column and s == span and m in ("restart", "continue") for c, s, m in above):
                faults.append("w:tbl %d row %d: vMerge continues at grid column %d (span %d) under no merge"
                              % (number, r, column, span))
        above = cells
    return faults


def docx_faults(path, inspected):
    root = without_fallbacks(ET.fromstring(zipfile.ZipFile(path).read("word/document.xml")))
    tables = list(root.iter(W + "tbl"))
    faults = []
    for number, tbl in enumerate(tables):
        faults += table_faults(tbl, number)
    if len(tables) != len(inspected):
        faults.append("%d w:tbl for %d tables that qd-inspect reports" % (len(tables), len(inspected)))
    return faults, tables


# The cells' text against MuPDF's words.

def norm_words(text):
    return re.findall(r"\w+", unicodedata.normalize("NFKC", text).lower())


def own_text(element):
    """The text of a cell without that of the tables nested in it."""
    out = []

    def walk(node):
        for child in node:
            if child.tag == W + "tbl":
                continue
            if child.tag == W + "t" and child.text:
                out.append(child.text)
            elif child.tag in (W + "tab", W + "br", W + "cr", W + "p"):
                out.append(" ")
            walk(child)
    walk(element)
    return " ".join("".join(out).split())


def grid_columns(tbl):
    grid = tbl.find(W + "tblGrid")
    return len(grid.findall(W + "gridCol")) if grid is not None else 0


def grid_texts(tbl):
    """(row, first grid column) -> text of every w:tc that starts a cell."""
    texts = {}
    for r, tr in enumerate(tbl.findall(W + "tr")):
        for column, _span, merge, tc in grid_cells(tr):
            if merge != "continue":
                texts[(r, column)] = own_text(tc)
    return len(tbl.findall(W + "tr")), texts


def page_words(document, number):
    """MuPDF's words of the page in its turned space: (x middle, y middle,
    top, bottom, word)."""
    import fitz
    page = document[number - 1]
    words = []
    for x0, y0, x1, y1, word, *_ in page.get_text("words"):
        box = fitz.Rect(x0, y0, x1, y1) * page.rotation_matrix
        words.append(((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, box.y0, box.y1, word))
    return words


def reading_order(words):
    """Lines from the top, a word joining the first line whose first word's
    height holds its middle; each line from the left."""
    lines = []
    for word in sorted(words, key=lambda w: w[1]):
        line = next((line for line in lines if line[0][2] <= word[1] <= line[0][3]), None)
        if line is None:
            lines.append([word])
        else:
            line.append(word)
    return [word[4] for line in lines for word in sorted(line, key=lambda w: w[0])]


def inside(box, x, y):
    return box[0] <= x <= box[0] + box[2] and box[1] <= y <= box[1] + box[3]


def cell_scores(table, texts, words, nested):
    """Word F1 and order of the table's cells, and the cells whose text
    differs from MuPDF's."""
    expected, found, common, differing = [], [], 0, []
    for cell in sorted(table["cells"], key=lambda c: (c["row"], c["col"])):
        held = [w for w in words
                if inside(cell["box"], w[0], w[1]) and not any(inside(box, w[0], w[1]) for box in nested)]
        want = " ".join(reading_order(held))
        got = texts.get((cell["row"], cell["col"]), "")
        a, b = norm_words(want), norm_words(got)
        expected += a
        found += b
        common += sum((collections.Counter(a) & collections.Counter(b)).values())
        if a != b:
            differing.append("row %d col %d: %r for %r" % (cell["row"], cell["col"], got, want))
    if not expected and not found:
        f1 = 1.0
    elif common == 0:
        f1 = 0.0
    else:
        precision, recall = common / len(found), common / len(expected)
        f1 = 2 * precision * recall / (precision + recall)
    order = difflib.SequenceMatcher(None, expected, found, autojunk=False).ratio() if expected or found else 1.0
    return f1, order, len(expected), differing


def cell_text_results(name, source, inspected, tables):
    """(line to print, fault or None) per table qd-inspect reports."""
    import fitz
    results = []
    unmatched = [grid_texts(tbl) + (tbl,) for tbl in tables]
    with fitz.open(source) as document:
        words = {}
        for table in inspected:
            if table["page"] not in words:
                words[table["page"]] = page_words(document, table["page"])
            nested = [t["box"] for t in inspected if t["page"] == table["page"] and t["parent"] == table["id"]]
            candidates = [(cell_scores(table, texts, words[table["page"]], nested), k)
                          for k, (rows, texts, tbl) in enumerate(unmatched)
                          if rows == table["rows"] and grid_columns(tbl) == table["cols"]]
            label = "%s page %d table %d (%d x %d)" % (name, table["page"], table["id"], table["rows"],
                                                       table["cols"])
            if not candidates:
                results.append(("cells   %s: no w:tbl of its shape" % label, "%s: no w:tbl of its shape" % label))
                continue
            (f1, order, count, differing), k = max(candidates, key=lambda c: c[0][:2])
            unmatched.pop(k)
            known = KNOWN_LOW.get((name, table["page"], table["id"]))
            low = f1 < 1.0 or order < LEAST_ORDER
            line = "cells   %s: word F1 %.3f, order %.3f (%d words)%s" % (
                label, f1, order, count, "; known low: " + known if known else "")
            line += "".join("\n          " + text for text in differing[:3]) if low else ""
            fault = None
            if low and not known:
                fault = "%s: word F1 %.3f, order %.3f; %s" % (label, f1, order, "; ".join(differing[:3]))
            elif known and not low:
                fault = "%s is listed as known low but scores F1 %.3f, order %.3f" % (label, f1, order)
            results.append((line, fault))
    return results


# The text.

def text_faults(path, inspected):
    lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    rules = [k for k, line in enumerate(lines) if line == RULE]
    if len(rules) != 2 * len(inspected):
        return ["%d dash rules for %d tables" % (len(rules), len(inspected))]
    if any(table["parent"] for table in inspected):
        return []
    blocks = sorted(rules[k + 1] - rules[k] - 1 for k in range(0, len(rules), 2))
    rows = sorted(table["rows"] for table in inspected)
    if blocks != rows:
        return ["lines between the rules %s for rows %s" % (blocks, rows)]
    return []


def inspect_file(arguments, name, pages):
    """(name, pages, the tables qd-inspect reports, or None when it failed:
    its own corpus test reports that)."""
    code, output = run([arguments.inspect, "tables", os.path.join(arguments.corpus, name), "1-%d" % pages])
    return name, pages, inspected_tables(output) if code in (0, 1) else None


def check_file(arguments, name, pages, inspected, folder):
    """(name, status, faults, w:tbl count, lines of the cells' scores)."""
    source = os.path.join(arguments.corpus, name)
    page_range = "1-%d" % pages
    stem = os.path.join(folder, name.replace("/", "_"))
    faults = []
    code, _ = run([arguments.convert, source, "-p", page_range, "-o", stem + ".docx"])
    if code != 0 or not os.path.exists(stem + ".docx"):
        return name, "not converted (%s)" % code, [], 0, []
    found, tables = docx_faults(stem + ".docx", inspected)
    faults += ["docx: " + f for f in found]
    scores = cell_text_results(name, source, inspected, tables) if arguments.words else []
    faults += ["cells: " + fault for _, fault in scores if fault]
    code, _ = run([arguments.convert, source, "-p", page_range, "-f", "txt", "-o", stem + ".txt"])
    if code != 0 or not os.path.exists(stem + ".txt"):
        faults.append("text: verdocta-convert ended with %s" % code)
    else:
        faults += ["text: " + f for f in text_faults(stem + ".txt", inspected)]
    return name, "checked", faults, len(tables), [line for line, _ in scores]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--inspect", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--tables", required=True, help="tests/data/tables/corpus/tables.json")
    parser.add_argument("--jobs", type=int, default=3)
    arguments = parser.parse_args()
    arguments.corpus = os.path.abspath(arguments.corpus)
    if not os.path.exists(os.path.join(arguments.corpus, "MANIFEST.tsv")):
        print("skipped: no corpus folder (with its MANIFEST.tsv) at %s" % arguments.corpus)
        return SKIP

    try:
        import fitz  # noqa: F401
        arguments.words = True
    except ImportError:
        print("the cells' words are not compared: MuPDF's binding (python3-fitz) is missing")
        arguments.words = False
    files = readable_files(arguments.corpus)
    sampled = sampled_files(files, arguments.tables)
    failures = []
    statuses = collections.Counter()
    tables = 0
    with tempfile.TemporaryDirectory(prefix="corpus-tables-") as folder:
        with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
            inspections = [pool.submit(inspect_file, arguments, name, min(pages, PAGES))
                           for name, pages in sorted(files.items())]
            chosen = []
            for inspection in inspections:
                name, pages, inspected = inspection.result()
                if inspected is None:
                    statuses["not inspected"] += 1
                elif inspected or name in sampled:
                    chosen.append((name, pages, inspected))
            results = [pool.submit(check_file, arguments, *item, folder) for item in chosen]
            for result in results:
                name, status, faults, count, score_lines = result.result()
                statuses[status.split(" ")[0]] += 1
                tables += count
                print("%-9s %s: %d w:tbl%s" % ("FAILED" if faults else status.split(" ")[0], name, count,
                                               "" if status == "checked" else " (" + status + ")"))
                for line in score_lines:
                    print(line)
                failures += ["%s: %s" % (name, fault) for fault in faults]
    print("%d files inspected, %d converted: %s; %d tables written" % (len(files), len(chosen), dict(statuses),
                                                                          tables))
    for failure in failures:
        print("FAILED  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
