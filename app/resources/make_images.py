#!/usr/bin/env python3
"""Draws the picture-button bitmaps (24 x 24, 24-bit) and the program icon of Larqen Vistrel.

Run it from this folder to rewrite the .bmp and .ico files; the build uses the files as committed.
"""
import math
import struct

SIZE = 24
FACE = (236, 236, 236)
FACE_DOWN = (200, 208, 222)
EDGE = (120, 120, 120)
INK = (30, 70, 160)


def blank(face):
    img = [[face for _ in range(SIZE)] for _ in range(SIZE)]
    for i in range(SIZE):
        img[0][i] = img[SIZE - 1][i] = img[i][0] = img[i][SIZE - 1] = EDGE
    return img


def dot(img, x, y, colour=INK):
    xi, yi = int(round(x)), int(round(y))
    for dx in (0, 1):
        for dy in (0, 1):
            if 1 <= xi + dx < SIZE - 1 and 1 <= yi + dy < SIZE - 1:
                img[yi + dy][xi + dx] = colour


def line(img, x0, y0, x1, y1):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for s in range(steps + 1):
        t = s / steps
        dot(img, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)


def arrow_head(img, x, y, angle):
    for side in (-1, 1):
        a = angle + math.pi + side * 0.6
        line(img, x, y, x + 5 * math.cos(a), y + 5 * math.sin(a))


def rotate(img, clockwise, shift):
    cx, cy, r = 11.5 + shift, 12.5 + shift, 6.5
    start, end = (math.radians(200), math.radians(-60)) if clockwise else (math.radians(-20), math.radians(240))
    n = 40
    pts = [(cx + r * math.cos(start + (end - start) * k / n), cy + r * math.sin(start + (end - start) * k / n))
           for k in range(n + 1)]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        line(img, x0, y0, x1, y1)
    (xa, ya), (xb, yb) = pts[-2], pts[-1]
    arrow_head(img, xb, yb, math.atan2(yb - ya, xb - xa))


def double_arrow(img, vertical, shift):
    c = 11.5 + shift
    if vertical:
        line(img, c, 4 + shift, c, 19 + shift)
        arrow_head(img, c, 4 + shift, -math.pi / 2)
        arrow_head(img, c, 19 + shift, math.pi / 2)
    else:
        line(img, 4 + shift, c, 19 + shift, c)
        arrow_head(img, 4 + shift, c, math.pi)
        arrow_head(img, 19 + shift, c, 0)


def write_bmp(name, img):
    row = SIZE * 3
    pad = (4 - row % 4) % 4
    data = b"".join(bytes(c for px in img[y] for c in (px[2], px[1], px[0])) + b"\0" * pad
                    for y in range(SIZE - 1, -1, -1))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, "wb") as f:
        f.write(header + info + data)


def write_icon(name):
    n = 32
    pixels = []
    for y in range(n - 1, -1, -1):  # bottom-up
        for x in range(n):
            body = 4 <= x < 28 and 9 <= y < 26
            lens = (x - 16) ** 2 + (y - 17) ** 2 <= 36
            top = 11 <= x < 21 and 5 <= y < 9
            if lens:
                px = (60, 40, 20, 255)
            elif body or top:
                px = (90, 90, 90, 255)
            else:
                px = (0, 0, 0, 0)
            pixels.append(bytes(px))  # BGRA
    xor = b"".join(pixels)
    and_mask = b"\0" * (n * 4)  # 32 bits per row, all opaque (alpha decides)
    info = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = info + xor + and_mask
    header = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(image), 22)
    with open(name, "wb") as f:
        f.write(header + image)


def main():
    for name, draw in [("rotate_left", lambda im, s: rotate(im, False, s)),
                       ("rotate_right", lambda im, s: rotate(im, True, s)),
                       ("flip", lambda im, s: double_arrow(im, True, s)),
                       ("mirror", lambda im, s: double_arrow(im, False, s))]:
        for suffix, face, shift in (("", FACE, 0), ("_down", FACE_DOWN, 1)):
            img = blank(face)
            draw(img, shift)
            write_bmp(f"{name}{suffix}.bmp", img)
    write_icon("vistrel.ico")


if __name__ == "__main__":
    main()
