#!/usr/bin/python3
"""Draws the tray pictures: ZENOLT.png (the icon) and the animation frames ZENOLT1.png and
ZENOLT2.png, 32 x 32 RGBA; and the program's
icon, the same art as zenolt-N.png at the theme's sizes (16 to 256). A disk with a label; the frames swap the label's colour and turn the
disk's shutter, so the two alternate visibly at 16 x 16. Run it again after a change:
    /usr/bin/python3 make_tray_pictures.py
"""
import math
import os
import struct
import zlib

SIZE = 32


PROGRAM_SIZES = (16, 24, 32, 48, 64, 128, 256)


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(label, shutter_left):
    clear = (0, 0, 0, 0)
    body = (40, 60, 110, 255)
    edge = (15, 25, 55, 255)
    metal = (190, 195, 205, 255)
    slot = (70, 75, 85, 255)
    ink = (60, 60, 60, 255)
    px = [[clear] * SIZE for _ in range(SIZE)]
    for y in range(2, 30):
        for x in range(2, 30):
            corner = x >= 27 and y <= 4  # the cut corner of a diskette
            if corner:
                continue
            border = x in (2, 29) or y in (2, 29)
            px[y][x] = edge if border else body
    # The label: a light panel with three written lines.
    for y in range(15, 28):
        for x in range(6, 26):
            px[y][x] = label
    for y in (18, 21, 24):
        for x in range(8, 24 if y != 24 else 18):
            px[y][x] = ink
    # The shutter with its slot, moved between frames.
    left = 9 if shutter_left else 13
    for y in range(3, 12):
        for x in range(left, left + 11):
            px[y][x] = metal
    for y in range(5, 10):
        for x in range(left + 6, left + 9):
            px[y][x] = slot
    return px


def scaled(pixels, size):
    """The 32 x 32 art at size: blown up to a common multiple, then each output pixel the mean of
    its block (alpha-weighted), so small sizes stay smooth and large ones stay sharp."""
    common = SIZE * size // math.gcd(SIZE, size)
    up, block = common // SIZE, common // size
    out = []
    for oy in range(size):
        row = []
        for ox in range(size):
            total = [0, 0, 0, 0]
            for y in range(oy * block, (oy + 1) * block):
                for x in range(ox * block, (ox + 1) * block):
                    r, g, b, a = pixels[y // up][x // up]
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            n = block * block
            a = total[3]
            row.append(tuple(round(c / a) for c in total[:3]) + (round(a / n),) if a else
                       (0, 0, 0, 0))
        out.append(row)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pictures = {
        "ZENOLT.png": draw((245, 240, 220, 255), True),
        "ZENOLT1.png": draw((250, 220, 90, 255), True),
        "ZENOLT2.png": draw((120, 220, 130, 255), False),
    }
    for name, pixels in pictures.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(png(pixels))
    for size in PROGRAM_SIZES:
        with open(os.path.join(here, "zenolt-%d.png" % size), "wb") as f:
            f.write(png(scaled(pictures["ZENOLT.png"], size)))


if __name__ == "__main__":
    main()
