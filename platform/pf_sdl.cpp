// The window backend: SDL2 stands in for the VGA monitor and the PC keyboard.
//
// How a frame travels: the system writes palette indices into the 320x200
// bytes of display memory (pf_vram). When the picture must be seen (every
// present and every blocking key read) show() runs pf_vram through a 256-entry
// lookup built from the 6-bit DAC into 64000 ARGB8888 pixels, uploads them to
// a streaming 320x200 texture, and lets the renderer copy that texture with
// nearest-neighbour sampling into the largest 4:3 rectangle centred in the
// window (black bars fill the rest), as a VGA monitor shows mode 13h's
// non-square pixels. Nothing here allocates after the window is open.
//
// Keys: SDL's key-down events give the keys that print nothing (ESC, Enter,
// arrows, function keys ...), its text events give the typed characters with
// shift and caps already applied. Both land in a 16-keystroke buffer like the
// PC's, which the blocking read empties one code at a time.

#include "platform/pf_sdl.h"

#include "platform/pf_pc.h"
#include "platform/pf_png.h"

#include <SDL.h>

#include <chrono>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cstdio>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace
{
// The PC BIOS keeps 16 keystrokes; later ones are dropped until it is read.
constexpr int QUEUESIZE = 16;
// A keystroke of an extended key is stored as EXTENDED + its scan code and
// read back as two codes, 0 and the scan code.
constexpr int EXTENDED = 256;

// SDL is loaded only when a window is asked for: linked into the program, its
// library and the fifty it pulls in (sound servers, X11, Wayland, codecs)
// would be mapped into every headless and terminal run too. The headers still
// give the types and constants; the functions come through this table.
constexpr const char* SDLLIBRARY = "libSDL2-2.0.so.0";

struct SdlApi
{
    decltype(&::SDL_CreateRenderer) CreateRenderer;
    decltype(&::SDL_CreateTexture) CreateTexture;
    decltype(&::SDL_CreateWindow) CreateWindow;
    decltype(&::SDL_DestroyRenderer) DestroyRenderer;
    decltype(&::SDL_DestroyTexture) DestroyTexture;
    decltype(&::SDL_DestroyWindow) DestroyWindow;
    decltype(&::SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&::SDL_HideWindow) HideWindow;
    decltype(&::SDL_Init) Init;
    decltype(&::SDL_PollEvent) PollEvent;
    decltype(&::SDL_Quit) Quit;
    decltype(&::SDL_RenderClear) RenderClear;
    decltype(&::SDL_RenderCopy) RenderCopy;
    decltype(&::SDL_RenderPresent) RenderPresent;
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&::SDL_SetWindowFullscreen) SetWindowFullscreen;
    decltype(&::SDL_ShowWindow) ShowWindow;
    decltype(&::SDL_StartTextInput) StartTextInput;
    decltype(&::SDL_UpdateTexture) UpdateTexture;
    decltype(&::SDL_WaitEvent) WaitEvent;
};

SdlApi sdl;
// Once loaded the library stays: SDL_Quit leaves it clean to start again, and
// unloading it could pull code from under handlers its own dependencies left.
void* sdllib = nullptr;

template <typename F> bool bind(void* lib, const char* name, F& slot)
{
    void* p = ::dlsym(lib, name);
    if (!p)
    {
        return false;
    }
    slot = reinterpret_cast<F>(p);
    return true;
}

// The one-line reason when the library cannot serve: the system has no SDL2,
// or one too old to have every function of the table.
bool loadfailed(void* lib, std::string& error)
{
    const char* why = ::dlerror();
    error = std::string("cannot load SDL2 (") + SDLLIBRARY + "): " + (why ? why : "unknown error") +
            "; use --headless";
    if (lib)
    {
        ::dlclose(lib);
    }
    return false;
}

