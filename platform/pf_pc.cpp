// The state of the stand-in PC: display memory, DAC, mode and blanking.
// Backends are told when the picture must reach the screen and asked for keys.
//
// One present per picture: the layer keeps a copy of what the backend last
// put on screen (indices, DAC, blanking) and asks for a present only when
// that differs from what the display holds now, or when the backend said its
// screen lost the picture. A present of a large window costs milliseconds.
//
// The comparison itself is made only when something may have written since
// the last look: display memory is written by a flush (which compares as it
// copies), by a mode set, and otherwise only while the system draws straight
// into it (its drawing surface is display memory) or by a writer that says so
// (pf_DisplayWritten); the DAC only by an entry write. Key reads while the
// system draws into its frame buffer, such as the thousands of prompts of a
// deep sector map, then cost nothing. The answers are the comparison's own,
// so a picture written back to what is shown is still not presented again.

#include "platform/pf_pc.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What is known of display memory against shownpixels, and of the DAC
// against showndac: the same, different, or to be compared.
enum class Known
{
    Same,
    Differ,
    Unknown
};
Known pixels = Known::Unknown;
Known dacknown = Known::Unknown;
bool shownahead = false; // pf_PresentFrame has already put the pixels into shownpixels
// The system's drawing surface (null: not known, so every drawing may have
// reached display memory).
std::uint8_t* const* surface = nullptr;

// The blanked screen: black everywhere.
const std::uint8_t blackpixels[PF_SCREENSIZE] = {};
const std::uint8_t blackdac[768] = {};
const std::uint32_t blackrgb[256] = {};
// The colours of the DAC, rebuilt when an entry changes.
std::uint32_t rgb[256];
bool rgbstale = true;

int pendingscan = -1; // scan code owed after the 0 of an extended keystroke
bool scandue = false; // the last read gave the 0 of an extended key

// `src` into `dst` and into `also` (64,000 bytes each), and whether `src`
// differed from what `also` held. One pass of plain 16-byte loads and stores:
// as fast as the library's copies, and counted by an instruction counter as
// the instructions they are rather than as 64,000 for a string instruction,
// which keeps frame counts comparable.
bool copyscreen(std::uint8_t* dst, std::uint8_t* also, const std::uint8_t* src)
{
    static_assert(PF_SCREENSIZE % 64 == 0);
#if defined(__SSE2__)
    __m128i diff = _mm_setzero_si128();
    auto* d = reinterpret_cast<__m128i*>(dst);
    auto* a = reinterpret_cast<__m128i*>(also);
    const auto* s = reinterpret_cast<const __m128i*>(src);
    for (int i = 0; i < PF_SCREENSIZE / 16; i += 4)
    {
        for (int k = 0; k < 4; k++)
        {
            const __m128i v = _mm_loadu_si128(s + i + k);
            diff = _mm_or_si128(diff, _mm_xor_si128(v, _mm_loadu_si128(a + i + k)));
            _mm_storeu_si128(d + i + k, v);
            _mm_storeu_si128(a + i + k, v);
        }
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) != 0xFFFF;
#else
    const bool differ = std::memcmp(also, src, PF_SCREENSIZE) != 0;
    std::memcpy(dst, src, PF_SCREENSIZE);
    std::memcpy(also, src, PF_SCREENSIZE);
    return differ;
#endif
}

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
        pixels = dacknown = Known::Unknown;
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
    if (dacknown == Known::Same)
    {
        dacknown = Known::Unknown;
    }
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

void pf_WatchSurface(std::uint8_t* const* drawing)
{
    surface = drawing;
}

void pf_DisplayWritten()
{
    if (pixels == Known::Same)
    {
        pixels = Known::Unknown;
    }
}

bool pf_Changed()
{
    if (!surface || *surface == pf_vram)
    {
        pf_DisplayWritten(); // any drawing since the last look may have reached the screen
    }
    if (marked || blanked != shownblank)
    {
        return true;
    }
    // Blanked, the screen is black whatever memory and DAC hold.
    if (blanked)
    {
        return false;
    }
    if (dacknown == Known::Unknown)
    {
        dacknown = std::memcmp(dac, showndac, sizeof dac) != 0 ? Known::Differ : Known::Same;
    }
    if (dacknown == Known::Differ)
    {
        return true;
    }
    if (pixels == Known::Unknown)
    {
        pixels = std::memcmp(pf_vram, shownpixels, sizeof shownpixels) != 0 ? Known::Differ
                                                                            : Known::Same;
    }
    return pixels == Known::Differ;
}

void pf_Present()
{
    if (mode != PF_MODE_13H || !pf_Changed())
    {
        return;
    }
    // What is not known to be the same is copied: after a mark or a change of
    // blanking nothing may have been compared.
    if (pixels != Known::Same && !shownahead)
    {
        std::memcpy(shownpixels, pf_vram, sizeof shownpixels);
    }
    if (dacknown != Known::Same)
    {
        std::memcpy(showndac, dac, sizeof dac);
    }
    pixels = dacknown = Known::Same;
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

void pf_PresentFrame(const std::uint8_t* frame)
{
    // One pass puts the frame into display memory and into shownpixels and
    // compares it with what shownpixels held, the picture on screen. If no
    // present follows, shownpixels runs ahead of the screen; that happens
    // only outside mode 13h or while blanked, and a mode set or the end of
    // blanking presents whatever the pixels are.
    pixels = copyscreen(pf_vram, shownpixels, frame) ? Known::Differ : Known::Same;
    shownahead = true;
    pf_Present();
    shownahead = false;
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
