// The window backend: SDL2 stands in for the VGA monitor and the PC keyboard.
//
// How a frame travels: the system writes palette indices into the 320x200
// bytes of display memory (pf_vram). When the picture on display has changed
// (the platform layer keeps that mark, see pf_pc.h) show() puts it in the
// largest 4:3 rectangle centred in the window (black bars fill the rest), as
// a VGA monitor shows mode 13h's non-square pixels, sampling by nearest
// neighbour at pixel centres: destination column d shows source column
// floor((2d + 1) * 320 / (2 * W)), row d source row floor((2d + 1) * 200 / (2 * H)).
// There are three ways to get it there, chosen when the window opens:
//   accelerated  palette lookup into a 320x200 streaming texture, which SDL's
//                GPU renderer scales and presents;
//   software     the same through SDL's software renderer;
//   surface      our own scale, palette lookup straight into the window's
//                surface (shared memory on X11): each source row is expanded
//                once, whole-pixel repeats per column, and the destination
//                rows that show the same source row are copies of it.
// The accelerated renderer is taken when SDL has one that is not a software
// rasteriser in disguise (an OpenGL renderer on Mesa's llvmpipe costs more
// than 10 ms of CPU a present at 1280x960); otherwise the surface, the
// cheapest of the software paths (bench/window_bench.sh measures them).
// TILECAST_PRESENT=accelerated|software|surface overrides the choice.
// Nothing here allocates after the window is open, except what SDL does when
// the window's size changes.
//
// Keys: SDL's key-down events give the keys that print nothing (ESC, Enter,
// arrows, function keys ...), its text events give the typed characters with
// shift and caps already applied. Both land in a 16-keystroke buffer like the
// PC's, which the blocking read empties one keystroke at a time. While it
// waits the process sleeps in SDL_WaitEvent.
//
// Closing on X11: while SDL_WaitEvent sleeps, each event that wakes it makes
// SDL send its own "wake up" message to the window over a second connection
// to the X server. The server keeps no order between two connections, so the
// last of these (say, for the ESC that ends the program) can reach it after
// the window was destroyed over the first one. The server then answers that
// message with a BadWindow error, which waits unread on the second connection
// until SDL_Quit closes it, where Xlib's default handler would print it and
// end the process with status 1. Hiding the window or emptying the event
// queue first changes nothing (neither orders the two connections), so an X
// error handler lets that one error pass while the window is being closed,
// and hands every other error on as before.

#include "platform/pf_sdl.h"

#include "platform/pf_backend.h"
#include "platform/pf_overlay.h"
#include "platform/pf_scale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xproto.h>
#define TC_SDL_X11 1
#endif

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// The PC BIOS keeps 16 keystrokes; later ones are dropped until it is read.
constexpr int QUEUESIZE = 16;
// A keystroke of an extended key is stored as PF_EXTENDED + its scan code.
constexpr int EXTENDED = PF_EXTENDED;
// The window's title tells where the keys are.
constexpr const char* TITLE = "tilecast (F1: keys)";
// While no gamepad is open, how often the key wait looks for one plugged in.
constexpr int PADLOOK_MS = 500;

// --- loading SDL

// SDL is loaded only when a window is asked for: linked into the program, its
// library and the fifty it pulls in (sound servers, X11, Wayland, codecs)
// would be mapped into every headless and terminal run too. The headers still
// give the types and constants; the functions come through this table.
constexpr const char* SDLLIBRARY = "libSDL2-2.0.so.0";

