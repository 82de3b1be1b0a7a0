// The browser backend: a WebAssembly build shows the picture in the page's
// canvas and takes keys from the page's key events. Its header knows nothing
// of Emscripten; the build for the browser compiles pf_web.cpp in place of
// pf_boot.cpp, so pf_Open/pf_Close (platform/pf_boot.h) come from it there.
#pragma once

#include <cstdint>

// The PC BIOS keeps 16 keystrokes; the page drops later ones until the
// program reads. An extended key is one keystroke, stored as PF_EXTENDED
// (platform/pf_pc.h, 256) + its scan code.
constexpr int PF_WEB_QUEUESIZE = 16;

// The key table for the page, exported from the module as
// _pf_web_KeyTable: a NUL-terminated JSON array of {"view": 1|2|4, "keys",
// "code" (key script notation), "what"} (host/pf_keys.h).
extern "C" const char* pf_web_KeyTable();

// Makes the browser backend the current one.
void pf_web_Open();

// The picture the page shows now: 64000 palette indices, then its 256
// colours, 3 bytes each, red first, widened with pf_Widen6 (for the page's
// screenshot, an indexed PNG as the window's F12 writes).
extern "C" const std::uint8_t* pf_web_Shown();
