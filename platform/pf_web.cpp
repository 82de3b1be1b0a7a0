// The browser backend: the page's canvas stands in for the VGA monitor and
// the page's key events for the PC keyboard. Built with Emscripten only.
//
// How a frame travels: when the picture on display has changed (the platform
// layer keeps that mark, see pf_pc.h) show() runs it through the DAC's colours
// into 64000 RGBA pixels in a static buffer, and the page copies them straight
// out of the WebAssembly heap into the canvas's 320x200 image (putImageData).
// The page scales the canvas to 4:3 with sharp pixels; nothing here allocates.
// show() also keeps the indices and the DAC of that picture, which the page's
// screenshot (an indexed PNG, as the window's F12 writes) takes from
// pf_web_Shown().
//
// Keys: the page (web/page.js) turns key events into keystrokes and keeps at
// most 16 of them in its queue, as the BIOS did. The blocking read takes one;
// while the queue is empty it waits on a promise that the page's key handler
// resolves, through Asyncify, which hands control back to the browser and
// resumes right here, so the system's own loops of "draw, then wait for a
// key" run unchanged and an idle page runs no code at all. A key script
// (--keys, --keys-file: the page's ?keys=) is played first, a key every
// `pace` ms of the page's so that the walk can be watched; then the page's
// keys follow.
//
// Sessions: --record works as in the native program (the page names a file
// of its own file system and offers it for download). For the page's GIF
// every key read hands the picture of that read to the page, the frames a
// headless run with --frames or --gif makes: one at every read, except at
// the read of a scan code after a 0 when nothing was presented since.

#include "platform/pf_web.h"

#include "platform/pf_boot.h"
#include "platform/pf_keys.h"
#include "platform/pf_keyscript.h"
#include "platform/pf_pc.h"
#include "platform/pf_session.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// The page's side, reached through Module.tilecast (made by web/page.js
// before the program starts). Each call does nothing when it is missing.

// Copies 64000 RGBA pixels from the heap into the canvas.
EM_JS(void, web_show, (const std::uint8_t* rgba, int bytes), {
    var tc = Module["tilecast"];
    if (tc)
    {
        tc.show(HEAPU8.subarray(rgba, rgba + bytes));
    }
});

// The next keystroke of the page's queue, or -1 when it is empty.
EM_JS(int, web_takekey, (), {
    var tc = Module["tilecast"];
    return tc ? tc.take() : 27;
});

// Sleeps until the page's queue has a keystroke (or the run has ended): in
// web/library.js, on a promise that the page's key handler resolves.
extern "C" void web_waitkey();

// The picture of a key read, for the page's GIF: 64000 indices and the 256
// colours as 0xRRGGBB; `same` when nothing was presented since the last one.
EM_JS(void, web_frame, (const std::uint8_t* pixels, const std::uint32_t* rgb, int same), {
    var tc = Module["tilecast"];
    if (tc)
    {
        tc.frame(HEAPU8.subarray(pixels, pixels + 64000),
                 HEAPU32.subarray(rgb >> 2, (rgb >> 2) + 256), same);
    }
});

// Every code read, and whether it is the scan code after a 0.
EM_JS(void, web_keyread, (int code, int scancode), {
    var tc = Module["tilecast"];
    if (tc)
    {
        tc.keyread(code, scancode);
    }
});

// Milliseconds between the keys of a script played in the page; -1 once
// the page has started another run.
EM_JS(int, web_pace, (), {
    var tc = Module["tilecast"];
    return tc ? tc.pace : 0;
});

// The key script has been played; the page's keys come next.
EM_JS(void, web_scriptdone, (), {
    var tc = Module["tilecast"];
    if (tc)
    {
        tc.scriptdone();
    }
});

// The display mode has changed.
EM_JS(void, web_setmode, (int mode), {
    var tc = Module["tilecast"];
    if (tc)
    {
        tc.setmode(mode);
    }
});

namespace
{
// One refresh of mode 13h's 70 Hz display: the retrace wait sleeps this long.
constexpr int RETRACE_MS = 14;

std::uint8_t rgba[PF_SCREENSIZE * 4];
// The picture last shown: 64000 indices, then its 256 colours as 8-bit
// red, green and blue.
std::uint8_t shown[PF_SCREENSIZE + 768];

bool scripted = false;              // a key script is being played
bool fresh = false;                 // a picture was presented since the last frame
bool prefix = false;                // the last code read was the 0 of an extended key
void (*passon)(int code) = nullptr; // the tap that was there before ours (the recording)

// The per-pixel half of the conversion: the four bytes of each colour, red first.
void convert(const std::uint8_t* pixels, const std::uint32_t* rgb, std::uint8_t* out)
{
    std::uint8_t lut[256 * 4];
    for (int c = 0; c < 256; c++)
    {
        lut[c * 4] = static_cast<std::uint8_t>(rgb[c] >> 16);
        lut[c * 4 + 1] = static_cast<std::uint8_t>(rgb[c] >> 8);
        lut[c * 4 + 2] = static_cast<std::uint8_t>(rgb[c]);
        lut[c * 4 + 3] = 255;
    }
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        std::memcpy(out + i * 4, lut + pixels[i] * 4, 4);
    }
}

