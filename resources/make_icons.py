#!/usr/bin/env python3
"""Draws the program's icons and writes them as PNG and ICO files.

Standard library only: shapes are tested per sub-sample (4 x 4 per pixel) for
smooth edges, then written with zlib + struct. Run from anywhere:

    python3 resources/make_icons.py

Writes resources/favicon.ico, resources/pic/favicon.ico,
resources/pic/history.png and the desktop's theme icons
resources/hicolor/NxN/textsplit.png next to this script.
"""

import math
import os
import struct
import zlib

SUB = 4  # sub-samples per pixel along each axis


# --- shapes: functions (x, y) -> bool in a 0..1 square, y pointing down ---

def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y):
                if x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    hit = not hit
        return hit
    return inside


def segment(xa, ya, xb, yb, width):
    half = width / 2.0
    dx, dy = xb - xa, yb - ya
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else ((x - xa) * dx + (y - ya) * dy) / length2
        t = min(max(t, 0.0), 1.0)
        px, py = xa + t * dx, ya + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def arc(cx, cy, r, width, start_deg, end_deg):
    """A ring segment from start to end angle, counter-clockwise on screen."""
    inner, outer = r - width / 2.0, r + width / 2.0
    span = (end_deg - start_deg) % 360.0

    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if d2 < inner * inner or d2 > outer * outer:
            return False
        angle = math.degrees(math.atan2(cy - y, x - cx))
        return (angle - start_deg) % 360.0 <= span
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# --- rendering ---

def render(size, layers):
    """layers: list of ((r, g, b, a), shape), painted in order. Returns RGBA rows."""
    rows = []
    step = 1.0 / (size * SUB)
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0  # premultiplied
            for (cr, cg, cb, ca), shape in layers:
                hits = 0
                for sy in range(SUB):
                    y = (py * SUB + sy + 0.5) * step
                    for sx in range(SUB):
                        x = (px * SUB + sx + 0.5) * step
                        if shape(x, y):
                            hits += 1
                if not hits:
                    continue
                alpha = ca / 255.0 * hits / (SUB * SUB)
                r = cr * alpha + r * (1 - alpha)
                g = cg * alpha + g * (1 - alpha)
                b = cb * alpha + b * (1 - alpha)
                a = alpha + a * (1 - alpha)
            if a > 0:
                pixel = (round(r / a), round(g / a), round(b / a), round(a * 255))
            else:
                pixel = (0, 0, 0, 0)
            row.append(pixel)
        rows.append(row)
    return rows


def png_bytes(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib_bytes(rows):
    """32-bit BGRA bitmap with its AND mask, as an ICO entry stores it."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def ico_bytes(images):
    """images: list of (size, rows); sizes up to 64 as bitmaps, 256 as PNG."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for size, rows in images:
        blob = png_bytes(rows) if size >= 256 else dib_bytes(rows)
        dim = 0 if size >= 256 else size
        entries.append(struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


# --- the pictures ---

BLUE = (47, 111, 214, 255)
DARK_BLUE = (30, 74, 150, 255)
WHITE = (255, 255, 255, 255)
LINE = (150, 170, 200, 255)
ORANGE = (240, 128, 32, 255)


def page_part(x0, y0, x1, y1, lines):
    """One part of the page: blue outline, white inside, grey text lines."""
    border = 0.05
    layers = [
        (BLUE, rounded_rect(x0, y0, x1, y1, 0.06)),
        (WHITE, rounded_rect(x0 + border, y0 + border, x1 - border, y1 - border, 0.02)),
    ]
    top = y0 + border + 0.06
    for i, ratio in enumerate(lines):
        y = top + i * 0.1
        layers.append((LINE, segment(x0 + 0.13, y, x0 + 0.13 + (x1 - x0 - 0.26) * ratio, y, 0.05)))
    return layers


def split_page_layers():
    """A page cut in two: the lower part slides aside along an orange dashed cut."""
    layers = []
    layers += page_part(0.12, 0.05, 0.80, 0.45, [1.0, 0.8, 0.9])
    layers += page_part(0.22, 0.55, 0.90, 0.95, [0.9, 1.0, 0.6])
    for i in range(4):
        x = 0.08 + i * 0.235
        layers.append((ORANGE, segment(x, 0.50, x + 0.13, 0.50, 0.06)))
    return layers


def history_layers():
    """A clock face with an arrow running round it anticlockwise."""
    cx = cy = 0.5
    ring = arc(cx, cy, 0.37, 0.09, 200, 160)  # open between 160 and 200 degrees
    # The arrow head sits at the 160-degree end and points along the turn.
    a = math.radians(160)
    ex, ey = cx + 0.37 * math.cos(a), cy - 0.37 * math.sin(a)
    tx, ty = -math.sin(a), -math.cos(a)  # tangent, anticlockwise on screen
    nx, ny = math.cos(a), -math.sin(a)   # outward normal
    head = polygon([
        (ex + nx * 0.16, ey + ny * 0.16),
        (ex - nx * 0.16, ey - ny * 0.16),
        (ex + tx * 0.17, ey + ty * 0.17),
    ])
    return [
        (WHITE, circle(cx, cy, 0.33)),
        (BLUE, ring),
        (BLUE, head),
        (DARK_BLUE, segment(cx, cy, cx, cy - 0.21, 0.08)),
        (DARK_BLUE, segment(cx, cy, cx + 0.15, cy + 0.09, 0.08)),
        (ORANGE, circle(cx, cy, 0.06)),
    ]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(here, "pic"), exist_ok=True)

    # The first entry is what a plain QPixmap load of the file shows (the about box).
    sizes = [48, 16, 24, 32, 64, 256]
    layers = split_page_layers()
    ico = ico_bytes([(s, render(s, layers)) for s in sizes])
    for path in ("favicon.ico", os.path.join("pic", "favicon.ico")):
        with open(os.path.join(here, path), "wb") as f:
            f.write(ico)

    with open(os.path.join(here, "pic", "history.png"), "wb") as f:
        f.write(png_bytes(render(32, history_layers())))

    # The sizes desktops look for in the hicolor theme; the install puts them there.
    for s in (16, 24, 32, 48, 64, 128, 256):
        folder = os.path.join(here, "hicolor", "%dx%d" % (s, s))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "textsplit.png"), "wb") as f:
            f.write(png_bytes(render(s, layers)))


if __name__ == "__main__":
    main()