bool loadsdl(std::string& error)
{
    if (sdllib)
    {
        return true;
    }
    void* lib = ::dlopen(SDLLIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
    {
        return loadfailed(nullptr, error);
    }
    bool bound = bind(lib, "SDL_CreateRenderer", sdl.CreateRenderer) &&
                 bind(lib, "SDL_CreateTexture", sdl.CreateTexture) &&
                 bind(lib, "SDL_CreateWindow", sdl.CreateWindow) &&
                 bind(lib, "SDL_DestroyRenderer", sdl.DestroyRenderer) &&
                 bind(lib, "SDL_DestroyTexture", sdl.DestroyTexture) &&
                 bind(lib, "SDL_DestroyWindow", sdl.DestroyWindow) &&
                 bind(lib, "SDL_GetDisplayUsableBounds", sdl.GetDisplayUsableBounds) &&
                 bind(lib, "SDL_GetError", sdl.GetError) &&
                 bind(lib, "SDL_GetRendererOutputSize", sdl.GetRendererOutputSize) &&
                 bind(lib, "SDL_HideWindow", sdl.HideWindow) && bind(lib, "SDL_Init", sdl.Init) &&
                 bind(lib, "SDL_PollEvent", sdl.PollEvent) && bind(lib, "SDL_Quit", sdl.Quit) &&
                 bind(lib, "SDL_RenderClear", sdl.RenderClear) &&
                 bind(lib, "SDL_RenderCopy", sdl.RenderCopy) &&
                 bind(lib, "SDL_RenderPresent", sdl.RenderPresent) &&
                 bind(lib, "SDL_SetHint", sdl.SetHint) &&
                 bind(lib, "SDL_SetRenderDrawColor", sdl.SetRenderDrawColor) &&
                 bind(lib, "SDL_SetWindowFullscreen", sdl.SetWindowFullscreen) &&
                 bind(lib, "SDL_ShowWindow", sdl.ShowWindow) &&
                 bind(lib, "SDL_StartTextInput", sdl.StartTextInput) &&
                 bind(lib, "SDL_UpdateTexture", sdl.UpdateTexture) &&
                 bind(lib, "SDL_WaitEvent", sdl.WaitEvent);
    if (!bound)
    {
        return loadfailed(lib, error);
    }
    sdllib = lib;
    return true;
}

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool videoup = false;
bool shown = false;      // mode 13h: the window is on screen
bool fullscreen = false; // desktop fullscreen, toggled by Alt+Enter
bool quit = false;       // window closed or Ctrl+C: every read gives ESC
std::uint32_t argb[PF_SCREENSIZE];

int ring[QUEUESIZE];
int ringhead = 0;
int ringcount = 0;
int pendingscan = -1; // scan code still owed after a 0 has been read
int nextshot = 1;     // first screenshot number worth trying

struct KeyMap
{
    SDL_Keycode sym;
    int code; // ordinary code, or EXTENDED + scan code
};

// Keys that type no character. Printable characters (space included) come
// only from text events, or every letter would arrive twice.
const KeyMap keymap[] = {
    {SDLK_ESCAPE, PF_KEY_ESC},
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_BACKSPACE, 8},
    {SDLK_TAB, 9},
    {SDLK_UP, EXTENDED + PF_SC_UP},
    {SDLK_DOWN, EXTENDED + PF_SC_DOWN},
    {SDLK_LEFT, EXTENDED + PF_SC_LEFT},
    {SDLK_RIGHT, EXTENDED + PF_SC_RIGHT},
    {SDLK_HOME, EXTENDED + PF_SC_HOME},
    {SDLK_END, EXTENDED + PF_SC_END},
    {SDLK_PAGEUP, EXTENDED + PF_SC_PGUP},
    {SDLK_PAGEDOWN, EXTENDED + PF_SC_PGDN},
    {SDLK_INSERT, EXTENDED + PF_SC_INS},
    {SDLK_DELETE, EXTENDED + PF_SC_DEL},
    {SDLK_F1, EXTENDED + PF_SC_F1},
    {SDLK_F2, EXTENDED + PF_SC_F1 + 1},
    {SDLK_F3, EXTENDED + PF_SC_F1 + 2},
    {SDLK_F4, EXTENDED + PF_SC_F1 + 3},
    {SDLK_F5, EXTENDED + PF_SC_F1 + 4},
    {SDLK_F6, EXTENDED + PF_SC_F1 + 5},
    {SDLK_F7, EXTENDED + PF_SC_F1 + 6},
    {SDLK_F8, EXTENDED + PF_SC_F1 + 7},
    {SDLK_F9, EXTENDED + PF_SC_F1 + 8},
    {SDLK_F10, EXTENDED + PF_SC_F1 + 9},
};

void push(int keystroke)
{
    if (ringcount == QUEUESIZE)
    {
        return; // full: the PC beeps and forgets the key
    }
    ring[(ringhead + ringcount) % QUEUESIZE] = keystroke;
    ringcount++;
}

int pop()
{
    int k = ring[ringhead];
    ringhead = (ringhead + 1) % QUEUESIZE;
    ringcount--;
    return k;
}

