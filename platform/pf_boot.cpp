// Backend selection and the set-up the options ask for.

#include "platform/pf_boot.h"

#include "host/pf_file.h"
#include "host/pf_gif.h"
#include "host/pf_keyscript.h"
#include "host/pf_outputs.h"
#include "host/pf_say.h"
#include "host/pf_session.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "platform/pf_sdl.h"
#include "platform/pf_term.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool windowopen = false;
bool terminalopen = false;

// The timedemo's keys in the window: the script, until it ends or the
// window is closed.
bool windowscriptkey(int& code)
{
    return !pf_sdl_Closed() && pf_NextScriptKey(code);
}

// True when `dir` is a folder the program can change into; otherwise false
// with "DIR: reason", the reason the change would fail with.
bool isfolder(const std::string& dir, std::string& error)
{
    struct stat st;
    int fault = 0;
    if (::stat(dir.c_str(), &st) != 0)
    {
        fault = errno;
    }
    else if (!S_ISDIR(st.st_mode))
    {
        fault = ENOTDIR;
    }
    else if (::access(dir.c_str(), X_OK) != 0)
    {
        fault = errno;
    }
    if (fault != 0)
    {
        error = dir + ": " + std::strerror(fault);
    }
    return fault == 0;
}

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
    const bool timedemo = !opt.timedemo.empty();
    const std::string& keysfile = timedemo ? opt.timedemo : opt.keysfile;
    // Writing over the script being played would cut it short.
    for (const std::string* out : {&opt.record, &opt.gif})
    {
        if (!out->empty() && !keysfile.empty() && pf_SameFile(out->c_str(), keysfile.c_str()))
        {
            error = *out + ": is the key script being played; write to another file";
            return false;
        }
    }
    // Nor may the recording and the GIF be written into one file.
    if (!opt.record.empty() && !opt.gif.empty() && pf_SameDestination(opt.record, opt.gif))
    {
        error = opt.record + ": is also the GIF being written; record to another file";
        return false;
    }
    // Nor any output over a file the run reads, or over another output; one
    // onto a file that exists goes to the next free name instead.
    std::vector<std::string> inputs = opt.inputs;
    inputs.push_back(keysfile);
    std::string record = opt.record, gif = opt.gif;
    std::vector<std::string> notes;
    if (!pf_CheckOutputs(opt, inputs, record, gif, notes, error))
    {
        return false;
    }
    // A recording, a GIF or a frame may go into a FIFO whose reader can go
    // away while the run goes: the writes then fail (and are said so, once)
    // instead of the signal ending the program on the spot.
    if (pf_HasOutputs(opt))
    {
        std::signal(SIGPIPE, SIG_IGN);
    }
    // The data folder is checked before any file is made, so that a run
    // refused for it leaves every file as it was.
    if (!opt.data.empty() && !isfolder(opt.data, error))
    {
        return false;
    }
    if (timedemo && !headless && opt.terminal)
    {
        error = "--timedemo runs in the window or with --headless, not in the terminal";
        return false;
    }
    if (headless)
    {
        pf_headless_Open();
        // The script is checked whole here, then played a key at a time.
        const bool played = keysfile.empty() ? pf_PlayKeyScript(opt.keys, error)
                                             : pf_PlayKeyScriptFile(keysfile, error);
        if (!played)
        {
            // A file's faults already name the file.
            error = (keysfile.empty() ? "key script: " : "") + error;
            return false;
        }
        pf_headless_StreamKeys(pf_NextScriptKey);
        if (!opt.frames.empty() && !pf_headless_SetFrameDir(opt.frames, error))
        {
            return false;
        }
        if (!opt.gif.empty())
        {
            if (!pf_gif_Open(gif, opt.gifdelay, error, gif != opt.gif))
            {
                return false;
            }
            pf_headless_FrameSink(pf_gif_Frame);
            // Also a run that ends by exit() leaves a whole file.
            std::atexit(pf_gif_Close);
        }
    }
    else if (!timedemo && (opt.terminal || (!havedisplay() && pf_term_Available())))
    {
        // Over SSH there is no display, but the terminal itself can show the world.
        const pf_TermColours colours = opt.termcolours == "palette" ? pf_TermColours::palette
                                       : opt.termcolours == "24bit" ? pf_TermColours::truecolour
                                                                    : pf_TermColours::automatic;
        if (!pf_term_Open(error, colours))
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
        if (timedemo && !pf_PlayKeyScriptFile(opt.timedemo, error))
        {
            return false;
        }
        // The config's presentation path, unless the environment names one.
        if (!opt.present.empty())
        {
            ::setenv("TILECAST_PRESENT", opt.present.c_str(), 0);
        }
        if (!pf_sdl_Open(opt.fullscreen, opt.scale, error))
        {
            return false;
        }
        windowopen = true;
        if (timedemo)
        {
            pf_SetKeySource(windowscriptkey);
        }
    }
    // Opened before the change into --data: the name is taken from where the
    // program was started, as those of the GIF and the frames folder are.
    if (!record.empty() && !pf_session_Record(record, error, record != opt.record))
    {
        pf_gif_Discard();
        pf_Close();
        return false;
    }
    if (timedemo)
    {
        pf_session_Timedemo(headless ? "headless" : "window",
                            headless ? nullptr : pf_sdl_OutputSize);
    }
    if (timedemo || !opt.record.empty())
    {
        std::atexit(pf_session_End);
    }
    if (!opt.data.empty() && ::chdir(opt.data.c_str()) != 0)
    {
        error = opt.data + ": " + std::strerror(errno);
        pf_gif_Discard();
        pf_Close();
        return false;
    }
    for (const std::string& note : notes)
    {
        pf_Say("%s", note.c_str());
    }
    return true;
}

bool pf_Close()
{
    pf_session_End();
    pf_SetKeySource(nullptr);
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
    return !pf_session_RecordFailed() && !pf_gif_Failed() && !pf_headless_FrameWriteFailed();
}
