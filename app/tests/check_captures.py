"""Reads back, with an independent decoder, the captures that CaptureFilesTest saved, and checks that
each switch shows in its capture.

Usage: python3 check_captures.py FOLDER

Every capture is a PNG of a 640 x 480 frame: a portrait page of 285 x 403 pixels at (177, 38) on a
darker desk.  Each is compared with plain.png, the capture without switches.
"""

import sys

from PIL import Image, ImageStat

PAGE = (177, 38, 177 + 285, 38 + 403)  # left, top, right, bottom
MARK = (20, 30, 20 + 100, 30 + 50)


def load(folder, name):
    with Image.open(f"{folder}/{name}.png") as im:
        im.load()
        if im.format != "PNG":
            raise AssertionError(f"{name}: decoded as {im.format}")
        return im.copy()


def softened(plain, other, name):
    """Just left of the page's left edge the desk takes some of the paper."""
    x, y = PAGE[0] - 1, (PAGE[1] + PAGE[3]) // 2
    desk, paper, got = plain.getpixel((x, y))[0], plain.getpixel((x + 1, y))[0], other.getpixel((x, y))[0]
    return [] if desk < got < paper else [f"{name}: the page's edge is not softer ({desk} < {got} < {paper})"]


def check(folder):
    plain = load(folder, "plain").convert("RGB")
    problems = []
    if plain.size != (640, 480):
        return [f"plain: size {plain.size}"]
    if list(load(folder, "again").convert("RGB").getdata()) != list(plain.getdata()):
        problems.append("again: the switches were not all undone")

    for name, expected in (("right", plain.transpose(Image.Transpose.ROTATE_270)),
                           ("mirror", plain.transpose(Image.Transpose.FLIP_LEFT_RIGHT)),
                           ("flip", plain.transpose(Image.Transpose.FLIP_TOP_BOTTOM)),
                           ("deskew", plain.crop(PAGE)),
                           ("mark", plain.crop(MARK))):
        got = load(folder, name).convert("RGB")
        if got.size != expected.size:
            problems.append(f"{name}: size {got.size}, expected {expected.size}")
        elif list(got.getdata()) != list(expected.getdata()):
            problems.append(f"{name}: the pixels are not those of the plain capture {name}")

    grey = load(folder, "grey")
    if grey.mode != "L" or grey.size != plain.size:
        problems.append(f"grey: mode {grey.mode}, size {grey.size}")
    bw = load(folder, "bw")
    values = {v for v in bw.getdata()} if bw.mode == "L" else None
    if bw.mode != "L" or not values or not values <= {0, 255} or len(values) != 2:
        problems.append(f"bw: mode {bw.mode}, values {sorted(values)[:5] if values else None}")

    delbk = load(folder, "delbk").convert("RGB")
    corner = (PAGE[0] + 1, PAGE[1] + 1)
    if plain.getpixel(corner) == (255, 255, 255) or delbk.getpixel(corner) != (255, 255, 255):
        problems.append(f"delbk: paper {plain.getpixel(corner)} became {delbk.getpixel(corner)}")
    if delbk.getpixel((0, 0)) != plain.getpixel((0, 0)):
        problems.append("delbk: the desk changed")

    problems += softened(plain, load(folder, "smooth").convert("RGB"), "smooth")
    problems += softened(plain, load(folder, "defocus").convert("RGB"), "defocus")

    bright = load(folder, "bright").convert("RGB")
    lighter = ImageStat.Stat(bright).mean[0] - ImageStat.Stat(plain).mean[0]
    if lighter < 10:
        problems.append(f"bright: only {lighter:.1f} lighter on average")
    return problems


MAGENTA = (255, 0, 255)


def check_watermark(folder):
    """The watermark's colour inside the boxes the stand-in drew its lines in, and no change elsewhere."""
    boxes = {}
    with open(f"{folder}/water_boxes.txt", encoding="ascii") as f:
        for row in f:
            name, _line, *box = row.split()
            boxes.setdefault(name, []).append(tuple(int(v) for v in box))
    plain = load(folder, "water_plain").convert("RGB")
    problems = []
    expected_lines = {"water": 2, "water_date": 1, "water_clip": 2}
    for name, lines in expected_lines.items():
        got = load(folder, name).convert("RGB")
        drawn = boxes.get(name, [])
        if len(drawn) != lines:
            problems.append(f"{name}: {len(drawn)} boxes, expected {lines}")
            continue
        inside = lambda x, y: any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in drawn)
        width, height = got.size
        a, b = got.load(), plain.load()
        outside = [(x, y) for y in range(height) for x in range(width) if a[x, y] != b[x, y] and not inside(x, y)]
        if outside:
            problems.append(f"{name}: {len(outside)} pixels changed outside the boxes, first {outside[0]}")
        for x0, y0, x1, y1 in drawn:
            xs, ys = range(max(x0, 0), min(x1, width)), range(max(y0, 0), min(y1, height))
            if not any(a[x, y] == MAGENTA for y in ys for x in xs):
                problems.append(f"{name}: nothing in the watermark's colour in {(x0, y0, x1, y1)}")
        if name == "water_clip" and not any(a[width - 1 - d, y] == MAGENTA
                                            for d in range(20) for y in range(drawn[0][1], drawn[0][3])):
            problems.append("water_clip: the text line does not reach the picture's right edge")
    return problems


def main():
    problems = check(sys.argv[1]) + check_watermark(sys.argv[1])
    for p in problems:
        print(p)
    print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
