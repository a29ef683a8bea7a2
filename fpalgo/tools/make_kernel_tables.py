#!/usr/bin/env python3
"""Writes fpalgo/src/kernel_tables.cpp: the oriented smoothing kernels of the 120 orientations.

Each kernel is a line 11 pixels long and 1 pixel wide through the centre pixel, at 1.5 degrees
times c from +x towards +y.  A pixel weighs 10201 times the share of its unit square that the
11 x 1 rectangle covers, rounded to nearest (exact halves up); only one half of the point-symmetric
kernel is stored (dy < 0, or dy = 0 and dx < 0), ordered by dy and then dx.

Directions 0, 1, 15 and 30 are fixed as listed below.  For 2..14 and 16..29 the weights come from
the areas, the centre weight is fixed, and the remainder to 112211 is spread one unit per tap over
the largest taps (the first listed on a tie).  31..59 are the diagonal mirrors of 29..1 and
60..119 the quarter turns of 0..59.

The areas are computed with 50-digit decimals.  A weight within 1e-9 of a rounding boundary that
is not an exact half stops the script, since a last-digit error could move it.

Run from the repository root: python3 fpalgo/tools/make_kernel_tables.py
"""

import decimal
import os
from decimal import Decimal as D

decimal.getcontext().prec = 60

TOTAL = 112211
FULL = 10201
MAX_TAPS = 18
REACH = 6

# Centre weights and tap counts of directions 0..30.
CENTRE = [10201, 10139, 10073, 10017, 9957, 9909, 9863, 9811, 9771, 9727, 9685, 9653, 9613, 9581, 9553, 9523,
          9501, 9471, 9449, 9433, 9413, 9399, 9381, 9367, 9357, 9349, 9339, 9331, 9329, 9323, 9343]
TAPS = [5, 12, 12, 12, 12, 12, 12, 11, 12, 12, 12, 12, 12, 12, 12, 13,
        14, 13, 13, 13, 14, 13, 14, 15, 14, 14, 14, 14, 13, 12, 12]

# The kernels kept as listed: (dy, dx, weight).
LISTED = {
    0: [(0, -5, 10201), (0, -4, 10201), (0, -3, 10201), (0, -2, 10201), (0, -1, 10201)],
    1: [(-1, -5, 1317), (-1, -4, 1071), (-1, -3, 803), (-1, -2, 533), (-1, -1, 270), (-1, 0, 32), (0, -6, 24),
        (0, -5, 8848), (0, -4, 9133), (0, -3, 9400), (0, -2, 9671), (0, -1, 9934)],
    15: [(-3, -5, 64), (-2, -5, 5968), (-2, -4, 7120), (-2, -3, 2896), (-2, -2, 72), (-1, -5, 386), (-1, -4, 3923),
         (-1, -3, 8144), (-1, -2, 8800), (-1, -1, 4645), (-1, 0, 759), (0, -2, 2171), (0, -1, 6396)],
    30: [(-4, -4, 3106), (-4, -3, 2550), (-3, -4, 2550), (-3, -3, 9242), (-3, -2, 2550), (-2, -3, 2550),
         (-2, -2, 9343), (-2, -1, 2550), (-1, -2, 2550), (-1, -1, 9343), (-1, 0, 2550), (0, -1, 2550)],
}


def pi():
    # The series of the decimal module's documentation.
    decimal.getcontext().prec += 2
    three = D(3)
    lasts, t, s, n, na, d, da = 0, three, 3, 1, 0, 0, 24
    while s != lasts:
        lasts = s
        n, na = n + na, na + 8
        d, da = d + da, da + 32
        t = (t * n) / d
        s += t
    decimal.getcontext().prec -= 2
    return +s


def sin_cos(x):
    # Taylor series; x is below a quarter turn here.
    s, c = D(0), D(0)
    term = D(1)
    k = 0
    while True:
        # term = x^k / k!
        if k % 4 == 0:
            c += term
        elif k % 4 == 1:
            s += term
        elif k % 4 == 2:
            c -= term
        else:
            s -= term
        k += 1
        term = term * x / k
        if abs(term) < D(10) ** -55:
            return s, c


def clip(poly, nx, ny, limit):
    """Keeps the part of poly with nx*x + ny*y <= limit."""
    out = []
    for i, (px, py) in enumerate(poly):
        qx, qy = poly[(i + 1) % len(poly)]
        fp = nx * px + ny * py - limit
        fq = nx * qx + ny * qy - limit
        if fp <= 0:
            out.append((px, py))
        if (fp < 0 < fq) or (fq < 0 < fp):
            t = fp / (fp - fq)
            out.append((px + t * (qx - px), py + t * (qy - py)))
    return out


