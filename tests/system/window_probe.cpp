// A small program on the window backend for tests/system/window_test.sh: shows a
// known picture in mode 13h and prints every key code it reads, one a line,
// until ESC. The key 's' makes it stall for three seconds, like a slow frame;
// 't' goes to text mode for three seconds and back to mode 13h with the picture.
// Its first line on standard error names the presentation path.
//   window_probe [--scale N] [--fullscreen] [--ref FILE]
// --ref writes the picture (indices and palette) as an indexed PNG first.

#include "host/pf_png.h"
#include "platform/pf_pc.h"
#ifdef TC_HAVE_WINDOW
#include "platform/pf_sdl.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// Every pixel differs from its four neighbours (a one-pixel checker over
// bands of 20 columns and 25 rows), so any sampling slip shows; each corner
// has an 8x8 block of a colour of its own, so a flipped or shifted picture shows.
void drawpicture()
{
    for (int i = 16; i < 256; i++)
    {
        pf_SetDacEntry(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>((i * 7) & 63),
                       static_cast<std::uint8_t>((i * 13) & 63),
                       static_cast<std::uint8_t>((i * 29) & 63));
    }
    // Corner colours; the test knows their 8-bit values (c<<2 | c>>4).
    pf_SetDacEntry(1, 63, 0, 0);   // top left: 255, 0, 0
    pf_SetDacEntry(2, 0, 63, 0);   // top right: 0, 255, 0
    pf_SetDacEntry(3, 1, 32, 62);  // bottom left: 4, 130, 251
    pf_SetDacEntry(4, 63, 63, 63); // bottom right: 255, 255, 255
    for (int y = 0; y < PF_SCREENHEIGHT; y++)
    {
        for (int x = 0; x < PF_SCREENWIDTH; x++)
        {
            int c = 16 + (x / 20) % 16 + 16 * ((y / 25) % 8) + (((x + y) & 1) ? 112 : 0);
            bool left = x < 8, right = x >= PF_SCREENWIDTH - 8;
            bool top = y < 8, bottom = y >= PF_SCREENHEIGHT - 8;
            if (top && left)
            {
                c = 1;
            }
            else if (top && right)
            {
                c = 2;
            }
            else if (bottom && left)
            {
                c = 3;
            }
            else if (bottom && right)
            {
                c = 4;
            }
            pf_vram[y * PF_SCREENWIDTH + x] = static_cast<std::uint8_t>(c);
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    int scale = 0;
    bool fullscreen = false;
    std::string ref;
    for (int i = 1; i < argc; i++)
    {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
        {
            scale = std::atoi(argv[++i]);
        }
        else if (std::strcmp(argv[i], "--fullscreen") == 0)
        {
            fullscreen = true;
        }
        else if (std::strcmp(argv[i], "--ref") == 0 && i + 1 < argc)
        {
            ref = argv[++i];
        }
        else
        {
            std::fprintf(stderr, "window_probe: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
#ifdef TC_HAVE_WINDOW
    std::string error;
    if (!pf_sdl_Open(fullscreen, scale, error))
    {
        std::fprintf(stderr, "window_probe: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "path %s\n", pf_sdl_PathName());
    pf_SetMode(PF_MODE_13H);
    drawpicture();
    if (!ref.empty() &&
        !pf_WritePng8(ref, pf_vram, PF_SCREENWIDTH, PF_SCREENHEIGHT, pf_GetDac(), false, error))
    {
        std::fprintf(stderr, "window_probe: %s\n", error.c_str());
        pf_sdl_Close();
        return 1;
    }
    pf_Present();
    for (;;)
    {
        int k = pf_ReadKey();
        std::printf("%d\n", k);
        std::fflush(stdout);
        if (k == PF_KEY_ESC)
        {
            break;
        }
        if (k == 's')
        {
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
        if (k == 't')
        {
            pf_SetMode(PF_MODE_TEXT);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            pf_SetMode(PF_MODE_13H);
            drawpicture();
        }
    }
    pf_SetMode(PF_MODE_TEXT);
    pf_sdl_Close();
    return 0;
#else
    (void)scale;
    (void)fullscreen;
    std::fprintf(stderr, "window_probe: built without the window backend\n");
    return 3;
#endif
}
