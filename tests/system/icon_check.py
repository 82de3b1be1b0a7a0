"""Checks the program's icon (tools/generators/mkicon.cpp) against the art it is made of.

  icon_check.py files ICONDIR TEXTURE.png SIZES
      ICONDIR (build/icons, or an installed share/icons) holds the hicolor
      PNG files at every size of SIZES (as CMake lists them: 16;22;...) and
      the SVG; TEXTURE.png is the banner texture as tilecast-pcx --to-png
      shows it. With ICONDIR/tc_icon.inc there, the
      window's pixels are checked too.
  icon_check.py window XPROP_OUTPUT ICON.png
      the _NET_WM_ICON property of a window (xprop -notype 32c) shows ICON.png.

Prints one line per fault and ends with status 1 when there is any.
"""

import math
import re
import sys

from PIL import Image

faults = []


def rgb(path):
    return Image.open(path).convert("RGB")


def differing(a, b, tolerance=0):
    """Pixels of two same-sized RGB pictures with a component further apart than tolerance."""
    return sum(1 for p, q in zip(a.getdata(), b.getdata())
               if max(abs(x - y) for x, y in zip(p, q)) > tolerance)


def svg_pixels(path):
    """Paints the SVG's paths (runs 'Mx yhNv1h-Nz', one path per colour) on 64x64."""
    text = open(path, encoding="utf-8").read()
    m = re.search(r'viewBox="0 0 (\d+) (\d+)"', text)
    if not m or m.group(1, 2) != ("64", "64"):
        faults.append(f"{path}: no 64x64 viewBox")
        return None
    picture = Image.new("RGB", (64, 64))
    painted = [0] * (64 * 64)
    for colour, d in re.findall(r'<path fill="#([0-9a-f]{6})" d="([^"]*)"/>', text):
        c = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
        for x, y, n, back in re.findall(r"M(\d+) (\d+)h(\d+)v1h-(\d+)z", d):
            x, y, n = int(x), int(y), int(n)
            if back != str(n) or x + n > 64 or y >= 64:
                faults.append(f"{path}: a run that is not a row of whole pixels at {x},{y}")
                continue
            for i in range(x, x + n):
                picture.putpixel((i, y), c)
                painted[y * 64 + i] += 1
    if any(p != 1 for p in painted):
        faults.append(f"{path}: {sum(1 for p in painted if p != 1)} pixels not painted exactly once")
    return picture


def check_files(icondir, texture, sizes):
    art = rgb(texture)
    pngs = {}
    if 64 not in sizes:
        faults.append(f"no 64x64 among the sizes {sizes}")
    for n in sizes:
        path = f"{icondir}/hicolor/{n}x{n}/apps/tilecast.png"
        try:
            pngs[n] = rgb(path)
        except OSError as e:
            faults.append(f"{path}: {e}")
            continue
        if pngs[n].size != (n, n):
            faults.append(f"{path}: {pngs[n].size[0]}x{pngs[n].size[1]}, not {n}x{n}")
            del pngs[n]
    if 64 not in pngs:
        return
    if differing(pngs[64], art):
        faults.append(f"64x64: {differing(pngs[64], art)} pixels differ from {texture}")
    for n, icon in pngs.items():
        # Each pixel the average of the texels it covers, by area: at the
        # least common multiple of both sizes every texel is a whole block
        # and every icon pixel a whole block, so texels repeated and then
        # blocks averaged give it (to rounding; above 64 it is the texels).
        common = math.lcm(64, n)
        want = art.resize((common, common), Image.NEAREST).reduce(common // n)
        bad = differing(icon, want, 1)
        if bad:
            faults.append(f"{n}x{n}: {bad} pixels are not the art's average over what they cover")
    svg = svg_pixels(f"{icondir}/hicolor/scalable/apps/tilecast.svg")
    if svg is not None and differing(svg, art):
        faults.append(f"scalable: {differing(svg, art)} pixels of the SVG differ from {texture}")
    try:
        values = [int(v, 16) for v in re.findall(r"0x([0-9a-f]{8})u",
                                                 open(f"{icondir}/tc_icon.inc").read())]
    except OSError:
        return
    check_argb("tc_icon.inc", [64, 64] + values, art)


def check_argb(what, values, art):
    """values: width, height, then ARGB row by row, as _NET_WM_ICON holds them."""
    if len(values) < 2 or values[:2] != [art.size[0], art.size[1]] or \
            len(values) != 2 + art.size[0] * art.size[1]:
        faults.append(f"{what}: not a {art.size[0]}x{art.size[1]} icon ({values[:2]}, "
                      f"{max(len(values) - 2, 0)} pixels)")
        return
    shown = [((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in values[2:]]
    opaque = all(v >> 24 == 255 for v in values[2:])
    bad = sum(1 for p, q in zip(shown, art.getdata()) if p != q)
    if bad or not opaque:
        faults.append(f"{what}: {bad} pixels differ from the icon{'' if opaque else ', not opaque'}")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "files":
        check_files(sys.argv[2], sys.argv[3], [int(n) for n in sys.argv[4].split(";") if n])
    elif len(sys.argv) == 4 and sys.argv[1] == "window":
        text = open(sys.argv[2]).read()
        if "=" not in text:
            faults.append(f"the window has no icon: {text.strip()}")
        else:
            values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])]
            check_argb("_NET_WM_ICON", values, rgb(sys.argv[3]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