struct SdlApi
{
    decltype(&::SDL_CreateRenderer) CreateRenderer;
    decltype(&::SDL_CreateRGBSurfaceFrom) CreateRGBSurfaceFrom;
    decltype(&::SDL_CreateTexture) CreateTexture;
    decltype(&::SDL_CreateWindow) CreateWindow;
    decltype(&::SDL_DestroyRenderer) DestroyRenderer;
    decltype(&::SDL_DestroyTexture) DestroyTexture;
    decltype(&::SDL_DestroyWindow) DestroyWindow;
    decltype(&::SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;
    decltype(&::SDL_FillRect) FillRect;
    decltype(&::SDL_FreeSurface) FreeSurface;
    decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_GetRendererInfo) GetRendererInfo;
    decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&::SDL_GetWindowSize) GetWindowSize;
    decltype(&::SDL_GetWindowSurface) GetWindowSurface;
    decltype(&::SDL_GetWindowWMInfo) GetWindowWMInfo;
    decltype(&::SDL_GL_GetProcAddress) GL_GetProcAddress;
    decltype(&::SDL_HideWindow) HideWindow;
    decltype(&::SDL_Init) Init;
    decltype(&::SDL_LockSurface) LockSurface;
    decltype(&::SDL_MapRGB) MapRGB;
    decltype(&::SDL_PollEvent) PollEvent;
    decltype(&::SDL_Quit) Quit;
    decltype(&::SDL_RenderClear) RenderClear;
    decltype(&::SDL_RenderCopy) RenderCopy;
    decltype(&::SDL_RenderPresent) RenderPresent;
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&::SDL_SetWindowFullscreen) SetWindowFullscreen;
    decltype(&::SDL_SetWindowIcon) SetWindowIcon;
    decltype(&::SDL_ShowWindow) ShowWindow;
    decltype(&::SDL_StartTextInput) StartTextInput;
    decltype(&::SDL_UnlockSurface) UnlockSurface;
    decltype(&::SDL_UpdateTexture) UpdateTexture;
    decltype(&::SDL_UpdateWindowSurface) UpdateWindowSurface;
    decltype(&::SDL_WaitEvent) WaitEvent;
    decltype(&::SDL_WaitEventTimeout) WaitEventTimeout;
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_SetRelativeMouseMode) SetRelativeMouseMode;
    decltype(&::SDL_IsGameController) IsGameController;
    decltype(&::SDL_GameControllerOpen) GameControllerOpen;
    decltype(&::SDL_GameControllerClose) GameControllerClose;
    decltype(&::SDL_GameControllerFromInstanceID) GameControllerFromInstanceID;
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
                 bind(lib, "SDL_FillRect", sdl.FillRect) &&
                 bind(lib, "SDL_GetCurrentVideoDriver", sdl.GetCurrentVideoDriver) &&
                 bind(lib, "SDL_GetError", sdl.GetError) &&
                 bind(lib, "SDL_GetRendererInfo", sdl.GetRendererInfo) &&
                 bind(lib, "SDL_GetRendererOutputSize", sdl.GetRendererOutputSize) &&
                 bind(lib, "SDL_GetWindowSize", sdl.GetWindowSize) &&
                 bind(lib, "SDL_GetWindowSurface", sdl.GetWindowSurface) &&
                 bind(lib, "SDL_GetWindowWMInfo", sdl.GetWindowWMInfo) &&
                 bind(lib, "SDL_GL_GetProcAddress", sdl.GL_GetProcAddress) &&
                 bind(lib, "SDL_LockSurface", sdl.LockSurface) &&
                 bind(lib, "SDL_MapRGB", sdl.MapRGB) &&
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
                 bind(lib, "SDL_UnlockSurface", sdl.UnlockSurface) &&
                 bind(lib, "SDL_UpdateTexture", sdl.UpdateTexture) &&
                 bind(lib, "SDL_UpdateWindowSurface", sdl.UpdateWindowSurface) &&
                 bind(lib, "SDL_WaitEvent", sdl.WaitEvent) &&
                 bind(lib, "SDL_WaitEventTimeout", sdl.WaitEventTimeout) &&
                 bind(lib, "SDL_InitSubSystem", sdl.InitSubSystem) &&
                 bind(lib, "SDL_SetRelativeMouseMode", sdl.SetRelativeMouseMode) &&
                 bind(lib, "SDL_IsGameController", sdl.IsGameController) &&
                 bind(lib, "SDL_GameControllerOpen", sdl.GameControllerOpen) &&
                 bind(lib, "SDL_GameControllerClose", sdl.GameControllerClose) &&
                 bind(lib, "SDL_GameControllerFromInstanceID", sdl.GameControllerFromInstanceID);
    // The window's icon (seticon).
    bound = bound && bind(lib, "SDL_CreateRGBSurfaceFrom", sdl.CreateRGBSurfaceFrom) &&
            bind(lib, "SDL_FreeSurface", sdl.FreeSurface) &&
            bind(lib, "SDL_SetWindowIcon", sdl.SetWindowIcon);
    if (!bound)
    {
        return loadfailed(lib, error);
    }
    sdllib = lib;
    return true;
}

// --- X11 errors while the window closes

