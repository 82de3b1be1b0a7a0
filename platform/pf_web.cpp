// The browser backend: the page's canvas stands in for the VGA monitor and
// the page's key events for the PC keyboard. Built with Emscripten only.
//
// How a frame travels: when the picture on display has changed (the platform
// layer keeps that mark, see pf_pc.h) show() runs it through the DAC's colours
// into 64000 RGBA pixels in a static buffer, and the page copies them straight
// out of the WebAssembly heap into the canvas's 320x200 image (putImageData).
// The page scales the canvas to 4:3 with sharp pixels; nothing here allocates.
//
// Keys: the page (web/page.js) turns key events into keystrokes and keeps at
// most 16 of them in its queue, as the BIOS did. The blocking read takes one;
// while the queue is empty it waits on a promise that the page's key handler
// resolves, through Asyncify, which hands control back to the browser and
// resumes right here, so the system's own loops of "draw, then wait for a
// key" run unchanged and an idle page runs no code at all.

#include "platform/pf_web.h"

#include "platform/pf_boot.h"
#include "platform/pf_keys.h"
#include "platform/pf_pc.h"

#include <emscripten.h>

#include <cerrno>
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
    web_show(rgba, static_cast<int>(sizeof rgba));
}

int readkey()
{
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
    pf_SetBackend(&web);
}

// The browser build's start-up: there is only the page, so the options that
// choose another backend or a key source make no sense here and are refused.
bool pf_Open(const pf_Options& opt, std::string& error)
{
    if (opt.headless || opt.haskeys || !opt.frames.empty())
    {
        error = "the browser build has no headless backend (--headless, --keys, --keys-file, "
                "--frames)";
        return false;
    }
    pf_web_Open();
    if (!opt.data.empty() && ::chdir(opt.data.c_str()) != 0)
    {
        error = opt.data + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool pf_Close()
{
    return true;
}
