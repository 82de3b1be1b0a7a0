// Backend selection and the set-up the options ask for.

#include "platform/pf_boot.h"

#include "platform/pf_gif.h"
#include "platform/pf_headless.h"
#include "platform/pf_keyscript.h"
#include "platform/pf_sdl.h"
#include "platform/pf_term.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
bool windowopen = false;
bool terminalopen = false;

bool havedisplay()
{
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    for (const char* n : names)
    {
        const char* v = std::getenv(n);
        if (v && *v)
        {
            return true;
        }
    }
    return false;
}
} // namespace

bool pf_Open(const pf_Options& opt, std::string& error)
{
    // Keys and frames only make sense without a window: they imply --headless.
    bool headless = opt.headless || opt.haskeys || !opt.frames.empty() || !opt.gif.empty();
    if (headless)
    {
        pf_headless_Open();
        // The script is checked whole here, then played a key at a time.
        const bool played = opt.keysfile.empty() ? pf_PlayKeyScript(opt.keys, error)
                                                 : pf_PlayKeyScriptFile(opt.keysfile, error);
        if (!played)
        {
            // A file's faults already name the file.
            error = (opt.keysfile.empty() ? "key script: " : "") + error;
            return false;
        }
        pf_headless_StreamKeys(pf_NextScriptKey);
        if (!opt.frames.empty() && !pf_headless_SetFrameDir(opt.frames, error))
        {
            return false;
        }
        if (!opt.gif.empty())
        {
            if (!pf_gif_Open(opt.gif, opt.gifdelay, error))
            {
                return false;
            }
            pf_headless_FrameSink(pf_gif_Frame);
            // Also a run that ends by exit() leaves a whole file.
            std::atexit(pf_gif_Close);
        }
    }
    else if (opt.terminal || (!havedisplay() && pf_term_Available()))
    {
        // Over SSH there is no display, but the terminal itself can show the world.
        if (!pf_term_Open(error))
        {
            return false;
        }
        terminalopen = true;
    }
    else
    {
        if (!havedisplay())
        {
            error = "no display to open a window on (DISPLAY is not set); use --headless to run "
                    "without one";
            return false;
        }
        if (!pf_sdl_Open(opt.fullscreen, opt.scale, error))
        {
            return false;
        }
        windowopen = true;
    }
    if (!opt.data.empty() && ::chdir(opt.data.c_str()) != 0)
    {
        error = opt.data + ": " + std::strerror(errno);
        pf_Close();
        return false;
    }
    return true;
}

void pf_Close()
{
    pf_gif_Close();
    if (windowopen)
    {
        pf_sdl_Close();
        windowopen = false;
    }
    if (terminalopen)
    {
        pf_term_Close();
        terminalopen = false;
    }
}
