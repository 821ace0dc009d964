#!/usr/bin/env python3
"""Draws the pictures of the user's own page into installed/files/resources/.

Simple flat shapes, written as PNG by hand (standard library only), so the
pictures are ours and the same on every run:

    python3 tools/draw_me_pictures.py [resources folder]
"""
import os
import struct
import sys
import zlib


class canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(max(0, int(cy - ry)), min(self.h, int(cy + ry) + 1)):
            for x in range(max(0, int(cx - rx)), min(self.w, int(cx + rx) + 1)):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.px[y][x] = c

    def triangle(self, a, b, c, colour):
        xs = [a[0], b[0], c[0]]
        ys = [a[1], b[1], c[1]]

        def side(p, q, r):
            return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        for y in range(max(0, min(ys)), min(self.h, max(ys) + 1)):
            for x in range(max(0, min(xs)), min(self.w, max(xs) + 1)):
                p = (x, y)
                d1, d2, d3 = side(a, b, p), side(b, c, p), side(c, a, p)
                if not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0)):
                    self.px[y][x] = colour

    def png(self):
        raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


BROWN = (122, 86, 52, 255)
LIGHT = (214, 186, 140, 255)
WHITE = (255, 255, 255, 255)
BLACK = (30, 30, 30, 255)
ORANGE = (236, 150, 40, 255)
BLUE = (60, 110, 190, 255)
GREEN = (70, 160, 90, 255)
GREY = (150, 150, 150, 255)
RED = (200, 60, 60, 255)
PURPLE = (130, 80, 170, 255)


def owl(w=160, h=180):
    c = canvas(w, h)
    c.ellipse(80, 105, 62, 72, BROWN)
    c.ellipse(80, 120, 40, 48, LIGHT)
    c.triangle((22, 50), (40, 8), (58, 42), BROWN)
    c.triangle((102, 42), (120, 8), (138, 50), BROWN)
    for x in (55, 105):
        c.ellipse(x, 70, 22, 22, WHITE)
        c.ellipse(x, 70, 10, 10, BLACK)
    c.triangle((72, 88), (88, 88), (80, 104), ORANGE)
    return c


def person(c, cx, top, scale, colour):
    c.ellipse(cx, top + 9 * scale, 7 * scale, 7 * scale, colour)
    c.ellipse(cx, top + 30 * scale, 13 * scale, 12 * scale, colour)


def page_picture(kind):
    c = canvas(120, 100)
    if kind == "content":
        c.rect(32, 12, 88, 90, WHITE)
        c.rect(30, 10, 90, 14, BLUE)
        for y in range(24, 84, 10):
            c.rect(38, y, 82, y + 3, GREY)
    elif kind == "users":
        person(c, 60, 18, 2, GREEN)
    elif kind == "groups":
        person(c, 38, 28, 1.6, GREEN)
        person(c, 82, 28, 1.6, BLUE)
        person(c, 60, 18, 2, ORANGE)
    elif kind == "organizations":
        c.rect(30, 20, 90, 90, GREY)
        for x in (38, 56, 74):
            for y in (30, 50, 70):
                c.rect(x, y, x + 10, y + 12, WHITE)
    elif kind == "reports":
        c.rect(24, 86, 96, 90, BLACK)
        for i, height in enumerate((30, 55, 40, 70)):
            c.rect(30 + i * 16, 86 - height, 42 + i * 16, 86, (BLUE, GREEN, ORANGE, PURPLE)[i])
    elif kind == "database":
        for y in (70, 50, 30):
            c.ellipse(60, y + 10, 32, 10, BLUE)
            c.rect(28, y - 2, 93, y + 10, BLUE)
            c.ellipse(60, y - 2, 32, 10, (110, 150, 220, 255))
    elif kind == "logs":
        c.rect(28, 10, 92, 92, (250, 244, 220, 255))
        for y in range(20, 86, 8):
            c.rect(34, y, 86 if y % 16 else 70, y + 3, BROWN)
    elif kind == "help":
        c.ellipse(60, 50, 40, 40, BLUE)
        c.ellipse(60, 40, 16, 16, WHITE)
        c.ellipse(60, 40, 8, 8, BLUE)
        c.rect(44, 40, 60, 56, BLUE)
        c.rect(56, 52, 64, 66, WHITE)
        c.rect(56, 72, 64, 80, WHITE)
    return c


def empty_video():
    c = canvas(30, 30)
    c.rect(2, 5, 28, 25, GREY)
    c.triangle((11, 9), (11, 21), (21, 15), WHITE)
    return c


def server():
    c = canvas(24, 24)
    c.rect(5, 2, 19, 22, GREY)
    for y in (5, 11, 17):
        c.rect(7, y, 17, y + 3, BLACK)
        c.put(15, y + 1, GREEN)
    return c


def user(kind):
    colours = (GREY, GREEN, BLUE, ORANGE, PURPLE, RED)
    c = canvas(20, 20)
    person(c, 10, 1, 0.6, colours[kind])
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "installed", "files", "resources")
    pictures = {"owl.png": owl(), "empty_video.png": empty_video(), "server.png": server()}
    for kind in ("content", "users", "groups", "organizations", "reports", "database", "logs", "help"):
        pictures[kind + ".png"] = page_picture(kind)
    for kind in range(6):
        pictures["user%d.png" % kind] = user(kind)
    for name, picture in pictures.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(picture.png())


if __name__ == "__main__":
    main()
