#!/usr/bin/python3
"""Writes a RAR 4 archive of stored (uncompressed) entries: no free program writes RAR, and the
stored-entry layout is documented. Usage: make-rar4.py OUT [NAME=FILE | NAME/]...
A NAME ending in "/" is a directory entry. Entry times are the files' modification times as
DOS local times (the fixture script runs with TZ=UTC); directories take 2005-05-05 05:05:04.

Blocks (little-endian): HEAD_CRC 2 (low 16 bits of the CRC-32 of the rest of the header),
HEAD_TYPE 1, HEAD_FLAGS 2, HEAD_SIZE 2, then per type:
  0x73 archive header: RESERVED1 2, RESERVED2 4
  0x74 file header (flag 0x8000: data follows): PACK_SIZE 4, UNP_SIZE 4, HOST_OS 1 (3 Unix),
       FILE_CRC 4, FTIME 4 (DOS), UNP_VER 1, METHOD 1 (0x30 stored), NAME_SIZE 2, ATTR 4
       (the Unix mode), FILE_NAME; flags 0x00E0 mark a directory
  0x7B end of archive
The file starts with the marker "Rar!\\x1a\\x07\\x00"."""
import os
import struct
import sys
import time
import zlib


def block(kind, flags, body):
    rest = struct.pack("<BHH", kind, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest


def dos_time(seconds):
    t = time.localtime(seconds)
    return ((t.tm_year - 1980) << 25 | t.tm_mon << 21 | t.tm_mday << 16 | t.tm_hour << 11
            | t.tm_min << 5 | t.tm_sec // 2)


def main():
    out = bytearray(b"Rar!\x1a\x07\x00")
    out += block(0x73, 0, struct.pack("<HI", 0, 0))
    for entry in sys.argv[2:]:
        if entry.endswith("/"):
            name, data, flags = entry[:-1], b"", 0x8000 | 0x00E0
            mode, when = 0o40755, dos_time(time.mktime((2005, 5, 5, 5, 5, 4, 0, 0, -1)))
        else:
            name, path = entry.split("=", 1)
            with open(path, "rb") as f:
                data = f.read()
            st = os.stat(path)
            flags, mode, when = 0x8000, 0o100000 | (st.st_mode & 0o777), dos_time(st.st_mtime)
        raw = name.encode("utf-8")
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 3, zlib.crc32(data), when, 20,
                           0x30, len(raw), mode) + raw
        out += block(0x74, flags, body) + data
    out += block(0x7B, 0x4000, b"")
    with open(sys.argv[1], "wb") as f:
        f.write(out)


main()
