#!/bin/sh
# Regenerates the JPEG 2000 fixtures of the JPX decoder tests: small
# pictures with a smooth gradient, an edge and some noise (fixed seed), and
# their encodings by opj_compress with the options each test needs.
set -eu
cd "$(dirname "$0")"

/usr/bin/python3 - <<'PY'
import random
random.seed(20261213)

def sample(x, y, c, peak):
    value = (x * 7 + y * 5 + c * 60) % (peak + 1)
    if (x // 6 + y // 5) % 2:
        value = peak - value
    return min(peak, max(0, value + random.randint(-3, 3)))

def write(name, magic, width, height, channels, peak):
    with open(name, "wb") as out:
        out.write(b"%s\n%d %d\n%d\n" % (magic, width, height, peak))
        data = bytearray()
        for y in range(height):
            for x in range(width):
                for c in range(channels):
                    v = sample(x, y, c, peak)
                    data += bytes([v >> 8, v & 255]) if peak > 255 else bytes([v])
        out.write(data)

write("grey.pgm", b"P5", 37, 29, 1, 255)
write("rgb.ppm", b"P6", 33, 21, 3, 255)
write("grey16.pgm", b"P5", 19, 17, 1, 65535)
PY

encode() { out=$1; shift; opj_compress "$@" -o "$out" >/dev/null 2>&1 || { echo "opj_compress failed: $out" >&2; exit 1; }; }

# Reversible 5-3: every one decodes to its source exactly.
for order in LRCP RLCP RPCL PCRL CPRL; do
    encode "grey-$order.j2k" -i grey.pgm -p $order -n 4 -b 8,8 -r 40,10,1
done
encode grey-tiles.j2k -i grey.pgm -t 16,12 -n 2 -b 4,4 -p RPCL
encode grey-tileparts.j2k -i grey.pgm -t 20,16 -TP R -n 3 -b 8,8 -r 20,1
encode grey-sop-eph.j2k -i grey.pgm -SOP -EPH -n 3 -b 8,8 -r 30,1
encode grey-reset.j2k -i grey.pgm -M 2 -b 8,8 -r 20,1 -n 3
encode grey-termall.j2k -i grey.pgm -M 4 -b 8,8 -r 20,1 -n 3
encode grey-causal.j2k -i grey.pgm -M 8 -b 8,8 -n 3
encode grey-segmentation.j2k -i grey.pgm -M 32 -b 8,8 -n 3
encode grey-all-styles.j2k -i grey.pgm -M 46 -b 16,8 -p CPRL -r 30,1 -n 3
encode grey-no-levels.j2k -i grey.pgm -n 1 -b 16,16
encode rgb.jp2 -i rgb.ppm -n 3 -b 8,8
encode rgb-no-mct.j2k -i rgb.ppm -mct 0 -p PCRL -b 8,8 -n 3
encode grey16.j2k -i grey16.pgm -n 3 -b 8,8

# Irreversible 9-7: the same picture in every order.
for order in LRCP RLCP RPCL PCRL CPRL; do
    encode "grey-97-$order.j2k" -i grey.pgm -I -p $order -n 3 -b 8,8 -r 12,4
done
encode rgb-97.jp2 -i rgb.ppm -I -n 3 -b 8,8

# Features the decoder refuses.
encode grey-precincts.j2k -i grey.pgm -c '[16,16],[16,16],[16,16]' -n 3
encode grey-bypass.j2k -i grey.pgm -M 1 -n 3

# MuPDF's samples of the irreversible pictures, the reference for the 9-7
# path (the reversible ones are compared with their sources).
/usr/bin/python3 - <<'PY'
import fitz
for name in ("grey-97-LRCP.j2k", "rgb-97.jp2"):
    with open(name.rsplit(".", 1)[0] + ".mupdf", "wb") as out:
        out.write(fitz.Pixmap(name).samples)
PY