void setmode(std::uint8_t mode)
{
    web_setmode(mode);
}

void show()
{
    pf_Picture picture = pf_GetPicture();
    convert(picture.pixels, picture.rgb, rgba);
    std::memcpy(shown, picture.pixels, PF_SCREENSIZE);
    for (int c = 0; c < 256; c++)
    {
        shown[PF_SCREENSIZE + c * 3] = static_cast<std::uint8_t>(picture.rgb[c] >> 16);
        shown[PF_SCREENSIZE + c * 3 + 1] = static_cast<std::uint8_t>(picture.rgb[c] >> 8);
        shown[PF_SCREENSIZE + c * 3 + 2] = static_cast<std::uint8_t>(picture.rgb[c]);
    }
    fresh = true;
    web_show(rgba, static_cast<int>(sizeof rgba));
}

// Every code read: the frame of the read (as the headless backend makes
// them), then on to the recording.
void tap(int code)
{
    const bool scancode = prefix;
    prefix = code == 0 && !scancode;
    if (!scancode || fresh)
    {
        const bool same = !fresh;
        fresh = false;
        if (pf_GetMode() == PF_MODE_13H)
        {
            pf_Picture picture = pf_GetPicture();
            web_frame(picture.pixels, picture.rgb, same ? 1 : 0);
        }
    }
    web_keyread(code, scancode ? 1 : 0);
    if (passon)
    {
        passon(code);
    }
}

int readkey()
{
    if (scripted)
    {
        // No pause before the scan code that completes an extended key:
        // nothing is drawn between its two codes.
        // A pace below 0: the page has started another run in place of
        // this one, whose script then stops here.
        const int pace = web_pace();
        if (pace >= 0 && !pf_ScanCodeDue())
        {
            emscripten_sleep(static_cast<unsigned>(pace));
        }
        int code = 0;
        if (pace >= 0 && pf_NextScriptKey(code))
        {
            return code;
        }
        scripted = false;
        web_scriptdone();
    }
    int key = web_takekey();
    while (key < 0)
    {
        web_waitkey();
        key = web_takekey();
    }
    // A code, or PF_EXTENDED + a scan code; pf_ReadKey keeps both to a byte.
    return key;
}

void retrace()
{
    emscripten_sleep(RETRACE_MS);
}

const pf_Backend web = {setmode, show, readkey, retrace};
} // namespace

// The one table of keys for the page's legend and touch controls: a JSON
// array of {"view", "keys", "code", "what"}, made once, NUL-terminated.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pf_web_KeyTable()
{
    static const std::string json = pf_keys_Json();
    return json.c_str();
}

void pf_web_Convert(const std::uint8_t* pixels, const std::uint8_t* dac6, std::uint8_t* out)
{
    std::uint32_t rgb[256];
    pf_DacToRgb(dac6, rgb);
    convert(pixels, rgb, out);
}

void pf_web_Open()
{
    scripted = false;
    fresh = false;
    prefix = false;
    pf_SetBackend(&web);
}

// Exported for the page (it is reached as Module._pf_web_Shown).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* pf_web_Shown()
{
    return shown;
}

// The browser build's start-up: there is only the page, so the options that
// choose another backend or write pictures to files make no sense here and
// are refused. A key script plays in the page before its keys; a recording
// goes into the page's file system, named as on the command line.
bool pf_Open(const pf_Options& opt, std::string& error)
{
    if (opt.headless || !opt.frames.empty() || !opt.gif.empty() || !opt.timedemo.empty())
    {
        error = "the browser build has no headless backend (--headless, --frames, --gif, "
                "--timedemo)";
        return false;
    }
    pf_web_Open();
    if (opt.haskeys)
    {
        const bool played = opt.keysfile.empty() ? pf_PlayKeyScript(opt.keys, error)
                                                 : pf_PlayKeyScriptFile(opt.keysfile, error);
        if (!played)
        {
            // A file's faults already name the file.
            error = (opt.keysfile.empty() ? "key script: " : "") + error;
            return false;
        }
        scripted = true;
    }
    if (!opt.record.empty())
    {
        if (!pf_session_Record(opt.record, error))
        {
            return false;
        }
        std::atexit(pf_session_End);
    }
    passon = pf_GetKeyTap();
    pf_SetKeyTap(tap);
    if (!opt.data.empty() && ::chdir(opt.data.c_str()) != 0)
    {
        error = opt.data + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool pf_Close()
{
    pf_session_End();
    pf_SetKeyTap(nullptr);
    return !pf_session_RecordFailed();
}
