#!/usr/bin/env python3
"""Crops 8-bit RGB PNG pictures (as kex writes them) and puts them side by
side, scaled by a whole factor: the picture rows of the docs.

Usage: montage.py OUT.png X Y W H SCALE IN.png...
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, "8-bit RGB only"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, rows, stride, prev = zlib.decompress(idat), [], 3 * w, bytearray(3 * w)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def write_png(path, w, h, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    out, x, y, w, h, s = argv[1], *map(int, argv[2:7])
    gap = 4 * s
    pictures = [read_png(p) for p in argv[7:]]
    width = len(pictures) * w * s + (len(pictures) - 1) * gap
    rows = [bytearray(b"\xff" * (3 * width)) for _ in range(h * s)]
    for k, (_, _, src) in enumerate(pictures):
        left = k * (w * s + gap)
        for j in range(h * s):
            line = src[y + j // s]
            for i in range(w * s):
                p = 3 * (x + i // s)
                rows[j][3 * (left + i):3 * (left + i) + 3] = line[p:p + 3]
    write_png(out, width, h * s, rows)


if __name__ == "__main__":
    main(sys.argv)
