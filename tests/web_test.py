#!/usr/bin/python3
"""Browser test of the web build: serves the site folder on 127.0.0.1, lets
tests/web_test.js play it in headless Chromium, and checks that every picture
the canvas showed equals the headless backend's frame for the same keys
(build/tilecast --headless --keys ... --frames DIR), RGB for RGB: on the
default world, on a world made by tilecast-world opened from a folder, from a
zip and as dropped files (a broken copy, whose diagnostic lines the page must
show as the native program writes them), on a MAP file, after a ?keys=
replay and with the on-screen keys of a touch screen. The recording, PNG
screenshot and GIF the page downloads are checked against what the native
program writes for the same keys (--record, --frames, --gif).

    /usr/bin/python3 tests/web_test.py [--site build-web/site] [--native build]
                                       [--node-modules build-web/node_modules]
"""
import argparse
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import zipfile

from PIL import Image

# Playwright's key names and the key-script notation for the same key.
SCRIPT = {"ArrowUp": "{up}", "ArrowDown": "{down}", "ArrowLeft": "{left}", "ArrowRight": "{right}"}

# Keys a ?keys= link plays before the player's: walk, turn, the map and back.
REPLAY = "{up*4}{left*3}f2{up}+g1{right*2}"

# Each case: the page's query, the keys pressed one at a time (or a burst of
# key events that arrive together, or taps on the on-screen keys), and the
# task the headless run starts with. "open" opens a world in the page (a
# folder, files picked, files dropped; WORLD, ZIP, MAP and BROKEN are made
# below), "data" is the same world for the native run; "keys" is the
# query's key script, played before the steps.
CASES = [
    {
        # First person: walk, turn, floor and light switches; the map with a
        # step, a zoom, the grid and panning; back to first person; then more
        # arrows at once than the queue holds; then 10 s of waiting.
        "name": "walk", "query": "./", "task": 1, "layout": True, "end": True, "idle": True,
        "stdout": "m_Interface()... Ok!",
        "steps": [{"press": k} for k in
                  ["ArrowUp", "ArrowUp", "ArrowUp", "ArrowLeft", "ArrowLeft", "f", "f", "k", "L",
                   "2", "ArrowUp", "+", "g", "F", "ArrowRight", "1", "ArrowRight", "s"]]
                 + [{"burst": ["ArrowUp"] * 20, "expect": 16}],
    },
    {
        # The sector viewer, reached through the page's ?task=4.
        "name": "sector", "query": "./?task=4", "task": 4, "end": True,
        "steps": [{"press": k} for k in ["8", "8", "4", "6", "6", "2", "x"]],
    },
    {
        # A task number the command line refuses: the page shows the reason.
        "name": "badtask", "query": "./?task=99999", "steps": [],
        "fails": {"status": 2, "says": "--task needs a whole number"},
    },
    {
        # A key script the program refuses: the page ends with its reason.
        "name": "badkeys", "query": "./?keys=%7Bnope%7D", "steps": [],
        "fails": {"status": 1, "says": "key script:"},
    },
    # A world of one's own, from the folder picker, then walked a little.
    {"name": "folder", "query": "./", "task": 1, "open": {"folder": "WORLD"}, "data": "WORLD",
     "steps": [{"press": k} for k in ["ArrowUp", "ArrowLeft", "2", "ArrowUp"]]},
    # The same world as a zip of its folder.
    {"name": "zip", "query": "./", "task": 1, "open": {"files": ["ZIP"]}, "data": "WORLD",
     "says": "myworld.zip: 1 entries left out", "steps": []},
    # A MAP file for the sector viewer, with the default world's files.
    {"name": "mapfile", "query": "./", "task": 4, "open": {"files": ["MAP"]}, "data": "MAPWORLD",
     "steps": [{"press": k} for k in ["8", "4"]]},
    # A broken world dropped as files: a grid cut short, a texture missing.
    {"name": "broken", "query": "./", "task": 1, "open": {"drop": "BROKEN"}, "data": "BROKENDIR",
     "log": True, "steps": [{"press": "ArrowUp"}]},
    # ?keys= plays its script (at once with pace=0) to the native program's
    # last frame; then the player's keys; a screenshot; ESC; the recording,
    # the GIF and the link that replays the recording.
    {"name": "session", "query": "./?task=1&pace=0&keys=" + urllib.parse.quote(REPLAY),
     "keys": REPLAY, "task": 1, "end": True,
     "steps": [{"press": k} for k in ["ArrowDown", "ArrowRight", "w", "2", "-"]],
     "save": ["save-shot"], "saveafter": ["save-keys", "save-gif"], "replay": True},
    # The on-screen keys of a phone, held upright and sideways.
    {"name": "touch-portrait", "query": "./", "task": 1, "touch": True, "viewport": [390, 844],
     "steps": [{"tap": k} for k in ["{up}", "{up}", "{left}", "2", "{up}"]]},
    {"name": "touch-landscape", "query": "./", "task": 1, "touch": True, "viewport": [844, 390],
     "steps": [{"tap": k} for k in ["{up}", "{right}", "{up}"]]},
]