#if TC_SDL_X11
// The X11 id of the open window (0 when SDL drives another kind of display),
// and of the window being closed: from the moment teardown destroys it until
// SDL_Quit has closed SDL's connections to the X server.
Window xwindow = 0;
Window closingwindow = 0;
// Xlib's handler from before ours: its default prints the error and ends the
// process.
XErrorHandler xprevious = nullptr;

// SDL's wake-up message to the window being closed is the one error that
// may come late and means nothing; every other goes to the previous handler.
int xerror(Display* display, XErrorEvent* e)
{
    if (closingwindow != 0 && e->error_code == BadWindow && e->request_code == X_SendEvent &&
        e->resourceid == closingwindow)
    {
        return 0;
    }
    return xprevious ? xprevious(display, e) : 0;
}

// Installed once, before the first SDL_Init: SDL's own X11 handler keeps the
// one it found and hands errors on to it, and puts it back when it closes
// its connections, so ours is in place then too. libX11 is loaded with SDL
// (which links it); without it there is no X11 to watch.
void watchx11errors()
{
    if (xprevious)
    {
        return;
    }
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11)
    {
        return;
    }
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler"));
    if (set)
    {
        xprevious = set(xerror);
    }
}
#else
void watchx11errors() {}
#endif

// --- the window's state

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool videoup = false;
bool shown = false;      // mode 13h: the window is on screen
bool fullscreen = false; // desktop fullscreen, toggled by Alt+Enter
bool quit = false;       // window closed or Ctrl+C: every read gives ESC
std::string startdir;    // where the program was started: screenshots go there

enum class Path
{
    accelerated,
    software,
    surface
};
Path path = Path::surface;
const char* const pathnames[] = {"accelerated", "software", "surface"};

// The renderer paths: the picture as ARGB8888 for the streaming texture.
std::uint32_t argb[PF_SCREENSIZE];

// The surface path: the window surface the scaler's maps were made for.
SDL_Surface* surface = nullptr;
pf_Scaler scaler;

int ring[QUEUESIZE];
int ringhead = 0;
int ringcount = 0;
int nextshot = 1; // first screenshot number worth trying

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

// --- the keystroke buffer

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

// --- presenting

void drawrenderer(const pf_Picture& picture)
{
    pf_scale_Convert(picture.pixels, picture.rgb, argb);
    sdl.UpdateTexture(texture, nullptr, argb, PF_SCREENWIDTH * 4);
    sdl.SetRenderDrawColor(renderer, 0, 0, 0, 255);
    sdl.RenderClear(renderer);
    int w = 0, h = 0;
    if (sdl.GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0)
    {
        const pf_Rect box = pf_scale_Letterbox(w, h);
        const SDL_Rect dst{box.x, box.y, box.w, box.h};
        if (dst.w > 0 && dst.h > 0)
        {
            sdl.RenderCopy(renderer, texture, nullptr, &dst);
        }
    }
    sdl.RenderPresent(renderer);
}

// A new window surface (the first, or one of a new size): where the picture
// goes in it and which source pixel each destination pixel shows. The bars
// around the picture are cleared here once; presents write only the picture.
void placesurface(SDL_Surface* s)
{
    surface = s;
    pf_scale_Place(scaler, s->w, s->h);
    sdl.FillRect(s, nullptr, sdl.MapRGB(s->format, 0, 0, 0));
}

void drawsurface(const pf_Picture& picture)
{
    SDL_Surface* s = sdl.GetWindowSurface(window);
    if (!s || s->format->BytesPerPixel != 4)
    {
        return;
    }
    if (s != surface || s->w != scaler.w || s->h != scaler.h)
    {
        placesurface(s);
    }
    std::uint32_t lut[256];
    for (int i = 0; i < 256; i++)
    {
        std::uint32_t c = picture.rgb[i];
        lut[i] = sdl.MapRGB(s->format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                            static_cast<Uint8>(c));
    }
    if (SDL_MUSTLOCK(s) && sdl.LockSurface(s) != 0)
    {
        return;
    }
    pf_scale_Draw(scaler, picture.pixels, lut, static_cast<std::uint8_t*>(s->pixels), s->pitch);
    if (SDL_MUSTLOCK(s))
    {
        sdl.UnlockSurface(s);
    }
    sdl.UpdateWindowSurface(window);
}

void draw()
{
    pf_Picture picture = pf_overlay_Picture();
    if (path == Path::surface)
    {
        drawsurface(picture);
    }
    else
    {
        drawrenderer(picture);
    }
}

