// Drives the browser build in headless Chromium (Playwright, with the
// Chromium found on PATH): for each case of the plan it opens the page,
// opens a world in it if the case says so (folder picker, file picker or a
// drop), presses keys or taps the on-screen ones, and after every key the
// program has taken writes the canvas (320x200 RGBA, read back with
// getImageData) to OUTDIR/CASE-NNNNN.rgba. The page's downloads go to
// OUTDIR/CASE-download-NAME, its diagnostic lines to OUTDIR/CASE-log.json.
// It also checks what a player sees around the picture (focus hint, 4:3
// sharp scaling, on-screen keys, the end of the run, nothing fetched from
// elsewhere) and writes the outcome of each check to OUTDIR/checks.json.
//   node tests/web_test.js PLAN.json      (run by tests/web_test.py)
"use strict";

const fs = require("fs");
const path = require("path");
const { chromium } = require("playwright-core");

const plan = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const checks = [];

function check(name, ok, detail) {
  checks.push({ name, ok: Boolean(ok), detail: detail || "" });
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
}

function onpath(name) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const p = path.join(dir, name);
    try {
      fs.accessSync(p, fs.constants.X_OK);
      return p;
    } catch (e) {
      // not here
    }
  }
  return null;
}

// The program has taken at least `reads` keystrokes and sleeps in a key read
// with nothing queued: what the canvas shows now is the frame of that read.
async function idle(page, reads) {
  await page.waitForFunction(
    (n) => {
      const tc = window.tilecast;
      return tc && tc.waiting && !tc.replaying && tc.keys.length === 0 && tc.reads >= n;
    },
    reads, { timeout: 30000 });
}

// Opens a world in the page the way the case says: the folder picker, the
// file picker (a zip, a MAP file) or files dropped onto the page; then waits
// for the new run to wait for its first key.
async function openworld(page, how) {
  if (how.folder) {
    await page.setInputFiles("#pick-folder", how.folder);
  } else if (how.files) {
    await page.setInputFiles("#pick-files", how.files);
  } else if (how.drop) {
    const files = how.drop.map((f) => ({ name: path.basename(f), b64: fs.readFileSync(f).toString("base64") }));
    await page.evaluate((list) => {
      const dt = new DataTransfer();
      for (const f of list) {
        const bin = atob(f.b64);
        const bytes = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) {
          bytes[i] = bin.charCodeAt(i);
        }
        dt.items.add(new File([bytes], f.name));
      }
      document.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, files);
  }
  await page.waitForFunction(() => window.tilecast.run >= 2 && window.tilecast.started, null,
                             { timeout: 30000 });
}

// Clicks a button of the page's bar and keeps what it downloads.
async function save(page, c, id) {
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                                        page.locator("#" + id).click()]);
  const name = download.suggestedFilename();
  await download.saveAs(path.join(plan.outdir, `${c.name}-download-${name}`));
  return name;
}

// The on-screen keys of the current view on a touch screen: big enough for
// a finger, inside the window and clear of the picture.
async function touchlayout(page, c) {
  const r = await page.evaluate(() => {
    const box = (e) => { const b = e.getBoundingClientRect(); return { l: b.left, t: b.top, r: b.right, b: b.bottom }; };
    const keys = [...document.querySelectorAll("#pad .keys.current button")].map(box);
    return { canvas: box(document.getElementById("screen")), keys, vw: innerWidth, vh: innerHeight,
             shown: !document.getElementById("pad").hidden };
  });
  const inside = (b) => b.l >= 0 && b.t >= 0 && b.r <= r.vw + 0.5 && b.b <= r.vh + 0.5;
  const apart = (a, b) => a.r <= b.l || b.r <= a.l || a.b <= b.t || b.b <= a.t;
  const small = r.keys.filter((k) => k.r - k.l < 44 || k.b - k.t < 44);
  check(`${c.name}: on-screen keys shown`, r.shown && r.keys.length >= 5, `${r.keys.length} keys`);
  check(`${c.name}: on-screen keys at least 44 px`, small.length === 0, JSON.stringify(small));
  check(`${c.name}: keys and picture inside the window`, inside(r.canvas) && r.keys.every(inside),
        JSON.stringify(r.canvas));
  check(`${c.name}: no key over the picture`, r.keys.every((k) => apart(k, r.canvas)));
}

async function dump(page, file) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, 320, 200).data;
    let s = "";
    for (let i = 0; i < d.length; i += 8192) {
      s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
    }
    return btoa(s);
  });
  fs.writeFileSync(file, Buffer.from(b64, "base64"));
}

// The picture of the run's last key read (the canvas is black once the
// program has gone back to text mode at its end), from the page's GIF frames.
async function dumplast(page, file) {
  const b64 = await page.evaluate(() => {
    const f = window.tilecast.gif[window.tilecast.gif.length - 1];
    let s = "";
    for (let i = 0; i < 64000; i++) {
      const c = f.palette[f.pixels[i]];
      s += String.fromCharCode(c >>> 16 & 255, c >>> 8 & 255, c & 255, 255);
    }
    return btoa(s);
  });
  fs.writeFileSync(file, Buffer.from(b64, "base64"));
}

