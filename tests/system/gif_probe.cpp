// Pictures for tests/system/headless_session_test.sh that a run of the program does not make:
// a palette that changes between frames (one entry, all of them, and back),
// frames that change nothing or one corner pixel, a blanked screen, and noise
// (the most strings the coder's table can be given, its clears and its
// searches past taken slots at their most). They
// go through the headless backend as PNG frames and as a GIF, like --gif.
//   gif_probe FRAMES_DIR FILE.gif

#include "host/pf_gif.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: gif_probe FRAMES_DIR FILE.gif\n");
        return 2;
    }
    std::string error;
    pf_headless_Open();
    if (!pf_headless_SetFrameDir(argv[1], error) || !pf_gif_Open(argv[2], 100, error))
    {
        std::fprintf(stderr, "gif_probe: %s\n", error.c_str());
        return 1;
    }
    pf_headless_FrameSink(pf_gif_Frame);
    pf_SetMode(PF_MODE_13H);
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        pf_vram[i] = static_cast<std::uint8_t>((i % PF_SCREENWIDTH) / 20 + 16 * ((i / 3200) % 4));
    }
    pf_vram[50 * PF_SCREENWIDTH + 100] = 200; // the only pixel of colour 200
    pf_ReadKey();                             // the whole picture
    pf_ReadKey();                             // nothing changed
    pf_vram[PF_SCREENSIZE - 1] = 7;
    pf_ReadKey(); // the bottom right pixel
    pf_SetDacEntry(200, 63, 0, 63);
    pf_ReadKey(); // one palette entry: its one pixel
    std::uint8_t first[768];
    for (int i = 0; i < 768; i++)
    {
        first[i] = pf_GetDac()[i];
    }
    for (int i = 0; i < 256; i++)
    {
        pf_SetDacEntry(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(63 - i / 4),
                       static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 8));
    }
    pf_vram[10] = 255;
    pf_ReadKey(); // a palette of its own
    for (int i = 0; i < 256; i++)
    {
        pf_SetDacEntry(static_cast<std::uint8_t>(i), first[i * 3], first[i * 3 + 1],
                       first[i * 3 + 2]);
    }
    pf_ReadKey(); // the palette before, the same pixels
    pf_SetBlank(true);
    pf_ReadKey(); // blanked: black
    pf_SetBlank(false);
    std::uint32_t seed = 12345;
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        seed = seed * 1103515245u + 12345u;
        pf_vram[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    pf_ReadKey(); // noise over the whole screen
    for (int i = 0; i < PF_SCREENSIZE; i += 2)
    {
        pf_vram[i] = static_cast<std::uint8_t>(i / PF_SCREENWIDTH % 3);
    }
    pf_ReadKey(); // every other pixel of three colours, the rest noise
    pf_SetMode(PF_MODE_TEXT);
    pf_gif_Close();
    return 0;
}
