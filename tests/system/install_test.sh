# An install into a temporary prefix, as a user would make one: the
# installed program, started in an empty folder without --data, finds the
# default world installed with it, says where in one line, and draws the same
# first frame as the build tree's program on build/data; the manual pages,
# the desktop entry, its metainfo and the icons are there; and removing what the install manifest lists leaves no file behind.
#   bash tests/system/install_test.sh BUILD_DIR SOURCE_DIR
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
. "$SRC/tests/support/tc_shell.sh"
[ -x "$BUILD/tilecast" ] || tc_skip "$BUILD/tilecast is not built (window backend off)"
tc_scratch

# The install command make install runs (make -n only prints it), into a
# prefix with a blank in its name, as a user's folder may have. Its own
# component, so that the manifest it writes (install_manifest_tilecast.txt)
# is not the one of a real install.
PREFIX="$WORK/my prefix"
MANIFEST=$BUILD/install_manifest_tilecast.txt
install=$(make -s -n -C "$SRC" install BUILD="$BUILD" PREFIX="$PREFIX" | grep '^cmake --install ')
[ -n "$install" ] || fail "make -n install shows no cmake --install"
tc_mustrun "cmake --install" "$WORK/install.txt" bash -c "$install --component tilecast"

ID=$(sed -n 's/^TILECAST_APP_ID:INTERNAL=//p' "$BUILD/CMakeCache.txt")
[ -n "$ID" ] || fail "no TILECAST_APP_ID in $BUILD/CMakeCache.txt"
for f in bin/tilecast bin/tilecast-pcx bin/tilecast-world share/tilecast/pal.pcx \
    share/tilecast/wall_u.map share/tilecast/QUARVEL.MAP \
    share/applications/$ID.desktop share/metainfo/$ID.metainfo.xml \
    share/icons/hicolor/16x16/apps/tilecast.png share/icons/hicolor/256x256/apps/tilecast.png \
    share/icons/hicolor/scalable/apps/tilecast.svg; do
    [ -e "$PREFIX/$f" ] || fail "$f was not installed"
done
# manpage FILE: the page as man -l shows it, as plain text; without man
# (scripts/deps.sh test installs it), its section and subsection names.
manpage()
{
    if command -v man > /dev/null && command -v col > /dev/null; then
        MANWIDTH=80 man -l "$1" 2> /dev/null | col -b
    else
        sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p; s/^\.SS "\(.*\)"$/   \1/p' "$1"
    fi
}
if [ -e "$BUILD/man/tilecast.6" ]; then
    for page in tilecast tilecast-pcx tilecast-world; do
        grep -q '^\.SH OPTIONS' "$PREFIX/share/man/man6/$page.6" 2> /dev/null ||
            fail "share/man/man6/$page.6 is missing or holds no options"
        # What man shows of it: the sections beyond the options.
        shown=$(manpage "$PREFIX/share/man/man6/$page.6")
        sections="FILES ENVIRONMENT EXIT_STATUS SEE_ALSO"
        [ "$page" = tilecast ] && sections="KEYS $sections"
        for s in $sections; do
            grep -qx "${s//_/ }" <<< "$shown" || fail "man -l $page.6 shows no ${s//_/ } section"
        done
    done
    # The keys of every view, from the one table of keys.
    shown=$(manpage "$PREFIX/share/man/man6/tilecast.6")
    for view in "The first-person view" "The map view" "The sector viewer"; do
        grep -q "^   $view\$" <<< "$shown" || fail "tilecast.6 has no keys of $view"
    done
    # Each entry of the key script table is a tagged paragraph of its own,
    # not run together with the text around it.
    for tag in '{name}' '{c}' '{#N}' '{key*N}' '{{ }}'; do
        grep -A1 '^\.TP' "$PREFIX/share/man/man6/tilecast.6" | grep -qxF -- "$tag" ||
            fail "tilecast.6: the key script entry $tag is not a paragraph of its own"
    done
else
    echo "note: no manual pages in this build (help2man is missing)"
fi

# The installed program from an empty folder against the build tree's.
mkdir "$WORK/empty" "$WORK/tree"
keys='{up*4}{left*2}w'
(cd "$WORK/empty" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    "$PREFIX/bin/tilecast" --keys "$keys" --frames frames > out.txt 2> err.txt)
status=$?
[ $status -eq 0 ] || fail "the installed program ended with status $status"
(cd "$WORK/tree" && "$BUILD/tilecast" --data "$BUILD/data" --keys "$keys" --frames frames \
    > out.txt 2> err.txt)
want="tilecast: no world files here; using the default world in $PREFIX/share/tilecast"
[ "$(cat "$WORK/empty/err.txt")" = "$want" ] ||
    fail "standard error was '$(cat "$WORK/empty/err.txt")', not '$want'"
cmp -s "$WORK/empty/out.txt" "$WORK/tree/out.txt" || fail "standard output differs"
n=0
for f in "$WORK/tree/frames"/frame-*.png; do
    name=$(basename "$f")
    cmp -s "$f" "$WORK/empty/frames/$name" || fail "$name differs from the build tree's"
    n=$((n + 1))
done
[ $n -ge 5 ] || fail "only $n frames from the build tree"
ls "$WORK/empty" | grep -qv '^frames$\|^out.txt$\|^err.txt$' && fail "the run wrote into its folder"
# The plan formats' manual page, and the installed example world compiled by
# the installed tilecast-world where it lies (its pictures and sector plan
# beside it), walked by the installed program, its sector map too.
page=$PREFIX/share/man/man5/tilecast-world.5
[ -f "$page" ] || fail "share/man/man5/tilecast-world.5 was not installed"
if command -v man > /dev/null; then
    for section in 'THE WORLD PLAN' 'THE SECTOR PLAN' 'EXAMPLE'; do
        MANWIDTH=80 man -l "$page" 2> /dev/null | grep -q "^$section" ||
            fail "tilecast-world(5) has no section $section"
    done
fi
EXAMPLES=$PREFIX/share/doc/tilecast/examples
if "$PREFIX/bin/tilecast-world" "$EXAMPLES/world.txt" "$WORK/example" > "$WORK/ex.txt" 2>&1; then
    [ -f "$WORK/example/QUARVEL.MAP" ] || fail "the example world has no sector map"
    (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        "$PREFIX/bin/tilecast" --data example --task 4 --keys '{esc}' > /dev/null 2>&1) ||
        fail "the installed program on the example world's sector map"
else
    cat "$WORK/ex.txt"
    fail "the installed example world does not compile with the installed tilecast-world"
fi

# The installed world compiler makes the default world from its plan.
"$PREFIX/bin/tilecast-world" "$SRC/data/world.txt" "$WORK/again" > /dev/null ||
    fail "the installed tilecast-world"
for f in "$PREFIX/share/tilecast"/*; do
    cmp -s "$f" "$WORK/again/$(basename "$f")" || fail "$(basename "$f") differs when remade"
done

# Uninstall by the manifest, as make uninstall does.
cmake -DMANIFEST="$MANIFEST" -P "$SRC/cmake/uninstall.cmake" > /dev/null ||
    fail "uninstall"
left=$(find "$PREFIX" -type f -o -type l)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$PREFIX/share/tilecast" ] || fail "share/tilecast is left after uninstall"
rm -f "$MANIFEST"

tc_result "install test: $n frames the same from $PREFIX"