// --- keys and events

// F12: the picture on display as an indexed PNG under the first free name
// tilecast-NNNN.png in the folder the program was started in; an existing
// file is never replaced.
void screenshot()
{
    pf_Picture picture = pf_GetPicture();
    for (; nextshot <= 9999; nextshot++)
    {
        char name[32];
        std::snprintf(name, sizeof name, "tilecast-%04d.png", nextshot);
        std::string file = startdir + "/" + name;
        std::string error;
        if (pf_WritePng8(file, picture.pixels, PF_SCREENWIDTH, PF_SCREENHEIGHT, picture.dac, true,
                         error))
        {
            std::fprintf(stderr, "tilecast: screenshot saved as %s\n", file.c_str());
            nextshot++;
            return;
        }
        struct stat st;
        if (::lstat(file.c_str(), &st) != 0)
        {
            // Not a name taken by another file (or a link, even to
            // nowhere): the folder itself refuses.
            std::fprintf(stderr, "tilecast: cannot save screenshot: %s\n", error.c_str());
            return;
        }
    }
    std::fprintf(stderr,
                 "tilecast: cannot save screenshot: tilecast-0001.png to tilecast-9999.png all "
                 "exist in %s\n",
                 startdir.c_str());
}

void togglefullscreen()
{
    fullscreen = !fullscreen;
    sdl.SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    pf_MarkChanged();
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
            push(pf_bind_Keyboard(m.code));
            return;
        }
    }
}

// --- the mouse and gamepads (host/pf_bind.h says what they give)

bool grabbed = false; // relative mouse mode: motion turns
int mousex = 0;       // sideways motion not yet given as a turn

void grab(bool on)
{
    if (on != grabbed)
    {
        grabbed = on;
        mousex = 0;
        sdl.SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }
}

void mousemotion(int dx)
{
    const int step = pf_bind_MouseStep();
    mousex += dx;
    for (; mousex >= step; mousex -= step)
    {
        push(EXTENDED + PF_SC_RIGHT);
    }
    for (; mousex <= -step; mousex += step)
    {
        push(EXTENDED + PF_SC_LEFT);
    }
}

void mousewheel(const SDL_MouseWheelEvent& w)
{
    const int notches = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
    for (int n = 0; n < notches; n++)
    {
        push(EXTENDED + PF_SC_UP);
    }
    for (int n = 0; n > notches; n--)
    {
        push(EXTENDED + PF_SC_DOWN);
    }
}

// The gamepads open now; a fifth one plugged in is left alone.
constexpr int MAXPADS = 4;
SDL_GameController* pads[MAXPADS] = {};
// Where each stick axis is: -1, 0 or 1. It gives its arrow when it leaves
// the middle, and again only after it came back.
int stick[2] = {0, 0};
constexpr int STICK_OUT = 16384, STICK_BACK = 8192;

static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT == 14 && SDL_CONTROLLER_BUTTON_START == 6 &&
                  SDL_CONTROLLER_BUTTON_BACK == 4 && SDL_CONTROLLER_BUTTON_TOUCHPAD == 20,
              "pf_padbuttons follows SDL's order of the buttons");

void padadded(int device)
{
    if (!pf_bind_Gamepad() || !sdl.IsGameController(device))
    {
        return;
    }
    for (SDL_GameController*& p : pads)
    {
        if (!p)
        {
            p = sdl.GameControllerOpen(device);
            return;
        }
    }
}

void padremoved(SDL_JoystickID id)
{
    SDL_GameController* gone = sdl.GameControllerFromInstanceID(id);
    for (SDL_GameController*& p : pads)
    {
        if (p && p == gone)
        {
            sdl.GameControllerClose(p);
            p = nullptr;
        }
    }
}

void padaxis(const SDL_ControllerAxisEvent& a)
{
    const bool x = a.axis == SDL_CONTROLLER_AXIS_LEFTX;
    if (!x && a.axis != SDL_CONTROLLER_AXIS_LEFTY)
    {
        return;
    }
    int& at = stick[x ? 0 : 1];
    const int v = a.value;
    if (at == 0 && (v >= STICK_OUT || v <= -STICK_OUT))
    {
        at = v > 0 ? 1 : -1;
        // Stick up is negative.
        push(EXTENDED +
             (x ? (at > 0 ? PF_SC_RIGHT : PF_SC_LEFT) : (at > 0 ? PF_SC_DOWN : PF_SC_UP)));
    }
    else if (at != 0 && v < STICK_BACK && v > -STICK_BACK)
    {
        at = 0;
    }
}

