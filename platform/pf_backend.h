// The backend contract: what a backend of the stand-in PC fills in, what it
// may use, and how a new one is added. A backend is the one part of the
// program that knows how a picture reaches a person and where keys come
// from; the system only ever sees pf_pc.h. platform/pf_template.cpp is a
// backend that fills in every hook with the least it must do: copy it to
// start a new one.
//
// --- The hooks (struct pf_Backend in pf_pc.h; every hook may be null)
//   setmode(mode)  The mode has just changed (PF_MODE_13H or PF_MODE_TEXT).
//                  A window shows or hides itself here; in text mode nothing
//                  is presented, so a backend that needs the screen for
//                  other things (a terminal) gives it back here.
//   show()         Put pf_GetPicture() on screen now: 64,000 palette indices,
//                  the 6-bit DAC and its colours as 0xRRGGBB. Called only in
//                  mode 13h and only when the picture differs from the one
//                  shown last (or pf_MarkChanged was called): a backend never
//                  compares pictures itself. A blanked screen is handed over
//                  as black.
//   readkey()      Block until the next keystroke and return it: a character
//                  code 1..255, or PF_EXTENDED + the scan code of an extended
//                  key (PF_SC_*). pf_ReadKey turns the latter into 0 and the
//                  scan code. A backend whose keys can run out (a closed
//                  window, an ended stream) returns PF_KEY_ESC from then on,
//                  so every view ends.
//   retrace()      Wait for the start of a vertical retrace (about 1/70 s);
//                  null: no wait (headless runs go as fast as they can).
//
// --- The rules
//   - Only backends include SDL, Emscripten or terminal headers, and only the
//     window backend knows that a window exists; a backend that does not
//     open a window never loads SDL (pf_sdl.cpp loads it when it opens).
//   - Nothing allocates per frame: buffers are made when the backend opens or
//     the screen's size changes.
//   - When the screen loses the picture (a window exposed or resized, a
//     terminal resized) the backend calls pf_MarkChanged, and the next key
//     read presents again.
//   - A backend's state is file-local; its header declares pf_NAME_Open (which
//     calls pf_SetBackend) and whatever a caller must tell it, and knows
//     nothing of the library underneath.
//   - Messages go to standard error as one line, "tilecast: reason", through
//     pf_Say.
//
// --- What a backend may use
//   Everything in pf_pc.h, and of the host services (host/) only what this
//   header includes: the PNG writer (headless frames, window screenshots),
//   the diagnostic line (pf_Say), the key bindings (which code a key, a
//   button or the mouse gives) and the table of the views' keys (the F1
//   overlay, the browser page's legend).
//   `make check-layout` fails when a file of platform/ includes anything
//   else of host/ (the start-up, platform/pf_boot.cpp, and its browser twin
//   pf_web.cpp join the two and are the other files that may).
//
// --- Adding a backend
//   1. platform/pf_NAME.h and pf_NAME.cpp, from pf_template.cpp.
//   2. Its sources in CMakeLists.txt: into tilecast_platform when it needs
//      no library beyond the C++ runtime, else a library of its own, as the
//      window's tilecast_window.
//   3. Its choice in pf_Open (platform/pf_boot.cpp) and, when a user picks
//      it, an option in host/pf_args.cpp.
//   4. A test that runs the system on it: a unit test when it can run in the
//      test process, else a shell test in tests/system/ with a probe program.
#pragma once

#include "host/pf_bind.h"
#include "host/pf_keys.h"
#include "host/pf_png.h"
#include "host/pf_say.h"
#include "platform/pf_pc.h"
