#!/usr/bin/env python3
"""Drives the real main window through verdocta-gui-driver and checks what a
user would see: rows, their traces from the moment Convert is pressed, the
messages shown and the results opened. The documents are the ones
verdocta-test-documents writes: one page, four pages, and a long one that
converts for long enough to be cancelled.

usage: check-gui-driver.py DRIVER TEST_DOCUMENTS"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

DRIVER = None
# Name of each document written by verdocta-test-documents: its path and
# its page count.
DOCUMENTS = {}
FAILURES = []


def document(name):
    return DOCUMENTS[name][0]


def page_count(name):
    return DOCUMENTS[name][1]


def check(condition, what):
    if not condition:
        FAILURES.append(what)


def drive(folder, files, *options, threads=None):
    """Runs the driver in fresh XDG folders; answers its records."""
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"):
        path = folder / name.lower()
        path.mkdir(mode=0o700, exist_ok=True)
        environment[name] = str(path)
    if threads is not None:
        settings = folder / "xdg_data_home" / "Orvanta" / "Verdocta"
        settings.mkdir(parents=True, exist_ok=True)
        (settings / "Settings.xml").write_text(
            '<?xml version="1.0" ?>\r\n<Settings>\r\n<isOpenFileAfterConversion>1</isOpenFileAfterConversion>\r\n'
            f"<threadMax_Index>{threads}</threadMax_Index>\r\n</Settings>\r\n")
    out = folder / "out"
    out.mkdir(exist_ok=True)
    run = subprocess.run([DRIVER, "--out", str(out), *options, *map(str, files)], capture_output=True, text=True,
                         env=environment, timeout=600)
    records = [line.split("\t") for line in run.stdout.splitlines()]
    return run.returncode, records, out


def rows_of(records):
    return {int(r[1]): r[2:] for r in records if r[0] == "row"}


def traces_of(records):
    return {int(r[1]): (r[2].split(",") if r[2] else []) for r in records if r[0] == "trace"}


def never_goes_down(trace):
    percents = [int(pair.split("%")[0]) for pair in trace if pair.split("/")[1] not in ("Failed", "Ready!")]
    return all(a <= b for a, b in zip(percents, percents[1:]))


def test_rows_convert_one_after_another(folder):
    files = [folder / "a.pdf", folder / "b.pdf"]
    shutil.copy(document("four.pdf"), files[0])
    shutil.copy(document("one.pdf"), files[1])
    code, records, out = drive(folder, files)
    check(code == 0, f"rows: exit {code}")
    rows, traces = rows_of(records), traces_of(records)
    for index in (0, 1):
        check(rows.get(index, [""] * 6)[4] == "Success", f"row {index} ends {rows.get(index)}")
        trace = traces.get(index, [])
        check(trace[:1] == ["1%/Converting"], f"trace {index} starts {trace[:1]}")
        check(trace[-2:] == ["99%/Saving", "100%/Success"], f"trace {index} ends {trace[-2:]}")
        check(never_goes_down(trace), f"trace {index} goes down: {trace}")
    opened = [r[2] for r in records if r[0] == "open"]
    check(opened == [str(out / "a.docx"), str(out / "b.docx")], f"opened {opened}")
    for path in opened:
        docx = subprocess.run([sys.executable, "-c", "import docx, sys; docx.Document(sys.argv[1])", path])
        check(docx.returncode == 0, f"python-docx cannot open {path}")


def test_range_beyond_the_pages_is_refused(folder):
    long = folder / "long.pdf"
    shutil.copy(document("long.pdf"), long)
    pages = page_count("long.pdf")
    code, records, _ = drive(folder, [long], "--range", f"0={pages + 1}", "--cancel-after", "1", threads=0)
    rows = rows_of(records)
    check(code == 0, f"range {pages + 1}: exit {code}")
    messages = [r for r in records if r[0] == "message" and "page range" in r[2]]
    check(len(messages) == 1 and f'"long.pdf", {pages} Pages' in messages[0][2]
          and f"max page number is {pages}!" in messages[0][2], f"range {pages + 1} messages {messages}")
    check(rows.get(0, [""] * 6)[2] == "All Pages", f"range {pages + 1} row {rows.get(0)}")


def test_range_of_a_middle_row_is_checked_when_its_field_is_left(folder):
    # Typing the folder after the range takes the focus from the range field,
    # which checks the range before Convert is pressed: the row falls back to
    # all pages and the whole list converts.
    files = [folder / "first.pdf", folder / "middle.pdf", folder / "last.pdf"]
    for file, name in zip(files, ("one.pdf", "four.pdf", "one.pdf")):
        shutil.copy(document(name), file)
    code, records, _ = drive(folder, files, "--range", "1=7")
    rows = rows_of(records)
    check(code == 0, f"range 7: exit {code}")
    messages = [r[2] for r in records if r[0] == "message"]
    check(messages == ['"middle.pdf", 4 Pages \\n\\n You may filled in the error page range value, E.g. 1,5,3-12, '
                       "and the max page number is 4!"], f"range 7 messages {messages}")
    check(rows.get(1, [""] * 6)[2] == "All Pages", f"range 7 row {rows.get(1)}")
    check([rows.get(i, [""] * 6)[4] for i in range(3)] == ["Success"] * 3, f"range 7 rows {rows}")


def test_password_opens_the_encrypted_copy(folder):
    encrypted = folder / "locked.pdf"
    subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", str(document("four.pdf")), str(encrypted)],
                   check=True)
    code, records, _ = drive(folder, [encrypted], "--password", "user")
    rows = rows_of(records)
    check(code == 0 and rows.get(0, [""] * 6)[1] == "4", f"password: exit {code}, rows {rows}")
    check(rows.get(0, [""] * 6)[4] == "Success", f"password row {rows.get(0)}")


def test_cancel_fails_the_row_and_keeps_the_next(folder):
    files = [folder / "long.pdf", folder / "next.pdf"]
    shutil.copy(document("long.pdf"), files[0])
    shutil.copy(document("one.pdf"), files[1])
    code, records, out = drive(folder, files, "--cancel-after", "1", threads=0)
    rows, traces = rows_of(records), traces_of(records)
    check(code == 0, f"cancel: exit {code}")
    check(traces.get(0, [])[-2:] == ["10%/Canceling", "0%/Failed"], f"cancel trace {traces.get(0)}")
    check(rows.get(1, [""] * 6)[4] == "Ready!", f"cancel next row {rows.get(1)}")
    check(list(out.iterdir()) == [], f"cancel left {list(out.iterdir())}")


def write_documents(tool, folder):
    written = subprocess.run([tool, str(folder)], capture_output=True, text=True, check=True)
    for line in written.stdout.splitlines():
        name, pages = line.split("\t")
        DOCUMENTS[name] = (folder / name, int(pages))


def main():
    global DRIVER
    DRIVER = sys.argv[1]
    with tempfile.TemporaryDirectory() as documents:
        write_documents(sys.argv[2], Path(documents))
        for test in (test_rows_convert_one_after_another, test_range_beyond_the_pages_is_refused,
                     test_range_of_a_middle_row_is_checked_when_its_field_is_left,
                     test_password_opens_the_encrypted_copy, test_cancel_fails_the_row_and_keeps_the_next):
            with tempfile.TemporaryDirectory() as folder:
                before = len(FAILURES)
                test(Path(folder))
                print(f"{test.__name__}: {'ok' if len(FAILURES) == before else 'FAILED'}")
    for failure in FAILURES:
        print(failure)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
