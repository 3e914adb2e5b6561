#!/usr/bin/env python3
"""What expat reads of XML files, for the markup document's tests.

For each path given: a line "== PATH", then one line per element in document
order: its name, a tab, and for an element without child elements its text
(for others nothing), with backslash, tab, CR and LF written as \\\\, \\t, \\r
and \\n. A file that expat refuses gives a line "!! MESSAGE" instead."""

import sys
from xml.parsers import expat


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\r", "\\r").replace("\n", "\\n"))


def elements(path):
    found = []  # [name, text, has children]
    open_elements = []

    def start(name, attributes):
        if open_elements:
            found[open_elements[-1]][2] = True
        open_elements.append(len(found))
        found.append([name, "", False])

    def end(name):
        open_elements.pop()

    def characters(data):
        if open_elements:
            found[open_elements[-1]][1] += data

    parser = expat.ParserCreate()
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = characters
    with open(path, "rb") as source:
        parser.ParseFile(source)
    return ["%s\t%s" % (name, "" if children else escaped(text)) for name, text, children in found]


def main(paths):
    out = sys.stdout.buffer
    for path in paths:
        out.write(("== %s\n" % path).encode("utf-8"))
        try:
            lines = elements(path)
        except expat.ExpatError as error:
            lines = ["!! %s" % error]
        for line in lines:
            out.write((line + "\n").encode("utf-8", "surrogatepass"))


if __name__ == "__main__":
    main(sys.argv[1:])
