#!/usr/bin/env python3
# Draws one tile of the app's pattern background, src/assets/pattern/dot_tile.png: a grid of
# dots of radius 1.3 every 32 pixels, every second row shifted by 16, so the tile is 32 x 64
# with a dot at (12, 12) and one at (28, 44). White on transparent, each pixel's alpha the
# share of it the dots cover; the app tints it with its theme's colour and repeats it. Run
# again after changing the drawing, and commit the picture.
import os
import struct
import zlib

WIDTH, HEIGHT, RADIUS = 32, 64, 1.3
DOTS = [(12.0, 12.0), (28.0, 44.0)]
SAMPLES = 16


def coverage(px, py):
    inside = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if any((x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2 for cx, cy in DOTS):
                inside += 1
    return inside / (SAMPLES * SAMPLES)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b""
for y in range(HEIGHT):
    rows += b"\x00"
    for x in range(WIDTH):
        rows += bytes((255, 255, 255, round(255 * coverage(x, y))))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
path = os.path.join(os.path.dirname(__file__), "..", "src", "assets", "pattern", "dot_tile.png")
with open(path, "wb") as out:
    out.write(png)
