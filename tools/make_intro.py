#!/usr/bin/env python3
"""Paints the intro screen's placeholder picture, data/intro.raw.

The picture is 416 x 480 pixels in the 16 standard colours, stored as 480
rows of 208 bytes, two pixels a byte (the left pixel in the high four bits).
It shows a sky over a green field with a runway running away from the
viewer and a biplane climbing out. Everything is drawn from simple shapes
here, so the file can be made again at any time:

    tools/make_intro.py [OUTPUT]      (default: data/intro.raw)
"""
import math
import os
import sys

W, H = 416, 480
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
HORIZON = 250


def dither(x, y, a, b, t):
    """Colour a or b at (x, y), b with weight t (0..1), by ordered dither."""
    return b if t * 16 > BAYER[y & 3][x & 3] + 0.5 else a


def sky(x, y):
    # Blue overhead to light cyan at the horizon, with a band of light blue.
    t = y / HORIZON
    if t < 0.45:
        return dither(x, y, BLUE, LBLUE, t / 0.45)
    return dither(x, y, LBLUE, LCYAN, (t - 0.45) / 0.55)


def cloud(x, y, cx, cy, rx, ry):
    d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
    return d < 1.0 - 0.25 * math.sin(x * 0.21) * math.sin(y * 0.3)


def hills(x):
    return HORIZON - 18 - 14 * math.sin(x * 0.017 + 1.1) - 7 * math.sin(x * 0.051)


def ground(x, y):
    t = (y - HORIZON) / (H - HORIZON)
    # Fields striped across, darker far away.
    stripe = int((t ** 0.5) * 14) % 2
    base = dither(x, y, GREEN, LGREEN, min(1.0, 0.25 + 0.9 * t))
    if stripe and base == LGREEN and (x + y) % 7 == 0:
        return GREEN
    return base


def runway(x, y):
    """Colour of the runway at (x, y), or None off it."""
    if y <= HORIZON + 4:
        return None
    t = (y - HORIZON - 4) / (H - HORIZON - 4)    # 0 far .. 1 near
    centre = 250 - 60 * t
    half = 6 + 150 * t
    if abs(x - centre) > half:
        return None
    if abs(x - centre) > half - 1 - 3 * t:
        return WHITE                              # edge lines
    depth = 1.0 / (0.06 + t)                      # dashes shrink with distance
    if abs(x - centre) < 1 + 3 * t and int(depth * 1.5) % 2 == 0:
        return WHITE
    return dither(x, y, DGREY, LGREY, 0.15)


def biplane(x, y):
    """The aircraft climbing away to the upper right."""
    cx, cy, a = 150, 105, -0.35
    u = (x - cx) * math.cos(a) + (y - cy) * math.sin(a)     # along the fuselage
    v = -(x - cx) * math.sin(a) + (y - cy) * math.cos(a)    # across it
    if -58 < u < 62 and abs(v) < 7 - 0.05 * max(0, -u - 20):
        return RED if v > -2 else LRED                       # fuselage
    for wing_v in (-16, 14):                                 # two wings, seen edge-on
        if abs(v - wing_v) < 3 and -18 < u < 20:
            return WHITE if abs(v - wing_v) < 1 else LGREY
    if abs(v - 14) < 9 and abs(u) < 2:                       # struts
        return DGREY
    if abs(v + 16) < 9 and abs(u) < 2:
        return DGREY
    if -60 < u < -46 and -18 < v < -4:                         # fin
        return RED
    if 61 < u < 66 and abs(v) < 11:                        # propeller
        return DGREY
    if (u - 68) ** 2 + v ** 2 < 20:                          # spinner
        return YELLOW
    return None


def sun(x, y):
    d = math.hypot(x - 352, y - 52)
    if d < 20:
        return YELLOW
    if d < 26:
        return dither(x, y, LCYAN, YELLOW, 0.5) if y < HORIZON else None
    return None


def pixel(x, y):
    if y < HORIZON and y < hills(x):
        p = biplane(x, y)
        if p is not None:
            return p
        s = sun(x, y)
        if s is not None:
            return s
        for c in ((90, 175, 70, 16), (300, 150, 55, 12), (30, 60, 40, 9)):
            if cloud(x, y, *c):
                return WHITE if y < c[1] + 0.3 * c[3] else LGREY
        return sky(x, y)
    if y < HORIZON:
        return dither(x, y, GREEN, BLACK, 0.2)        # the hills, dark
    r = runway(x, y)
    return r if r is not None else ground(x, y)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'intro.raw')
    data = bytearray()
    for y in range(H):
        for x in range(0, W, 2):
            data.append(pixel(x, y) << 4 | pixel(x + 1, y))
    assert len(data) == 99840
    with open(out, 'wb') as f:
        f.write(data)
    print('wrote %s (%d bytes)' % (out, len(data)))


if __name__ == '__main__':
    main()