def keyscript(steps):
    keys = []
    for s in steps:
        if "press" in s:
            keys.append(s["press"])
        elif "tap" in s:
            keys.append(s["tap"])
        else:
            keys.extend(s["burst"][: s["expect"]])
    return "".join(SCRIPT.get(k, k) for k in keys)


def makeworlds(tmp, native):
    """The worlds the cases open: one made by tilecast-world from its example
    plan, a zip of its folder, a broken copy, and a MAP file with the default
    world beside it for the native run. Returns the names the cases use."""
    plan = os.path.join(tmp, "plan.txt")
    world = os.path.join(tmp, "myworld")
    tool = os.path.join(native, "tilecast-world")
    subprocess.run([tool, "--example", plan], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tool, plan, world], check=True, stdout=subprocess.DEVNULL)
    zpath = os.path.join(tmp, "myworld.zip")
    with zipfile.ZipFile(zpath, "w", zipfile.ZIP_DEFLATED) as z:
        for f in sorted(os.listdir(world)):
            z.write(os.path.join(world, f), "myworld/" + f)
        # An entry that would land outside the world is left out.
        z.writestr("myworld/../../outside.txt", "not part of the world\n")
    broken = os.path.join(tmp, "broken")
    shutil.copytree(world, broken)
    os.remove(os.path.join(broken, "wall12.pcx"))
    with open(os.path.join(broken, "wall_u.map"), "r+b") as f:
        f.truncate(100)
    mapfile = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "kensig.map")
    mapworld = os.path.join(tmp, "mapworld")
    shutil.copytree(os.path.join(native, "data"), mapworld)
    shutil.copy(mapfile, os.path.join(mapworld, "QUARVEL.MAP"))
    return {"WORLD": world, "ZIP": zpath, "MAP": mapfile, "MAPWORLD": mapworld,
            "BROKEN": [os.path.join(broken, f) for f in sorted(os.listdir(broken))],
            "BROKENDIR": broken}


def resolve(value, names):
    if isinstance(value, str):
        return names.get(value, value)
    if isinstance(value, list):
        return [resolve(v, names) for v in value]
    if isinstance(value, dict):
        return {k: resolve(v, names) for k, v in value.items()}
    return value


