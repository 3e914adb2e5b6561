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
  table qd-inspect reports (the row counts agree as multisets).

A file that does not convert is left to the conversion tests and only
counted. Exit status 0 when every check holds, 1 when one fails, 77
(skipped) without the corpus.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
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
    """(rows, parent) of every table line."""
    tables = []
    for line in output.splitlines():
        fields = line.split("\t")
        if fields[0] == "table" and len(fields) >= 10:
            tables.append((int(fields[8]), int(fields[3])))
    return tables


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
    grid = tbl.find(W + "tblGrid")
    columns = len(grid.findall(W + "gridCol")) if grid is not None else 0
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
    return faults, len(tables)


# The text.

def text_faults(path, inspected):
    lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    rules = [k for k, line in enumerate(lines) if line == RULE]
    if len(rules) != 2 * len(inspected):
        return ["%d dash rules for %d tables" % (len(rules), len(inspected))]
    if any(parent for _, parent in inspected):
        return []
    blocks = sorted(rules[k + 1] - rules[k] - 1 for k in range(0, len(rules), 2))
    rows = sorted(rows for rows, _ in inspected)
    if blocks != rows:
        return ["lines between the rules %s for rows %s" % (blocks, rows)]
    return []


def inspect_file(arguments, name, pages):
    """(name, pages, the tables qd-inspect reports, or None when it failed:
    its own corpus test reports that)."""
    code, output = run([arguments.inspect, "tables", os.path.join(arguments.corpus, name), "1-%d" % pages])
    return name, pages, inspected_tables(output) if code in (0, 1) else None


def check_file(arguments, name, pages, inspected, folder):
    """(name, status, faults, w:tbl count)."""
    source = os.path.join(arguments.corpus, name)
    page_range = "1-%d" % pages
    stem = os.path.join(folder, name.replace("/", "_"))
    faults = []
    code, _ = run([arguments.convert, source, "-p", page_range, "-o", stem + ".docx"])
    if code != 0 or not os.path.exists(stem + ".docx"):
        return name, "not converted (%s)" % code, [], 0
    found, count = docx_faults(stem + ".docx", inspected)
    faults += ["docx: " + f for f in found]
    code, _ = run([arguments.convert, source, "-p", page_range, "-f", "txt", "-o", stem + ".txt"])
    if code != 0 or not os.path.exists(stem + ".txt"):
        faults.append("text: verdocta-convert ended with %s" % code)
    else:
        faults += ["text: " + f for f in text_faults(stem + ".txt", inspected)]
    return name, "checked", faults, count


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
                name, status, faults, count = result.result()
                statuses[status.split(" ")[0]] += 1
                tables += count
                print("%-9s %s: %d w:tbl%s" % ("FAILED" if faults else status.split(" ")[0], name, count,
                                               "" if status == "checked" else " (" + status + ")"))
                failures += ["%s: %s" % (name, fault) for fault in faults]
    print("%d files inspected, %d converted: %s; %d tables written" % (len(files), len(chosen), dict(statuses),
                                                                          tables))
    for failure in failures:
        print("FAILED  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
