#!/usr/bin/python3
# Makes the JPEG fixtures of the DCT decoder tests and MuPDF's samples for
# them. Run once from this folder; the outputs are committed, so the tests
# need neither the codec tools nor MuPDF.
#
#   picture.ppm         a 70 x 50 synthetic picture (gradients, edges, noise),
#                       removed at the end
#   <kind>.jpg          cjpeg's baseline JPEG (grey, 444, 420, 422)
#   <kind>-progressive.jpg, <kind>-optimize.jpg, <kind>-restart.jpg,
#   <kind>-separate.jpg jpegtran's lossless rewrites of <kind>.jpg, the last
#                       a sequential JPEG with one scan per component
#   <kind>.samples      MuPDF's decoded samples of <kind>.jpg, row by row
#   grey-arithmetic.jpg an arithmetic-coded JPEG, which the decoder refuses
import math
import os
import random
import subprocess

import fitz

WIDTH, HEIGHT = 70, 50
KINDS = {
    "grey": ["-grayscale"],
    "444": ["-sample", "1x1"],
    "420": ["-sample", "2x2"],
    "422": ["-sample", "2x1"],
    "rgb": ["-rgb"],
}


def picture():
    rng = random.Random(7)
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            r = int(255 * x / (WIDTH - 1))
            g = int(128 + 100 * math.sin(x / 5.0) * math.cos(y / 7.0))
            b = 220 if (x - 30) ** 2 + (y - 22) ** 2 < 150 else int(255 * y / (HEIGHT - 1))
            if 40 < x < 50 and 5 < y < 15:
                r, g, b = 250, 250, 10
            noise = rng.randint(-12, 12)
            pixels += bytes(max(0, min(255, v + noise)) for v in (r, g, b))
    with open("picture.ppm", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + pixels)


def run(command, output):
    with open(output, "wb") as f:
        subprocess.run(command, stdout=f, check=True)


def main():
    picture()
    with open("separate.txt", "w") as f:
        f.write("0;\n1;\n2;\n")
    for kind, options in KINDS.items():
        run(["cjpeg", "-quality", "85", *options, "picture.ppm"], kind + ".jpg")
        run(["jpegtran", "-progressive", kind + ".jpg"], kind + "-progressive.jpg")
        run(["jpegtran", "-optimize", kind + ".jpg"], kind + "-optimize.jpg")
        run(["jpegtran", "-restart", "1", kind + ".jpg"], kind + "-restart.jpg")
        if kind != "grey":
            run(["jpegtran", "-scans", "separate.txt", kind + ".jpg"], kind + "-separate.jpg")
        pixmap = fitz.Pixmap(kind + ".jpg")
        assert (pixmap.width, pixmap.height) == (WIDTH, HEIGHT) and not pixmap.alpha
        with open(kind + ".samples", "wb") as f:
            f.write(pixmap.samples)
    run(["cjpeg", "-arithmetic", "-grayscale", "picture.ppm"], "grey-arithmetic.jpg")
    os.remove("picture.ppm")
    os.remove("separate.txt")


main()
