# The README's walk from an empty folder to one's own world, run exactly as
# the README writes it (the lines are taken from it, so the two cannot drift
# apart), with the programs of this build on PATH. Then: the picture's
# texture, read back through pal.pcx, stays within a mean CIELAB distance of
# the picture and never uses colour 15, and the first frame shows it on the
# pillar the example plan puts in front of the start.
#   bash tests/system/ownworld_test.sh BUILD_DIR SOURCE_DIR
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
# The mean CIE76 distance the texture may have from the picture (its centred
# square resized to 64x64 the same way). The walk makes the palette for the
# world's pictures, which shows the rose within about 5; a texture whose
# indices went through another palette (the fault this guards against) is far
# above 30.
BOUND=8

. "$SRC/tests/support/tc_shell.sh"
[ -x "$BUILD/tilecast" ] || tc_skip "$BUILD/tilecast is not built (window backend off)"
tc_need /usr/bin/convert
tc_need_pillow
tc_scratch

# The lines of the code block after the README's marker, as they stand.
awk '/ownworld_test.sh runs the lines/ { found = 1; next }
     found && /^```sh/ { inblock = 1; next }
     inblock && /^```/ { exit }
     inblock { print }' "$SRC/README.md" > "$WORK/walk.sh"
if [ "$(wc -l < "$WORK/walk.sh")" -lt 4 ]; then
    echo "FAIL: no walk found in README.md"
    exit 1
fi
echo "--- the README's commands:"
cat "$WORK/walk.sh"

# make run, the README's first command, builds every program the walk and
# the README's part on tilecast-pcx put on PATH (make -n only prints what
# make would run).
built=$(make -s -n -C "$SRC" run BUILD="$BUILD" | grep -- ' --target ')
for prog in tilecast tilecast-world tilecast-pcx; do
    case " $built " in
    *" $prog "*) ;;
    *)
        echo "FAIL: make run does not build $prog: $built"
        exit 1
        ;;
    esac
done

# An empty folder, no display, this build's programs first on PATH and
# ImageMagick's convert (the real one, in /usr/bin) next.
mkdir "$WORK/home"
if ! (cd "$WORK/home" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    PATH="$BUILD:/usr/bin:/bin" bash -e "$WORK/walk.sh" > "$WORK/out.txt" 2>&1); then
    echo "FAIL: the README's commands did not all succeed:"
    cat "$WORK/out.txt"
    exit 1
fi
cat "$WORK/out.txt"

# The same plan without the picture, for the frame to differ from.
WORLD=$WORK/home/myworld
grep -v '^texture 1 mywall.png' "$WORLD/plan.txt" > "$WORLD/plain.txt"
"$BUILD/tilecast-world" "$WORLD/plain.txt" "$WORK/plain" > /dev/null 2>&1 || exit 1
(cd "$WORK" && "$BUILD/tilecast" --data plain --keys '{esc}' --frames plainshots > /dev/null) || exit 1
"$BUILD/tilecast-pcx" --to-png "$WORLD/world/wall10.pcx" "$WORK/texture.png" --palette \
    "$WORLD/world/pal.pcx" || exit 1

TC_SUPPORT="$SRC/tests/support" "$PY" - "$WORLD" "$WORK" "$BOUND" << 'EOF'
import os
import sys
from PIL import Image

sys.path.insert(0, os.environ["TC_SUPPORT"])
from tc_colour import de, lab  # noqa: E402

world, work, bound = sys.argv[1], sys.argv[2], float(sys.argv[3])
failures = 0


def fail(msg):
    global failures
    print("FAIL:", msg)
    failures += 1


# The texture through pal.pcx (tilecast-pcx --to-png) against the picture's
# centred square, which is what the texture shows.
source = Image.open(world + "/mywall.png").convert("RGB")
w, h = source.size
m = min(w, h)
source = source.crop(((w - m) // 2, (h - m) // 2, (w - m) // 2 + m, (h - m) // 2 + m))
source = source.resize((64, 64), Image.LANCZOS)
shown = Image.open(work + "/texture.png").convert("RGB")
total = 0.0
for yy in range(64):
    for xx in range(64):
        a, b = lab(source.getpixel((xx, yy))), lab(shown.getpixel((xx, yy)))
        total += sum((p - q) ** 2 for p, q in zip(a, b)) ** 0.5
mean = total / 4096
print("mean dE (CIE76) of the texture against the picture: %.2f (bound %.0f)" % (mean, bound))
if mean > bound:
    fail("mean dE %.2f is above %.0f" % (mean, bound))

texture = Image.open(world + "/world/wall10.pcx")
if texture.format != "PCX" or texture.mode != "P" or texture.size != (64, 64):
    fail("wall10.pcx is not a 64x64 8-bit PCX: %s %s %s" % (texture.format, texture.mode, texture.size))
indices = list(texture.getdata())
if 15 in indices:
    fail("%d texels are colour 15" % indices.count(15))

# The first frame: the pillar fills the middle of the view. Every pixel of a
# box in its middle is one of the texture's colours (it is near enough to be
# drawn at full light), and the same box without the picture differs.
frame = Image.open(world + "/shots/frame-00000.png").load()
plain = Image.open(work + "/plainshots/frame-00000.png").load()
colours = set(indices)
box = [(xx, yy) for yy in range(50, 150) for xx in range(110, 210)]
inside = sum(1 for p in box if frame[p] in colours)
differ = sum(1 for p in box if frame[p] != plain[p])
print("box of the first frame: %d of %d pixels in the texture's colours, %d differ from the "
      "default pillar" % (inside, len(box), differ))
if inside < len(box):
    fail("the pillar does not show the texture")
if differ < len(box) // 2:
    fail("the pillar looks like the default brick")
sys.exit(1 if failures else 0)
EOF
