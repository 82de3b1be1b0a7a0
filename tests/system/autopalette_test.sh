# A world in its pictures' own colours: a plan naming four of ImageMagick's
# built-in pictures (a red-to-blue gradient, the rose, a plasma fractal and
# the wizard) and 'palette auto', the other slots keeping the default
# pictures. Each picture's texture, seen through the world's pal.pcx, stays
# within a mean CIE76 distance of 10 of the picture (its centred square at
# 64x64; under the default palette the gradient is about 37 off), the default
# pictures within 4 of themselves in the default world; every ramp brightens
# shade by shade, colour 0 is black, and no opaque texel is colour 15. The
# first frame shows the gradient's blue on the pillar ahead. The same four
# pictures through tilecast-pcx --palette-from and --palette come as close;
# 'palette FILE' takes the file's palette as it is (with a word when its ramps
# do not brighten shade by shade).
#   bash tests/system/autopalette_test.sh BUILD_DIR SOURCE_DIR
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
. "$SRC/tests/support/tc_shell.sh"
tc_need /usr/bin/convert
tc_need_pillow
tc_scratch

cd "$WORK" || exit 1
/usr/bin/convert -size 64x64 gradient:red-blue gradient.png &&
    /usr/bin/convert rose: rose.png &&
    /usr/bin/convert -seed 7 -size 64x64 plasma:fractal plasma.png &&
    /usr/bin/convert wizard: wizard.png || fail "ImageMagick did not make the pictures"

"$BUILD/tilecast-world" --example plan.txt > /dev/null || fail "tilecast-world --example"
cat >> plan.txt << 'EOF'
palette auto
texture 1 gradient.png
texture 2 rose.png
texture 3 plasma.png
texture 4 wizard.png
EOF
"$BUILD/tilecast-world" plan.txt world > out.txt 2> err.txt || {
    cat err.txt
    fail "the plan with palette auto did not compile"
}
cat err.txt
grep -q "palette auto: made for the 11 textures" err.txt || fail "no note on the palette made"

# --palette auto on the command line stands for the plan's line, and makes
# the same palette again.
grep -v '^palette auto' plan.txt > noline.txt
"$BUILD/tilecast-world" --palette auto noline.txt again > /dev/null 2>&1 ||
    fail "tilecast-world --palette auto"
cmp -s world/pal.pcx again/pal.pcx || fail "--palette auto made another palette than the plan's line"

# A palette for the four pictures alone, and the pictures converted into it.
"$BUILD/tilecast-pcx" --palette-from gradient.png rose.png plasma.png wizard.png own.pcx \
    2> from.txt || fail "tilecast-pcx --palette-from"
cat from.txt
for p in gradient rose plasma wizard; do
    "$BUILD/tilecast-pcx" --palette own.pcx $p.png $p.pcx 2> /dev/null || fail "tilecast-pcx $p"
done

# 'palette FILE': the world's palette is the file's.
grep -v '^palette auto' plan.txt > given.txt
echo 'palette own.pcx' >> given.txt
"$BUILD/tilecast-world" given.txt givenworld > /dev/null 2>&1 || fail "the plan with palette FILE"
[ "$(tail -c 768 own.pcx | od -An -tx1)" = "$(tail -c 768 givenworld/pal.pcx | od -An -tx1)" ] ||
    fail "palette own.pcx: pal.pcx does not hold the given palette"

# A palette whose ramps darken shade by shade is taken, with a word.
"$PY" -c "import sys; sys.stdout.buffer.write(bytes(255 - i // 3 for i in range(768)))" > down.pal
grep -v '^palette auto' plan.txt > down.txt
echo 'palette down.pal' >> down.txt
"$BUILD/tilecast-world" down.txt downworld > /dev/null 2> down-err.txt || fail "palette down.pal"
grep -q "down.pal: ramp 0 does not brighten at shade 1" down-err.txt ||
    fail "no word on a palette that does not brighten: $(cat down-err.txt)"

