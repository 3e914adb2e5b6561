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
write("grey-large.pgm", b"P5", 72, 64, 1, 255)
PY

encode() { out=$1; shift; opj_compress "$@" -o "$out" >/dev/null 2>&1 || { echo "opj_compress failed: $out" >&2; exit 1; }; }

# The samples opj_decompress gives for a codestream, as the decoder delivers
# them (pixel by pixel, 16-bit ones high byte first): the reference of the
# lossy pictures.
reference() {
    opj_decompress -i "$1" -o "$1.pnm" >/dev/null 2>&1 || { echo "opj_decompress failed: $1" >&2; exit 1; }
    /usr/bin/python3 - "$1.pnm" "${1%.*}.opj" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
at, fields = 0, 0
while fields < 4:
    while data[at:at + 1].isspace(): at += 1
    if data[at:at + 1] == b"#":
        at = data.index(b"\n", at)
        continue
    while not data[at:at + 1].isspace(): at += 1
    fields += 1
open(sys.argv[2], "wb").write(data[at + 1:])
PY
    rm "$1.pnm"
}

# A lossless codestream whose decoding by opj_decompress is not its source
# would make a wrong reference.
lossless() {
    out=$1; source=$2; shift 2
    encode "$out" -i "$source" "$@"
    opj_decompress -i "$out" -o "$out.pnm" >/dev/null 2>&1
    /usr/bin/python3 - "$out.pnm" "$source" <<'PY' || { echo "not lossless: $out" >&2; exit 1; }
import sys
a, b = (open(name, "rb").read() for name in sys.argv[1:])
sys.exit(0 if a.endswith(b[-len(b.split(maxsplit=4)[4]):]) else 1)
PY
    rm "$out.pnm"
}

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
# 16-bit samples take the 9-7 transform's fixed point with fewer fractional
# bits.
encode grey16-97.j2k -i grey16.pgm -I -n 3 -b 8,8
reference grey16-97.j2k

# Precinct partitions: of 64 and 32 samples over a larger picture, uneven
# ones, in every order, with layers and sub-sampled components.
lossless grey-precincts.j2k grey.pgm -c '[16,16],[16,16],[16,16]' -n 3
lossless precincts-64-32.j2k grey-large.pgm -c '[64,64],[32,32]' -n 4 -b 16,16 -r 20,5,1 -p PCRL
encode precincts-64-32-lossy.j2k -i grey-large.pgm -c '[64,64],[32,32]' -n 4 -b 16,16 -r 30,8 -p RPCL
reference precincts-64-32-lossy.j2k
for order in LRCP RLCP RPCL PCRL CPRL; do
    lossless "precincts-uneven-$order.j2k" grey.pgm -c '[32,8],[8,32],[16,4]' -n 4 -b 8,4 -r 10,1 -p $order
done
lossless precincts-subsampled.j2k rgb.ppm -c '[8,8],[4,4]' -n 3 -b 4,4 -s 2,1 -p CPRL
encode precincts-97.j2k -i rgb.ppm -I -c '[16,8],[8,16]' -n 3 -b 8,4 -r 12,4 -p PCRL
reference precincts-97.j2k

# Selective arithmetic coding bypass alone, with layers that cut its raw
# segments, and with the other code-block styles.
lossless grey-bypass.j2k grey.pgm -M 1 -n 3
lossless bypass-layers.j2k grey.pgm -M 1 -n 3 -b 8,8 -r 40,10,3,1
lossless bypass-reset.j2k grey.pgm -M 3 -n 3 -b 8,8 -r 20,1
lossless bypass-termall.j2k grey.pgm -M 5 -n 3 -b 8,8 -r 20,1
lossless bypass-causal.j2k grey.pgm -M 9 -n 3 -b 8,8
lossless bypass-predictable.j2k grey.pgm -M 17 -n 3 -b 8,8 -r 20,1
lossless bypass-segmentation.j2k grey.pgm -M 33 -n 3 -b 8,8
lossless bypass-all-styles.j2k rgb.ppm -M 63 -n 3 -b 16,8 -r 30,5,1 -p RLCP
encode bypass-97.j2k -i grey.pgm -I -M 1 -n 3 -b 8,8 -r 20,6,2.5
reference bypass-97.j2k

# A progression order change in the tile header (opj_compress writes
# correct ones for the first tile only; the tests build the others).
lossless poc.j2k rgb.ppm -n 3 -b 8,8 -r 20,5,1 -POC T1=0,0,3,3,3,CPRL

# Tiles, tile-parts, layers, precincts and bypass together.
lossless tiles-layers.j2k rgb.ppm -t 16,12 -TP R -n 3 -b 8,8 -c '[16,16],[8,8]' -M 1 -r 20,5,1 -p RPCL
encode tiles-layers-97.j2k -i rgb.ppm -I -t 16,12 -n 3 -b 8,8 -c '[8,8]' -M 3 -r 12,4
reference tiles-layers-97.j2k

# Packets with SOP and EPH markers, which the tests move into PPM and PPT
# marker segments or put in other orders.
lossless packets-tiles.j2k rgb.ppm -SOP -EPH -t 16,12 -TP R -n 3 -b 8,8 -c '[16,16],[8,8]' -r 20,5,1
lossless packets-lrcp.j2k rgb.ppm -SOP -EPH -n 3 -b 8,8 -r 20,5,1 -p LRCP

# Regions of interest: every coefficient of the component shifted up.
# opj_decompress decodes the one with bypass wrongly: its reference is its
# source.
lossless roi.j2k grey.pgm -ROI c=0,U=5 -n 3 -b 8,8 -r 20,1
encode roi-bypass.j2k -i grey.pgm -ROI c=0,U=5 -M 1 -n 3 -b 8,8

# MuPDF's samples of the irreversible pictures, the reference for the 9-7
# path (the reversible ones are compared with their sources).
/usr/bin/python3 - <<'PY'
import fitz
for name in ("grey-97-LRCP.j2k", "rgb-97.jp2"):
    with open(name.rsplit(".", 1)[0] + ".mupdf", "wb") as out:
        out.write(fitz.Pixmap(name).samples)
PY
