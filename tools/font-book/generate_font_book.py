#!/usr/bin/python3
"""Writes the font book's two property lists.

FontBook.plist: family name -> PostScript name -> face record ("Full name",
"PostScript name", "Word name", "face"), from the hand-kept rows of
families.txt and the name tables of the fonts installed on this machine.
FontBook_Replace.plist: installed font -> the names of the fonts it replaces,
from replacements.txt.

Usage: generate_font_book.py [FONT_FOLDER...] [--output FOLDER]
The fonts default to /usr/share/fonts, the output to
resources/QdPDFParser.bundle of the source tree.
"""

import argparse
import pathlib
import re
import sys

from fontTools.ttLib import TTCollection, TTFont, TTLibError

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_OUTPUT = HERE.parent.parent / "resources" / "QdPDFParser.bundle"

HEADER = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
          b'<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
          b'"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
          b'<plist version="1.0">\n')


class Face:
    def __init__(self, family, style, postscript, full=None):
        self.family = family
        self.style = style
        self.postscript = postscript
        if full is None:
            full = family if style == "Regular" else f"{family} {style}"
        self.full = full
        self.word = f"{family} {style}"

    def record(self):
        # Keys in byte order, as the reader presents them.
        return [("Full name", self.full), ("PostScript name", self.postscript),
                ("Word name", self.word), ("face", self.style)]


def read_rows(path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if line and not line.startswith("#"):
            if " | " not in line:
                sys.exit(f"{path.name}:{number}: no ' | ' in {line!r}")
            yield number, line.split(" | ", 1)


def expand_face(family, entry):
    if entry.startswith("*"):
        base = entry[1:]
        return [Face(family, "Regular", base), Face(family, "Bold", f"{base}-Bold"),
                Face(family, "Italic", f"{base}-Italic"), Face(family, "Bold Italic", f"{base}-BoldItalic")]
    parts = entry.split("=")
    if len(parts) not in (2, 3):
        raise ValueError(entry)
    return [Face(family, *parts)]


def hand_kept_faces():
    faces = []
    seen = set()
    for number, (family, entries) in read_rows(HERE / "families.txt"):
        for entry in entries.split("; "):
            try:
                new_faces = expand_face(family.strip(), entry.strip())
            except (TypeError, ValueError):
                sys.exit(f"families.txt:{number}: bad face {entry!r}")
            for face in new_faces:
                if face.postscript in seen:
                    sys.exit(f"families.txt:{number}: {face.postscript} is listed twice")
                seen.add(face.postscript)
            faces.extend(new_faces)
    return faces


def name_record(font, name_id):
    record = font["name"].getName(name_id, 3, 1, 0x409) or font["name"].getName(name_id, 1, 0, 0)
    return record.toUnicode().strip() if record else None


def installed_faces(folders):
    faces = []
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix.lower() not in (".ttf", ".otf", ".ttc"):
                continue
            try:
                fonts = TTCollection(str(path)).fonts if path.suffix.lower() == ".ttc" else [TTFont(str(path))]
            except (TTLibError, OSError) as error:
                print(f"skipped {path}: {error}", file=sys.stderr)
                continue
            for font in fonts:
                family = name_record(font, 16) or name_record(font, 1)
                style = name_record(font, 17) or name_record(font, 2)
                postscript = name_record(font, 6)
                if family and style and postscript:
                    faces.append(Face(family, style, postscript, name_record(font, 4)))
    return faces


def font_book(faces):
    """The faces by family and PostScript name; a face of this machine whose
    PostScript name the hand-kept rows already have is left out."""
    book = {}
    seen = set()
    for face in faces:
        if face.postscript in seen:
            continue
        seen.add(face.postscript)
        book.setdefault(face.family, {})[face.postscript] = face
    return book


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").encode("utf-8")


def ff_bytes(text):
    """Text with each {FF*n} turned into n bytes of 0xFF."""
    pieces = re.split(r"\{FF\*(\d+)\}", text)
    out = b""
    for index, piece in enumerate(pieces):
        out += b"\xff" * int(piece) if index % 2 else escape(piece)
    return out


def write_font_book(book, path):
    out = [HEADER, b"<dict>\n"]
    for family in sorted(book):
        out += [b"\t<key>", escape(family), b"</key>\n\t<dict>\n"]
        for postscript in sorted(book[family]):
            out += [b"\t\t<key>", escape(postscript), b"</key>\n\t\t<dict>\n"]
            for key, value in book[family][postscript].record():
                out += [b"\t\t\t<key>", escape(key), b"</key>\n\t\t\t<string>", escape(value), b"</string>\n"]
            out.append(b"\t\t</dict>\n")
        out.append(b"\t</dict>\n")
    out.append(b"</dict>\n</plist>\n")
    path.write_bytes(b"".join(out))


def write_replacements(path):
    out = [HEADER, b"<dict>\n"]
    for _, (replacement, names) in read_rows(HERE / "replacements.txt"):
        out += [b"\t<key>", escape(replacement), b"</key>\n\t<array>\n"]
        for name in names.split("; "):
            out += [b"\t\t<string>", ff_bytes(name.strip()), b"</string>\n"]
        out.append(b"\t</array>\n")
    out.append(b"</dict>\n</plist>\n")
    path.write_bytes(b"".join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("fonts", nargs="*", default=["/usr/share/fonts"])
    parser.add_argument("--output", type=pathlib.Path, default=DEFAULT_OUTPUT)
    arguments = parser.parse_args()
    book = font_book(hand_kept_faces() + installed_faces(arguments.fonts))
    arguments.output.mkdir(parents=True, exist_ok=True)
    write_font_book(book, arguments.output / "FontBook.plist")
    write_replacements(arguments.output / "FontBook_Replace.plist")
    print(f"{len(book)} families, {sum(len(faces) for faces in book.values())} faces")


if __name__ == "__main__":
    main()