// The largest 4:3 rectangle that fits the window, centred.
SDL_Rect letterbox(int w, int h)
{
    SDL_Rect r;
    if (static_cast<long>(w) * 3 <= static_cast<long>(h) * 4)
    {
        r.w = w;
        r.h = static_cast<int>(static_cast<long>(w) * 3 / 4);
    }
    else
    {
        r.h = h;
        r.w = static_cast<int>(static_cast<long>(h) * 4 / 3);
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

void draw()
{
    if (!shown)
    {
        return;
    }
    if (pf_GetBlank())
    {
        for (std::uint32_t& p : argb)
        {
            p = 0xFF000000u;
        }
    }
    else
    {
        pf_sdl_Convert(pf_vram, pf_GetDac(), argb);
    }
    sdl.UpdateTexture(texture, nullptr, argb, PF_SCREENWIDTH * 4);
    sdl.SetRenderDrawColor(renderer, 0, 0, 0, 255);
    sdl.RenderClear(renderer);
    int w = 0, h = 0;
    if (sdl.GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0)
    {
        SDL_Rect dst = letterbox(w, h);
        if (dst.w > 0 && dst.h > 0)
        {
            sdl.RenderCopy(renderer, texture, nullptr, &dst);
        }
    }
    sdl.RenderPresent(renderer);
}

// F12: the picture of display memory as an indexed PNG under the first free
// name tilecast-NNNN.png; an existing file is never replaced.
void screenshot()
{
    char name[32];
    for (; nextshot <= 9999; nextshot++)
    {
        std::snprintf(name, sizeof name, "tilecast-%04d.png", nextshot);
        std::string error;
        if (pf_WritePng8(name, pf_vram, PF_SCREENWIDTH, PF_SCREENHEIGHT, pf_GetDac(), true, error))
        {
            std::fprintf(stderr, "tilecast: screenshot saved as %s\n", name);
            nextshot++;
            return;
        }
        if (::access(name, F_OK) != 0)
        {
            // Not a name taken by another file: the folder itself refuses.
            std::fprintf(stderr, "tilecast: cannot save screenshot: %s\n", error.c_str());
            return;
        }
    }
    std::fprintf(stderr, "tilecast: cannot save screenshot: tilecast-0001.png to "
                         "tilecast-9999.png all exist\n");
}

void togglefullscreen()
{
    fullscreen = !fullscreen;
    sdl.SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    draw();
}

void keydown(const SDL_KeyboardEvent& k)
{
    SDL_Keycode sym = k.keysym.sym;
    Uint16 mod = k.keysym.mod;
    // The window's own keys: held down they act once, and the program never sees them.
    if (sym == SDLK_F12)
    {
        if (!k.repeat)
        {
            screenshot();
        }
        return;
    }
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT))
    {
        if (!k.repeat)
        {
            togglefullscreen();
        }
        return;
    }
    if (sym == SDLK_c && (mod & KMOD_CTRL))
    {
        quit = true; // as Ctrl+C in the terminal
        return;
    }
    for (const KeyMap& m : keymap)
    {
        if (m.sym == sym)
        {
            push(m.code);
            return;
        }
    }
}

void handle(const SDL_Event& e)
{
    switch (e.type)
    {
    case SDL_QUIT:
        quit = true; // the window's close button, SIGINT or SIGTERM
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            quit = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            draw();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        keydown(e.key);
        break;
    case SDL_TEXTINPUT:
        // UTF-8; only the printable ASCII characters have a PC key code here.
        for (const char* p = e.text.text; *p; p++)
        {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 32 && c < 127)
            {
                push(c);
            }
        }
        break;
    default:
        break;
    }
}

void drain()
{
    SDL_Event e;
    while (sdl.PollEvent(&e))
    {
        handle(e);
    }
}

void setmode(std::uint8_t mode)
{
    if (mode == PF_MODE_13H)
    {
        if (!shown)
        {
            shown = true;
            sdl.ShowWindow(window);
        }
        draw();
    }
    else if (shown)
    {
        // Text mode: the terminal is the console now.
        shown = false;
        sdl.HideWindow(window);
    }
}

void show()
{
    draw();
    drain();
}

int readkey()
{
    if (pendingscan >= 0)
    {
        int scan = pendingscan;
        pendingscan = -1;
        return scan;
    }
    drain();
    // No window in text mode: nobody could answer the read, so it ends the view.
    while (shown && !quit && ringcount == 0)
    {
        SDL_Event e;
        if (!sdl.WaitEvent(&e))
        {
            quit = true; // the event system itself has failed
            break;
        }
        handle(e);
    }
    if (quit || ringcount == 0)
    {
        return PF_KEY_ESC;
    }
    int k = pop();
    if (k >= EXTENDED)
    {
        pendingscan = k - EXTENDED;
        return 0;
    }
    return k;
}

