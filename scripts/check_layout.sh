#!/usr/bin/env bash
# The house's layout rules, checked (`make check-layout`; CTest runs it too):
#   1. platform/ reaches the host services (host/) only through the seam:
#      the backend contract platform/pf_backend.h and the start-up
#      platform/pf_boot.{h,cpp} (and its browser twin, platform/pf_web.cpp)
#      are the only files of platform/ that include anything of host/.
#   2. Of the system, the host services and the tools, only platform/
#      includes SDL or Emscripten.
#   3. The world's files are listed in one place, the program's lists in
#      app/mi_iface.cpp and sectorview/quarvel.cpp: no other source file
#      names four of them within four lines (a test or a message may name
#      a few where it uses them).
# Prints every breach and exits 1 when there is one.
#   scripts/check_layout.sh [SOURCE_DIR]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    files() { git ls-files --cached --others --exclude-standard -- "$@"; }
else
    files() { find "$@" -type f 2> /dev/null | sed 's#^\./##'; }
fi
code() { files '*.cpp' '*.h' '*.sh' '*.py' '*.js' '*.cmake' 'CMakeLists.txt' 'Makefile' | grep -v '^tests/fixtures/'; }
failed=0
breach() {
    echo "check-layout: $*"
    failed=1
}

# 1. platform/ and host/.
seam=(platform/pf_backend.h platform/pf_boot.h platform/pf_boot.cpp platform/pf_web.cpp)
while IFS= read -r f; do
    [ -n "$f" ] || continue
    printf '%s\n' "${seam[@]}" | grep -qxF "$f" && continue
    grep -n '^#include "host/' "$f" | while IFS= read -r line; do
        breach "$f:${line%%:*}: platform/ includes host/ other than through platform/pf_backend.h: ${line#*:}"
    done | grep . && failed=1
done < <(files 'platform/*.cpp' 'platform/*.h')

# 2. Libraries only the backends know.
# (Test probes and benchmarks may reach into the library the backend loaded.)
while IFS= read -r f; do
    case $f in platform/* | tests/* | bench/*) continue ;; esac
    if grep -nE '^#include <(SDL|emscripten)' "$f" > /dev/null; then
        breach "$f: includes SDL or Emscripten outside platform/"
    fi
done < <(files '*.cpp' '*.h')

# 3. The world's files.
names=$(for decl in m_gridfiles m_texturefiles m_palettefile; do
    sed -n "/^const char\* const $decl/,/;/p" app/mi_iface.cpp
done
sed -n '/^const char\* const q_mapfile/,/;/p' sectorview/quarvel.cpp)
names=$(printf '%s\n' "$names" | grep -o '"[^"]*"' | tr -d '"' | sort -u)
if [ "$(printf '%s\n' "$names" | grep -c .)" -lt 19 ]; then
    breach "the world's files cannot be read out of app/mi_iface.cpp and sectorview/quarvel.cpp"
fi
# A list is four or more of them within four lines.
while IFS= read -r f; do
    case $f in app/mi_iface.cpp | sectorview/quarvel.cpp) continue ;; esac
    awk -v names="$(printf '%s ' $names)" -v file="$f" '
        BEGIN { n = split(names, name, " ") }
        {
            for (i = 1; i <= n; i++) {
                if (index($0, name[i])) { seen[name[i]] = FNR }
            }
            count = 0
            for (k in seen) { if (seen[k] > FNR - 4) count++ }
            if (count >= 4) {
                printf "check-layout: %s:%d: lists the world'"'"'s files; take them from m_gridfiles, m_texturefiles, m_palettefile and q_mapfile\n", file, FNR
                bad = 1
                exit
            }
        }
        END { exit bad }' "$f" || failed=1
done < <(code)

if [ "$failed" = 0 ]; then
    echo "check-layout: platform/ and host/ apart, SDL in platform/ only, the world's files listed once"
fi
exit "$failed"
