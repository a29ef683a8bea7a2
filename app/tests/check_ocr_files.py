"""Reads back, with readers that are not the writer, the files that OcrFilesTest copied out of D:.

Usage: python3 check_ocr_files.py FOLDER

frame.pdf  one page holding one 640 x 480 picture of a page of text lines on a desk; pdftotext
           gives one line per text line the picture shows, and the words of each line are the
           ink bars of that line in the picture (as many, and as long as their letters make them
           in the line's equal character cells).
list.pdf   two pages, a 640 x 480 still and a 240 x 320 blank picture, with the texts the test scripted.
idphoto.bmp the card photo: 102 x 126, red, green, blue and white quadrants.
"""

import glob
import os
import subprocess
import sys
import tempfile

from PIL import Image

LIST_TEXTS = [["Invoice 2026-0417", "Total due: 1,250.00"], ["Page (two) of two", "back\\slash"]]


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def pages(pdf):
    for line in run("pdfinfo", pdf).splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return None


def text_lines(pdf, page):
    out = run("pdftotext", "-enc", "UTF-8", "-f", str(page), "-l", str(page), pdf, "-")
    return [line.strip() for line in out.splitlines() if line.strip()]


def images(pdf):
    """(page, width, height) of each picture the PDF holds."""
    rows = run("pdfimages", "-list", pdf).splitlines()[2:]
    return [(int(r.split()[0]), int(r.split()[3]), int(r.split()[4])) for r in rows if r.strip()]


def ink_lines(picture):
    """The ink bars of each text line of the page in the picture, top down, as (x0, x1) runs."""
    rgb = picture.convert("RGB")
    w, h = rgb.size
    px = rgb.load()
    paper = [(x, y) for y in range(h) for x in range(w) if min(px[x, y]) > 200]
    x0, x1 = min(p[0] for p in paper), max(p[0] for p in paper)
    y0, y1 = min(p[1] for p in paper), max(p[1] for p in paper)
    ink = lambda x, y: max(px[x, y]) < 110
    rows = [y for y in range(y0, y1 + 1) if sum(ink(x, y) for x in range(x0, x1 + 1)) > 2]
    bands, start = [], None
    for y in range(y0, y1 + 2):
        if y in rows and start is None:
            start = y
        elif y not in rows and start is not None:
            bands.append((start, y - 1))
            start = None
    lines = []
    for top, bottom in bands:
        y = (top + bottom) // 2
        runs, begin = [], None
        for x in range(x0, x1 + 2):
            on = x <= x1 and ink(x, y)
            if on and begin is None:
                begin = x
            elif not on and begin is not None:
                runs.append((begin, x))
                begin = None
        lines.append([r for r in runs if r[1] - r[0] >= 2])
    return lines


def check_frame(folder):
    pdf = f"{folder}/frame.pdf"
    problems = []
    if pages(pdf) != 1:
        return [f"frame.pdf: {pages(pdf)} pages"]
    if images(pdf) != [(1, 640, 480)]:
        problems.append(f"frame.pdf: pictures {images(pdf)}")
    with tempfile.TemporaryDirectory() as tmp:
        run("pdfimages", "-j", pdf, f"{tmp}/im")
        extracted = glob.glob(f"{tmp}/im-*")
        if len(extracted) != 1:
            return problems + [f"frame.pdf: {len(extracted)} pictures extracted"]
        with Image.open(extracted[0]) as im:
            bars = ink_lines(im)
    words = [line.split(" ") for line in text_lines(pdf, 1)]
    if len(words) != len(bars) or len(words) < 10:
        return problems + [f"frame.pdf: {len(words)} text lines, the picture shows {len(bars)}"]
    for i, (line, runs) in enumerate(zip(words, bars)):
        if len(line) != len(runs):
            problems.append(f"frame.pdf line {i}: {len(line)} words, {len(runs)} bars")
            continue
        cells = len(" ".join(line))
        cell = (runs[-1][1] - runs[0][0]) / cells
        at = 0
        for word, (b0, b1) in zip(line, runs):
            want0, want1 = runs[0][0] + at * cell, runs[0][0] + (at + len(word)) * cell
            if abs(b0 - want0) > 2.5 or abs(b1 - want1) > 2.5:
                problems.append(f"frame.pdf line {i}: '{word}' drawn at {b0}..{b1}, its letters at {want0:.1f}..{want1:.1f}")
            at += len(word) + 1
    return problems


def check_list(folder):
    pdf = f"{folder}/list.pdf"
    problems = []
    if pages(pdf) != 2:
        return [f"list.pdf: {pages(pdf)} pages"]
    if images(pdf) != [(1, 640, 480), (2, 240, 320)]:
        problems.append(f"list.pdf: pictures {images(pdf)}")
    for page, want in enumerate(LIST_TEXTS, 1):
        got = text_lines(pdf, page)
        if got != want:
            problems.append(f"list.pdf page {page}: {got}, expected {want}")
    return problems


def check_photo(folder):
    with Image.open(f"{folder}/idphoto.bmp") as im:
        im.load()
        if im.format != "BMP" or im.size != (102, 126):
            return [f"idphoto.bmp: {im.format} {im.size}"]
        rgb = im.convert("RGB")
    want = {(10, 10): (255, 0, 0), (90, 10): (0, 255, 0), (10, 120): (0, 0, 255), (90, 120): (255, 255, 255),
            (50, 62): (255, 0, 0), (51, 63): (255, 255, 255)}
    return [f"idphoto.bmp: {xy} is {rgb.getpixel(xy)}, expected {c}" for xy, c in want.items() if rgb.getpixel(xy) != c]


def main():
    folder = sys.argv[1]
    problems = check_frame(folder) + check_list(folder) + check_photo(folder)
    for p in problems:
        print(p)
    print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