// Mode 13h refreshes 70 times a second; a retrace starts at every 1/70 s.
void retrace()
{
    using namespace std::chrono;
    constexpr long long period = 1000000000LL / 70;
    long long now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    std::this_thread::sleep_until(
        steady_clock::time_point(nanoseconds((now / period + 1) * period)));
}

const pf_Backend sdlbackend = {setmode, show, readkey, retrace};

void teardown()
{
    if (texture)
    {
        sdl.DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer)
    {
        sdl.DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window)
    {
        sdl.DestroyWindow(window);
        window = nullptr;
    }
    if (videoup)
    {
        sdl.Quit();
        videoup = false;
    }
}

bool fail(const char* what, std::string& error)
{
    error = std::string(what) + ": " + sdl.GetError();
    teardown();
    return false;
}
} // namespace

namespace
{
// The per-pixel half of the conversion: one table load per pixel. Where the
// processor has AVX2 eight pixels go through one gather; the results are the
// same table entries either way.
void lookup(const std::uint8_t* pixels, const std::uint32_t* lut, std::uint32_t* out)
{
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        out[i] = lut[pixels[i]];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void lookupavx2(const std::uint8_t* pixels, const std::uint32_t* lut,
                                        std::uint32_t* out)
{
    static_assert(PF_SCREENSIZE % 16 == 0);
    for (int i = 0; i < PF_SCREENSIZE; i += 16)
    {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        __m256i lo = _mm256_cvtepu8_epi32(bytes);
        __m256i hi = _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(bytes, bytes));
        __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut), lo, 4);
        __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut), hi, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), b);
    }
}

bool hasavx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif
} // namespace

void pf_sdl_Convert(const std::uint8_t* pixels, const std::uint8_t* dac6, std::uint32_t* out)
{
    std::uint32_t lut[256];
    for (int i = 0; i < 256; i++)
    {
        lut[i] = 0xFF000000u | static_cast<std::uint32_t>(pf_Widen6(dac6[i * 3])) << 16 |
                 static_cast<std::uint32_t>(pf_Widen6(dac6[i * 3 + 1])) << 8 |
                 pf_Widen6(dac6[i * 3 + 2]);
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasavx2())
    {
        lookupavx2(pixels, lut, out);
        return;
    }
#endif
    lookup(pixels, lut, out);
}

bool pf_sdl_Open(bool startfullscreen, int scale, std::string& error)
{
    if (window)
    {
        pf_SetBackend(&sdlbackend);
        return true;
    }
    if (!loadsdl(error))
    {
        return false;
    }
    // Sharp pixels: the texture is scaled by nearest neighbour, never smoothed.
    sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (sdl.Init(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("cannot start SDL video: ") + sdl.GetError();
        return false;
    }
    videoup = true;
    if (scale <= 0)
    {
        // The largest whole multiple of 320x240 that the desktop leaves room for.
        scale = 1;
        SDL_Rect usable;
        if (sdl.GetDisplayUsableBounds(0, &usable) == 0)
        {
            int k = usable.w / 320 < usable.h / 240 ? usable.w / 320 : usable.h / 240;
            scale = k > 1 ? k : 1;
        }
    }
    fullscreen = startfullscreen;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (fullscreen)
    {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = sdl.CreateWindow("tilecast", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              scale * 320, scale * 240, flags);
    if (!window)
    {
        return fail("cannot open a window", error);
    }
    renderer = sdl.CreateRenderer(window, -1, 0);
    if (!renderer)
    {
        renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer)
    {
        return fail("cannot draw into the window", error);
    }
    texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                PF_SCREENWIDTH, PF_SCREENHEIGHT);
    if (!texture)
    {
        return fail("cannot make the screen texture", error);
    }
    sdl.StartTextInput();
    shown = false;
    quit = false;
    ringhead = ringcount = 0;
    pendingscan = -1;
    pf_SetBackend(&sdlbackend);
    if (pf_GetMode() == PF_MODE_13H)
    {
        setmode(PF_MODE_13H);
    }
    return true;
}

void pf_sdl_Close()
{
    if (!window && !videoup)
    {
        return;
    }
    pf_SetBackend(nullptr);
    shown = false;
    teardown();
}

bool pf_sdl_Closed()
{
    return quit;
}

void pf_sdl_OutputSize(int& w, int& h)
{
    w = h = 0;
    if (!renderer || sdl.GetRendererOutputSize(renderer, &w, &h) != 0)
    {
        w = h = 0;
    }
}
