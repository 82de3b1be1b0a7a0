# The Debian package as a user gets it: make package's cpack step builds it
# from this build tree; lintian finds no error in it; apt-get installs it from
# a clean folder; the desktop entry and the metainfo pass their validators;
# the installed program draws what the build tree's draws, from an empty
# folder and the default world installed with it; the entry starts its window,
# which shows the installed icon; and apt-get remove leaves none of its files.
# It installs into the system, so it needs root and apt, runs alone (CTest's
# RUN_SERIAL, and a lock for other build trees on the machine) and always
# removes the package again. It leaves alone a tilecast package installed
# before it.
#   bash tests/system/package_test.sh BUILD_DIR SOURCE_DIR
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
. "$SRC/tests/support/tc_shell.sh"
. "$SRC/tests/support/tc_xserver.sh"
[ "$(id -u)" -eq 0 ] || tc_skip "installs a package into the system: needs root"
tc_need apt-get dpkg dpkg-deb cpack lintian desktop-file-validate appstreamcli Xvfb xdotool xprop
tc_need_pillow
[ -x "$BUILD/tilecast" ] || tc_skip "$BUILD/tilecast is not built (window backend off)"

# One package test at a time on this machine, whichever tree it comes from.
mkdir -p /run/lock
exec 9> /run/lock/tilecast-package-test.lock
flock -w 900 9 || tc_skip "another package test holds /run/lock/tilecast-package-test.lock"
installed()
{
    dpkg-query -W -f='${db:Status-Status}' tilecast 2> /dev/null | grep -qv '^not-installed$'
}
installed && tc_skip "a tilecast package is installed already; the test leaves it alone"

ours=0
apt()
{
    DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"
}
# Whatever happens, the package goes again if this test put it there.
cleanup()
{
    tc_xstop
    if [ $ours = 1 ] && installed; then
        apt purge tilecast > /dev/null 2>&1 || dpkg --purge tilecast > /dev/null 2>&1
    fi
}
tc_scratch cleanup

# --- The package, by the command make package runs, into the scratch folder.
build=$(make -s -n -C "$SRC" package BUILD="$BUILD" PACKAGE_DIR="$WORK/pkg" | grep '^cpack ')
[ -n "$build" ] || fail "make -n package shows no cpack"
if ! bash -c "$build" > "$WORK/cpack.txt" 2>&1; then
    cat "$WORK/cpack.txt"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$WORK"/pkg/tilecast_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no one tilecast_*.deb: ${debs[*]}"; exit 1; }
DEB=${debs[0]}
echo "package: $(basename "$DEB"), $(stat -c %s "$DEB") bytes"

# SDL2 is opened at run time, so dpkg-shlibdeps cannot see it: it must be
# declared; the C library is one it finds. giflib and libdeflate are linked
# in from their static archives (Debian's -dev packages have them), so the
# package needs neither.
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libsdl2-2.0-0 libc6; do
    echo "$depends" | grep -q "\\b$lib\\b" || fail "Depends does not name $lib: $depends"
done
for lib in libgif7 libdeflate0; do
    if echo "$depends" | grep -q "\\b$lib\\b"; then
        fail "Depends names $lib, which is linked in: $depends"
    fi
done
[ "$(dpkg-deb -f "$DEB" Section)" = games ] || fail "Section is not games"

lintian --display-info "$DEB" > "$WORK/lintian.txt" 2> /dev/null
nE=$(grep -c '^E: ' "$WORK/lintian.txt")
nW=$(grep -c '^W: ' "$WORK/lintian.txt")
nI=$(grep -c '^I: ' "$WORK/lintian.txt")
echo "lintian: $nE errors, $nW warnings, $nI notes"
grep '^[EW]: ' "$WORK/lintian.txt"
[ "$nE" -eq 0 ] || fail "lintian reports $nE errors"

# What the package holds, and which of it was there before (shared folders).
dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' > "$WORK/paths"
while read -r p; do
    [ -e "$p" ] && echo "$p"
done < "$WORK/paths" > "$WORK/before"

# --- Installed from a clean folder, as a user would.
mkdir "$WORK/clean"
cp "$DEB" "$WORK/clean/"
ours=1
if ! (cd "$WORK/clean" && apt install --no-install-recommends "./$(basename "$DEB")") > "$WORK/apt.txt" 2>&1; then
    cat "$WORK/apt.txt"
    echo "FAIL: apt-get install ./$(basename "$DEB")"
    exit 1
fi

