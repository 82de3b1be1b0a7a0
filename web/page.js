// The page's side of the browser build: turns key events on the canvas (and
// taps on the on-screen keys) into the PC's key codes, keeps them in a
// 16-keystroke queue like the BIOS, puts the frames the program hands over
// into the canvas, and tells the player what to press, whether the canvas
// has the keyboard, and when the run is over.
//
// Worlds: the page opens a world folder (picked or dropped), a .zip of one,
// world files dropped together, or a sector map (a MAP file) for the sector
// viewer. Their files go into the program's own file system in this page
// (never to a server) and a new run of the program starts on them, as
// `tilecast --data FOLDER` would; the lines it writes on standard error (the
// one-line diagnostics of bad or missing files) are shown under the picture.
//
// The URL says what to play: ?task=N starts task N, ?keys=SCRIPT plays a key
// script first (the notation of --keys; &pace=MS between keys, default 100),
// then the player's keys follow. Every run is recorded as --record writes it;
// the page offers that recording, a link that replays it, a PNG screenshot
// of the picture (indexed, as the window's F12 writes) and the run's pictures
// as an animated GIF (the frames --gif makes), all made here in the page.
//
// It runs after lib/ (fflate, omggif) and tilecast.js (Emscripten's output,
// which defines tilecast_module, the program's factory).
"use strict";

