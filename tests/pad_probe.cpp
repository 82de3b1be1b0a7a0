// A small program on the window backend for tests/window_input_test.sh: opens
// the window in mode 13h, plugs in one of SDL's virtual joysticks as a
// gamepad while the key read waits, presses the buttons named on the command
// line one after another (each down, then up) and prints every key code the
// read gives, one a line, until ESC.
//   pad_probe BUTTON...   (SDL's button numbers: 11 d-pad up, 6 Start, ...)
// Exits 77 when SDL cannot make a virtual gamepad here.

#include "platform/pf_pc.h"
#ifdef TC_HAVE_WINDOW
#include "platform/pf_sdl.h"

#include <SDL.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
#ifndef TC_HAVE_WINDOW
    (void)argc;
    (void)argv;
    std::puts("no window backend");
    return 77;
#else
    std::string error;
    if (!pf_sdl_Open(false, 1, error))
    {
        std::fprintf(stderr, "pad_probe: %s\n", error.c_str());
        return 1;
    }
    pf_SetMode(PF_MODE_13H);
    // The window backend has loaded SDL; these come from the same library.
    void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    auto attach = lib ? reinterpret_cast<decltype(&::SDL_JoystickAttachVirtual)>(
                            ::dlsym(lib, "SDL_JoystickAttachVirtual"))
                      : nullptr;
    auto open =
        lib ? reinterpret_cast<decltype(&::SDL_JoystickOpen)>(::dlsym(lib, "SDL_JoystickOpen"))
            : nullptr;
    auto setbutton = lib ? reinterpret_cast<decltype(&::SDL_JoystickSetVirtualButton)>(
                               ::dlsym(lib, "SDL_JoystickSetVirtualButton"))
                         : nullptr;
    auto isgamepad = lib ? reinterpret_cast<decltype(&::SDL_IsGameController)>(
                               ::dlsym(lib, "SDL_IsGameController"))
                         : nullptr;
    if (!attach || !open || !setbutton || !isgamepad)
    {
        std::puts("this SDL has no virtual joysticks");
        return 77;
    }
    const int device = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                              SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0 || !isgamepad(device))
    {
        std::puts("SDL does not take the virtual joystick as a gamepad");
        return 77;
    }
    // The probe's own handle to set the buttons through; the backend opens
    // the gamepad itself when it hears of it.
    SDL_Joystick* stick = open(device);
    std::vector<int> buttons;
    for (int i = 1; i < argc; i++)
    {
        buttons.push_back(std::atoi(argv[i]));
    }
    std::thread presser(
        [&]
        {
            using namespace std::chrono_literals;
            std::this_thread::sleep_for(500ms);
            for (int b : buttons)
            {
                setbutton(stick, b, SDL_PRESSED);
                std::this_thread::sleep_for(100ms);
                setbutton(stick, b, SDL_RELEASED);
                std::this_thread::sleep_for(100ms);
            }
        });
    for (;;)
    {
        const int code = pf_ReadKey();
        std::printf("%d\n", code);
        std::fflush(stdout);
        if (code == PF_KEY_ESC)
        {
            break;
        }
    }
    presser.join();
    pf_SetMode(PF_MODE_TEXT);
    pf_sdl_Close();
    return 0;
#endif
}
