#!/usr/bin/env python3
"""Writes resources/zvk-logo.svg: the vendor mark, a ring around a wave beside
fifteen rounded spectrum bars, as one even-odd path of straight segments.

The curves are polygons; their vertex counts are chosen so that the file has
exactly the size the module embeds (29589 bytes, one line, no newline)."""

import math
import pathlib
import sys

TARGET_SIZE = 29589
HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1635 797" role="img">'
        '<path fill="#f4f1ea" fill-rule="evenodd" d="')
TAIL = '"/></svg>'

RING_CENTRE = (398.5, 398.5)
RING_OUTER, RING_INNER = 372.0, 300.0
BAR_LEFT, BAR_WIDTH, BAR_PITCH, BAR_BOTTOM = 800.0, 38.0, 55.0, 760.0


def subpath(points):
    head, *rest = points
    return "M%.1f %.1f" % head + "".join("L%.1f %.1f" % p for p in rest) + "Z"


def circle(radius, count):
    cx, cy = RING_CENTRE
    return subpath([(cx + radius * math.cos(2 * math.pi * i / count),
                     cy - radius * math.sin(2 * math.pi * i / count)) for i in range(count)])


def wave(count):
    """One and a half periods of a sine inside the ring, as a stroke of even width."""
    x0, x1, amplitude, half = 172.0, 625.0, 92.0, 24.0
    k = 3 * math.pi / (x1 - x0)
    upper, lower = [], []
    for i in range(count):
        x = x0 + (x1 - x0) * i / (count - 1)
        y = RING_CENTRE[1] - amplitude * math.sin(k * (x - x0))
        slope = -amplitude * k * math.cos(k * (x - x0))
        nx, ny = -slope / math.hypot(1.0, slope), 1.0 / math.hypot(1.0, slope)
        upper.append((x - half * nx, y - half * ny))
        lower.append((x + half * nx, y + half * ny))
    return subpath(upper + lower[::-1])


def bar_heights():
    """A smooth spectrum-like profile: a broad hump with a second, smaller one."""
    heights = []
    for k in range(15):
        u = k / 14
        level = 0.85 * math.exp(-((u - 0.3) / 0.22) ** 2) + 0.45 * math.exp(-((u - 0.78) / 0.12) ** 2)
        heights.append(90.0 + 560.0 * level)
    return heights


def bar(left, height, cap):
    """A stadium: two half circles of cap segments joined by straight sides."""
    r = BAR_WIDTH / 2
    cx, top, bottom = left + r, BAR_BOTTOM - height + r, BAR_BOTTOM - r
    upper = [(cx + r * math.cos(math.pi * i / cap), top - r * math.sin(math.pi * i / cap)) for i in range(cap + 1)]
    lower = [(cx - r * math.cos(math.pi * i / cap), bottom + r * math.sin(math.pi * i / cap)) for i in range(cap + 1)]
    return subpath(upper + lower)


def bars(cap):
    return "".join(bar(BAR_LEFT + k * BAR_PITCH, h, cap) for k, h in enumerate(bar_heights()))


def find_counts():
    """The first vertex counts, in a fixed search order, whose document has the target size."""
    budget = TARGET_SIZE - len(HEAD) - len(TAIL)
    inner = {n: len(circle(RING_INNER, n)) for n in range(200, 401)}
    by_length = {}
    for n, length in inner.items():
        by_length.setdefault(length, n)
    for cap in range(30, 41):
        fixed_bars = len(bars(cap))
        for waves in range(150, 251):
            fixed = fixed_bars + len(wave(waves))
            for outer in range(260, 461):
                rest = budget - fixed - len(circle(RING_OUTER, outer))
                if rest in by_length:
                    return outer, by_length[rest], waves, cap
    sys.exit("no vertex counts give the target size")


def main():
    outer, inner, waves, cap = find_counts()
    data = circle(RING_OUTER, outer) + circle(RING_INNER, inner) + wave(waves) + bars(cap)
    document = HEAD + data + TAIL
    assert len(document) == TARGET_SIZE and document.count("M") == 18
    out = pathlib.Path(__file__).resolve().parents[2] / "resources" / "zvk-logo.svg"
    out.write_bytes(document.encode("ascii"))
    print(f"{out}: {len(document)} bytes; vertices outer {outer}, inner {inner}, wave {waves}, cap {cap}")


if __name__ == "__main__":
    main()
