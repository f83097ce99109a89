#!/usr/bin/python3
"""Writes a small ZOO archive following the public format (archive header, a chain of
51-byte directory entries, stored data, comments, and the chain's closing entry).
Usage: make-zoo.py OUT.zoo"""
import struct
import sys

TAG = 0xFDC4A7DC
HEADER_SIZE = 34
ENTRY_SIZE = 51


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def dos_date(y, m, d):
    return ((y - 1980) << 9) | (m << 5) | d


def dos_time(h, mi, s):
    return (h << 11) | (mi << 5) | (s // 2)


# name, data, (date), (time), comment, deleted
FILES = [
    (b"README.TXT", b"hello world", (2001, 2, 3), (4, 5, 6), b"Zoo comment", 0),
    (b"OLD.TXT", b"gone", (1995, 7, 8), (10, 20, 30), b"", 1),
    (b"BIG.BIN", b"x" * 1000, (2010, 6, 15), (12, 30, 0), b"", 0),
]


def entry(next_pos, data_pos, date, time, data, comment_pos, comment_len, name, deleted):
    return struct.pack("<IBBIIHHHIIBBBBIH13s", TAG, 1, 0, next_pos, data_pos, date, time,
                       crc16(data), len(data), len(data), 1, 0, deleted, 0, comment_pos,
                       comment_len, name)


def main():
    out = bytearray()
    out += b"ZOO 2.10 Archive.\x1a".ljust(20, b"\0")
    out += struct.pack("<IIIBB", TAG, HEADER_SIZE, (-HEADER_SIZE) & 0xFFFFFFFF, 1, 1)
    assert len(out) == HEADER_SIZE
    for name, data, date, time, comment, deleted in FILES:
        pos = len(out)
        data_pos = pos + ENTRY_SIZE
        comment_pos = data_pos + len(data) if comment else 0
        next_pos = data_pos + len(data) + len(comment)
        out += entry(next_pos, data_pos, dos_date(*date), dos_time(*time), data, comment_pos,
                     len(comment), name, deleted)
        out += data + comment
    out += entry(0, 0, 0, 0, b"", 0, 0, b"", 0)  # closing entry: no name, no link
    with open(sys.argv[1], "wb") as f:
        f.write(out)


main()
