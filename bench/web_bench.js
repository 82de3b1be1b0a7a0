// The browser page's cost per key: serves a site folder (make web) on
// 127.0.0.1, opens it in Chromium without a GPU at 1280x1024, and presses
// Left KEYS times (default 300, after 20 warm-up keys), INTERVAL ms apart
// (default 60), each once the program has read the one before and waits
// again. For each key it counts the CPU time of every Chromium process (the
// browser, the renderer, the GPU process that composites in software; from
// /proc/PID/stat) and prints the median and the mean per key, the same over
// as long a time with no keys (the idle cost, subtracted in "net"), and the
// renderer's main-thread task time per key (Chromium's own Performance
// metrics). HEADED=1 runs a window instead (needs DISPLAY, e.g. Xvfb).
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
const KEY = process.env.KEY || "ArrowLeft"; // KEY=Shift: a key the page ignores, the cost of the key event alone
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

// Clock ticks (user + system) of `root` and every process below it.
function treecpu(root) {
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
        break;
      }
    }
  }
  return sum;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };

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
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  const ready = (n) => page.waitForFunction(
    (k) => { const tc = window.tilecast; return tc && tc.waiting && tc.keys.length === 0 && tc.reads >= k; },
    n, { timeout: 30000 });
  await ready(0);
  await page.locator("#screen").focus();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const task = async () => (await cdp.send("Performance.getMetrics")).metrics
    .find((m) => m.name === "TaskDuration").value;

  let reads = 0;
  // No polling of the page while keys go in (Playwright's waitForFunction
  // runs on every animation frame, which would be counted): each key gets
  // INTERVAL ms, and the reads are checked at the end.
  const press = async () => {
    await page.keyboard.press(KEY);
    reads += KEY === "Shift" ? 0 : 1;
  };
  for (let i = 0; i < 20; i++) {
    await press();
    await sleep(INTERVAL);
  }
  await ready(reads);
  // Keys: the CPU of the whole tree from one key to the next.
  const per = [];
  const t0 = Date.now();
  const task0 = await task();
  let before = treecpu(root);
  const start = before;
  for (let i = 0; i < KEYS; i++) {
    await press();
    await sleep(INTERVAL);
    const now = treecpu(root);
    per.push((now - before) * TICK);
    before = now;
  }
  await ready(reads);
  const keyms = ((before - start) * TICK) / KEYS;
  const taskms = ((await task()) - task0) * 1000 / KEYS;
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
  console.log(`  Chromium CPU per key: mean ${keyms.toFixed(2)} ms, median ${median(per).toFixed(2)} ms ` +
              `(clock ticks of ${TICK} ms)`);
  console.log(`  idle over as long: ${idlems.toFixed(2)} ms per key's share; net ${(keyms - idlems).toFixed(2)} ms`);
  console.log(`  renderer main-thread tasks per key: ${taskms.toFixed(2)} ms`);
  await browser.close();
  await chrome.close();
  server.close();
})();