bool padsup = false; // the game controller subsystem has been started

bool padsopen()
{
    for (SDL_GameController* p : pads)
    {
        if (p)
        {
            return true;
        }
    }
    return false;
}

void closepads()
{
    for (SDL_GameController*& p : pads)
    {
        if (p)
        {
            sdl.GameControllerClose(p);
            p = nullptr;
        }
    }
    stick[0] = stick[1] = 0;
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
        case SDL_WINDOWEVENT_FOCUS_LOST:
            grab(false); // the mouse is the desktop's again
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            pf_MarkChanged(); // the window needs the picture again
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
                push(pf_bind_Keyboard(c));
            }
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (pf_bind_Mouse() && !pf_overlay_Active())
        {
            grab(true);
        }
        break;
    case SDL_MOUSEMOTION:
        if (grabbed)
        {
            mousemotion(e.motion.xrel);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (pf_bind_Mouse())
        {
            mousewheel(e.wheel);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        padadded(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        padremoved(e.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    {
        const int k = pf_bind_PadButton(e.cbutton.button);
        if (k >= 0)
        {
            push(k);
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
        padaxis(e.caxis);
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

// --- the hooks

void setmode(std::uint8_t mode)
{
    if (mode == PF_MODE_13H)
    {
        if (!shown)
        {
            shown = true;
            sdl.ShowWindow(window);
        }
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
    if (!shown)
    {
        return;
    }
    // Events first: an exposure or a new size that came meanwhile is answered
    // by this present, not by another one after it.
    drain();
    draw();
}

// The next keystroke in the buffer, waiting for one; -1 once none can come.
int waitkey()
{
    drain();
    pf_Present();
    // Gamepads are looked for once the first picture is up, so that they
    // never hold it back. They are a help, not a need: without the
    // subsystem there are none.
    if (pf_bind_Gamepad() && !padsup)
    {
        padsup = true;
        sdl.InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // No window in text mode: nobody could answer the read, so it ends the view.
    while (shown && !quit && ringcount == 0)
    {
        SDL_Event e;
        // Looking for a gamepad plugged in needs SDL to look now and then
        // while none is open; otherwise the wait sleeps until an event.
        if (pf_bind_Gamepad() && !padsopen())
        {
            if (sdl.WaitEventTimeout(&e, PADLOOK_MS))
            {
                handle(e);
            }
        }
        else if (sdl.WaitEvent(&e))
        {
            handle(e);
        }
        else
        {
            quit = true; // the event system itself has failed
            break;
        }
        drain();
        pf_Present(); // once for all that came together
    }
    return quit || ringcount == 0 ? -1 : pop();
}

// F1 opens the keys overlay (and frees the mouse); the key after it closes
// it and goes nowhere else. What every other keystroke gives depends on the
// view (the arrows in the sector viewer).
int readkey()
{
    for (;;)
    {
        const int k = waitkey();
        if (k < 0)
        {
            pf_overlay_Close();
            return PF_KEY_ESC;
        }
        if (pf_overlay_Active())
        {
            pf_overlay_Close();
            continue;
        }
        if (pf_bind_IsHelp(k))
        {
            grab(false);
            pf_overlay_Open();
            continue;
        }
        return pf_bind_ForView(k);
    }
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

// --- opening and closing

void droprenderer()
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
}

void teardown()
{
    if (videoup)
    {
        grab(false);
        closepads();
    }
    droprenderer();
    surface = nullptr;
#if TC_SDL_X11
    closingwindow = xwindow;
#endif
    if (window)
    {
        sdl.DestroyWindow(window);
        window = nullptr;
    }
    if (videoup)
    {
        sdl.Quit();
        videoup = false;
        padsup = false;
    }
#if TC_SDL_X11
    closingwindow = xwindow = 0;
#endif
}

// The X11 id of the window SDL made, once its presentation path is settled.
void notex11window()
{
#if TC_SDL_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    xwindow = sdl.GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11
                  ? info.info.x11.window
                  : 0;
#endif
}

bool fail(const char* what, std::string& error)
{
    error = std::string(what) + ": " + sdl.GetError();
    teardown();
    return false;
}

// A renderer that SDL counts as accelerated but that draws on the CPU: an
// OpenGL one on Mesa's software rasterisers (a virtual X server, a VM, a
// remote desktop without a GPU).
bool rasterisedbycpu(SDL_Renderer* r)
{
    SDL_RendererInfo info;
    if (sdl.GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) ||
        !(info.flags & SDL_RENDERER_ACCELERATED))
    {
        return true;
    }
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0)
    {
        return false;
    }
    // The renderer's GL context is current: ask it who draws.
    using GetString = const unsigned char* (*)(unsigned);
    auto getstring = reinterpret_cast<GetString>(sdl.GL_GetProcAddress("glGetString"));
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;
    const char* name =
        getstring ? reinterpret_cast<const char*>(getstring(GL_RENDERER_NAME)) : nullptr;
    if (!name)
    {
        return false;
    }
    for (const char* soft :
         {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
    {
        if (std::strstr(name, soft))
        {
            return true;
        }
    }
    return false;
}

// The program's icon, 64x64 ARGB: the default world's banner texture, made
// with the installed icons by tools/generators/mkicon.cpp, which writes tc_icon.inc.
const std::uint32_t iconpixels[] = {
#include "tc_icon.inc"
};
constexpr int ICONSIDE = 64;
static_assert(sizeof iconpixels / sizeof iconpixels[0] == ICONSIDE * ICONSIDE);

// SDL copies the pixels into the window's own icon, so the surface that lends
// them (SDL only reads them) goes at once. Should it fail, the window keeps
// SDL's default icon.
void seticon()
{
    SDL_Surface* icon =
        sdl.CreateRGBSurfaceFrom(const_cast<std::uint32_t*>(iconpixels), ICONSIDE, ICONSIDE, 32,
                                 ICONSIDE * 4, 0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u);
    if (icon)
    {
        sdl.SetWindowIcon(window, icon);
        sdl.FreeSurface(icon);
    }
}

bool makewindow(int scale, std::string& error)
{
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (fullscreen)
    {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = sdl.CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * 320,
                              scale * 240, flags);
    if (!window)
    {
        return fail("cannot open a window", error);
    }
    seticon();
    return true;
}

bool makerenderer(Uint32 flags)
{
    renderer = sdl.CreateRenderer(window, -1, flags);
    if (!renderer)
    {
        return false;
    }
    texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                PF_SCREENWIDTH, PF_SCREENHEIGHT);
    if (!texture)
    {
        droprenderer();
        return false;
    }
    return true;
}

bool makesurface()
{
    SDL_Surface* s = sdl.GetWindowSurface(window);
    if (!s || s->format->BytesPerPixel != 4)
    {
        return false;
    }
    placesurface(s);
    return true;
}

// True when the X server the window is on offers no way for a GPU to draw
// into it: none of the extensions through which an OpenGL driver renders
// directly (DRI3, DRI2, or NVIDIA's own GLX). Then an OpenGL renderer could
// only run on the CPU, and that is known without loading the GL driver to
// ask it, which takes longer than everything else a window needs to open.
// Any other display, or any doubt, says false.
bool xwithoutgpu()
{
#if TC_SDL_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl.GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
    {
        return false;
    }
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto query = x11 ? reinterpret_cast<QueryExtension>(::dlsym(x11, "XQueryExtension")) : nullptr;
    if (!query)
    {
        return false;
    }
    for (const char* ext : {"DRI3", "DRI2", "NV-GLX"})
    {
        int opcode = 0, event = 0, error = 0;
        if (query(info.info.x11.display, ext, &opcode, &event, &error))
        {
            return false;
        }
    }
    return true;
#else
    return false;
#endif
}

// The presentation path: TILECAST_PRESENT's when it names one that works here,
// otherwise the accelerated renderer if it is truly accelerated, otherwise
// the window surface, and SDL's software renderer when even that fails.
bool choosepath(int scale, std::string& error)
{
    const char* want = std::getenv("TILECAST_PRESENT");
    std::string w = want ? want : "";
    if (w == "software" && makerenderer(SDL_RENDERER_SOFTWARE))
    {
        path = Path::software;
        return true;
    }
    if (w == "surface" && makesurface())
    {
        path = Path::surface;
        return true;
    }
    if ((w == "accelerated" || !xwithoutgpu()) && makerenderer(SDL_RENDERER_ACCELERATED))
    {
        if (w == "accelerated" || !rasterisedbycpu(renderer))
        {
            path = Path::accelerated;
            return true;
        }
        // The renderer made the window an OpenGL one, which its surface
        // must not be combined with: start again with a plain window.
        droprenderer();
        sdl.DestroyWindow(window);
        window = nullptr;
        if (!makewindow(scale, error))
        {
            return false;
        }
    }
    if (makesurface())
    {
        path = Path::surface;
        return true;
    }
    if (makerenderer(SDL_RENDERER_SOFTWARE))
    {
        path = Path::software;
        return true;
    }
    return fail("cannot draw into the window", error);
}

// SDL picked a driver that shows nothing (it does so by itself when the
// display it was given cannot be reached) and nobody asked for it.
bool deaddriver(std::string& error)
{
    const char* driver = sdl.GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
    {
        return false;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && std::strstr(asked, driver))
    {
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    error = std::string("cannot open a window: ") +
            (display && *display ? std::string("DISPLAY=") + display + " names no running X server"
                                 : std::string("no display can be reached")) +
            " (SDL fell back to its " + driver + " driver); use --headless or --terminal";
    teardown();
    return true;
}
} // namespace

void pf_sdl_Convert(const std::uint8_t* pixels, const std::uint8_t* dac6, std::uint32_t* out)
{
    std::uint32_t rgb[256];
    pf_DacToRgb(dac6, rgb);
    pf_scale_Convert(pixels, rgb, out);
}

const char* pf_sdl_PathName()
{
    return window ? pathnames[static_cast<int>(path)] : "";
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
    // A window surface (ours, or the software renderer's) is the window's own
    // memory, not one that SDL puts in a texture of a renderer of its choosing
    // (on X11 that is OpenGL, which without a GPU runs on the CPU).
    sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Unless SDL_VIDEODRIVER says otherwise, only the drivers of the displays
    // the environment names: left to itself SDL tries every driver it has and
    // settles for one that shows nothing, or lets the ones that fail write
    // their own complaints to standard error.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasx11 = x11 && *x11, haswayland = wayland && *wayland;
    if (!(asked && *asked) && (hasx11 || haswayland))
    {
        sdl.SetHint(SDL_HINT_VIDEODRIVER,
                    hasx11 && haswayland ? "x11,wayland" : (hasx11 ? "x11" : "wayland"));
    }
    watchx11errors();
    if (sdl.Init(SDL_INIT_VIDEO) != 0)
    {
        if (!(asked && *asked) && (hasx11 || haswayland))
        {
            error = std::string("cannot open a window: ") +
                    (hasx11 ? std::string("DISPLAY=") + x11 + " names no X server that answers"
                            : std::string("WAYLAND_DISPLAY=") + wayland +
                                  " names no Wayland compositor that answers") +
                    "; use --headless or --terminal";
        }
        else
        {
            error = std::string("cannot start SDL video: ") + sdl.GetError() +
                    "; use --headless or --terminal";
        }
        return false;
    }
    videoup = true;
    if (deaddriver(error))
    {
        return false;
    }
    // The largest whole multiple of 320x240 that the desktop leaves room for.
    int fits = 1;
    SDL_Rect usable;
    bool known = sdl.GetDisplayUsableBounds(0, &usable) == 0;
    if (known)
    {
        int k = usable.w / 320 < usable.h / 240 ? usable.w / 320 : usable.h / 240;
        fits = k > 1 ? k : 1;
    }
    if (scale <= 0)
    {
        scale = fits;
    }
    else if (known && scale > fits)
    {
        std::fprintf(stderr, "tilecast: --scale %d does not fit the screen (%dx%d); using %d\n",
                     scale, usable.w, usable.h, fits);
        scale = fits;
    }
    char cwd[4096];
    startdir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    fullscreen = startfullscreen;
    if (!makewindow(scale, error) || !choosepath(scale, error))
    {
        return false;
    }
    notex11window();
    sdl.StartTextInput();
    shown = false;
    quit = false;
    ringhead = ringcount = 0;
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
    if (renderer)
    {
        if (sdl.GetRendererOutputSize(renderer, &w, &h) != 0)
        {
            w = h = 0;
        }
    }
    else if (window)
    {
        // The window surface has the window's size in pixels.
        sdl.GetWindowSize(window, &w, &h);
    }
}
