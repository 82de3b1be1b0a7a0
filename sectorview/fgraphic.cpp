// The sector viewer's own display routines: mode set, pixels without the
// renderer's clipping, palette entries from RGB records, retrace wait,
// blanking and vertical lines, all on the drawing surface Address.
// Coordinates off the 320x200 surface are ignored (reads give 0), so no
// caller can reach memory beyond its 64,000 bytes, not even by wrapping a
// column into the next row.

#include "sectorview/fgraphic.h"

#include "app/gl_var.h"
#include "platform/pf_pc.h"
#include "video/vd_video.h"

#include <algorithm>

namespace
{
constexpr std::int32_t W = PF_SCREENWIDTH;
constexpr std::int32_t H = PF_SCREENHEIGHT;

inline bool onsurface(std::int32_t x, std::int32_t y)
{
    return x >= 0 && x < W && y >= 0 && y < H;
}
} // namespace

void SetMode(std::int16_t mode)
{
    // The BIOS takes the mode from the low byte of the register.
    v_SetMode(static_cast<std::uint8_t>(mode & 0xFF));
}

void PutPixel(std::int16_t x, std::int16_t y, std::int16_t color)
{
    if (onsurface(x, y))
    {
        Address[y * W + x] = static_cast<std::uint8_t>(color & 0xFF);
    }
}

std::int16_t GetPixel(std::int16_t x, std::int16_t y)
{
    if (!onsurface(x, y))
    {
        return 0;
    }
    return Address[y * W + x];
}

void SetPalette(std::int16_t color, PaletteRGB* colors_rgb)
{
    if (!colors_rgb)
    {
        return;
    }
    // The DAC keeps 6 bits of each component; pf_SetDacEntry drops the rest.
    pf_SetDacEntry(static_cast<std::uint8_t>(color & 0xFF), colors_rgb->r, colors_rgb->g,
                   colors_rgb->b);
}

void SetAllPalette(PaletteRGB* colors)
{
    if (!colors)
    {
        return;
    }
    for (std::int16_t k = 0; k < 256; k++)
    {
        SetPalette(k, &colors[k]);
    }
}

void WaitForVSync()
{
    pf_WaitRetrace();
}

void VideoOff()
{
    pf_SetBlank(true);
}

void VideoOn()
{
    pf_SetBlank(false);
}

void Line_V(std::int16_t x, std::int16_t y1, std::int16_t y2, std::int16_t cor)
{
    if (x < 0 || x >= W)
    {
        return;
    }
    // Only the rows on the surface are visited, so a line to row 32767 ends.
    std::int32_t a = std::max<std::int32_t>(y1, 0);
    std::int32_t b = std::min<std::int32_t>(y2, H - 1);
    const auto c = static_cast<std::uint8_t>(cor & 0xFF);
    for (std::int32_t y = a; y <= b; y++)
    {
        Address[y * W + x] = c;
    }
}
