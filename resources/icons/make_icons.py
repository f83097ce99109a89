#!/usr/bin/env python3
"""Draws the built-in icons: 32 x 32, 16 colours (the standard palette), transparent outside
the drawing. Run it here to rewrite the .ico files; the drawings are ours."""

import math
import struct

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)


class Canvas:
    def __init__(self):
        self.px = [[None] * 32 for _ in range(32)]

    def dot(self, x, y, c):
        if 0 <= x < 32 and 0 <= y < 32:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def box(self, x0, y0, x1, y1, fill, edge=BLACK):
        self.rect(x0, y0, x1, y1, fill)
        self.frame(x0, y0, x1, y1, edge)

    def disc(self, cx, cy, r, c):
        for y in range(32):
            for x in range(32):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def ring(self, cx, cy, r, c):
        for y in range(32):
            for x in range(32):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - 1 < d <= r:
                    self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def poly(self, pts, c):
        for y in range(32):
            for x in range(32):
                px, py, inside = x + 0.5, y + 0.5, False
                for i in range(len(pts)):
                    (ax, ay), (bx, by) = pts[i], pts[i - 1]
                    if (ay > py) != (by > py) and px < ax + (bx - ax) * (py - ay) / (by - ay):
                        inside = not inside
                if inside:
                    self.dot(x, y, c)

    def ico(self):
        colour, mask = bytearray(512), bytearray(128)
        for row in range(32):
            y = 31 - row
            for x in range(32):
                c = self.px[y][x]
                if c is None:
                    mask[row * 4 + x // 8] |= 0x80 >> (x % 8)
                    c = 0
                colour[row * 16 + x // 2] |= c << 4 if x % 2 == 0 else c
        out = struct.pack('<HHH', 0, 1, 1)
        out += struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4, 744, 22)
        out += struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 4, 0, 640, 0, 0, 0, 0)
        out += b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
        return out + bytes(colour) + bytes(mask)


def disc_media(label_colour, shine):
    c = Canvas()
    c.disc(16, 16, 14, SILVER)
    c.ring(16, 16, 14, GREY)
    c.poly([(16, 16), (28, 6), (30, 14)], shine)
    c.poly([(16, 16), (4, 26), (2, 18)], shine)
    c.disc(16, 16, 5, label_colour)
    c.disc(16, 16, 2, None)
    c.ring(16, 16, 2.6, GREY)
    return c


def floppy():
    c = Canvas()
    c.poly([(3, 3), (26, 3), (29, 6), (29, 29), (3, 29)], NAVY)
    c.box(9, 3, 22, 11, SILVER, GREY)
    c.rect(17, 5, 19, 9, NAVY)
    c.box(7, 16, 24, 29, WHITE, GREY)
    for y in (19, 22, 25):
        c.line(9, y, 22, y, BLUE)
    return c


def cd():
    return disc_media(AQUA, WHITE)


def dvd():
    c = disc_media(PURPLE, AQUA)
    c.rect(12, 24, 20, 28, BLACK)
    for x, col in ((13, WHITE), (16, WHITE), (19, WHITE)):
        c.line(x, 25, x, 27, col)
    return c


def usb_stick():
    c = Canvas()
    c.box(11, 2, 20, 9, SILVER, GREY)
    c.rect(13, 4, 14, 5, BLACK)
    c.rect(17, 4, 18, 5, BLACK)
    c.box(8, 9, 23, 29, BLUE, NAVY)
    c.rect(11, 13, 20, 14, AQUA)
    c.disc(15.5, 24, 2, RED)
    return c


def memory_card():
    c = Canvas()
    c.poly([(7, 3), (21, 3), (26, 8), (26, 29), (7, 29)], GREY)
    c.poly([(8, 4), (21, 4), (25, 8), (25, 28), (8, 28)], NAVY)
    for x in range(10, 24, 3):
        c.rect(x, 5, x + 1, 9, YELLOW)
    c.box(10, 14, 23, 25, WHITE, SILVER)
    c.line(12, 18, 21, 18, GREY)
    c.line(12, 21, 19, 21, GREY)
    return c


def folder():
    c = Canvas()
    c.box(2, 6, 13, 11, OLIVE)
    c.box(2, 9, 29, 27, YELLOW, OLIVE)
    c.poly([(6, 14), (31, 14), (28, 27), (2, 27)], YELLOW)
    c.line(6, 14, 30, 14, OLIVE)
    c.line(2, 27, 28, 27, OLIVE)
    return c


