// SDL2 window backend (to be written).
#include "platform/pf_sdl.h"

#include <SDL.h>

bool pf_sdl_Open(bool, int, std::string& error)
{
    error = "the window backend is not built yet; use --headless";
    return false;
}

void pf_sdl_Close()
{
}
