"""Compares a grab of the tilecast window with the 320x200 picture it should show.

  window_compare.py GRAB REFERENCE [--corners] [--size WxH]

REFERENCE is an indexed 320x200 PNG (display memory through the palette). The
window shows it in the largest 4:3 rectangle centred in the window, black
around it, scaled by nearest neighbour sampling pixel centres: destination row
d of a picture H rows high shows source row floor((2d+1)*200/(2H)), likewise
columns. --corners also checks the four corner colours the window probe draws
against their 8-bit values known here (6-bit c widened as c<<2 | c>>4).
--size checks the grab's size. Exits 0 when every pixel matches, else 1 with
the count and the first differences on standard output.
"""
import sys

from PIL import Image

CORNERS = {  # corner block colour of the probe, by (right, bottom)
    (False, False): (255, 0, 0),
    (True, False): (0, 255, 0),
    (False, True): (4, 130, 251),
    (True, True): (255, 255, 255),
}


def letterbox(w, h):
    if w * 3 <= h * 4:
        rw, rh = w, w * 3 // 4
    else:
        rw, rh = h * 4 // 3, h
    return (w - rw) // 2, (h - rh) // 2, rw, rh


def sources(d, n, size):
    """The source texels destination pixel d of `size` may show (n texels)."""
    t = (2 * d + 1) * n
    s = t // (2 * size)
    return [s, s - 1] if t % (2 * size) == 0 and s > 0 else [s]


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    corners = "--corners" in argv
    size = None
    if "--size" in argv:
        size = argv[argv.index("--size") + 1]
        args.remove(size)
    grab = Image.open(args[0]).convert("RGB")
    ref = Image.open(args[1])
    if ref.mode != "P" or ref.size != (320, 200):
        print("reference is not a 320x200 indexed picture: %s %s" % (ref.mode, ref.size))
        return 1
    ref = ref.convert("RGB")
    w, h = grab.size
    if size and "%dx%d" % (w, h) != size:
        print("grab is %dx%d, expected %s" % (w, h, size))
        return 1
    x0, y0, rw, rh = letterbox(w, h)
    src = ref.load()
    got = grab.load()
    # At an exact tie (a destination centre on a texel edge) the renderer's
    # rounding decides between the two texels; either is right.
    cols = [sources(d, 320, rw) for d in range(rw)]
    rows = [sources(d, 200, rh) for d in range(rh)]
    bad = 0
    shown = []
    for y in range(h):
        for x in range(w):
            inside = x0 <= x < x0 + rw and y0 <= y < y0 + rh
            if inside:
                wants = [src[c, r] for c in cols[x - x0] for r in rows[y - y0]]
            else:
                wants = [(0, 0, 0)]
            want = wants[0]
            if got[x, y] not in wants:
                bad += 1
                if len(shown) < 5:
                    shown.append("(%d,%d) got %s want %s" % (x, y, got[x, y], want))
    if corners:
        for (right, bottom), want in CORNERS.items():
            x = x0 + rw - 1 if right else x0
            y = y0 + rh - 1 if bottom else y0
            if got[x, y] != want:
                bad += 1
                shown.append("corner (%d,%d) got %s want %s" % (x, y, got[x, y], want))
    if bad:
        print("%d pixels differ in a %dx%d grab (picture %dx%d at %d,%d): %s"
              % (bad, w, h, rw, rh, x0, y0, "; ".join(shown)))
        return 1
    print("grab %dx%d matches (picture %dx%d at %d,%d)" % (w, h, rw, rh, x0, y0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
