#!/usr/bin/env python3
"""Draws the selection button and true/false pictures of the default visual
style (installed/files/resources/pdb/styles/default/). Plain Python, no
imaging library: filled and rounded rectangles, ticks and crosses.

    python3 scripts/make_button_images.py installed/files/resources/pdb/styles/default
"""
import math
import os
import struct
import sys
import zlib


def hex_colour(text, alpha=255):
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


class canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def box(self, x0, y0, x1, y1, fill, border=None, radius=0, line=1):
        """Fills [x0, x1) x [y0, y1), rounded by radius, with a border line."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                cx = min(max(x + 0.5, x0 + radius), x1 - radius)
                cy = min(max(y + 0.5, y0 + radius), y1 - radius)
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) if radius else 0
                if radius and d > radius:
                    continue
                edge = (radius - d < line) if radius and d > 0 else False
                edge = edge or x < x0 + line or x >= x1 - line or y < y0 + line or y >= y1 - line
                self.put(x, y, border if border and edge else fill)

    def stroke(self, points, colour, width):
        """A thick polyline."""
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            for y in range(self.height):
                for x in range(self.width):
                    px, py = x + 0.5, y + 0.5
                    dx, dy = bx - ax, by - ay
                    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
                    if math.hypot(px - ax - t * dx, py - ay - t * dy) <= width / 2:
                        self.put(x, y, colour)

    def tick(self, x0, y0, size, colour):
        self.stroke([(x0, y0 + size * 0.55), (x0 + size * 0.38, y0 + size * 0.9), (x0 + size, y0 + size * 0.1)],
                    colour, 3)

    def cross(self, x0, y0, size, colour):
        self.stroke([(x0, y0), (x0 + size, y0 + size)], colour, 3)
        self.stroke([(x0 + size, y0), (x0, y0 + size)], colour, 3)

    def save(self, path):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                      + chunk(b"IEND", b""))


def true_false_set(folder, stem, look):
    """Seven pictures: both halves, over true, over false, true chosen, false
    chosen, over false while true is chosen, over true while false is chosen."""
    w, h, half = 140, 32, 70
    r = look["radius"]
    border = hex_colour(look["border"])

    def half_box(c, left, fill, line_colour=border):
        if left:
            c.box(0, 0, half, h, fill, line_colour, r, 2 if line_colour != border else 1)
        else:
            c.box(half, 0, w, h, fill, line_colour, r, 2 if line_colour != border else 1)

    pictures = []
    c = canvas(w, h)
    half_box(c, True, hex_colour(look["true"]))
    half_box(c, False, hex_colour(look["false"]))
    c.tick(half // 2 - 8, h // 2 - 8, 16, hex_colour(look["mark"], 110))
    c.cross(half + half // 2 - 7, h // 2 - 7, 14, hex_colour(look["mark"], 110))
    pictures.append(c)
    for left in (True, False):
        c = canvas(w, h)
        half_box(c, left, hex_colour(look["over"], 150), hex_colour(look["over_border"]))
        pictures.append(c)
    for left in (True, False):
        c = canvas(w, h)
        half_box(c, left, hex_colour(look["chosen"]))
        if left:
            c.tick(half // 2 - 8, h // 2 - 8, 16, hex_colour("ffffff"))
        else:
            c.cross(half + half // 2 - 7, h // 2 - 7, 14, hex_colour("ffffff"))
        pictures.append(c)
    for left in (False, True):
        c = canvas(w, h)
        half_box(c, left, hex_colour(look["over"], 190), hex_colour(look["chosen"]))
        pictures.append(c)
    for n, picture in enumerate(pictures, start=1):
        picture.save(os.path.join(folder, "%s%d.png" % (stem, n)))


def select_set(folder, stem, look):
    """Normal, over and selected pictures."""
    w, h, r = 100, 32, look["radius"]
    c = canvas(w, h)
    c.box(0, 0, w, h, hex_colour(look["normal"]), hex_colour(look["border"]), r)
    c.save(os.path.join(folder, stem + "1.png"))
    c = canvas(w, h)
    c.box(0, 0, w, h, hex_colour(look["over"], 140), hex_colour(look["over_border"]), r, 2)
    c.save(os.path.join(folder, stem + "2.png"))
    c = canvas(w, h)
    c.box(0, 0, w, h, hex_colour(look["chosen"]), hex_colour(look["border"]), r)
    c.tick(w // 2 - 9, h // 2 - 9, 18, hex_colour("ffffff"))
    c.save(os.path.join(folder, stem + "3.png"))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    plain = {"radius": 0, "border": "5a6b7c", "true": "e3f2e1", "false": "fdf0dc", "mark": "5a6b7c",
             "over": "fff3b0", "over_border": "c99a06", "chosen": "2e6b3a"}
    true_false_set(folder, "true_false", plain)
    round_look = {"radius": 10, "border": "1f4e79", "normal": "dbe8f5", "over": "9cc3ea", "over_border": "1f4e79",
                  "chosen": "1f4e79", "true": "dbe8f5", "false": "f5dede", "mark": "1f4e79"}
    select_set(folder, "select_round", round_look)
    true_false_set(folder, "true_false_round", round_look)


if __name__ == "__main__":
    main()
