"""Reads back, with an independent decoder, the fingerprint print that AdapterRoadTest saved as
D:\\template.jpg, and compares it with the frame the capture device gave.

Usage: python3 check_prints.py FOLDER

FOLDER holds template.jpg (the dialog's file) and template_frame.pgm (the device's 256 x 360 grey
frame, a binary PGM the test wrote byte for byte).
"""

import sys

from PIL import Image


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    header = data.split(b"\n", 3)
    if header[0] != b"P5" or header[2] != b"255":
        raise AssertionError(f"{path}: not a binary 8-bit PGM")
    width, height = (int(v) for v in header[1].split())
    pixels = header[3]
    if len(pixels) != width * height:
        raise AssertionError(f"{path}: {len(pixels)} bytes for {width} x {height}")
    return width, height, pixels


def check(folder):
    width, height, frame = read_pgm(f"{folder}/template_frame.pgm")
    problems = []
    with Image.open(f"{folder}/template.jpg") as im:
        im.load()
        fmt, size, mode = im.format, im.size, im.mode
        if mode == "RGB":
            # A grey picture in a colour JPEG: its three channels must tell the same grey.
            r, g, b = (list(c.getdata()) for c in im.split())
            spread = max(max(abs(x - y), abs(y - z)) for x, y, z in zip(r, g, b))
            if spread > 3:
                problems.append(f"a colour picture (channels up to {spread} apart)")
            got = im.convert("L").tobytes()
        else:
            got = im.tobytes()
    if fmt != "JPEG":
        problems.append(f"decoded as {fmt}")
    if size != (256, 360) or (width, height) != (256, 360):
        problems.append(f"size {size}, frame {width} x {height}")
    if mode not in ("L", "RGB"):
        problems.append(f"mode {mode}")
    if problems:
        return problems
    n = len(frame)
    mean = sum(frame) / n
    spread = (sum((v - mean) ** 2 for v in frame) / n) ** 0.5
    if spread < 20:
        problems.append(f"the frame is nearly flat (deviation {spread:.1f}): nothing to compare")
    diff = sum(abs(a - b) for a, b in zip(frame, got)) / n
    if diff > 8:
        problems.append(f"the file differs from the frame by {diff:.2f} a pixel on average")
    # A print that is the frame moved by a few pixels would still be close on average.
    moved = sum(abs(frame[i] - got[i + 3]) for i in range(n - 3)) / (n - 3)
    if moved <= diff * 1.5:
        problems.append(f"the file is no closer to the frame ({diff:.2f}) than to the frame moved ({moved:.2f})")
    return problems


def main():
    problems = check(sys.argv[1])
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
