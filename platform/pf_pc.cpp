// The state of the stand-in PC: display memory, DAC, mode and blanking.
// Backends are told when the picture must reach the screen and asked for keys.
//
// One present per picture: the layer keeps a copy of what the backend last
// put on screen (indices, DAC, blanking) and asks for a present only when
// that differs from what the display holds now, or when the backend said its
// screen lost the picture. Comparing 64,000 bytes costs a few microseconds;
// a present of a large window costs milliseconds.

#include "platform/pf_pc.h"

#include <cstring>

std::uint8_t pf_vram[PF_SCREENSIZE];

namespace
{
const pf_Backend nobackend{};
const pf_Backend* backend = &nobackend;
std::uint8_t mode = PF_MODE_TEXT;
std::uint8_t dac[768];
bool blanked = false;
bool (*keysource)(int& code) = nullptr;
bool sourced = false; // a key source was set: its end is the end of all keys
void (*keytap)(int code) = nullptr;

// What the backend last showed, and whether it must show again regardless.
std::uint8_t shownpixels[PF_SCREENSIZE];
std::uint8_t showndac[768];
bool shownblank = false;
bool marked = true;
long presents = 0;

// The blanked screen: black everywhere.
const std::uint8_t blackpixels[PF_SCREENSIZE] = {};
const std::uint8_t blackdac[768] = {};
const std::uint32_t blackrgb[256] = {};
// The colours of the DAC, rebuilt when an entry changes.
std::uint32_t rgb[256];
bool rgbstale = true;

int pendingscan = -1; // scan code owed after the 0 of an extended keystroke
bool scandue = false; // the last read gave the 0 of an extended key

// One step of the VGA default palette's colour wheel: 24 hues at one
// intensity and saturation, as five levels from the weakest to the strongest.
void wheel(std::uint8_t* out, const std::uint8_t lv[5])
{
    // Each hue is (r, g, b) as indices into lv; the wheel runs blue, magenta,
    // red, yellow, green, cyan and back, four steps between the primaries.
    static const std::uint8_t hues[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    for (int h = 0; h < 24; h++)
    {
        for (int k = 0; k < 3; k++)
        {
            out[h * 3 + k] = lv[hues[h][k]];
        }
    }
}
} // namespace

void pf_SetBackend(const pf_Backend* b)
{
    backend = b ? b : &nobackend;
    pendingscan = -1;
    scandue = false;
    marked = true; // a new backend has not shown anything yet
}

const pf_Backend* pf_GetBackend()
{
    return backend;
}

void pf_DefaultDac(std::uint8_t out[768])
{
    // The sixteen text-mode colours.
    static const std::uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static const std::uint8_t grey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                          28, 32, 36, 40, 45, 50, 56, 63};
    // Three intensities, each at three saturations: the five levels of each wheel.
    static const std::uint8_t levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    std::memcpy(out, ega, 48);
    for (int i = 0; i < 16; i++)
    {
        out[48 + i * 3] = out[48 + i * 3 + 1] = out[48 + i * 3 + 2] = grey[i];
    }
    for (int w = 0; w < 9; w++)
    {
        wheel(out + 96 + w * 72, levels[w]);
    }
    std::memset(out + 744, 0, 24); // 248..255 are black
}

void pf_SetMode(std::uint8_t m)
{
    mode = m;
    if (m == PF_MODE_13H)
    {
        pf_DefaultDac(dac);
        rgbstale = true;
        std::memset(pf_vram, 0, sizeof pf_vram);
        blanked = false;
    }
    marked = true; // a mode set always puts the picture up afresh
    if (backend->setmode)
    {
        backend->setmode(m);
    }
}

std::uint8_t pf_GetMode()
{
    return mode;
}

void pf_SetDacEntry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    dac[index * 3] = r & 63;
    dac[index * 3 + 1] = g & 63;
    dac[index * 3 + 2] = b & 63;
    rgbstale = true;
}

void pf_DacToRgb(const std::uint8_t* dac6, std::uint32_t out[256])
{
    for (int i = 0; i < 256; i++)
    {
        out[i] = static_cast<std::uint32_t>(pf_Widen6(dac6[i * 3])) << 16 |
                 static_cast<std::uint32_t>(pf_Widen6(dac6[i * 3 + 1])) << 8 |
                 pf_Widen6(dac6[i * 3 + 2]);
    }
}

pf_Picture pf_GetPicture()
{
    if (blanked)
    {
        return {blackpixels, blackdac, blackrgb};
    }
    if (rgbstale)
    {
        pf_DacToRgb(dac, rgb);
        rgbstale = false;
    }
    return {pf_vram, dac, rgb};
}

const std::uint8_t* pf_GetDac()
{
    return dac;
}

void pf_SetBlank(bool blank)
{
    blanked = blank;
}

bool pf_GetBlank()
{
    return blanked;
}

void pf_WaitRetrace()
{
    if (backend->retrace)
    {
        backend->retrace();
    }
}

void pf_MarkChanged()
{
    marked = true;
}

bool pf_Changed()
{
    if (marked || blanked != shownblank)
    {
        return true;
    }
    // Blanked, the screen is black whatever memory and DAC hold.
    return !blanked && (std::memcmp(dac, showndac, sizeof dac) != 0 ||
                        std::memcmp(pf_vram, shownpixels, sizeof shownpixels) != 0);
}

void pf_Present()
{
    if (mode != PF_MODE_13H || !pf_Changed())
    {
        return;
    }
    std::memcpy(shownpixels, pf_vram, sizeof shownpixels);
    std::memcpy(showndac, dac, sizeof dac);
    shownblank = blanked;
    if (backend->show)
    {
        backend->show();
        presents++;
    }
    // After show(): a backend may take in its window's events first, and an
    // exposure among them is answered by this very present.
    marked = false;
}

long pf_Presents()
{
    return presents;
}

int pf_ReadKey()
{
    pf_Present();
    int code = PF_KEY_ESC;
    if (pendingscan >= 0)
    {
        code = pendingscan;
        pendingscan = -1;
    }
    else if (sourced)
    {
        if (!keysource || !keysource(code))
        {
            keysource = nullptr;
            code = PF_KEY_ESC;
        }
    }
    else if (backend->readkey)
    {
        code = backend->readkey();
    }
    if (code >= PF_EXTENDED)
    {
        // Only scan codes 0..255 can be owed.
        pendingscan = (code - PF_EXTENDED) & 0xFF;
        code = 0;
    }
    code &= 0xFF;
    scandue = code == 0 && !scandue;
    if (keytap)
    {
        keytap(code);
    }
    return code;
}

bool pf_ScanCodeDue()
{
    return scandue;
}

void pf_SetKeySource(bool (*source)(int& code))
{
    keysource = source;
    sourced = source != nullptr;
}

void pf_SetKeyTap(void (*tap)(int code))
{
    keytap = tap;
}

void (*pf_GetKeyTap())(int code)
{
    return keytap;
}
