#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz harnesses into corpus/NAME/.
The files it writes are committed; run it again only to change them:
    /usr/bin/python3 tests/fuzz/seeds.py
Seeds from the default data set (grid files, textures, palette, sector map)
are copied in by hand from build/data (see the README section on fuzzing)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def put(harness, name, data):
    d = os.path.join(here, "corpus", harness)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# --- grid files
put("fuzz_map", "small", "2 1\n5 7\n")
put("fuzz_map", "short", "3 3\n1 2 3\n4 5 6\n7\n")
put("fuzz_map", "toowide", "65 10\n1 2 3\n")
put("fuzz_map", "negative", "-3 -4\n1 2\n")
put("fuzz_map", "zero", "0 5\n")
put("fuzz_map", "huge", "99999999999999999999 3\n1 2 3\n")
put("fuzz_map", "values", "4 2\n32767 -32768 99999 -99999\n+5 -0 007 x\n")
put("fuzz_map", "notnumber", "2 2\n1 x 3 4\n")
put("fuzz_map", "spread", "3 2 1\n2\n\n3 4 5 6")
put("fuzz_map", "binary", b"\x0a\x05\x01\x08\x00\xff\xfe 7 7")
rows = [" ".join(str((r * 64 + c) % 23 - 11) for c in range(64)) for r in range(64)]
put("fuzz_map", "full", "64 64\n" + "\n".join(rows) + "\n")

# --- PCX textures: 128-byte header, then run-length data
def pcxheader(w=64, h=64, bits=8, planes=1, line=64):
    hd = bytearray(128)
    hd[0], hd[1], hd[2], hd[3] = 10, 5, 1, bits
    struct.pack_into("<HHHH", hd, 4, 0, 0, w - 1, h - 1)
    hd[65] = planes
    struct.pack_into("<H", hd, 66, line)
    return bytes(hd)

put("fuzz_pcx", "runs", pcxheader() + bytes([0xFF, 7, 0xC1, 7]) * 64)
put("fuzz_pcx", "header_only", pcxheader())
put("fuzz_pcx", "short", pcxheader()[:100])
put("fuzz_pcx", "empty", b"")
put("fuzz_pcx", "c0", pcxheader() + bytes([0xC0, 9, 5, 0xC3, 200]) * 10)
put("fuzz_pcx", "overrun", pcxheader() + bytes([0xFF, 1]) * 70 + b"tail")
plain = bytes((i * 7) % 192 for i in range(4096))
put("fuzz_pcx", "plain_with_palette", pcxheader() + plain + b"\x0c" + bytes(range(256)) * 3)

# --- palettes: the last 768 bytes
put("fuzz_palette", "exact", bytes([0, 3, 4, 255] * 192))
put("fuzz_palette", "with_image", pcxheader() + bytes([0xFF, 5]) * 65 + b"\x0c" +
    bytes((i * 5) & 255 for i in range(768)))
put("fuzz_palette", "short", bytes(range(200)))
put("fuzz_palette", "empty", b"")
put("fuzz_palette", "767", bytes([255]) * 767)

# --- renderer inputs (fuzz_world.h): tables, sprites, edits
def world(mode, seed=1, texmask=0, sprites=(), edits=()):
    b = struct.pack("<BHH", mode, seed, texmask)
    b += struct.pack("<B", len(sprites))
    sp = list(sprites) + [(0, 0, 0)] * (10 - len(sprites))
    for x, y, t in sp:
        b += struct.pack("<hhh", x, y, t)
    for t, i, v in edits:
        b += struct.pack("<BHh", t, i, v)
    return b

start_sprites = [(96, 4000, 10), (160, 4000, 10), (672, 3744, 10)]
odd_sprites = [(32767, -32768, 63), (-5, 7, 64), (700, 3650, -1), (672, 3640, 10),
               (100, 100, 5), (0, 0, 32767)]

def frame(x, y, angle, flags=7, amb=0, dist=4, **kw):
    return struct.pack("<hhhBBH", x, y, angle, flags, amb, dist) + world(**kw)

put("fuzz_frame", "start", frame(672, 3616, 5760, mode=1, sprites=start_sprites))
put("fuzz_frame", "our_world", frame(672, 3616, 5760, mode=4, sprites=start_sprites))
put("fuzz_frame", "our_world_far", frame(4095, 0, 2000, amb=7, dist=40, mode=4, texmask=0x400,
                                         sprites=start_sprites))
put("fuzz_frame", "empty_world", frame(2048, 2048, 100, mode=0))
put("fuzz_frame", "outside", frame(-30000, 32767, 7679, mode=1, sprites=odd_sprites))
put("fuzz_frame", "axes", frame(64, 64, 1920, amb=15, dist=32767, mode=2, seed=7))
put("fuzz_frame", "junk", frame(1000, 1000, -7680, mode=3, seed=99, texmask=0x7ff,
                                sprites=odd_sprites))
put("fuzz_frame", "edits", frame(672, 3616, 3840, flags=3, mode=0,
                                 edits=[(0, 56 * 64 + 10, 63), (1, 57 * 64 + 10, -64),
                                        (2, 56 * 64 + 11, 32767), (3, 56 * 64 + 9, -32768),
                                        (4, 56 * 64 + 10, 11), (5, 56 * 64 + 10, -1)]))