def music():
    c = Canvas()
    c.rect(11, 5, 12, 23, BLACK)
    c.rect(24, 3, 25, 21, BLACK)
    c.poly([(11, 5), (25, 2), (25, 7), (11, 10)], BLACK)
    c.disc(9, 24, 4, BLACK)
    c.disc(22, 22, 4, BLACK)
    c.disc(8, 23, 1.5, GREY)
    c.disc(21, 21, 1.5, GREY)
    return c


def photos():
    c = Canvas()
    c.box(2, 5, 29, 27, WHITE)
    c.rect(4, 7, 27, 25, AQUA)
    c.disc(22, 12, 3, YELLOW)
    c.poly([(4, 25), (12, 13), (19, 25)], GREEN)
    c.poly([(13, 25), (20, 17), (27, 25)], TEAL)
    return c


def video():
    c = Canvas()
    c.box(2, 4, 29, 28, BLACK)
    for y in range(6, 27, 4):
        c.rect(4, y, 5, y + 1, WHITE)
        c.rect(26, y, 27, y + 1, WHITE)
    c.rect(8, 6, 23, 26, NAVY)
    c.poly([(12, 10), (21, 16), (12, 22)], LIME)
    return c


def documents():
    c = Canvas()
    c.poly([(9, 2), (23, 2), (28, 7), (28, 29), (9, 29)], WHITE)
    c.frame(9, 2, 28, 29, BLACK)
    c.poly([(23, 2), (28, 7), (23, 7)], SILVER)
    c.line(23, 2, 23, 7, BLACK)
    c.line(23, 7, 28, 7, BLACK)
    for y in range(10, 27, 3):
        c.line(12, y, 25 if y % 2 else 22, y, BLUE)
    c.box(4, 6, 8, 25, SILVER, GREY)
    return c


def archive():
    c = Canvas()
    c.box(3, 8, 28, 29, OLIVE, MAROON)
    c.box(2, 4, 29, 9, YELLOW, MAROON)
    c.rect(14, 4, 17, 29, MAROON)
    for y in range(11, 28, 3):
        c.rect(15, y, 16, y + 1, SILVER)
    return c


def backup():
    c = Canvas()
    c.box(4, 18, 27, 29, SILVER, GREY)
    c.rect(6, 23, 25, 24, GREY)
    c.disc(23, 26, 1, LIME)
    c.ring(16, 10, 8, GREEN)
    c.ring(16, 10, 7, GREEN)
    c.poly([(22, 2), (27, 8), (19, 9)], GREEN)
    return c


def hard_disk():
    c = Canvas()
    c.box(3, 6, 28, 26, SILVER, GREY)
    c.disc(13, 15, 8, GREY)
    c.disc(13, 15, 2, SILVER)
    c.line(14, 15, 24, 9, BLACK)
    c.disc(24, 22, 1.2, LIME)
    return c


def software():
    c = Canvas()
    c.box(3, 4, 28, 27, WHITE)
    c.rect(4, 5, 27, 8, NAVY)
    c.rect(24, 6, 26, 7, RED)
    c.line(8, 13, 12, 16, BLACK)
    c.line(8, 19, 12, 16, BLACK)
    c.line(15, 20, 22, 20, BLACK)
    return c


def games():
    c = Canvas()
    c.poly([(4, 12), (27, 12), (30, 24), (24, 26), (20, 20), (11, 20), (7, 26), (1, 24)], GREY)
    c.rect(7, 14, 8, 19, BLACK)
    c.rect(5, 16, 10, 17, BLACK)
    c.disc(22, 15, 1.5, RED)
    c.disc(25, 18, 1.5, BLUE)
    return c


ICONS = {
    'floppy': floppy, 'cd': cd, 'dvd': dvd, 'usb-stick': usb_stick,
    'memory-card': memory_card, 'folder': folder, 'music': music, 'photos': photos,
    'video': video, 'documents': documents, 'archive': archive, 'backup': backup,
    'hard-disk': hard_disk, 'software': software, 'games': games,
}

if __name__ == '__main__':
    for name, draw in ICONS.items():
        with open(name + '.ico', 'wb') as f:
            f.write(draw().ico())
