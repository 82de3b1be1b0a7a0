// The window backend on SDL2. Its header knows nothing of SDL.
#pragma once

#include <string>

// Opens the window backend (the window itself appears with mode 13h).
// `scale` 0 picks the largest size that fits the screen. On failure returns
// false with a one-line reason.
bool pf_sdl_Open(bool fullscreen, int scale, std::string& error);
void pf_sdl_Close();
