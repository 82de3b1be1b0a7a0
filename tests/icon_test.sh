# The program's icon is the default world's banner texture (wall13.pcx, as
# tilecast-pcx shows it): at 64x64 pixel for pixel, larger sizes as whole
# texels, smaller ones as the average of what each pixel covers; the SVG
# paints the same 64x64 pixels, each once; the window's icon pixels too.
#   bash tests/icon_test.sh BUILD_DIR SOURCE_DIR
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
. "$SRC/tests/tc_shell.sh"
tc_need_pillow
[ -f "$BUILD/icons/tc_icon.inc" ] || tc_skip "the icon is not built (the tilecast_icons target)"
tc_scratch

"$BUILD/tilecast-pcx" --to-png "$BUILD/data/wall13.pcx" "$WORK/banner.png" > /dev/null ||
    fail "tilecast-pcx --to-png wall13.pcx"
sizes=$(sed -n 's/^TILECAST_ICON_SIZES:INTERNAL=//p' "$BUILD/CMakeCache.txt")
$PY "$SRC/tests/icon_check.py" files "$BUILD/icons" "$WORK/banner.png" "$sizes" || fail "the icon files"

tc_result "icon test: every size, the SVG and the window's pixels are the banner texture"
