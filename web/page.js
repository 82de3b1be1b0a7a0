// The page's side of the browser build: turns key events on the canvas into
// the PC's key codes, keeps them in a 16-keystroke queue like the BIOS, puts
// the frames the program hands over into the canvas, and tells the player
// what to press, whether the canvas has the keyboard, and when the run is over.
// It runs before tilecast.js (Emscripten's output), which picks up `Module`.
"use strict";

(function () {
  var QUEUESIZE = 16;  // keystrokes the BIOS keeps; later ones are dropped
  var EXTENDED = 256;  // an extended key: EXTENDED + its PC scan code

  // Keys that type no character. Arrows, Home, End, PgUp, PgDn, Ins, Del and
  // F1..F10 are extended keys (0, then the scan code on the next read).
  var NAMED = {
    Escape: 27, Enter: 13, Backspace: 8, Tab: 9,
    ArrowUp: EXTENDED + 72, ArrowDown: EXTENDED + 80,
    ArrowLeft: EXTENDED + 75, ArrowRight: EXTENDED + 77,
    Home: EXTENDED + 71, End: EXTENDED + 79, PageUp: EXTENDED + 73, PageDown: EXTENDED + 81,
    Insert: EXTENDED + 82, Delete: EXTENDED + 83
  };
  for (var f = 1; f <= 10; f++) {
    NAMED["F" + f] = EXTENDED + 58 + f;  // F1 is scan code 59
  }

  var canvas = document.getElementById("screen");
  var overlay = document.getElementById("overlay");
  var ctx = canvas.getContext("2d", { alpha: false });
  var image = ctx.createImageData(320, 200);
  var started = false;
  var lasterror = "";

  // Which view runs, for the help line only: the dispatcher's own rules for
  // the keys that change views (first person '2' -> map, map '1' -> first
  // person, map '3' -> sprite reset and back to the map).
  var params = new URLSearchParams(location.search);
  var task = params.get("task");
  var view = { "2": "map", "3": "map", "4": "sector" }[task] || "fp";

  function markview() {
    var spans = document.querySelectorAll("#help span");
    for (var i = 0; i < spans.length; i++) {
      spans[i].classList.toggle("current", spans[i].getAttribute("data-view") === view);
    }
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

  var tc = {
    keys: [],         // waiting keystrokes, oldest first
    waiting: false,   // the program is asleep in a key read, queue empty
    reads: 0,         // keystrokes taken by the program
    frames: 0,        // pictures put into the canvas
    mode: 3,          // display mode last set
    ended: false,
    status: null,     // exit status once ended
    wake: null,       // resolves the promise the program sleeps on

    push: function (k) {
      if (tc.ended || tc.keys.length >= QUEUESIZE) {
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
      var k = tc.keys.shift();
      if (view === "fp" && k === 50) {
        view = "map";
      } else if (view === "map" && k === 49) {
        view = "fp";
      }
      markview();
      return k;
    },
    show: function (rgba) {
      image.data.set(rgba);
      ctx.putImageData(image, 0, 0);
      tc.frames++;
    },
    setmode: function (m) {
      tc.mode = m;
      if (m !== 0x13) {
        ctx.fillStyle = "#000";
        ctx.fillRect(0, 0, 320, 200);
      }
    },
    end: function (status) {
      if (tc.ended) {
        return;
      }
      tc.ended = true;
      tc.status = status;
      tc.keys.length = 0;
      view = "";
      markview();
      document.body.classList.add("ended");
      overlay.hidden = false;
      overlay.textContent = "Ended — reload to play again" +
        (status !== 0 && lasterror ? " (" + lasterror + ")" : "");
    }
  };

  function focushint() {
    if (tc.ended) {
      return;
    }
    overlay.hidden = started && document.activeElement === canvas;
    if (started) {
      overlay.textContent = "Click to play";
    }
  }

  canvas.addEventListener("keydown", function (e) {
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
  markview();

  var args = ["--data", "/"];
  if (task !== null && /^[0-9]{1,5}$/.test(task)) {
    args.push("--task", task);
  }

  window.tilecast = tc;
  window.Module = {
    arguments: args,
    tilecast: tc,
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      lasterror = lasterror || text;  // the first line says why; later ones only advise
      console.warn(text);
    },
    onRuntimeInitialized: function () {
      started = true;
      canvas.focus();
      focushint();
    },
    onExit: function (status) {
      tc.end(status);
    },
    onAbort: function (what) {
      lasterror = String(what);
      tc.end(1);
    }
  };
})();
