#!/usr/bin/python3
"""Browser test of the web build: serves the site folder on 127.0.0.1, lets
tests/system/web_test.js play it in headless Chromium, and checks that every picture
the canvas showed equals the headless backend's frame for the same keys
(build/tilecast --headless --keys ... --frames DIR), RGB for RGB.

    /usr/bin/python3 tests/system/web_test.py [--site build-web/site] [--native build]
                                       [--node-modules build-web/node_modules]
"""
import argparse
import functools
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading

from PIL import Image

# Playwright's key names and the key-script notation for the same key.
SCRIPT = {"ArrowUp": "{up}", "ArrowDown": "{down}", "ArrowLeft": "{left}", "ArrowRight": "{right}"}

# Each case: the page's query, the keys pressed one at a time (or a burst of
# key events that arrive together), and the task the headless run starts with.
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
]


def keyscript(steps):
    keys = []
    for s in steps:
        if "press" in s:
            keys.append(s["press"])
        else:
            keys.extend(s["burst"][: s["expect"]])
    return "".join(SCRIPT.get(k, k) for k in keys)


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
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Quiet, directory=a.site))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            plan = {"base": f"http://127.0.0.1:{server.server_address[1]}/", "outdir": tmp,
                    "cases": CASES}
            with open(os.path.join(tmp, "plan.json"), "w") as f:
                json.dump(plan, f)
            env = dict(os.environ, NODE_PATH=os.path.abspath(a.node_modules))
            node = subprocess.run(["node", os.path.join(here, "web_test.js"),
                                   os.path.join(tmp, "plan.json")], env=env, timeout=600)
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

        for case in CASES:
            if "fails" in case:
                continue
            name = case["name"]
            frames = os.path.join(tmp, f"headless-{name}")
            script = keyscript(case["steps"])
            subprocess.run([program, "--headless", "--data", data, "--task", str(case["task"]),
                            "--keys", script, "--frames", frames],
                           check=True, stdout=subprocess.DEVNULL, timeout=120)
            shown = report["frames"].get(name, 0)
            result(shown == len(case["steps"]) + 1,
                   f"{name}: the browser showed {shown} frames, wanted {len(case['steps']) + 1}")
            # Dump k shows the frame of the read after the keystrokes of the
            # first k steps: a burst is as many frames as keys it kept.
            index = [0]
            for s in case["steps"]:
                index.append(index[-1] + (1 if "press" in s else s["expect"]))
            for k in range(min(shown, len(index))):
                png = os.path.join(frames, f"frame-{index[k]:05d}.png")
                if not os.path.exists(png):
                    result(False, f"{name}: no headless frame {index[k]} for {script}")
                    continue
                want = Image.open(png).convert("RGB").tobytes()
                with open(os.path.join(tmp, f"{name}-{k:05d}.rgba"), "rb") as f:
                    rgba = f.read()
                got = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
                if got != want:
                    differ = sum(1 for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3])
                    keep = os.path.join(a.site, "..", f"web_test-{name}-{k:05d}.png")
                    Image.frombytes("RGB", (320, 200), got).save(keep)
                    result(False, f"{name}: frame {k} differs from the headless one in {differ} "
                                  f"pixels (browser picture kept as {keep})")
                else:
                    result(True, "")

    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