def indexed(path):
    im = Image.open(path)
    return im.mode, im.size, im.tobytes(), (im.getpalette() or [])[:768]


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", default="build-web/site")
    ap.add_argument("--native", default="build")
    ap.add_argument("--node-modules", default="build-web/node_modules")
    a = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    program = os.path.join(a.native, "tilecast")
    data = os.path.join(a.native, "data")
    for need in (os.path.join(a.site, "index.html"), os.path.join(a.site, "tilecast.wasm"), program):
        if not os.path.exists(need):
            print(f"web_test: {need} is missing (run make web and the native build)", file=sys.stderr)
            return 2

    passed = failed = 0

    def result(ok, what):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print(f"FAIL {what}")

    with tempfile.TemporaryDirectory(prefix="tc-web-") as tmp:
        names = makeworlds(tmp, a.native)
        cases = [resolve(c, names) for c in CASES]
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Quiet, directory=a.site))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            plan = {"base": f"http://127.0.0.1:{server.server_address[1]}/", "outdir": tmp,
                    "cases": cases}
            with open(os.path.join(tmp, "plan.json"), "w") as f:
                json.dump(plan, f)
            env = dict(os.environ, NODE_PATH=os.path.abspath(a.node_modules))
            node = subprocess.run(["node", os.path.join(here, "web_test.js"),
                                   os.path.join(tmp, "plan.json")], env=env, timeout=900)
        finally:
            server.shutdown()
            server.server_close()
        try:
            with open(os.path.join(tmp, "checks.json")) as f:
                report = json.load(f)
        except OSError:
            print(f"web_test: the browser run wrote no results (exit {node.returncode})")
            print("0 passed, 1 failed")
            return 1
        for c in report["checks"]:
            result(c["ok"], f'{c["name"]}: {c["detail"]}')

        def native(name, script, case, extra=()):
            frames = os.path.join(tmp, f"headless-{name}")
            run = subprocess.run([program, "--headless", "--data", case.get("data", data),
                                  "--task", str(case["task"]), "--keys", script, "--frames", frames,
                                  *extra], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True, timeout=120)
            return frames, sorted(os.listdir(frames)), run.stderr.splitlines()

        def same(name, dump, png, what):
            want = Image.open(png).convert("RGB").tobytes()
            with open(dump, "rb") as f:
                rgba = f.read()
            got = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
            if got != want:
                differ = sum(1 for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3])
                keep = os.path.join(a.site, "..", f"web_test-{name}.png")
                Image.frombytes("RGB", (320, 200), got).save(keep)
                result(False, f"{what} differs from the headless one in {differ} pixels "
                              f"(browser picture kept as {keep})")
            else:
                result(True, "")

        for case in cases:
            if "fails" in case:
                continue
            name = case["name"]
            # The query's script alone: the page's first picture is the
            # native run's last one (the read after the script).
            first = 0
            if case.get("keys"):
                _, pre, _ = native(name + "-pre", case["keys"], case)
                first = len(pre) - 1
            script = case.get("keys", "") + keyscript(case["steps"])
            record = os.path.join(tmp, f"native-{name}.txt")
            gif = os.path.join(tmp, f"native-{name}.gif")
            extra = ["--record", record, "--gif", gif] if case.get("saveafter") else []
            frames, pngs, stderr = native(name, script, case, extra)
            shown = report["frames"].get(name, 0)
            result(shown == len(case["steps"]) + 1,
                   f"{name}: the browser showed {shown} frames, wanted {len(case['steps']) + 1}")
            # Dump k shows the frame of the read after the keystrokes of the
            # first k steps: a burst is as many frames as keys it kept.
            index = [first]
            for s in case["steps"]:
                index.append(index[-1] + (s["expect"] if "burst" in s else 1))
            for k in range(min(shown, len(index))):
                png = os.path.join(frames, f"frame-{index[k]:05d}.png")
                if not os.path.exists(png):
                    result(False, f"{name}: no headless frame {index[k]} for {script}")
                    continue
                same(f"{name}-{k:05d}", os.path.join(tmp, f"{name}-{k:05d}.rgba"), png,
                     f"{name}: frame {k}")
            if case.get("log"):
                with open(os.path.join(tmp, f"{name}-log.json")) as f:
                    lines = json.load(f)
                result(lines == stderr and len(stderr) > 0,
                       f"{name}: the page says {lines}, the native program {stderr}")
            download = lambda n: os.path.join(tmp, f"{name}-download-{n}")
            if "save-shot" in case.get("save", []):
                # The screenshot is the picture after the steps, indexed.
                shot = download("tilecast-0001.png")
                want = os.path.join(frames, f"frame-{index[-1]:05d}.png")
                ok = os.path.exists(shot) and indexed(shot) == indexed(want) and indexed(shot)[0] == "P"
                result(ok, f"{name}: the screenshot is not the indexed frame {want}")
            if "save-keys" in case.get("saveafter", []):
                with open(record, "rb") as f:
                    want = f.read()
                with open(download("tilecast-session.txt"), "rb") as f:
                    got = f.read()
                result(got == want, f"{name}: the recording {got!r} is not --record's {want!r}")
            if "save-gif" in case.get("saveafter", []):
                page_gif = download("tilecast-session.gif")
                for g in (page_gif, gif):
                    check = subprocess.run([sys.executable, os.path.join(here, "gif_check.py"), g,
                                            frames, "100"], capture_output=True, text=True)
                    result(check.returncode == 0,
                           f"{name}: {os.path.basename(g)} against the frames: {check.stdout}")
            if case.get("replay"):
                same(f"{name}-replayed", os.path.join(tmp, f"{name}-replayed.rgba"),
                     os.path.join(frames, pngs[-1]), f"{name}: the replayed run's last picture")

    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
