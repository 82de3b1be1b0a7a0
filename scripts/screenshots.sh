#!/usr/bin/env bash
# Makes the README's pictures from real headless frames of the program:
#   docs/firstperson.png, docs/map.png, docs/sector.png (640x480, 4:3, sharp)
#   docs/tour.gif, a short walk, a turn through the map view and the sector viewer;
#   docs/rays.gif, the first-person rays on the map (--rays), written by --gif.
# Usage: scripts/screenshots.sh [BUILD]   (default build/; run `make` first)
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/tilecast"
data="$build/data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

run() { # name task keys
    "$bin" --headless --data "$data" --task "$2" --keys "$3" --frames "$tmp/$1" >/dev/null
}

run fp 1 '{up*14}{esc}'
run guard 1 '{left*12}{esc}'
run map 1 '{up*14}2-----{esc}'
run sector 4 '{esc}'
run tour 1 '{up*30}{left*4}{up*12}{right*10}{up*10}2{up*6}{left*4}+++---1{right*6}{esc}'
run tour4 4 '88884444446666668888{esc}'
"$bin" --data "$data" --task 2 --rays --gif "$top/docs/rays.gif" --overwrite --gif-delay 150 \
    --keys 'G-{left*6}{up*6}{left*3}{up*8}{right*6}{up*6}{left*2}{esc}' >/dev/null

/usr/bin/python3 - "$tmp" "$top/docs" <<'PY'
import os, sys
from PIL import Image
tmp, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)

def frames(name):
    d = os.path.join(tmp, name)
    return [os.path.join(d, f) for f in sorted(os.listdir(d))]

def big(path):
    # 320x200 shown at 4:3, as a VGA monitor does, without smoothing.
    return Image.open(path).convert("RGB").resize((640, 480), Image.NEAREST)

big(frames("fp")[-1]).save(os.path.join(out, "firstperson.png"))
big(frames("guard")[-1]).save(os.path.join(out, "guard.png"))
big(frames("map")[-1]).save(os.path.join(out, "map.png"))
big(frames("sector")[0]).save(os.path.join(out, "sector.png"))

# The frames are indexed already; scaling them keeps their own palette exact.
tour = [Image.open(p).resize((400, 300), Image.NEAREST) for p in frames("tour") + frames("tour4")]
tour[0].save(os.path.join(out, "tour.gif"), save_all=True, append_images=tour[1:],
             duration=110, loop=0, optimize=True)
PY
echo "wrote $top/docs/firstperson.png guard.png map.png sector.png tour.gif rays.gif"
