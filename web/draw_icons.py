#!/usr/bin/env python3
"""Draws the site's icons into PNG: a white yen sign on the page's blue, in
a rounded square for the icons a launcher shows as they are, and on a
square of its own colour to the edge for those a launcher cuts to its own
shape (Android's maskable icon, whose safe zone is the middle circle of 40%
of the width in radius; iOS's home screen, which rounds the corners
itself). The drawing is a union of strokes measured by their distance to
each pixel's centre, so each size is drawn at its own resolution, with no
scaling. Python's zlib alone writes the files: the same script gives the
same bytes.

  draw_icons.py --output DIR    writes every name of ICONS into DIR
"""

import argparse
import math
import pathlib
import struct
import sys
import zlib

# The page's focus colour in its light scheme (tradecalc.css), and white.
BLUE = (0x0B, 0x57, 0xD0)
WHITE = (0xFF, 0xFF, 0xFF)

# Each icon: its file name, its size in px, and its shape: "rounded" (a
# rounded square, transparent beyond it) or "square" (opaque to the edge).
# The names and sizes the manifest and the page name; the maskable one
# keeps its sign inside the safe zone.
ICONS = (
    ("icon-192.png", 192, "rounded"),
    ("icon-512.png", 512, "rounded"),
    ("icon-maskable-512.png", 512, "square"),
    ("apple-touch-icon.png", 180, "square"),
)

# The sign, in a box from -1 to 1 (y down): the yen sign's two arms meeting
# above the middle, its stem, and its two bars; each stroke a segment with
# round ends, STROKE in half-width. Its ink reaches 1.17 from the middle
# at most (an arm's top end), so a sign scaled by 0.33 stays inside the
# maskable icon's safe zone of radius 0.4.
STROKE = 0.13
SEGMENTS = (
    ((-0.6, -0.85), (0.0, -0.05)),
    ((0.6, -0.85), (0.0, -0.05)),
    ((0.0, -0.05), (0.0, 0.88)),
    ((-0.5, 0.2), (0.5, 0.2)),
    ((-0.5, 0.55), (0.5, 0.55)),
)
# The sign's half-width as a share of the icon's: larger in a rounded
# square, which is shown whole.
SIGN_SCALE = {"rounded": 0.3, "square": 0.33}
# The rounded square's corner radius as a share of the icon's width.
CORNER = 0.18


def segment_distance(x, y, start, end):
    """The distance from (x, y) to the segment from `start` to `end`."""
    (ax, ay), (bx, by) = start, end
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def rounded_square_distance(x, y, half, radius):
    """The signed distance from (x, y) to a square of half-width `half`
    round the origin, its corners rounded by `radius` (negative inside)."""
    qx, qy = abs(x) - half + radius, abs(y) - half + radius
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius


def coverage(distance):
    """The share of a pixel that a shape covers, from the signed distance
    in pixels from its centre to the shape's edge: a one-pixel ramp."""
    return max(0.0, min(1.0, 0.5 - distance))


def pixels(size, shape):
    """The icon's rows, each RGBA bytes."""
    half = size / 2.0
    sign = SIGN_SCALE[shape] * size
    # Beyond this distance from the middle, on either axis, no pixel has ink.
    reach = (max(math.hypot(*end) for segment in SEGMENTS for end in segment) + STROKE) * sign + 1.0
    rows = []
    for row in range(size):
        y = row + 0.5 - half
        line = bytearray()
        for column in range(size):
            x = column + 0.5 - half
            ground = 1.0 if shape == "square" else coverage(rounded_square_distance(x, y, half, CORNER * size))
            ink = 0.0
            if ground > 0.0 and abs(x) < reach and abs(y) < reach:
                near = min(segment_distance(x / sign, y / sign, *segment) for segment in SEGMENTS)
                ink = coverage((near - STROKE) * sign)
            colour = [round(b + (w - b) * ink) for b, w in zip(BLUE, WHITE)]
            line += bytes(colour + [round(255 * ground)])
        rows.append(bytes(line))
    return rows


def png(size, rows):
    """The PNG file of `rows`, RGBA at 8 bits, each row unfiltered."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True)
    args = parser.parse_args(argv)
    folder = pathlib.Path(args.output)
    folder.mkdir(parents=True, exist_ok=True)
    for name, size, shape in ICONS:
        (folder / name).write_bytes(png(size, pixels(size, shape)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
