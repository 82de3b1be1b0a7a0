# The README's sector plan, as it stands: it is the one tilecast-world
# --example writes beside its plan, it compiles in a world, and the sector
# viewer's first frame shows the doorway: the hall's far wall fills the
# columns beside it, and through it the garden's far wall stands lower, with
# nothing above and below it. Listed clockwise, the hall is refused in the
# user's words.
#   bash tests/system/sectorplan_test.sh BUILD_DIR SOURCE_DIR
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
. "$SRC/tests/support/tc_shell.sh"
[ -x "$BUILD/tilecast" ] || tc_skip "$BUILD/tilecast is not built (window backend off)"
tc_need_pillow
tc_scratch

awk '/sectorplan_test.sh compiles the next block/ { found = 1; next }
     found && /^```/ && !inblock { inblock = 1; next }
     inblock && /^```/ { exit }
     inblock { print }' "$SRC/README.md" > "$WORK/readme.txt"
grep -q '^sector ' "$WORK/readme.txt" || fail "no sector plan found in README.md"

cd "$WORK" || exit 1
"$BUILD/tilecast-world" --example plan.txt > /dev/null || fail "tilecast-world --example"
grep -qx 'sectors plan-sectors.txt' plan.txt || fail "the example plan does not name its sector plan"
cmp -s readme.txt plan-sectors.txt || fail "the README's sector plan is not the one --example writes"
# Neither file of the example goes over one that is there.
mkdir again && cp plan-sectors.txt again/
"$BUILD/tilecast-world" --example again/plan.txt > /dev/null 2>&1 && fail "--example wrote over a sector plan"
[ -e again/plan.txt ] && fail "--example wrote its plan though its sector plan was in the way"
cmp -s again/plan-sectors.txt readme.txt || fail "--example changed the sector plan in its way"
cp readme.txt plan-sectors.txt
"$BUILD/tilecast-world" plan.txt world > out.txt 2>&1 || {
    cat out.txt
    fail "the README's sector plan does not compile"
}
grep -q '(QUARVEL.MAP: 2 sectors, 12 walls)' out.txt || fail "unexpected summary: $(cat out.txt)"
"$BUILD/tilecast" --data world --task 4 --keys '{esc}' --frames shots > /dev/null 2>&1 ||
    fail "the sector viewer on the README's sector plan"

"$PY" - "$WORK/shots/frame-00000.png" << 'EOF' || fail "the first frame does not show the doorway"
import sys
from PIL import Image

im = Image.open(sys.argv[1])
assert im.mode == "P"
px = im.load()


def column(x):
    return [px[x, y] for y in range(200)]


failures = 0
# Beside the doorway: the hall's far wall (colour 43), top to bottom.
for x in (40, 80, 240, 280):
    if set(column(x)) != {43}:
        print("FAIL: column %d is not the hall's wall: %s" % (x, sorted(set(column(x)))))
        failures += 1
# Through it: the garden's far wall (colour 46) around the horizon, nothing
# above or below.
for x in (120, 160, 200):
    c = column(x)
    if c[100] != 46 or c[5] != 0 or c[195] != 0:
        print("FAIL: column %d does not show the garden through the doorway: rows 5, 100, "
              "195 are %d, %d, %d" % (x, c[5], c[100], c[195]))
        failures += 1
sys.exit(1 if failures else 0)
EOF

# The hall listed clockwise.
awk '/^sector hall/ { hall = 1; print; next }
     hall && /^ *-?[0-9]/ { lines[n++] = $0; next }
     hall { for (i = n - 1; i >= 0; i--) print lines[i]; hall = 0 }
     { print }' readme.txt > plan-sectors.txt
if "$BUILD/tilecast-world" plan.txt bad > out.txt 2>&1; then
    fail "a clockwise sector compiled"
fi
grep -q "sector hall (line 14): wound clockwise; list the points counter-clockwise, as seen from above" out.txt ||
    fail "the clockwise sector's message: $(cat out.txt)"
tc_result "the README's sector plan compiles and shows its doorway"