// The canvas at 4:3 and the help line below it, both inside the viewport, at
// window sizes wide, tall, short and square; then back to the size before.
async function pagefits(page, name) {
  const before = page.viewportSize();
  for (const [w, h] of [[1000, 700], [1600, 500], [1280, 1024], [800, 1200]]) {
    await page.setViewportSize({ width: w, height: h });
    const r = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
      const box = (id) => {
        const b = document.getElementById(id).getBoundingClientRect();
        return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, w: b.width, h: b.height };
      };
      resolve({ canvas: box("screen"), help: box("help"), vw: innerWidth, vh: innerHeight });
    })));
    const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= r.vw + 0.5 && b.bottom <= r.vh + 0.5;
    const c = r.canvas;
    const ok = inside(c) && inside(r.help) && Math.abs(c.w * 3 - c.h * 4) <= 4 &&
      r.help.top >= c.bottom - 0.5 && c.w > 320;
    check(`${name}: canvas and help line fit ${w}x${h}`, ok,
          `canvas ${c.w.toFixed(1)}x${c.h.toFixed(1)} at ${c.left.toFixed(1)},${c.top.toFixed(1)}, ` +
          `help ${r.help.top.toFixed(1)}..${r.help.bottom.toFixed(1)}`);
  }
  await page.setViewportSize(before);
}

// While the program waits for a key the page runs nothing: the main thread's
// task time (Chromium's performance metrics) over 10 s is below 0.5 % of it.
async function idlecpu(page, name) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const task = async () => {
    const m = await cdp.send("Performance.getMetrics");
    const get = (n) => m.metrics.find((x) => x.name === n).value;
    return { task: get("TaskDuration"), at: get("Timestamp") };
  };
  const a = await task();
  await new Promise((resolve) => setTimeout(resolve, 10000));
  const b = await task();
  const share = (100 * (b.task - a.task)) / (b.at - a.at);
  check(`${name}: idle while waiting for a key`, share < 0.5,
        `${share.toFixed(3)} % of the main thread over ${(b.at - a.at).toFixed(1)} s`);
  await cdp.detach();
}