# The desktop's name for the program, as the build has it.
ID=$(sed -n 's/^TILECAST_APP_ID:INTERNAL=//p' "$BUILD/CMakeCache.txt")
[ -n "$ID" ] || fail "no TILECAST_APP_ID in $BUILD/CMakeCache.txt"
for f in /usr/games/tilecast /usr/games/tilecast-world /usr/games/tilecast-pcx \
    /usr/share/tilecast/pal.pcx /usr/share/tilecast/QUARVEL.MAP \
    /usr/share/applications/$ID.desktop /usr/share/metainfo/$ID.metainfo.xml \
    /usr/share/doc/tilecast/copyright /usr/share/doc/tilecast/changelog.gz; do
    [ -f "$f" ] || fail "$f is not installed"
done
for page in tilecast tilecast-world tilecast-pcx; do
    zcat "/usr/share/man/man6/$page.6.gz" 2> /dev/null | grep -q '^\.SH OPTIONS' ||
        fail "/usr/share/man/man6/$page.6.gz is missing or holds no options"
done
grep -qF 'Permission is hereby granted, free of charge' /usr/share/doc/tilecast/copyright ||
    fail "the copyright file holds no MIT licence"

desktop-file-validate "/usr/share/applications/$ID.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "/usr/share/metainfo/$ID.metainfo.xml" > "$WORK/as.txt" 2>&1 ||
    { cat "$WORK/as.txt"; fail "appstreamcli validate"; }
grep -qx 'Categories=Game;' "/usr/share/applications/$ID.desktop" || fail "the entry is not in Game"

"/usr/games/tilecast-pcx" --to-png /usr/share/tilecast/wall13.pcx "$WORK/banner.png" > /dev/null
sizes=$(sed -n 's/^TILECAST_ICON_SIZES:INTERNAL=//p' "$BUILD/CMakeCache.txt")
$PY "$SRC/tests/system/icon_check.py" files /usr/share/icons "$WORK/banner.png" "$sizes" ||
    fail "the installed icons"

# The installed program from an empty folder, against the build tree's.
mkdir "$WORK/empty" "$WORK/tree"
keys='{up*3}{right}2'
(cd "$WORK/empty" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    /usr/games/tilecast --keys "$keys" --frames frames > out.txt 2> err.txt)
status=$?
[ $status -eq 0 ] || fail "the installed program ended with status $status"
want="tilecast: no world files here; using the default world in /usr/share/tilecast"
[ "$(cat "$WORK/empty/err.txt")" = "$want" ] ||
    fail "standard error was '$(cat "$WORK/empty/err.txt")', not '$want'"
(cd "$WORK/tree" && "$BUILD/tilecast" --data "$BUILD/data" --keys "$keys" --frames frames \
    > out.txt 2> err.txt)
n=0
for f in "$WORK/tree/frames"/frame-*.png; do
    cmp -s "$f" "$WORK/empty/frames/$(basename "$f")" || fail "$(basename "$f") differs from the build tree's"
    n=$((n + 1))
done
[ $n -ge 5 ] || fail "only $n frames from the build tree"

# The desktop entry's command, with the PATH of a desktop session, opens the
# window, and the window shows the installed icon.
if tc_xserver; then
    exec=$(sed -n 's/^Exec=//p' "/usr/share/applications/$ID.desktop")
    tc_start "$WORK/desktop" env PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
        HOME="$WORK/desktop" $exec
    if tc_findwindow; then
        xprop -id "$WID" -notype 32c _NET_WM_ICON > "$WORK/icon.txt" 2>&1
        $PY "$SRC/tests/system/icon_check.py" window "$WORK/icon.txt" \
            /usr/share/icons/hicolor/64x64/apps/tilecast.png || fail "the window does not show the icon"
        xdotool key Escape
        tc_finish
        [ "$STATUS" -eq 0 ] || fail "'$exec' from the desktop entry ended with status $STATUS"
    else
        fail "'$exec' from the desktop entry opened no window: $(cat "$WORK/desktop/err")"
    fi
    tc_xstop
else
    fail "cannot start Xvfb"
fi

# --- Removed, nothing of it is left: the package has no configuration
# files, so apt-get remove leaves what a purge would (dpkg keeps no record).
if ! apt remove tilecast > "$WORK/remove.txt" 2>&1; then
    cat "$WORK/remove.txt"
    fail "apt-get remove tilecast"
fi
installed && fail "dpkg still knows tilecast after apt-get remove: $(dpkg-query -W -f='${Status}' tilecast)"
left=$(while read -r p; do
    if [ -e "$p" ] && ! grep -qxF "$p" "$WORK/before"; then echo "$p"; fi
done < "$WORK/paths")
[ -z "$left" ] || fail "left after apt-get remove: $left"
ls /var/lib/dpkg/info/tilecast.* > /dev/null 2>&1 && fail "dpkg still keeps files of tilecast"

tc_result "package test: $(basename "$DEB") installed, $n frames the same, removed without a trace"
