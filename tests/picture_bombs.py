#!/usr/bin/env python3
"""Writes pictures that cost far more to decode than their bytes suggest into
the folder given, for tests/picture_test.cpp:
  png16_interlaced.png  16384x4096 16-bit RGBA, interlaced, all zero (about 520 KB)
  inflates.png          64x64 RGBA whose data inflate to 1 GiB (about 1 MB)
  radiance.hdr          a Radiance HDR header of 8192x8192
  photoshop.psd         a Photoshop header of 16384x16384
  progressive_big.jpg   8192x8192 grey, progressive
  progressive_ok.jpg    5600x5600 RGB, progressive, inside the bound
  scans.jpg             64x64 progressive, its last scan repeated to 10,000 scans
Exits 77 when Pillow is missing (the JPEGs need it)."""
import os
import struct
import sys
import zlib

try:
    from PIL import Image
except ImportError:
    sys.exit(77)

out = sys.argv[1]


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png(path, w, h, depth, colour, interlace, raw_rows):
    """raw_rows yields the filtered rows (filter byte and pixels) to deflate."""
    z = zlib.compressobj(9)
    idat = bytearray()
    for row in raw_rows:
        idat += z.compress(row)
    idat += z.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace)))
        f.write(chunk(b"IDAT", bytes(idat)))
        f.write(chunk(b"IEND", b""))


def adam7_rows(w, h, bytes_per_pixel):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)]
    for x0, y0, dx, dy in passes:
        pw = (w - x0 + dx - 1) // dx
        ph = (h - y0 + dy - 1) // dy
        row = bytes(1 + pw * bytes_per_pixel)
        for _ in range(ph if pw else 0):
            yield row


png(os.path.join(out, "png16_interlaced.png"), 16384, 4096, 16, 6, 1, adam7_rows(16384, 4096, 8))
# 64 rows of a 64x64 RGBA picture need 64 * 257 bytes; these are 1 GiB.
png(os.path.join(out, "inflates.png"), 64, 64, 8, 6, 0, (bytes(1 << 20) for _ in range(1024)))

with open(os.path.join(out, "radiance.hdr"), "wb") as f:
    f.write(b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n" + bytes(4096))
with open(os.path.join(out, "photoshop.psd"), "wb") as f:
    f.write(b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, 16384, 16384, 8, 3) + bytes(4096))

big = Image.linear_gradient("L").resize((8192, 8192))
big.save(os.path.join(out, "progressive_big.jpg"), "JPEG", quality=90, progressive=True)
ok = Image.merge("RGB", [Image.linear_gradient("L").resize((5600, 5600))] * 3)
ok.save(os.path.join(out, "progressive_ok.jpg"), "JPEG", quality=90, progressive=True)

# The scans of a small progressive JPEG: each starts with its SOS marker and
# runs to the next marker that is not a stuffed byte or a restart.
small = os.path.join(out, "small.jpg")
Image.linear_gradient("L").resize((64, 64)).convert("RGB").save(small, "JPEG", progressive=True)
data = open(small, "rb").read()
os.remove(small)
last = data.rfind(b"\xff\xda")
scan = data[last:-2]  # up to the EOI marker at the end
count = data.count(b"\xff\xda")
with open(os.path.join(out, "scans.jpg"), "wb") as f:
    f.write(data[:-2] + scan * (10000 - count) + b"\xff\xd9")
