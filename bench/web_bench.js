// The browser page's cost per key: serves a site folder (make web) on
// 127.0.0.1, opens it in Chromium without a GPU (--disable-gpu) at 1280x1024,
// and presses KEY (default Left) KEYS times (default 300, after 20 warm-up
// keys), INTERVAL ms apart (default 60), without polling the page meanwhile.
// It counts the CPU time of every Chromium process (the browser, the
// renderer, the GPU process that composites in software; /proc/PID/stat) and
// prints the mean per key, split by process type, the same over as long a
// time with no keys (idle), and the renderer's main-thread task time per key
// (Chromium's own Performance metrics; METRICS=1 prints every metric that
// moved). KEY=Shift, a key the page ignores, gives the cost of delivering a
// key event alone, the floor under any page. QUERY=?task=2 etc. is added to
// the address; HEADED=1 runs a window instead (needs DISPLAY, e.g. Xvfb).
//   NODE_PATH=build-web/node_modules node bench/web_bench.js [SITE] [WIDTHxHEIGHT]
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const { chromium } = require("playwright-core");

const site = process.argv[2] || "build-web/site";
const [vw, vh] = (process.argv[3] || "1280x1024").split("x").map(Number);
const KEYS = Number(process.env.KEYS || 300);
const INTERVAL = Number(process.env.INTERVAL || 60);
const KEY = process.env.KEY || "ArrowLeft";
const TICK = 1000 / 100; // ms per clock tick (USER_HZ is 100 on Linux)

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".css": "text/css", ".data": "application/octet-stream" };

function serve() {
  const root = path.resolve(site);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(root, name.endsWith("/") ? name + "index.html" : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Clock ticks (user + system) of `root` and every process below it; with
// `bytype`, also by Chromium's process type (browser, renderer, gpu-process...).
function treecpu(root, bytype) {
  const parent = new Map();
  const ticks = new Map();
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) {
      continue;
    }
    try {
      const s = fs.readFileSync(`/proc/${d}/stat`, "utf8");
      const f = s.slice(s.lastIndexOf(")") + 2).split(" ");
      parent.set(Number(d), Number(f[1]));
      ticks.set(Number(d), Number(f[11]) + Number(f[12]));
    } catch (e) {
      // gone meanwhile
    }
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) || 0) {
      if (p === root) {
        sum += t;
        if (bytype) {
          let type = "browser";
          try {
            const m = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"));
            type = m ? m[1] : pid === root ? "browser" : "other";
          } catch (e) {
            type = "gone";
          }
          bytype[type] = (bytype[type] || 0) + t;
        }
        break;
      }
    }
  }
  return sum;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

(async () => {
  const server = await serve();
  const exe = process.env.CHROMIUM || "/usr/bin/chromium";
  const args = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) {
    args.push("--no-sandbox");
  }
  const chrome = await chromium.launchServer({ executablePath: exe, headless: !process.env.HEADED, args });
  const root = chrome.process().pid;
  const browser = await chromium.connect(chrome.wsEndpoint());
  const page = await browser.newPage({ viewport: { width: vw, height: vh } });
  await page.goto(`http://127.0.0.1:${server.address().port}/${process.env.QUERY || ""}`);
  const ready = (n) => page.waitForFunction(
    (k) => { const tc = window.tilecast; return tc && tc.waiting && tc.keys.length === 0 && tc.reads >= k; },
    n, { timeout: 30000 });
  await ready(0);
  await page.locator("#screen").focus();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metrics = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics
    .map((m) => [m.name, m.value]));
  const task = async () => (await metrics()).TaskDuration;

  let reads = 0;
  // No polling of the page while keys go in (Playwright's waitForFunction
  // runs on every animation frame, which would be counted): each key gets
  // INTERVAL ms, and the reads are checked at the end.
  const press = async () => {
    await page.keyboard.press(KEY);
    reads += KEY === "Shift" ? 0 : 1; // the page gives the program no Shift
  };
  for (let i = 0; i < 20; i++) {
    await press();
    await sleep(INTERVAL);
  }
  await ready(reads);
  // Keys: the CPU of the whole tree over all of them (clock ticks are 10 ms,
  // longer than a key's cost, so only the sum means anything).
  const t0 = Date.now();
  const m0 = await metrics();
  const task0 = m0.TaskDuration;
  const types0 = {};
  const start = treecpu(root, types0);
  for (let i = 0; i < KEYS; i++) {
    await press();
    await sleep(INTERVAL);
  }
  const types1 = {};
  const end = treecpu(root, types1);
  await ready(reads);
  const keyms = ((end - start) * TICK) / KEYS;
  const m1 = await metrics();
  const taskms = (m1.TaskDuration - task0) * 1000 / KEYS;
  if (process.env.METRICS) {
    for (const k of Object.keys(m1)) {
      if (m1[k] !== m0[k]) {
        console.log(`  metric ${k}: ${((m1[k] - m0[k]) / KEYS).toFixed(4)} per key`);
      }
    }
  }
  const span = Date.now() - t0;
  // Idle: as long again with no keys.
  const i0 = treecpu(root);
  await sleep(span);
  const idlems = ((treecpu(root) - i0) * TICK) / KEYS;
  const box = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return `${Math.round(r.width)}x${Math.round(r.height)}`;
  });
  console.log(`web_bench: ${vw}x${vh} viewport, picture ${box}, ${KEYS} keys ${INTERVAL} ms apart, ` +
              `${process.env.HEADED ? "headed" : "headless"}`);
  console.log(`  Chromium CPU per key: ${keyms.toFixed(2)} ms`);
  console.log(`  idle over as long: ${idlems.toFixed(2)} ms per key's share; net ${(keyms - idlems).toFixed(2)} ms`);
  console.log(`  renderer main-thread tasks per key: ${taskms.toFixed(2)} ms`);
  console.log("  by process: " + Object.keys(types1).map((t) =>
    `${t} ${(((types1[t] - (types0[t] || 0)) * TICK) / KEYS).toFixed(2)} ms`).join(", "));
  await browser.close();
  await chrome.close();
  server.close();
})();
