"""Reads back, with an independent decoder, every image file that quivo_files_test saved.

Usage: python3 decode_saved_files.py FOLDER

FOLDER holds manifest.txt (one line a file: name format width height channels xdpi ydpi), the
files, and beside each file NAME.rgb with the pixels the library held (three bytes a pixel, rows
from the top).  Each file must decode to its size and pixels (JPEG within a small error), as grey
where the format stores grey, and carry its resolution where the format has a place for one.
"""

import os
import sys

from PIL import Image

FORMATS = {"jpg": "JPEG", "bmp": "BMP", "png": "PNG", "tif": "TIFF", "tga": "TGA", "pcx": "PCX", "ras": "SUN"}
CARRIES_DPI = {"jpg", "bmp", "png", "tif", "pcx"}
GREY_AS_RGB = {"bmp", "jpg"}  # 24-bit BMP only; JPEG always as three YCbCr components
JPEG_MEAN_ERROR = 2.0
JPEG_MAX_ERROR = 16


def check(folder, line):
    name, fmt, width, height, channels, xdpi, ydpi = line.split()
    width, height, channels, xdpi, ydpi = int(width), int(height), int(channels), int(xdpi), int(ydpi)
    problems = []
    with Image.open(os.path.join(folder, name)) as im:
        im.load()
        if im.format != FORMATS[fmt]:
            problems.append(f"decoded as {im.format}")
        if im.size != (width, height):
            problems.append(f"size {im.size}, wrote {(width, height)}")
            return problems
        grey_mode = im.mode in ("L", "P")
        if channels == 1 and fmt not in GREY_AS_RGB and not grey_mode:
            problems.append(f"grey written, mode {im.mode}")
        if channels == 3 and im.mode != "RGB":
            problems.append(f"colour written, mode {im.mode}")

        with open(os.path.join(folder, name + ".rgb"), "rb") as f:
            expected = f.read()
        actual = im.convert("RGB").tobytes()
        if len(expected) != len(actual):
            problems.append("reference of another size")
        elif fmt == "jpg":
            errors = [abs(a - e) for a, e in zip(actual, expected)]
            mean, worst = sum(errors) / len(errors), max(errors)
            if mean > JPEG_MEAN_ERROR or worst > JPEG_MAX_ERROR:
                problems.append(f"pixels off by {mean:.2f} on average, {worst} at most")
        elif actual != expected:
            first = next(i for i, (a, e) in enumerate(zip(actual, expected)) if a != e)
            pixel = first // 3
            problems.append(f"pixel ({pixel % width}, {pixel // width}) differs")

        dpi = im.info.get("dpi")
        if fmt in CARRIES_DPI and xdpi > 0:
            if dpi is None:
                problems.append(f"no resolution, wrote {(xdpi, ydpi)}")
            elif (round(dpi[0]), round(dpi[1])) != (xdpi, ydpi):
                problems.append(f"resolution {dpi}, wrote {(xdpi, ydpi)}")
        elif xdpi == 0 and dpi is not None and tuple(round(v) for v in dpi) != (0, 0):
            problems.append(f"resolution {dpi}, wrote none")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    with open(os.path.join(folder, "manifest.txt"), encoding="ascii") as f:
        lines = [line for line in f.read().splitlines() if line.strip()]
    passed = failed = 0
    for line in lines:
        try:
            problems = check(folder, line)
        except Exception as e:  # a file the decoder refuses is a failure like any other
            problems = [f"{type(e).__name__}: {e}"]
        name = line.split()[0]
        if problems:
            failed += 1
            print(f"FAIL {name}: " + "; ".join(problems))
        else:
            passed += 1
            print(f"ok   {name}")
    written = {line.split()[1] for line in lines}
    if written != set(FORMATS):
        failed += 1
        print(f"FAIL manifest: formats {sorted(written)}, expected {sorted(FORMATS)}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
