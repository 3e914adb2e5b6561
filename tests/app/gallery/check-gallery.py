#!/usr/bin/env python3
"""Runs verdocta-skin-gallery and checks that it drew every picture it
names, each PNG of the printed size, and the sizes that the skin fixes: a
check box is its 16-pixel image, a row is the visible columns (529) by the
row height (53)."""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

EXPECTED = (
    [f"checkbox-{state}" for state in ("unchecked", "checked", "unchecked-hover", "checked-hover",
                                        "unchecked-disabled", "checked-disabled")]
    + [f"row-{state}" for state in ("ready", "converting-45", "success", "failed")]
    + ["menu-app", "menu-row", "menu-row-noimages"]
    + ["combo-format", "combo-format-disabled", "combo-language-open"]
)
FIXED_SIZES = {"checkbox-": (16, 16), "row-": (529, 53)}


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def main():
    gallery = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run([gallery, folder], capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            print(run.stdout, run.stderr, sep="\n")
            return f"verdocta-skin-gallery exited with {run.returncode}"
        printed = {}
        for line in run.stdout.splitlines():
            name, width, height = line.split("\t")
            printed[name] = (int(width), int(height))
        if list(printed) != EXPECTED:
            failures.append(f"pictures {list(printed)}, expected {EXPECTED}")
        for name, size in printed.items():
            path = Path(folder) / f"{name}.png"
            if not path.exists():
                failures.append(f"{name}: no file")
                continue
            if png_size(path) != size:
                failures.append(f"{name}: file is {png_size(path)}, printed {size}")
            for prefix, fixed in FIXED_SIZES.items():
                if name.startswith(prefix) and size != fixed:
                    failures.append(f"{name}: {size}, expected {fixed}")
            if size[0] <= 0 or size[1] <= 0:
                failures.append(f"{name}: empty picture")
    return "\n".join(failures) or None


if __name__ == "__main__":
    sys.exit(main())
