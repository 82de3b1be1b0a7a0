// The browser page's cost per key: serves a site folder (make web) on
// 127.0.0.1, opens it in Chromium without a GPU (--disable-gpu) at 1280x1024,
// and presses Left and Shift, a key the page ignores, KEYS times each
// (default 300, after 20 warm-up keys of each) on the same page, INTERVAL ms
// apart (default 60), in blocks of BLOCK keys (default 20) taken in turn so
// that both meet the same load, without polling the page meanwhile. It
// counts the CPU time of every Chromium process (the browser, the renderer,
// the GPU process that composites in software; /proc/PID/stat) and prints
// the mean per key of each, split by process type, with the renderer's
// main-thread task time (Chromium's own Performance metrics; METRICS=1
// prints every metric that moved); then Left less Shift, the page's own
// cost (Shift is the cost of delivering a key event alone, the floor under
// any page), the same over as long a time with no keys (idle) and the load
// average before and after. KEY=NAME presses that one key only.
// QUERY=?task=2 etc. is added to the address; HEADED=1 runs a window instead
// (needs DISPLAY, e.g. Xvfb), and with XKEYS=1 the keys come through the X
// server (xdotool, XTEST) as a keyboard's do, instead of through Playwright
// and the DevTools protocol. THREADS=1 also prints each thread's CPU time per
// key (its schedstat), by process type and thread name.
//   NODE_PATH=build-web/node_modules node bench/web_bench.js [SITE] [WIDTHxHEIGHT]
"use strict";

const { execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");
const { chromium } = require("playwright-core");

const site = process.argv[2] || "build-web/site";
const [vw, vh] = (process.argv[3] || "1280x1024").split("x").map(Number);
const KEYS = Number(process.env.KEYS || 300);
const INTERVAL = Number(process.env.INTERVAL || 60);
const BLOCK = Number(process.env.BLOCK || 20);
const PRESSED = process.env.KEY ? [process.env.KEY] : ["ArrowLeft", "Shift"];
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

// Nanoseconds on the processor of every thread of `root`'s tree, summed by
// "process type: thread name" (the renderer's main thread is "chromium").
function threadcpu(root) {
  const parent = new Map();
  for (const d of fs.readdirSync("/proc")) {
    try {
      const s = fs.readFileSync(`/proc/${d}/stat`, "utf8");
      parent.set(Number(d), Number(s.slice(s.lastIndexOf(")") + 2).split(" ")[1]));
    } catch (e) {
      // not a process, or gone meanwhile
    }
  }
  const ns = {};
  for (const pid of parent.keys()) {
    let p = pid;
    while (p > 1 && p !== root) {
      p = parent.get(p) || 0;
    }
    if (p !== root) {
      continue;
    }
    try {
      const m = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"));
      const type = m ? m[1] : pid === root ? "browser" : "other";
      for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
        const comm = fs.readFileSync(`/proc/${pid}/task/${t}/comm`, "utf8").trim();
        const name = `${type}: ${comm}`;
        ns[name] = (ns[name] || 0) + Number(fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, "utf8").split(" ")[0]);
      }
    } catch (e) {
      // gone meanwhile
    }
  }
  return ns;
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

  let reads = 0;
  // No polling of the page while keys go in (Playwright's waitForFunction
  // runs on every animation frame, which would be counted): each key gets
  // INTERVAL ms, and the reads are checked at the end.
  let press = async (key) => {
    await page.keyboard.press(key);
  };
  if (process.env.XKEYS) {
    // The window has the X server's focus (there is no window manager) and
    // the canvas the page's; xdotool presses and releases each key.
    const windows = execFileSync("xdotool", ["search", "--onlyvisible", "--name", await page.title()])
      .toString().trim().split("\n");
    execFileSync("xdotool", ["windowfocus", "--sync", windows[windows.length - 1]]);
    await page.locator("#screen").focus();
    const xkeys = { ArrowLeft: "Left", ArrowRight: "Right", Shift: "shift" };
    press = async (key) => {
      execFileSync("xdotool", ["key", xkeys[key] || key]);
    };
  }
  const presses = async (key, n) => {
    for (let i = 0; i < n; i++) {
      await press(key);
      await sleep(INTERVAL);
    }
    reads += key === "Shift" ? 0 : n; // the page gives the program no Shift
  };
  for (const key of PRESSED) {
    await presses(key, 20);
  }
  await ready(reads);

  // Each key's sums over its blocks: clock ticks (10 ms, longer than a key's
  // cost, so only the sums mean anything), by process type and by thread,
  // and the renderer's main-thread task time.
  const load0 = fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
  const sums = {};
  for (const key of PRESSED) {
    sums[key] = { ticks: 0, types: {}, threads: {}, task: 0, metrics: {}, keys: 0 };
  }
  const t0 = Date.now();
  for (let done = 0; done < KEYS; done += BLOCK) {
    for (const key of PRESSED) {
      const n = Math.min(BLOCK, KEYS - done);
      const sum = sums[key];
      const m0 = await metrics();
      const types0 = {};
      const start = treecpu(root, types0);
      const threads0 = process.env.THREADS ? threadcpu(root) : {};
      await presses(key, n);
      const types1 = {};
      const end = treecpu(root, types1);
      const threads1 = process.env.THREADS ? threadcpu(root) : {};
      const m1 = await metrics();
      sum.keys += n;
      sum.ticks += end - start;
      for (const t of Object.keys(types1)) {
        sum.types[t] = (sum.types[t] || 0) + types1[t] - (types0[t] || 0);
      }
      for (const t of Object.keys(threads1)) {
        sum.threads[t] = (sum.threads[t] || 0) + threads1[t] - (threads0[t] || 0);
      }
      for (const k of Object.keys(m1)) {
        sum.metrics[k] = (sum.metrics[k] || 0) + m1[k] - m0[k];
      }
    }
  }
  await ready(reads);
  const span = Date.now() - t0;
  // Idle: as long again with no keys, as a share per key of all the keys.
  const i0 = treecpu(root);
  await sleep(span);
  const allkeys = KEYS * PRESSED.length;
  const idlems = ((treecpu(root) - i0) * TICK) / allkeys;
  const load1 = fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
  const box = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return `${Math.round(r.width)}x${Math.round(r.height)}`;
  });
  console.log(`web_bench: ${vw}x${vh} viewport, picture ${box}, ${KEYS} keys of each ${INTERVAL} ms apart ` +
              `in blocks of ${BLOCK}, ${process.env.HEADED ? "headed" : "headless"}, keys ` +
              `${process.env.XKEYS ? "through the X server" : "through Playwright"}`);
  const permsec = (key, ticks) => (ticks * TICK) / sums[key].keys;
  for (const key of PRESSED) {
    const sum = sums[key];
    console.log(`  ${key}: Chromium CPU per key ${permsec(key, sum.ticks).toFixed(2)} ms; renderer main-thread ` +
                `tasks ${(sum.metrics.TaskDuration * 1000 / sum.keys).toFixed(2)} ms; by process: ` +
                Object.keys(sum.types).filter((t) => sum.types[t] > 0)
                  .map((t) => `${t} ${permsec(key, sum.types[t]).toFixed(2)} ms`).join(", "));
    if (process.env.METRICS) {
      for (const k of Object.keys(sum.metrics)) {
        if (sum.metrics[k] !== 0) {
          console.log(`    metric ${k}: ${(sum.metrics[k] / sum.keys).toFixed(4)} per key`);
        }
      }
    }
    if (process.env.THREADS) {
      const rows = Object.keys(sum.threads).filter((t) => sum.threads[t] / 1e6 / sum.keys >= 0.01)
        .sort((a, b) => sum.threads[b] - sum.threads[a]);
      for (const t of rows) {
        console.log(`    thread ${t.padEnd(32)} ${(sum.threads[t] / 1e6 / sum.keys).toFixed(3)} ms`);
      }
    }
  }
  if (PRESSED.length === 2) {
    const [a, b] = PRESSED.map((k) => sums[k]);
    const types = Object.keys(a.types).filter((t) => a.types[t] > 0 || b.types[t] > 0);
    console.log(`  ${PRESSED[0]} less ${PRESSED[1]} (the page's own): ` +
                `${(permsec(PRESSED[0], a.ticks) - permsec(PRESSED[1], b.ticks)).toFixed(2)} ms; by process: ` +
                types.map((t) => `${t} ${(permsec(PRESSED[0], a.types[t] || 0) -
                                         permsec(PRESSED[1], b.types[t] || 0)).toFixed(2)} ms`).join(", "));
  }
  console.log(`  idle over as long: ${idlems.toFixed(2)} ms per key's share`);
  console.log(`  load average before ${load0}, after ${load1}`);
  await browser.close();
  await chrome.close();
  server.close();
})();