(function () {
  var QUEUESIZE = 16;  // keystrokes the BIOS keeps; later ones are dropped
  var EXTENDED = 256;  // an extended key: EXTENDED + its PC scan code
  var WORLDDIR = "/world";  // where an opened world's files go
  // The sector viewer reads its map under this name from the world folder.
  var MAPFILE = "QUARVEL.MAP";
  var RECORDING = "/tilecast-session.txt";  // the run's --record file
  var GIFDELAY = 10;  // hundredths of a second a frame, as --gif's default 100 ms
  // Pictures the GIF keeps (64,000 bytes each; one a key read): about 128 MB.
  var GIFFRAMES = 2000;
  // Files of a zip or a folder taken at most, and the largest one.
  var MAXFILES = 4096;
  var MAXFILEBYTES = 64 << 20;

  // Keys that type no character. Arrows, Home, End, PgUp, PgDn, Ins, Del and
  // F1..F10 are extended keys (0, then the scan code on the next read).
  var NAMED = {
    Escape: 27, Enter: 13, Backspace: 8, Tab: 9,
    ArrowUp: EXTENDED + 72, ArrowDown: EXTENDED + 80,
    ArrowLeft: EXTENDED + 75, ArrowRight: EXTENDED + 77,
    Home: EXTENDED + 71, End: EXTENDED + 79, PageUp: EXTENDED + 73, PageDown: EXTENDED + 81,
    Insert: EXTENDED + 82, Delete: EXTENDED + 83
  };
  // The same keys by their names in the key script notation ({up}, {esc}),
  // in which the key table gives each key's code.
  var SCRIPTNAMES = {
    esc: 27, enter: 13, backspace: 8, tab: 9, space: 32, lbrace: 123, rbrace: 125,
    up: NAMED.ArrowUp, down: NAMED.ArrowDown, left: NAMED.ArrowLeft, right: NAMED.ArrowRight,
    home: NAMED.Home, end: NAMED.End, pgup: NAMED.PageUp, pgdn: NAMED.PageDown,
    ins: NAMED.Insert, del: NAMED.Delete
  };
  for (var f = 1; f <= 10; f++) {
    NAMED["F" + f] = EXTENDED + 58 + f;  // F1 is scan code 59
    SCRIPTNAMES["f" + f] = EXTENDED + 58 + f;
  }
  var GLYPHS = { up: "\u2191", down: "\u2193", left: "\u2190", right: "\u2192", esc: "Esc" };

  // What each view's keys do, for the help line and the on-screen keys, in
  // the shape of the program's own key table (pf_web_KeyTable, when the
  // build has it): view 1 first person, 2 map, 4 sector viewer.
  var LEGEND = [
    { view: 1, keys: "arrows", code: "{up}", what: "walk and turn" },
    { view: 1, keys: "", code: "{down}", what: "" },
    { view: 1, keys: "", code: "{left}", what: "" },
    { view: 1, keys: "", code: "{right}", what: "" },
    { view: 1, keys: "W", code: "W", what: "walls" },
    { view: 1, keys: "S", code: "S", what: "sprites" },
    { view: 1, keys: "F", code: "F", what: "floor and ceiling" },
    { view: 1, keys: "L/l", code: "L", what: "darker/lighter" },
    { view: 1, keys: "", code: "l", what: "" },
    { view: 1, keys: "k/K", code: "k", what: "faster/slower fade with distance" },
    { view: 1, keys: "", code: "K", what: "" },
    { view: 1, keys: "2", code: "2", what: "map" },
    { view: 1, keys: "Esc", code: "{esc}", what: "quit" },
    { view: 2, keys: "arrows", code: "{up}", what: "walk and turn (F: pan instead)" },
    { view: 2, keys: "", code: "{down}", what: "" },
    { view: 2, keys: "", code: "{left}", what: "" },
    { view: 2, keys: "", code: "{right}", what: "" },
    { view: 2, keys: "+/-", code: "+", what: "zoom" },
    { view: 2, keys: "", code: "-", what: "" },
    { view: 2, keys: "", code: "F", what: "pan or walk" },
    { view: 2, keys: "G", code: "G", what: "floor textures" },
    { view: 2, keys: "g", code: "g", what: "grid or wall fill" },
    { view: 2, keys: "3", code: "3", what: "move the sprites" },
    { view: 2, keys: "1", code: "1", what: "first person" },
    { view: 2, keys: "Esc", code: "{esc}", what: "quit" },
    { view: 4, keys: "8/2", code: "8", what: "step forward/back" },
    { view: 4, keys: "", code: "2", what: "" },
    { view: 4, keys: "4/6", code: "4", what: "turn left/right" },
    { view: 4, keys: "", code: "6", what: "" },
    { view: 4, keys: "Esc", code: "{esc}", what: "quit" }
  ];
  var VIEWNAMES = { 1: "First person", 2: "Map", 4: "Sector viewer" };

  var canvas = document.getElementById("screen");
  var overlay = document.getElementById("overlay");
  var log = document.getElementById("log");
  var help = document.getElementById("help");
  var pad = document.getElementById("pad");
  var worldname = document.getElementById("world");
  // A desynchronized canvas reaches the screen without waiting for the
  // page's own frame: without a GPU it costs about a fifth less CPU a key
  // (bench/web_bench.js).
  var ctx = canvas.getContext("2d", { alpha: false, desynchronized: true });
  var image = ctx.createImageData(320, 200);
  var touch = navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches;
  var keytable = LEGEND;

  var params = new URLSearchParams(location.search);
  var pace = /^[0-9]{1,5}$/.test(params.get("pace") || "") ? Number(params.get("pace")) : 100;

  // A key of the table (key script notation) as the page's keystroke, or -1.
  function keystrokeof(code) {
    if (code.length === 1) {
      return code.charCodeAt(0);
    }
    var m = /^\{(.+)\}$/.exec(code);
    if (!m) {
      return -1;
    }
    if (Object.prototype.hasOwnProperty.call(SCRIPTNAMES, m[1])) {
      return SCRIPTNAMES[m[1]];
    }
    if (m[1].length === 1) {
      return m[1].charCodeAt(0);
    }
    var n = /^#([0-9]{1,3})$/.exec(m[1]);
    return n && Number(n[1]) < 256 ? Number(n[1]) : -1;
  }

  function keystroke(e) {
    if (e.ctrlKey || e.metaKey || (e.altKey && !e.getModifierState("AltGraph"))) {
      return -1;  // browser shortcuts stay the browser's
    }
    if (Object.prototype.hasOwnProperty.call(NAMED, e.key)) {
      return NAMED[e.key];
    }
    // Printable ASCII only: above 126 the PC's code page and Unicode differ.
    if (e.key.length === 1 && e.key >= " " && e.key <= "~") {
      return e.key.charCodeAt(0);
    }
    return -1;
  }

  // ---- The help line and the on-screen keys, from the key table ----

  function drawlegend() {
    help.textContent = "";
    [1, 2, 4].forEach(function (v) {
      var span = document.createElement("span");
      span.setAttribute("data-view", v);
      var b = document.createElement("b");
      b.textContent = VIEWNAMES[v] + ":";
      span.appendChild(b);
      var parts = [];
      keytable.forEach(function (k) {
        if (k.view === v && k.keys) {
          parts.push(k.keys + " " + k.what);
        }
      });
      span.appendChild(document.createTextNode(" " + parts.join(" \u00b7 ")));
      help.appendChild(span);
    });
  }

  // Held down, an on-screen key repeats as a held PC key does (after a
  // pause, then about 10 a second).
  function padkey(button, k) {
    var timer = null;
    var stop = function () {
      clearTimeout(timer);
      clearInterval(timer);
      timer = null;
      button.classList.remove("held");
    };
    button.addEventListener("pointerdown", function (e) {
      e.preventDefault();
      stop();
      button.classList.add("held");
      tc.push(k);
      timer = setTimeout(function () {
        timer = setInterval(function () { tc.push(k); }, 100);
      }, 400);
    });
    ["pointerup", "pointercancel", "pointerleave"].forEach(function (t) {
      button.addEventListener(t, stop);
    });
    button.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  }

  function drawpad() {
    pad.textContent = "";
    if (!touch) {
      pad.hidden = true;
      return;
    }
    pad.hidden = false;
    [1, 2, 4].forEach(function (v) {
      var group = document.createElement("div");
      group.className = "keys";
      group.setAttribute("data-view", v);
      var arrows = document.createElement("div");
      arrows.className = "arrows";
      var others = document.createElement("div");
      others.className = "others";
      var seen = {};
      keytable.forEach(function (k) {
        var code = keystrokeof(k.code);
        if (k.view !== v || code < 0 || seen[code]) {
          return;
        }
        seen[code] = true;
        var name = /^\{(.+)\}$/.exec(k.code);
        var b = document.createElement("button");
        b.type = "button";
        b.textContent = name ? GLYPHS[name[1]] || name[1] : k.code;
        b.title = k.what || k.keys;
        b.setAttribute("data-code", k.code);
        padkey(b, code);
        if (name && /^(up|down|left|right)$/.test(name[1])) {
          b.className = "arrow " + name[1];
          arrows.appendChild(b);
        } else {
          others.appendChild(b);
        }
      });
      group.appendChild(arrows);
      group.appendChild(others);
      pad.appendChild(group);
    });
  }

  var view = 0;
  function markview() {
    var spans = document.querySelectorAll("[data-view]");
    for (var i = 0; i < spans.length; i++) {
      if (spans[i].tagName !== "BUTTON") {
        spans[i].classList.toggle("current", Number(spans[i].getAttribute("data-view")) === view);
      }
    }
  }

  // ---- Keys and pictures: the program's side calls these ----

  var tc = {
    keys: [],         // waiting keystrokes, oldest first
    waiting: false,   // the program is asleep in a key read, queue empty
    replaying: false, // a key script plays; the player's keys are ignored
    reads: 0,         // keystrokes taken by the program from the page
    keystrokes: 0,    // keystrokes the program read, the script's too
    frames: 0,        // pictures put into the canvas
    mode: 3,          // display mode last set
    ended: false,
    status: null,     // exit status once ended
    wake: null,       // resolves the promise the program sleeps on
    pace: pace,
    run: 0,           // which run of the program is the current one
    diagnostics: [],  // lines the run wrote on standard error
    gif: [],          // the run's pictures: {pixels, palette}

    push: function (k) {
      if (tc.ended || tc.replaying || tc.keys.length >= QUEUESIZE) {
        return false;
      }
      tc.keys.push(k);
      tc.rouse();
      return true;
    },
    // The program's key read sleeps on this promise while the queue is
    // empty; the next keystroke resolves it. No timer runs meanwhile.
    waitkey: function () {
      return new Promise(function (resolve) {
        tc.wake = resolve;
        if (tc.keys.length > 0) {
          tc.rouse();
        }
      });
    },
    rouse: function () {
      var w = tc.wake;
      tc.wake = null;
      if (w) {
        w();
      }
    },
    take: function () {
      if (tc.keys.length === 0) {
        tc.waiting = true;
        return -1;
      }
      tc.waiting = false;
      tc.reads++;
      return tc.keys.shift();
    },
    // Every code the program reads (the script's too): the view changes
    // the dispatcher makes ('2' first person -> map, '1' map -> first
    // person), for the help line and the on-screen keys.
    keyread: function (code, scancode) {
      if (scancode) {
        return;
      }
      tc.keystrokes++;
      // The help line and the on-screen keys change with the view only.
      if (view === 1 && code === 50) {
        view = 2;
        markview();
      } else if (view === 2 && code === 49) {
        view = 1;
        markview();
      }
    },
    show: function (rgba) {
      image.data.set(rgba);
      ctx.putImageData(image, 0, 0);
      tc.frames++;
    },
    // The picture of a key read, for the GIF; `same`: as the one before.
    frame: function (pixels, rgb, same) {
      var last = tc.gif[tc.gif.length - 1];
      if (tc.gif.length >= GIFFRAMES) {
        tc.gifcut = true;
        return;
      }
      if (same && last) {
        tc.gif.push(last);
        return;
      }
      var keep = last && equal(last.palette, rgb) ? last.palette : rgb.slice();
      tc.gif.push({ pixels: pixels.slice(), palette: keep });
    },
    setmode: function (m) {
      tc.mode = m;
      if (m !== 0x13) {
        ctx.fillStyle = "#000";
        ctx.fillRect(0, 0, 320, 200);
      }
    },
    scriptdone: function () {
      tc.replaying = false;
    },
    end: function (status) {
      if (tc.ended) {
        return;
      }
      tc.ended = true;
      tc.status = status;
      tc.keys.length = 0;
      tc.replaying = false;
      view = 0;
      markview();
      document.body.classList.add("ended");
      overlay.hidden = false;
      var why = tc.diagnostics.length ? tc.diagnostics[0] : "";
      overlay.textContent = "Ended \u2014 reload or open a world to play again" +
        (status !== 0 && why ? " (" + why + ")" : "");
    }
  };

  function equal(a, b) {
    if (a.length !== b.length) {
      return false;
    }
    for (var i = 0; i < a.length; i++) {
      if (a[i] !== b[i]) {
        return false;
      }
    }
    return true;
  }

  function focushint() {
    if (tc.ended) {
      return;
    }
    // On a touch screen the on-screen keys need no focus.
    overlay.hidden = !tc.started || touch || document.activeElement === canvas;
    if (tc.started) {
      overlay.textContent = "Click to play";
    }
  }

  function say(line, fault) {
    var p = document.createElement("div");
    p.textContent = line;
    if (fault) {
      p.className = "fault";
    }
    log.appendChild(p);
    log.hidden = false;
  }

  // ---- Runs ----

  var current = null;  // the Module of the current run

  // What the program's calls reach: the page, while this run is the current one.
  function portfor(run) {
    var live = function () { return tc.run === run; };
    return {
      get pace() { return live() ? tc.pace : -1; },
      take: function () { return live() ? tc.take() : -1; },
      // A run replaced by another sleeps in its key read for good.
      waitkey: function () { return live() ? tc.waitkey() : new Promise(function () {}); },
      keyread: function (c, s) { if (live()) { tc.keyread(c, s); } },
      show: function (rgba) { if (live()) { tc.show(rgba); } },
      frame: function (p, r, s) { if (live()) { tc.frame(p, r, s); } },
      setmode: function (m) { if (live()) { tc.setmode(m); } },
      scriptdone: function () { if (live()) { tc.scriptdone(); } }
    };
  }

  // Starts the program: `world` is null (the default world), {files:
  // [{path, data}], name} or {map: {name, data}}; `task` and `keys` as the
  // URL gives them (null: none).
  function start(world, task, keys) {
    var run = ++tc.run;
    tc.rouse();
    tc.keys.length = 0;
    tc.waiting = false;
    tc.reads = 0;
    tc.keystrokes = 0;
    tc.frames = 0;
    tc.ended = false;
    tc.status = null;
    tc.started = false;
    tc.diagnostics = [];
    tc.gif = [];
    tc.gifcut = false;
    tc.shots = tc.shots || 0;
    tc.task = task;
    tc.world = world;
    document.body.classList.remove("ended");
    log.textContent = "";
    log.hidden = true;
    ((world && world.notes) || []).forEach(function (n) { say(n, false); });
    overlay.hidden = false;
    overlay.textContent = "Loading\u2026";

    var args = ["--data", world && world.files ? WORLDDIR : "/"];
    if (world && world.map) {
      task = "4";
    }
    view = { "2": 2, "3": 2, "4": 4 }[task] || 1;
    markview();
    if (task !== null && task !== undefined && /^[0-9]{1,5}$/.test(task)) {
      args.push("--task", task);
    }
    tc.replaying = keys !== null && keys !== undefined;
    if (tc.replaying) {
      args.push("--keys", keys);
    }
    args.push("--record", RECORDING);
    worldname.textContent = !world ? "default world" : world.files ? world.name : world.map.name;
    // A link replays on the site's own world: none for a world of the player's.
    document.getElementById("replay").hidden = Boolean(world);

    var port = portfor(run);
    var M = {
      arguments: args,
      noInitialRun: true,
      tilecast: port,
      print: function (text) {
        console.log(text);
      },
      printErr: function (text) {
        console.warn(text);
        if (tc.run === run) {
          tc.diagnostics.push(text);
          say(text, true);
        }
      },
      onRuntimeInitialized: function () {
        if (tc.run !== run) {
          return;
        }
        current = M;
        try {
          lay(M.FS, world);
        } catch (e) {
          say("cannot lay out the world's files: " + e, true);
        }
        if (typeof M._pf_web_KeyTable === "function") {
          try {
            keytable = JSON.parse(cstring(M, M._pf_web_KeyTable()));
            drawlegend();
            drawpad();
          } catch (e) {
            console.warn("key table: " + e);
          }
        }
        markview();
        tc.started = true;
        if (!touch) {
          canvas.focus();
        }
        focushint();
        M.callMain(args);
      },
      onExit: function (status) {
        if (tc.run === run) {
          tc.end(status);
        }
      },
      onAbort: function (what) {
        if (tc.run === run) {
          tc.diagnostics.unshift(String(what));
          tc.end(1);
        }
      }
    };
    M.instantiateWasm = function (imports, receive) {
      compiled().then(function (mod) {
        return WebAssembly.instantiate(mod, imports);
      }).then(function (instance) {
        receive(instance);
      }, function (e) {
        say("cannot start the program: " + e, true);
      });
      return {};
    };
    tilecast_module(M);
  }

  // The program, fetched and compiled once for every run of the page.
  var wasm = null;
  function compiled() {
    if (!wasm) {
      // A server that does not call it application/wasm gets the slow way.
      wasm = WebAssembly.compileStreaming(fetch("tilecast.wasm")).catch(function () {
        return fetch("tilecast.wasm").then(function (r) { return r.arrayBuffer(); })
          .then(function (b) { return WebAssembly.compile(b); });
      });
    }
    return wasm;
  }

  function cstring(M, ptr) {
    var end = ptr;
    while (M.HEAPU8[end]) {
      end++;
    }
    return new TextDecoder().decode(M.HEAPU8.subarray(ptr, end));
  }

  // The world's files into the program's file system: a folder's under
  // WORLDDIR, a sector map in place of the default world's.
  function lay(FS, world) {
    if (!world) {
      return;
    }
    if (world.map) {
      FS.writeFile("/" + MAPFILE, world.map.data);
      return;
    }
    FS.mkdir(WORLDDIR);
    world.files.forEach(function (file) {
      var parts = file.path.split("/");
      var dir = WORLDDIR;
      for (var i = 0; i < parts.length - 1; i++) {
        dir += "/" + parts[i];
        if (!FS.analyzePath(dir).exists) {
          FS.mkdir(dir);
        }
      }
      FS.writeFile(WORLDDIR + "/" + file.path, file.data);
    });
  }

  // ---- Opening worlds ----

  // A path inside the world, or null for one that would leave it.
  function clean(path) {
    var parts = path.replace(/\\/g, "/").split("/").filter(function (p) { return p !== "" && p !== "."; });
    return parts.length === 0 || parts.indexOf("..") >= 0 ? null : parts.join("/");
  }

  // Files of a folder or zip, given with the folder's own name in front
  // when they all share one: that name goes (the world is what it holds).
  function rooted(files) {
    var tops = {};
    files.forEach(function (f) { tops[f.path.split("/")[0]] = true; });
    var names = Object.keys(tops);
    if (names.length === 1 && files.every(function (f) { return f.path.indexOf("/") > 0; })) {
      return {
        name: names[0],
        files: files.map(function (f) { return { path: f.path.slice(names[0].length + 1), data: f.data }; })
      };
    }
    return { name: null, files: files };
  }

  function readfile(file) {
    return file.arrayBuffer().then(function (b) { return new Uint8Array(b); });
  }

  // A sector map: one file named *.map whose first bytes are no text (the
  // grid files, also *.map, are text; a MAP file starts with its version).
  function ismapfile(name, data) {
    if (!/\.map$/i.test(name) || data.length < 4) {
      return false;
    }
    for (var i = 0; i < 4; i++) {
      if (data[i] < 9) {
        return true;
      }
    }
    return false;
  }

  function unzip(name, data, notes) {
    var files = [];
    var skipped = 0;
    var entries = fflate.unzipSync(data, {
      filter: function (f) {
        var ok = !f.name.endsWith("/") && f.originalSize <= MAXFILEBYTES &&
          clean(f.name) !== null && files.length + skipped < MAXFILES;
        if (!ok && !f.name.endsWith("/")) {
          skipped++;
        }
        return ok;
      }
    });
    Object.keys(entries).forEach(function (p) {
      files.push({ path: clean(p), data: entries[p] });
    });
    if (skipped) {
      notes.push(name + ": " + skipped + " entries left out (outside the folder, or too large)");
    }
    return files;
  }

  // Opens what was picked or dropped: a list of {path, file} (a folder's
  // files with their paths in it).
  function open(items, label) {
    return Promise.all(items.map(function (it) {
      return readfile(it.file).then(function (data) { return { path: it.path, data: data }; });
    })).then(function (files) {
      files = files.filter(function (f) { return f.path !== null; });
      if (files.length === 1 && /\.zip$/i.test(files[0].path)) {
        var notes = [];
        var z = rooted(unzip(files[0].path, files[0].data, notes));
        startworld({ files: z.files, name: files[0].path, notes: notes });
        return;
      }
      if (files.length === 1 && ismapfile(files[0].path, files[0].data)) {
        startworld({ map: { name: files[0].path, data: files[0].data } });
        return;
      }
      var r = rooted(files);
      startworld({ files: r.files, name: r.name || label });
    }).catch(function (e) {
      log.textContent = "";
      say(label + ": " + (e && e.message ? e.message : e), true);
    });
  }

  function startworld(world) {
    start(world, world.map ? "4" : params.get("task"), null);
  }

  function picked(input, folder) {
    var items = [];
    for (var i = 0; i < input.files.length && i < MAXFILES; i++) {
      var file = input.files[i];
      items.push({ path: clean(folder && file.webkitRelativePath ? file.webkitRelativePath : file.name), file: file });
    }
    input.value = "";
    if (items.length) {
      open(items, folder ? "folder" : "files");
    }
  }

  // A dropped folder, read through its entries (depth and count bounded).
  function walk(entry, prefix, out, depth) {
    if (entry.isFile) {
      return new Promise(function (resolve, reject) {
        entry.file(function (file) {
          if (out.length < MAXFILES) {
            out.push({ path: clean(prefix + entry.name), file: file });
          }
          resolve();
        }, reject);
      });
    }
    if (!entry.isDirectory || depth > 8) {
      return Promise.resolve();
    }
    var reader = entry.createReader();
    var all = [];
    return new Promise(function (resolve, reject) {
      var more = function () {
        reader.readEntries(function (batch) {
          if (batch.length === 0) {
            resolve(all);
            return;
          }
          all = all.concat(batch);
          more();
        }, reject);
      };
      more();
    }).then(function (list) {
      return Promise.all(list.map(function (e) { return walk(e, prefix + entry.name + "/", out, depth + 1); }));
    });
  }

  function dropped(e) {
    e.preventDefault();
    document.body.classList.remove("dragging");
    var dt = e.dataTransfer;
    var entries = [];
    if (dt.items) {
      for (var i = 0; i < dt.items.length; i++) {
        var en = dt.items[i].webkitGetAsEntry && dt.items[i].webkitGetAsEntry();
        if (en) {
          entries.push(en);
        }
      }
    }
    if (entries.length && entries.some(function (en) { return en.isDirectory; })) {
      var out = [];
      Promise.all(entries.map(function (en) { return walk(en, "", out, 0); })).then(function () {
        open(out, entries[0].name);
      });
      return;
    }
    var items = [];
    for (var j = 0; j < dt.files.length && j < MAXFILES; j++) {
      items.push({ path: clean(dt.files[j].name), file: dt.files[j] });
    }
    if (items.length) {
      open(items, "files");
    }
  }

  // ---- What the page saves: recording, screenshot, GIF ----

  function download(name, bytes, type) {
    var url = URL.createObjectURL(new Blob([bytes], { type: type }));
    var a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  // The recording as --record leaves it: a run still going gets the line
  // end the end of the run writes.
  function recording() {
    if (!current) {
      return "";
    }
    var text = "";
    try {
      text = new TextDecoder().decode(current.FS.readFile(RECORDING));
    } catch (e) {
      return "";
    }
    if (!tc.ended && text !== "" && !text.endsWith("\n")) {
      text += "\n";
    }
    return text;
  }

  var CRC = (function () {
    var t = new Uint32Array(256);
    for (var n = 0; n < 256; n++) {
      var c = n;
      for (var k = 0; k < 8; k++) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      }
      t[n] = c >>> 0;
    }
    return t;
  })();

  function chunk(type, body) {
    var out = new Uint8Array(12 + body.length);
    var dv = new DataView(out.buffer);
    dv.setUint32(0, body.length);
    for (var i = 0; i < 4; i++) {
      out[4 + i] = type.charCodeAt(i);
    }
    out.set(body, 8);
    var c = 0xffffffff;
    for (var j = 4; j < 8 + body.length; j++) {
      c = CRC[(c ^ out[j]) & 0xff] ^ (c >>> 8);
    }
    dv.setUint32(8 + body.length, (c ^ 0xffffffff) >>> 0);
    return out;
  }

  // An 8-bit indexed PNG of 320x200 indices and 256 colours (3 bytes each).
  function png(pixels, plte) {
    var ihdr = new Uint8Array(13);
    var dv = new DataView(ihdr.buffer);
    dv.setUint32(0, 320);
    dv.setUint32(4, 200);
    ihdr.set([8, 3, 0, 0, 0], 8);  // 8 bits, palette, deflate, no filter, not interlaced
    var raw = new Uint8Array(200 * 321);  // each row: filter type 0, then its indices
    for (var y = 0; y < 200; y++) {
      raw.set(pixels.subarray(y * 320, y * 320 + 320), y * 321 + 1);
    }
    var parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr),
                 chunk("PLTE", plte), chunk("IDAT", fflate.zlibSync(raw, { level: 9 })),
                 chunk("IEND", new Uint8Array(0))];
    return new Blob(parts, { type: "image/png" });
  }

  // The picture on display: indices and colours, as the program showed it.
  function shown() {
    if (!current || !tc.frames) {
      return null;
    }
    var p = current._pf_web_Shown();
    return { pixels: current.HEAPU8.slice(p, p + 64000), plte: current.HEAPU8.slice(p + 64000, p + 64000 + 768) };
  }

  function screenshot() {
    var s = shown();
    if (!s) {
      return;
    }
    tc.shots++;
    var name = "tilecast-" + String(tc.shots).padStart(4, "0") + ".png";
    download(name, png(s.pixels, s.plte), "image/png");
  }

  // The box of pixels whose colour changed from `a` to `b` (a new index,
  // or an index whose colour is new), as the program's GIF writer finds it;
  // nothing changed gives the pixel at (0, 0).
  function changed(a, b) {
    var entry = new Uint8Array(256);
    for (var i = 0; i < 256; i++) {
      entry[i] = a.palette[i] !== b.palette[i] ? 1 : 0;
    }
    var left = 320, top = 200, right = -1, bottom = -1;
    for (var y = 0; y < 200; y++) {
      for (var x = 0; x < 320; x++) {
        var q = b.pixels[y * 320 + x];
        if (q !== a.pixels[y * 320 + x] || entry[q]) {
          if (x < left) { left = x; }
          if (x > right) { right = x; }
          if (y < top) { top = y; }
          bottom = y;
        }
      }
    }
    return right < 0 ? [0, 0, 0, 0] : [left, top, right, bottom];
  }

  // The run's pictures as one looping GIF: the first whole with its palette
  // as the file's, each next one the box that changed, left in place, with
  // a palette of its own when it is not the first's.
  function gif() {
    var frames = tc.gif.length ? tc.gif : [{ pixels: new Uint8Array(64000), palette: new Uint32Array(256) }];
    var global = Array.from(frames[0].palette);
    var size = 1024;
    frames.forEach(function () { size += 1024 + 64000 * 2; });
    var buf = new Uint8Array(size);
    var w = new GifWriter(buf, 320, 200, { palette: global, loop: 0 });
    for (var i = 0; i < frames.length; i++) {
      var r = i === 0 ? [0, 0, 319, 199] : changed(frames[i - 1], frames[i]);
      var fw = r[2] - r[0] + 1, fh = r[3] - r[1] + 1;
      var sub = new Uint8Array(fw * fh);
      for (var y = 0; y < fh; y++) {
        sub.set(frames[i].pixels.subarray((r[1] + y) * 320 + r[0], (r[1] + y) * 320 + r[0] + fw), y * fw);
      }
      var opts = { delay: GIFDELAY, disposal: 1 };
      if (!equal(frames[i].palette, frames[0].palette)) {
        opts.palette = Array.from(frames[i].palette);
      }
      w.addFrame(r[0], r[1], fw, fh, sub, opts);
    }
    return buf.subarray(0, w.end());
  }

  function replaylink() {
    var q = new URLSearchParams();
    if (tc.task) {
      q.set("task", tc.task);
    }
    q.set("keys", recording().replace(/\n/g, ""));
    return location.origin + location.pathname + "?" + q.toString();
  }

  // ---- Wiring ----

  canvas.addEventListener("keydown", function (e) {
    if (e.key === "F12" && !e.repeat) {
      e.preventDefault();
      screenshot();  // as in the window: the program never sees F12
      return;
    }
    var k = keystroke(e);
    if (k < 0) {
      return;
    }
    e.preventDefault();  // no scrolling, no focus moves, no page reload
    tc.push(k);  // held keys repeat, as the PC's typematic did
  });
  canvas.addEventListener("focus", focushint);
  canvas.addEventListener("blur", focushint);
  overlay.addEventListener("click", function () {
    if (!tc.ended) {
      canvas.focus();
    }
  });
  document.getElementById("open-folder").addEventListener("click", function () {
    document.getElementById("pick-folder").click();
  });
  document.getElementById("open-files").addEventListener("click", function () {
    document.getElementById("pick-files").click();
  });
  document.getElementById("pick-folder").addEventListener("change", function (e) {
    picked(e.target, true);
  });
  document.getElementById("pick-files").addEventListener("change", function (e) {
    picked(e.target, false);
  });
  document.getElementById("save-shot").addEventListener("click", screenshot);
  document.getElementById("save-keys").addEventListener("click", function () {
    download("tilecast-session.txt", recording(), "text/plain");
  });
  document.getElementById("save-gif").addEventListener("click", function () {
    if (tc.gifcut) {
      say("the GIF holds the run's first " + GIFFRAMES + " pictures", false);
    }
    download("tilecast-session.gif", gif(), "image/gif");
  });
  var link = document.getElementById("replay");
  ["pointerdown", "focus", "mouseenter"].forEach(function (t) {
    link.addEventListener(t, function () { link.href = replaylink(); });
  });
  document.addEventListener("dragover", function (e) {
    e.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", function (e) {
    if (!e.relatedTarget) {
      document.body.classList.remove("dragging");
    }
  });
  document.addEventListener("drop", dropped);

  window.tilecast = tc;
  drawlegend();
  drawpad();
  start(null, params.get("task"), params.get("keys"));
})();