def covered_area(c, s, dx, dy):
    """Area of the pixel square (dx, dy) inside the 11 x 1 rectangle along (c, s)."""
    h = D(1) / 2
    poly = [(dx - h, dy - h), (dx + h, dy - h), (dx + h, dy + h), (dx - h, dy + h)]
    for nx, ny, limit in ((c, s, D("5.5")), (-c, -s, D("5.5")), (-s, c, h), (s, -c, h)):
        poly = clip(poly, nx, ny, limit)
        if not poly:
            return D(0)
    area = D(0)
    for i, (px, py) in enumerate(poly):
        qx, qy = poly[(i + 1) % len(poly)]
        area += px * qy - qx * py
    return abs(area) / 2


def rounded(value, what):
    miss = abs(value - int(value) - D("0.5"))
    if miss <= D("1e-40"):
        return int(value) + 1  # an exact half, computed a few last digits off: up
    if miss < D("1e-9"):
        raise SystemExit(f"{what}: {value} is too close to a rounding boundary")
    return int(value + D("0.5"))


def stored_half(dy, dx):
    return dy < 0 or (dy == 0 and dx < 0)


def from_areas(direction, centre):
    angle = pi() * direction / 120
    s, c = sin_cos(angle)
    taps = []
    for dy in range(-REACH, 1):
        for dx in range(-REACH, REACH + 1):
            if not stored_half(dy, dx):
                continue
            weight = rounded(FULL * covered_area(c, s, dx, dy), f"direction {direction} tap ({dy}, {dx})")
            if weight > 0:
                taps.append([dy, dx, weight])
    remainder = TOTAL - centre - 2 * sum(t[2] for t in taps)
    if remainder % 2 or abs(remainder) > 16:
        raise SystemExit(f"direction {direction}: remainder {remainder} cannot be spread")
    units = remainder // 2
    largest = sorted(range(len(taps)), key=lambda i: -taps[i][2])  # stable: the first listed on a tie
    for i in largest[:abs(units)]:
        taps[i][2] += 1 if units > 0 else -1
    return [tuple(t) for t in taps]


def normalised(taps):
    out = []
    for dy, dx, w in taps:
        if not stored_half(dy, dx):
            dy, dx = -dy, -dx
        out.append((dy, dx, w))
    return sorted(out)


def main():
    centre = [0] * 120
    kernels = [None] * 120
    for d in range(31):
        centre[d] = CENTRE[d]
        kernels[d] = LISTED[d] if d in LISTED else from_areas(d, CENTRE[d])
        if len(kernels[d]) != TAPS[d]:
            raise SystemExit(f"direction {d}: {len(kernels[d])} taps instead of {TAPS[d]}")
    for d in range(31, 60):
        centre[d] = centre[60 - d]
        kernels[d] = normalised([(dx, dy, w) for dy, dx, w in kernels[60 - d]])
    for d in range(60, 120):
        centre[d] = centre[d - 60]
        kernels[d] = normalised([(dx, -dy, w) for dy, dx, w in kernels[d - 60]])
    for d in range(120):
        if centre[d] + 2 * sum(w for _, _, w in kernels[d]) != TOTAL:
            raise SystemExit(f"direction {d} does not total {TOTAL}")

    def table(name, values):
        out.append(f"const std::array<std::array<int32_t, kMaxKernelTaps>, kKernelDirections> {name} = {{{{")
        for d in range(120):
            row = values(d) + [0] * (MAX_TAPS - len(kernels[d]))
            out.append(f"    {{{{{', '.join(str(v) for v in row)}}}}},  // {d}")
        out.append("}};")
        out.append("")

    out = []
    out.append("// Generated by fpalgo/tools/make_kernel_tables.py; do not edit.")
    out.append('#include "fpalgo/kernel_tables.h"')
    out.append("")
    out.append("namespace fpalgo {")
    out.append("")
    out.append("const std::array<int32_t, kKernelDirections> KernelCentreWeight = {{")
    for start in range(0, 120, 12):
        out.append("    " + ", ".join(f"{v:5d}" for v in centre[start:start + 12]) + ",")
    out.append("}};")
    out.append("")
    out.append("const std::array<int32_t, kKernelDirections> KernelTapCount = {{")
    for start in range(0, 120, 20):
        out.append("    " + ", ".join(f"{len(kernels[d]):2d}" for d in range(start, start + 20)) + ",")
    out.append("}};")
    out.append("")
    table("KernelTapDy", lambda d: [t[0] for t in kernels[d]])
    table("KernelTapDx", lambda d: [t[1] for t in kernels[d]])
    table("KernelTapWeight", lambda d: [t[2] for t in kernels[d]])
    out.append("}  // namespace fpalgo")

    path = os.path.join("fpalgo", "src", "kernel_tables.cpp")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
