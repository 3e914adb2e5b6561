#!/usr/bin/python3
"""Writes the ruled tables whose layout is known, and their truth.

    make-tables.py [--pdf] [FOLDER]

Writes NAME.docx and NAME.json into FOLDER (this script's folder by
default) for every document below, and with --pdf prints each .docx to
NAME.pdf with LibreOffice (a profile of its own in a temporary folder).
The committed .pdf files are what the tests read, so that a change of
LibreOffice's layout does not change them; run this again only to change
the documents.

Each table starts a page of its own unless it is nested or sits beside
text on the page of the table before it. The truth of a document
(NAME.json) lists per page the ruled tables on it:

    {"file": "NAME.pdf", "pages": [{"page": 1, "tables": [
        {"rows": R, "cols": C, "cells": [["A1", "B1"], ...],
         "merged": [[ROW, COL, ROWSPAN, COLSPAN], ...],
         "parent": null or {"table": INDEX ON THE PAGE, "row": R, "col": C},
         "what": "a short description"}]}]}

Rows and columns count grid cells: a merged cell covers a block of grid
cells, its text stands in the block's top-left grid cell (the text is
short and set top left) and the other grid cells of the block are empty.
"merged" names the blocks for the step that will make merged cells; the
detector lists grid cells with spans of 1. Cell texts are a few words,
distinct on the page, so that a text landing in the wrong cell shows.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

import docx
from docx.enum.table import WD_TABLE_ALIGNMENT
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

BODY = ("Ruled tables sit among running text in most reports. This paragraph is the body text that a table "
        "stands beside: it wraps round the table and must stay page text, never a cell's. ")


def cell_name(row, col, prefix=""):
    return f"{prefix}{chr(65 + col)}{row + 1}"


def set_borders(table, style="single", eighths=4, colour="000000", space=0):
    """Every outer and inner border of the table: style, width in eighths of a point."""
    properties = table._tbl.tblPr
    borders = OxmlElement("w:tblBorders")
    for side in ("top", "left", "bottom", "right", "insideH", "insideV"):
        border = OxmlElement(f"w:{side}")
        border.set(qn("w:val"), style)
        border.set(qn("w:sz"), str(eighths))
        border.set(qn("w:space"), str(space))
        border.set(qn("w:color"), colour)
        borders.append(border)
    for old in properties.findall(qn("w:tblBorders")):
        properties.remove(old)
    properties.append(borders)


def shade(cell, fill):
    properties = cell._tc.get_or_add_tcPr()
    shading = OxmlElement("w:shd")
    shading.set(qn("w:val"), "clear")
    shading.set(qn("w:color"), "auto")
    shading.set(qn("w:fill"), fill)
    properties.append(shading)


def indent(table, points):
    properties = table._tbl.tblPr
    value = OxmlElement("w:tblInd")
    value.set(qn("w:w"), str(int(points * 20)))
    value.set(qn("w:type"), "dxa")
    properties.append(value)


def float_left(table):
    """A table floating at the left margin, text wrapping on its right."""
    properties = table._tbl.tblPr
    position = OxmlElement("w:tblpPr")
    position.set(qn("w:leftFromText"), "0")
    position.set(qn("w:rightFromText"), str(int(18 * 20)))
    position.set(qn("w:vertAnchor"), "text")
    position.set(qn("w:horzAnchor"), "margin")
    position.set(qn("w:tblpY"), "1")
    properties.append(position)
    overlap = OxmlElement("w:tblOverlap")
    overlap.set(qn("w:val"), "never")
    properties.append(overlap)


class Document:
    def __init__(self, name):
        self.name = name
        self.document = docx.Document()
        section = self.document.sections[0]
        section.page_width, section.page_height = Pt(612), Pt(792)
        section.left_margin = section.right_margin = Pt(72)
        section.top_margin = section.bottom_margin = Pt(72)
        style = self.document.styles["Normal"]
        style.font.name = "Arial"
        style.font.size = Pt(10)
        style.paragraph_format.space_after = Pt(0)
        self.pages = []

    def new_page(self):
        if self.pages:
            self.document.add_page_break()
        self.pages.append({"page": len(self.pages) + 1, "tables": []})

    def paragraph(self, text):
        self.document.add_paragraph(text)

    def table(self, rows, cols, what, width=None, prefix="", empty=(), merges=(), container=None,
              parent=None, style="single", eighths=4):
        """A table of rows x cols grid cells named A1, B1, ... (with the prefix); the cells
        in `empty` hold no text; `merges` lists (row, col, rowspan, colspan) blocks."""
        container = container or self.document
        table = container.add_table(rows=rows, cols=cols)
        table.alignment = WD_TABLE_ALIGNMENT.LEFT
        set_borders(table, style, eighths)
        width = width or min(468, 60 * cols)
        for column in table.columns:
            column.width = Pt(width / cols)
        texts = [["" for _ in range(cols)] for _ in range(rows)]
        covered = set()
        for row, col, rowspan, colspan in merges:
            for r in range(row, row + rowspan):
                for c in range(col, col + colspan):
                    if (r, c) != (row, col):
                        covered.add((r, c))
        for r in range(rows):
            for c in range(cols):
                cell = table.cell(r, c)
                cell.width = Pt(width / cols)
                if (r, c) in covered or (r, c) in empty:
                    continue
                texts[r][c] = cell_name(r, c, prefix)
                cell.paragraphs[0].text = texts[r][c]
        for row, col, rowspan, colspan in merges:
            table.cell(row, col).merge(table.cell(row + rowspan - 1, col + colspan - 1))
            # python-docx joins the merged cells' paragraphs: keep the first text only.
            merged = table.cell(row, col)
            for paragraph in merged.paragraphs[1:]:
                paragraph._p.getparent().remove(paragraph._p)
            merged.paragraphs[0].text = texts[row][col]
        truth = {"rows": rows, "cols": cols, "cells": texts, "merged": [list(m) for m in merges],
                 "parent": parent, "what": what}
        self.pages[-1]["tables"].append(truth)
        return table

    def save(self, folder):
        self.document.save(os.path.join(folder, self.name + ".docx"))
        with open(os.path.join(folder, self.name + ".json"), "w") as out:
            json.dump({"file": self.name + ".pdf", "pages": self.pages}, out, indent=1)
            out.write("\n")


def grids():
    doc = Document("grids")
    for rows, cols in ((1, 2), (2, 2), (3, 4), (5, 3), (8, 6), (12, 8)):
        doc.new_page()
        doc.paragraph(f"A plain grid of {rows} by {cols} cells.")
        doc.table(rows, cols, f"{rows}x{cols} grid")
        doc.paragraph("Text after the table.")
    return doc


def merged():
    doc = Document("merged")
    doc.new_page()
    doc.paragraph("A heading cell over three columns.")
    doc.table(4, 3, "first row merged across", merges=[(0, 0, 1, 3)])
    doc.new_page()
    doc.paragraph("A first column merged down.")
    doc.table(5, 4, "column merged down", merges=[(1, 0, 2, 1), (3, 0, 2, 1)])
    doc.new_page()
    doc.paragraph("A block of two by two merged cells.")
    doc.table(5, 5, "2x2 block merged", merges=[(1, 1, 2, 2)])
    return doc


def styles():
    doc = Document("styles")
    doc.new_page()
    doc.paragraph("Shaded header row and a shaded column.")
    table = doc.table(4, 4, "shaded cells")
    for c in range(4):
        shade(table.cell(0, c), "C0C0C0")
    for r in range(1, 4):
        shade(table.cell(r, 0), "DDEEFF")
    for what, style, eighths in (("hairline borders", "single", 2), ("wide borders", "single", 12),
                                 ("thick borders", "thick", 24), ("double borders", "double", 4),
                                 ("dashed borders", "dashed", 6)):
        doc.new_page()
        doc.paragraph(f"A table with {what}.")
        doc.table(3, 3, what, style=style, eighths=eighths)
    return doc


def layouts():
    doc = Document("layouts")
    doc.new_page()
    doc.paragraph("A table with a table nested in one of its cells.")
    outer = doc.table(3, 3, "outer table", width=450)
    host = outer.cell(1, 1)
    host.add_paragraph("")
    doc.table(2, 2, "nested table", width=90, prefix="n", container=host,
              parent={"table": 0, "row": 1, "col": 1})
    indent(host.tables[0], 20)
    host.add_paragraph("")
    doc.new_page()
    doc.paragraph("Empty cells: a table of which half the cells are empty.")
    doc.table(4, 4, "empty cells", empty=[(0, 1), (1, 0), (1, 3), (2, 2), (3, 1), (3, 3), (2, 0), (0, 3)])
    doc.new_page()
    doc.paragraph("A narrow table with the body text wrapping round it.")
    table = doc.table(4, 2, "table beside body text", width=150)
    float_left(table)
    for _ in range(3):
        doc.paragraph(BODY * 3)
    return doc


def print_pdf(folder, names):
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
                        "--outdir", folder] + [os.path.join(folder, name + ".docx") for name in names],
                       check=True, stdout=subprocess.DEVNULL, timeout=300)


def main():
    args = [a for a in sys.argv[1:] if a != "--pdf"]
    folder = args[0] if args else os.path.dirname(os.path.abspath(__file__))
    documents = [grids(), merged(), styles(), layouts()]
    for document in documents:
        document.save(folder)
    if "--pdf" in sys.argv[1:]:
        if not shutil.which("soffice"):
            sys.exit("LibreOffice (soffice) is missing")
        print_pdf(folder, [document.name for document in documents])


if __name__ == "__main__":
    main()