async function runcase(browser, c) {
  const viewport = c.viewport ? { width: c.viewport[0], height: c.viewport[1] } : { width: 1000, height: 700 };
  const context = await browser.newContext(c.touch ? { viewport, hasTouch: true, isMobile: true }
                                                   : { viewport });
  const page = await context.newPage();
  const base = new URL(plan.base);
  const foreign = [];
  const consolelines = [];
  page.on("request", (r) => {
    if (new URL(r.url()).origin !== base.origin) {
      foreign.push(r.url());
    }
  });
  page.on("console", (m) => consolelines.push(m.text()));
  page.on("pageerror", (e) => consolelines.push("pageerror: " + e.message));

  await page.goto(new URL(c.query, base).href);
  if (c.fails) {
    // A start the program refuses: the page ends at once and says why.
    await page.waitForFunction(() => window.tilecast && window.tilecast.ended, null, { timeout: 30000 });
    const st = await page.evaluate(() => window.tilecast.status);
    const text = await page.locator("#overlay").textContent();
    check(`${c.name}: a refused start ends with status ${c.fails.status} and the reason`,
          st === c.fails.status && text.includes(c.fails.says), `status ${st}, "${text}"`);
    await context.close();
    return 0;
  }
  let reads = 0;
  let n = 0;
  const out = (k) => path.join(plan.outdir, `${c.name}-${String(k).padStart(5, "0")}.rgba`);
  await idle(page, 0);
  let opened = 0;
  if (c.open) {
    const before = foreign.length;
    page.on("request", () => opened++);
    await openworld(page, c.open);
    await idle(page, 0);
    check(`${c.name}: opening the world fetches nothing`, opened === 0 && foreign.length === before,
          `${opened} requests`);
  }
  if (c.says) {
    const lines = await page.locator("#log div").allTextContents();
    check(`${c.name}: the page says "${c.says}"`, lines.some((l) => l.includes(c.says)), lines.join(" | "));
  }
  if (c.log) {
    const lines = await page.locator("#log div").allTextContents();
    fs.writeFileSync(path.join(plan.outdir, `${c.name}-log.json`), JSON.stringify(lines));
  }
  if (c.touch) {
    await touchlayout(page, c);
  }

  if (c.layout) {
    // The canvas keeps 320x200 pixels, is shown at 4:3 with sharp pixels and
    // fits the window; without the keyboard's focus the page says so.
    const box = await page.evaluate(() => {
      const e = document.getElementById("screen");
      const r = e.getBoundingClientRect();
      return { w: r.width, h: r.height, cw: e.width, ch: e.height,
               ir: getComputedStyle(e).imageRendering, vw: innerWidth, vh: innerHeight };
    });
    check(`${c.name}: canvas is 320x200`, box.cw === 320 && box.ch === 200, `${box.cw}x${box.ch}`);
    check(`${c.name}: shown at 4:3`, Math.abs(box.w * 3 - box.h * 4) <= 4 && box.w > 320,
          `${box.w}x${box.h}`);
    check(`${c.name}: fits the window`, box.w <= box.vw && box.h <= box.vh, `${box.w}x${box.h}`);
    check(`${c.name}: sharp pixels`, box.ir === "pixelated", box.ir);
    await pagefits(page, c.name);
    await page.evaluate(() => document.getElementById("screen").blur());
    const hint = await page.locator("#overlay").isVisible();
    const text = await page.locator("#overlay").textContent();
    check(`${c.name}: focus hint without focus`, hint && /click to play/i.test(text), text);
    await page.locator("#overlay").click();
    const focused = await page.evaluate(() => document.activeElement.id === "screen");
    const gone = !(await page.locator("#overlay").isVisible());
    check(`${c.name}: a click gives the canvas the keys`, focused && gone);
  } else {
    await page.locator("#screen").focus();
  }

  await dump(page, out(n++));
  for (const step of c.steps) {
    if (step.press) {
      await page.keyboard.press(step.press);
      reads += 1;
    } else if (step.tap) {
      const b = await page.locator(`#pad .keys.current button[data-code="${step.tap}"]`).boundingBox();
      await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
      reads += 1;
    } else if (step.burst) {
      // Key events faster than the program reads: all of them arrive in one
      // go, while the program sleeps, and the queue keeps 16.
      const taken = await page.evaluate((keys) => {
        const c = document.getElementById("screen");
        const before = window.tilecast.keys.length;
        for (const k of keys) {
          c.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
        }
        return window.tilecast.keys.length - before;
      }, step.burst);
      check(`${c.name}: a burst of ${step.burst.length} keys keeps ${step.expect}`,
            taken === step.expect, `${taken}`);
      reads += taken;
    }
    await idle(page, reads);
    await dump(page, out(n++));
  }

  if (c.idle) {
    await idlecpu(page, c.name);
  }
  // One picture put into the canvas per keystroke at most (the script's
  // and the page's), and the first.
  const shown = await page.evaluate(() => [window.tilecast.frames, window.tilecast.keystrokes]);
  check(`${c.name}: at most one picture per keystroke`, shown[0] <= shown[1] + 1,
        `${shown[0]} pictures for ${shown[1]} keystrokes`);

  for (const id of c.save || []) {
    const name = await save(page, c, id);
    check(`${c.name}: ${id} downloads a file`, Boolean(name), name);
  }
  if (c.end) {
    await page.locator("#screen").focus();
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.tilecast.ended, null, { timeout: 30000 });
    const st = await page.evaluate(() => window.tilecast.status);
    const text = await page.locator("#overlay").textContent();
    const shown = await page.locator("#overlay").isVisible();
    check(`${c.name}: ESC ends the run and the page says so`,
          st === 0 && shown && /Ended/.test(text), `status ${st}, "${text}"`);
    if (c.stdout) {
      check(`${c.name}: standard output reaches the console`,
            consolelines.some((l) => l.includes(c.stdout)), consolelines.join(" | "));
    }
    for (const id of c.saveafter || []) {
      const name = await save(page, c, id);
      check(`${c.name}: ${id} downloads a file after the end`, Boolean(name), name);
    }
    if (c.replay) {
      // The page's link plays the recording back (as fast as it goes) to
      // the run's last picture and its end.
      await page.locator("#replay").hover();
      const href = await page.locator("#replay").getAttribute("href");
      const back = await context.newPage();
      await back.goto(href + "&pace=0");
      await back.waitForFunction(() => window.tilecast && window.tilecast.ended, null, { timeout: 60000 });
      const st = await back.evaluate(() => window.tilecast.status);
      check(`${c.name}: the replay link plays to the end`, st === 0, `status ${st}, ${href.length} characters`);
      await dumplast(back, path.join(plan.outdir, `${c.name}-replayed.rgba`));
      await back.close();
    }
  }
  check(`${c.name}: nothing fetched from outside the folder`, foreign.length === 0, foreign.join(" "));
  const errors = consolelines.filter((l) => l.startsWith("pageerror"));
  check(`${c.name}: no script errors`, errors.length === 0, errors.join(" | "));
  await context.close();
  return n;
}

(async () => {
  const exe = onpath("chromium");
  if (!exe) {
    console.error("web_test.js: no chromium on PATH");
    process.exit(2);
  }
  const args = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--disable-quic"];
  if (process.getuid && process.getuid() === 0) {
    args.push("--no-sandbox");
  }
  const browser = await chromium.launch({ executablePath: exe, headless: true, args });
  const frames = {};
  try {
    for (const c of plan.cases) {
      frames[c.name] = await runcase(browser, c);
    }
  } catch (e) {
    check("browser run", false, String(e && e.stack || e));
  } finally {
    await browser.close();
  }
  fs.writeFileSync(path.join(plan.outdir, "checks.json"), JSON.stringify({ checks, frames }));
})();
