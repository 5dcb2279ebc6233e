"""What a part of the page looks like, pixel by pixel: a screenshot (PNG)
decoded here, and the contrast between two colours as WCAG measures it.

Chromium's screenshots and the site's icons are 8-bit RGB or RGBA PNGs, not
interlaced; that is all the decoder reads.
"""

import struct
import zlib


def decode_png(data, alpha=False):
    """The rows of (r, g, b) of a PNG of 8-bit RGB or RGBA; of (r, g, b, a)
    with `alpha` (255 where the PNG has no alpha)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, compressed = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    if depth != 8 or interlace != 0 or colour not in (2, 6):
        raise ValueError("a PNG of depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows, above = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        method, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        # Undo the row's filter: each byte was stored as the difference from
        # the byte on its left (a), above it (b) or above-left (c).
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = above[i]
            c = above[i - channels] if i >= channels else 0
            if method == 1:
                line[i] = (line[i] + a) & 255
            elif method == 2:
                line[i] = (line[i] + b) & 255
            elif method == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif method == 4:
                guess = a + b - c
                near = min((abs(guess - a), 0, a), (abs(guess - b), 1, b), (abs(guess - c), 2, c))[2]
                line[i] = (line[i] + near) & 255
        if alpha and channels == 3:
            rows.append([tuple(line[x:x + 3]) + (255,) for x in range(0, stride, channels)])
        else:
            rows.append([tuple(line[x:x + (4 if alpha else 3)]) for x in range(0, stride, channels)])
        above = line
    return rows


def luminance(colour):
    """WCAG's relative luminance of an sRGB colour."""
    def linear(value):
        value /= 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(value) for value in colour)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(first, second):
    """WCAG's contrast ratio of two colours, from 1 to 21."""
    darker, lighter = sorted((luminance(first), luminance(second)))
    return (lighter + 0.05) / (darker + 0.05)
