#!/usr/bin/env python3
"""Draws the main window's pictures (button pictures, banner, link status icons and
the error list's and the FYI box's signs) as PNG files beside this script. The pictures are plain
shapes, anti-aliased by 4 x 4 supersampling; run it again after changing one.
Needs only the Python standard library."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # samples per pixel along each axis


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- shapes: each is (colour, inside(x, y) -> bool), painted in order ----

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in, start=None, end=None):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if not (r_in * r_in <= d <= r_out * r_out):
            return False
        if start is None:
            return True
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return start <= angle <= end if start <= end else (angle >= start or angle <= end)
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def segment(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                hit = not hit
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def render(width, height, layers, background=(0, 0, 0, 0)):
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    colour = background
                    for c, shape in layers:
                        if shape(x, y):
                            colour = c
                    a = colour[3] / 255.0
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [int(round(acc[i] / acc[3])) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append((rgb[0], rgb[1], rgb[2], int(round(alpha * 255))))
        rows.append(row)
    return rows


def save(name, width, height, layers, background=(0, 0, 0, 0)):
    write_png(os.path.join(HERE, name + ".png"), width, height, render(width, height, layers, background))


INK = (40, 60, 90, 255)
BLUE = (30, 110, 200, 255)
GREEN = (40, 160, 70, 255)
RED = (200, 40, 40, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 245, 255)


def gear():
    teeth = []
    for i in range(8):
        a = math.radians(i * 45)
        teeth.append(disc(14 + 10 * math.cos(a), 14 + 10 * math.sin(a), 3.2))
    return [(INK, union(ring(14, 14, 10, 4.5), *teeth)), ((0, 0, 0, 0), disc(14, 14, 4.5))]


def refresh():
    arrow = polygon([(21.5, 4.5), (26.5, 12.5), (16.5, 12.0)])
    return [(GREEN, ring(14, 14, 11, 7.5, 60, 330)), (GREEN, arrow)]


def discover():
    return [(BLUE, ring(12, 12, 9, 6)), ((200, 225, 250, 255), disc(12, 12, 6)), (INK, segment(18.5, 18.5, 25, 25, 4.5))]


def report():
    lines = [(INK, rect(9, 9 + 4 * i, 19 if i % 2 else 21, 10.5 + 4 * i)) for i in range(4)]
    return [(INK, rect(5, 2, 23, 26)), (PAPER, rect(6.5, 3.5, 21.5, 24.5))] + lines


def monitor():
    chart = union(segment(6, 17, 11, 12, 2), segment(11, 12, 15, 15, 2), segment(15, 15, 22, 7, 2))
    return [(INK, rounded_rect(2, 3, 26, 21, 2)), ((215, 235, 250, 255), rect(4, 5, 24, 19)), (BLUE, chart),
            (INK, rect(12, 21, 16, 24)), (INK, rounded_rect(7, 24, 21, 26, 1))]


def about():
    return [(BLUE, disc(14, 14, 12)), (WHITE, disc(14, 8, 2.2)), (WHITE, rounded_rect(12, 12, 16, 22, 1.5))]


def close():
    return [(RED, segment(6, 6, 22, 22, 4.5)), (RED, segment(22, 6, 6, 22, 4.5))]


def load():
    folder = union(rounded_rect(3, 8, 25, 24, 1.5), rounded_rect(3, 5, 12, 10, 1.5))
    arrow = union(segment(14, 19, 14, 10, 3), polygon([(9, 13), (19, 13), (14, 6.5)]))
    return [((210, 160, 60, 255), folder), (WHITE, arrow)]


def save_picture():
    return [(INK, rounded_rect(4, 4, 24, 24, 2)), (PAPER, rect(8, 5.5, 20, 12)), (PAPER, rect(9, 16, 19, 24)),
            (INK, rect(15, 7, 18, 10.5))]


def remove():
    return [(RED, rounded_rect(5, 12, 23, 16.5, 1.5))]


def error_sign():
    return [(RED, disc(16, 16, 14)), (WHITE, segment(10, 10, 22, 22, 4)), (WHITE, segment(22, 10, 10, 22, 4))]


def info_sign():
    # The FYI box's sign: a white "i" on a blue disc.
    return [(BLUE, disc(16, 16, 14)), (WHITE, disc(16, 9.5, 2.4)), (WHITE, rounded_rect(13.8, 13, 18.2, 24.5, 1))]


# A 5 x 7 pixel font for the banner's word.
GLYPHS = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "u": ["00000", "00000", "10001", "10001", "10001", "10011", "01101"],
    "a": ["00000", "00000", "01110", "00001", "01111", "10001", "01111"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "w": ["00000", "00000", "10001", "10001", "10101", "10101", "01010"],
}


def word(text, x0, y0, cell):
    parts = []
    for i, ch in enumerate(text):
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    x = x0 + (i * 6 + col) * cell
                    y = y0 + row * cell
                    parts.append(rounded_rect(x, y, x + cell, y + cell, cell * 0.3))
    return union(*parts)


def banner():
    # Devices on a line, joined by a bus, beside the program's name.
    nodes = [(176 + 22 * i, 16 + (i % 2) * 22) for i in range(4)]
    layers = [((225, 236, 248, 255), rounded_rect(0, 0, 264, 56, 6))]
    layers.append(((120, 150, 190, 255), segment(170, 27, 250, 27, 2)))
    for x, y in nodes:
        layers.append(((120, 150, 190, 255), segment(x, y, x, 27, 2)))
        layers.append((BLUE, disc(x, y, 5.5)))
        layers.append((WHITE, disc(x, y, 2.5)))
    layers.append((INK, word("Quarrow", 12, 14, 3.6)))
    return layers


def main():
    save("button_discover", 28, 28, discover())
    save("button_refresh", 28, 28, refresh())
    save("button_report", 28, 28, report())
    save("button_monitor_list", 28, 28, monitor())
    save("button_about", 28, 28, about())
    save("button_settings", 28, 28, gear())
    save("button_close", 28, 28, close())
    save("button_load", 28, 28, load())
    save("button_save", 28, 28, save_picture())
    save("button_remove", 28, 28, remove())
    save("error_sign", 32, 32, error_sign())
    save("info_sign", 32, 32, info_sign())
    save("banner", 264, 56, banner())
    # Link status icons: 13 x 13, one colour on black.
    for name, colour in (("link_off", (128, 128, 128, 255)), ("link_on", (0, 200, 0, 255)),
                         ("link_alone", (220, 0, 0, 255))):
        save("status_" + name, 13, 13, [(colour, disc(6.5, 6.5, 4.6))], background=(0, 0, 0, 255))
    # A lost link, opened again by itself: an amber ring, apart from the grey disc
    # of a link switched off by its colour and its shape.
    save("status_link_lost", 13, 13, [((240, 160, 0, 255), ring(6.5, 6.5, 5.2, 2.6))],
         background=(0, 0, 0, 255))


if __name__ == "__main__":
    main()