"$BUILD/tilecast" --data world --keys '{esc}' --frames shots > /dev/null 2>&1 ||
    fail "tilecast on the world"

TC_SUPPORT="$SRC/tests/support" "$PY" - "$WORK" "$BUILD/data" << 'EOF' || fail "the palette does not show the pictures"
import os
import sys
from PIL import Image

sys.path.insert(0, os.environ["TC_SUPPORT"])
from tc_colour import de, lab  # noqa: E402

work, default = sys.argv[1], sys.argv[2]
failures = 0


def fail(msg):
    global failures
    print("FAIL:", msg)
    failures += 1


def shown(path):
    """A texture's indices, and its colours as the display shows them."""
    im = Image.open(path)
    pal = [((v // 4) << 2) | ((v // 4) >> 4) for v in im.getpalette()[:768]]
    idx = list(im.getdata())
    return idx, [tuple(pal[3 * i : 3 * i + 3]) for i in idx], pal


def square(name):
    src = Image.open(work + "/" + name + ".png").convert("RGB")
    w, h = src.size
    m = min(w, h)
    x0, y0 = (w - m) // 2, (h - m) // 2
    return list(src.crop((x0, y0, x0 + m, y0 + m)).resize((64, 64), Image.LANCZOS).getdata())


pictures = [("gradient", "wall10"), ("rose", "wall11"), ("plasma", "wall15"), ("wizard", "wall14")]
defaults = ["wall00", "wall12", "wall13", "wall16", "wall17", "wall18", "enemy00"]
pal = shown(work + "/world/pal.pcx")[2]

for name, tex in pictures:
    idx, colours, _ = shown(work + "/world/" + tex + ".pcx")
    mean = sum(de(p, q) for p, q in zip(square(name), colours)) / 4096
    own = shown(work + "/" + name + ".pcx")[1]
    meanown = sum(de(p, q) for p, q in zip(square(name), own)) / 4096
    print("%-8s mean dE %.2f in the world's palette, %.2f in --palette-from's" % (name, mean, meanown))
    if mean > 10 or meanown > 10:
        fail("%s: mean dE %.2f / %.2f is above 10" % (name, mean, meanown))
    if 15 in idx:
        fail("%s: %d texels are colour 15" % (name, idx.count(15)))

total, count = 0.0, 0
for tex in defaults:
    idx0, was, _ = shown(default + "/" + tex + ".pcx")
    idx, now, _ = shown(work + "/world/" + tex + ".pcx")
    for i0, i, p, q in zip(idx0, idx, was, now):
        if (i0 == 15) != (i == 15):
            fail("%s: colour 15 moved" % tex)
            break
        if i0 != 15:
            total += de(p, q)
            count += 1
print("default pictures: mean dE %.2f" % (total / count))
if total / count > 4:
    fail("the default pictures' mean dE %.2f is above 4" % (total / count))

for path in (work + "/world/pal.pcx", work + "/own.pcx"):
    p = shown(path)[2]
    if p[0:3] != [0, 0, 0]:
        fail("%s: colour 0 is not black" % path)
    for r in range(16):
        light = [lab(p[3 * (16 * r + s) : 3 * (16 * r + s) + 3])[0] for s in range(16)]
        if any(light[s] >= light[s + 1] for s in range(15)):
            fail("%s: ramp %d does not brighten shade by shade: %s"
                 % (path, r, " ".join("%.1f" % v for v in light)))

# The pillar ahead shows the gradient, down to its blue bottom rows.
frame = Image.open(work + "/shots/frame-00000.png").convert("RGB")
blue = sum(1 for p in frame.getdata() if de(p, (0, 0, 255)) < 15)
print("first frame: %d pixels within dE 15 of blue" % blue)
if blue < 1000:
    fail("the first frame does not show the gradient's blue")
sys.exit(1 if failures else 0)
EOF
tc_result "ok"