def mapview(xm, ym, cx, cy, flags=5, x=672, y=3616, angle=5760, **kw):
    return struct.pack("<ffffBhhh", xm, ym, cx, cy, flags, x, y, angle) + world(**kw)

put("fuzz_mapview", "start", mapview(64.0, 128.0, 30.0, 22.5, mode=1, sprites=start_sprites))
put("fuzz_mapview", "centred", mapview(160 - 672 * 30 / 64, 3616 * 22.5 / 64 + 100, 30.0, 22.5,
                                       flags=7, mode=2, sprites=start_sprites))
put("fuzz_mapview", "our_world", mapview(64.0, 128.0, 30.0, 22.5, flags=1, mode=4,
                                         sprites=start_sprites))
put("fuzz_mapview", "zoomed_in", mapview(-1e6, 1e6, 3.0e4, 2.25e4, mode=1, angle=-32768))
put("fuzz_mapview", "tiny", mapview(160.0, 100.0, 0.01, 0.008, flags=3, mode=3, seed=5))
put("fuzz_mapview", "huge", mapview(3e38, -3e38, 3e38, 3e38, flags=7, mode=1, x=-32768,
                                    y=32767, sprites=odd_sprites))
put("fuzz_mapview", "negative_cells", mapview(100.0, 50.0, -30.0, -22.5, flags=6, mode=2,
                                              texmask=0x3ff, sprites=odd_sprites))

# --- sector plans for fuzz_plan, after an empty grid plan (the bytes up to
# the first NUL): squares at the 32-bit edges, a view next to the edge where
# the start adjustment would leave the range, headings at the int limits.
# The default world's plan with data/quarvel.txt after it is copied in by
# hand: build/tilecast-world --example, a "sectors sectors.txt" line, a NUL,
# then data/quarvel.txt.
def sectors(view, *loops):
    text = "view %d %d %d %d\n" % view
    for k, loop in enumerate(loops):
        text += "sector s%d\n" % k + "".join("%d %d %d\n" % p for p in loop)
    return "\0" + text

lo, hi = -2**31, 2**31 - 1
put("fuzz_plan", "edge_square", sectors((0, 0, 0, 0), [(lo, lo, 1), (hi, lo, 2), (hi, hi, 3), (lo, hi, 4)]))
put("fuzz_plan", "edge_view", sectors((hi - 1, hi - 1, hi, 0), [(lo, lo, 1), (hi, lo, 2), (hi, hi, 3), (lo, hi, 4)]))
put("fuzz_plan", "edge_heading", sectors((0, 0, lo, 0), [(-10, -10, 1), (10, -10, 2), (10, 10, 3), (-10, 10, 4)]))
put("fuzz_plan", "two_rooms", sectors((5, 5, 100, 1),
                                     [(lo, 0, 1), (0, 0, 2), (0, hi, 3), (lo, hi, 4)],
                                     [(0, 0, 1), (hi, 0, 2), (hi, hi, 3), (0, hi, 4)]))
put("fuzz_plan", "half_shared", sectors((5, 5, 0, 0),
                                       [(0, 0, 1), (hi, 0, 2), (hi, hi, 3), (0, hi, 4)],
                                       [(0, hi, 1), (lo, hi, 2), (lo, 0, 3), (0, 1, 4)]))

# --- pictures for fuzz_picture: one small picture in every format read, and
# in the variants that take other paths (16-bit, interlaced, palette,
# progressive, run-length), plus the headers of the formats refused.
try:
    import io
    from PIL import Image

    def picture(name, img, fmt, **kw):
        b = io.BytesIO()
        img.save(b, fmt, **kw)
        put("fuzz_picture", name, b.getvalue())

    rgb = Image.new("RGB", (12, 10))
    rgb.putdata([(x * 20, y * 25, (x * y) % 256) for y in range(10) for x in range(12)])
    rgba = rgb.convert("RGBA")
    rgba.putalpha(Image.linear_gradient("L").resize((12, 10)))
    picture("rgb.png", rgb, "PNG")
    picture("rgba_interlaced.png", rgba, "PNG", interlace=1)
    picture("grey16.png", rgb.convert("I").point(lambda v: v * 200), "PNG")
    picture("palette.png", rgb.convert("P"), "PNG")
    picture("baseline.jpg", rgb, "JPEG", quality=80)
    picture("progressive.jpg", rgb, "JPEG", quality=80, progressive=True)
    picture("grey.jpg", rgb.convert("L"), "JPEG")
    picture("rgb.bmp", rgb, "BMP")
    picture("palette.gif", rgb.convert("P"), "GIF")
    picture("rgba.tga", rgba, "TGA")
    picture("rle.tga", rgb, "TGA", compression="tga_rle")
    put("fuzz_picture", "radiance.hdr", b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n" + bytes(16))
    put("fuzz_picture", "photoshop.psd", b"8BPS\0\1" + bytes(6) + b"\0\3\0\0\0\2\0\0\0\2\0\x08\0\3" + bytes(16))
except ImportError:
    print("seeds: no Pillow for /usr/bin/python3; the picture seeds are not made")
