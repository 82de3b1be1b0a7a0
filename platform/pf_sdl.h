// The window backend on SDL2: mode 13h shows a window with the picture at
// 4:3, keys typed into it become PC key codes. Its header knows nothing of SDL,
// and the program does not link it: the library is loaded when the window opens.
#pragma once

#include <cstdint>
#include <string>

// Opens the window backend and makes it the current one (the window itself
// appears with mode 13h and goes away with mode 3). `scale` 0 picks the
// largest multiple of 320x240 that fits the screen, N gives N*320 x N*240
// (reduced, with a line on standard error, when the screen is smaller).
// On failure (SDL2 not installed, no display, a display SDL cannot reach ...)
// returns false with a one-line reason in `error`. F12 screenshots go to the
// working directory of this call.
bool pf_sdl_Open(bool fullscreen, int scale, std::string& error);
void pf_sdl_Close();
// True once the window was closed or Ctrl+C was pressed (every read gives ESC).
bool pf_sdl_Closed();
// The size of the picture area of the window in pixels (0 x 0 when closed).
void pf_sdl_OutputSize(int& w, int& h);

// How the open window presents: "accelerated" (SDL's GPU renderer),
// "software" (SDL's software renderer) or "surface" (our own scale into the
// window surface); "" without a window.
const char* pf_sdl_PathName();

// 64000 palette indices through the 6-bit DAC `dac6` (768 components) into
// 64000 ARGB8888 pixels, each component widened exactly. Needs no SDL.
void pf_sdl_Convert(const std::uint8_t* pixels, const std::uint8_t* dac6, std::uint32_t* out);
