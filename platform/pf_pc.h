// The PC this program draws on and reads keys from, as far as it needs one: a VGA card in
// mode 13h or text mode, its 256-entry DAC palette of 6-bit components, the
// 64,000 bytes of display memory, retrace and blanking, and a keyboard read
// that blocks and gives extended keys as 0 followed by the scan code.
// A backend (window, headless, ...) decides how the picture reaches a person
// and where keys come from; everything else lives here and is the same for all.
#pragma once

#include <cstdint>

constexpr int PF_SCREENWIDTH = 320;
constexpr int PF_SCREENHEIGHT = 200;
constexpr int PF_SCREENSIZE = PF_SCREENWIDTH * PF_SCREENHEIGHT;

constexpr std::uint8_t PF_MODE_TEXT = 0x03;
constexpr std::uint8_t PF_MODE_13H = 0x13;

constexpr int PF_KEY_ESC = 27;

// PC scan codes of the extended keys (they arrive after a 0).
constexpr int PF_SC_HOME = 71, PF_SC_UP = 72, PF_SC_PGUP = 73, PF_SC_LEFT = 75, PF_SC_RIGHT = 77,
              PF_SC_END = 79, PF_SC_DOWN = 80, PF_SC_PGDN = 81, PF_SC_INS = 82, PF_SC_DEL = 83,
              PF_SC_F1 = 59; // F1..F10 are 59..68

// Display memory, segment A000h. Always 64,000 bytes, whatever the mode.
extern std::uint8_t pf_vram[PF_SCREENSIZE];

// A keystroke of an extended key as a backend hands it over: PF_EXTENDED +
// its scan code. pf_ReadKey gives it to the system as two codes, 0 and then
// the scan code, the way the PC's keyboard read does.
constexpr int PF_EXTENDED = 256;

// What a backend does. Every hook may be null.
struct pf_Backend
{
    void (*setmode)(std::uint8_t mode); // the mode has just changed
    void (*show)();                     // put pf_GetPicture() on screen now
    int (*readkey)();  // block for the next keystroke (a code, or PF_EXTENDED + scan)
    void (*retrace)(); // wait for the start of a vertical retrace
};

void pf_SetBackend(const pf_Backend* backend);
// The current backend (never null); a benchmark may wrap its hooks.
const pf_Backend* pf_GetBackend();

// BIOS video service 0: set the mode. Mode 13h loads the VGA default palette.
void pf_SetMode(std::uint8_t mode);
std::uint8_t pf_GetMode();

// DAC entry write: index, then red, green, blue, 6 bits each (higher bits dropped).
void pf_SetDacEntry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The 768 current DAC components (6-bit), entry 0 red first.
const std::uint8_t* pf_GetDac();
// The palette a VGA card loads on a mode set, 768 6-bit components.
void pf_DefaultDac(std::uint8_t out[768]);
// 6-bit DAC component widened to 8 bits exactly.
constexpr std::uint8_t pf_Widen6(std::uint8_t c)
{
    return static_cast<std::uint8_t>(((c & 63) << 2) | ((c & 63) >> 4));
}

// Screen blanking (sequencer register 1, bit 5) and the retrace wait.
void pf_SetBlank(bool blank);
bool pf_GetBlank();
void pf_WaitRetrace();

// The 256 colours of a 6-bit DAC `dac6` (768 components) as 0xRRGGBB, each
// component widened with pf_Widen6.
void pf_DacToRgb(const std::uint8_t* dac6, std::uint32_t rgb[256]);

// What the display shows: 64,000 palette indices, the 6-bit DAC they go
// through and its colours as pf_DacToRgb gives them. A blanked screen shows
// black: every index 0 and an all-black DAC.
struct pf_Picture
{
    const std::uint8_t* pixels;
    const std::uint8_t* dac;
    const std::uint32_t* rgb;
};
pf_Picture pf_GetPicture();

// Presenting. The layer remembers what the backend last put on screen; a
// present happens only when the picture differs from it (display memory, the
// DAC, the mode or blanking), or when the backend has marked its screen as
// needing the picture again (a window exposed or resized, a terminal resized).
// Nothing is presented outside mode 13h.
void pf_Present(); // display memory has been rewritten as a whole: show it now
// Copies the 64,000 bytes of `frame` into display memory and presents them,
// comparing as it copies.
void pf_PresentFrame(const std::uint8_t* frame);
void pf_MarkChanged();
bool pf_Changed();
// Display memory is compared with what is shown only when it may have been
// written since: by pf_PresentFrame, a mode set, any drawing while the
// system's drawing surface `*drawing` is display memory, or a writer that
// calls pf_DisplayWritten. Until a surface is watched every look compares.
void pf_WatchSurface(std::uint8_t* const* drawing);
void pf_DisplayWritten();
// Presents so far: how often the backend's show() ran.
long pf_Presents();

// Blocking key read; what display memory holds is shown first if it changed.
// An extended keystroke gives 0, then its scan code on the next read.
int pf_ReadKey();
// True while the next read completes an extended key: the last read gave
// the 0 that starts one (from a backend's keystroke or a 0 in a key queue).
bool pf_ScanCodeDue();
// While a key source is set, pf_ReadKey takes its codes from it instead of
// the backend (the picture is still shown first); once it returns false
// every read gives ESC. Null: the backend's keys.
void pf_SetKeySource(bool (*source)(int& code));
// Every code pf_ReadKey gives is handed to `tap` as it is read (null: to nobody).
void pf_SetKeyTap(void (*tap)(int code));
// The tap set now (null: none), for a second listener to pass codes on to.
void (*pf_GetKeyTap())(int code);
