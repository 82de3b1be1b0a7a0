// The window's pixel work, apart from the window library: where the 320x200
// picture goes in a window (the largest 4:3 rectangle, centred), which source
// pixel each window pixel shows (nearest neighbour at pixel centres), and the
// palette lookup into 32-bit pixels. The window backend's two kinds of path
// part here: the renderer paths hand pf_scale_Convert's 320x200 pixels to
// SDL to scale, the surface path scales into the window's own pixels with a
// pf_Scaler. Nothing here allocates.
#pragma once

#include "platform/pf_pc.h"

#include <cstddef>
#include <cstdint>

struct pf_Rect
{
    int x, y, w, h;
};

// The largest 4:3 rectangle that fits a w x h window, centred.
pf_Rect pf_scale_Letterbox(int w, int h);
// The source pixel (of `n`) that destination pixel `d` (of `size`) shows: the
// one under the destination pixel's centre, as SDL's own nearest-neighbour
// scaling samples, so every path shows the same pixels.
int pf_scale_Sample(int d, int n, int size);

// 64,000 palette indices through the colours `rgb` (0xRRGGBB) into ARGB8888
// pixels, alpha 255.
void pf_scale_Convert(const std::uint8_t* pixels, const std::uint32_t* rgb, std::uint32_t* out);

// The surface path's maps for one window size: where the picture sits, how
// many window pixels each source column gives (0 for some in a picture
// narrower than 320), and the source row of every window row (an X11 window
// is at most 32767 pixels high).
constexpr int PF_SCALE_MAXHEIGHT = 32768;
struct pf_Scaler
{
    int w = 0, h = 0; // the window size the maps were made for
    pf_Rect place{0, 0, 0, 0};
    std::uint16_t colrun[PF_SCREENWIDTH];
    std::uint8_t srcrow[PF_SCALE_MAXHEIGHT];
};
void pf_scale_Place(pf_Scaler& s, int w, int h);
// The picture (64,000 indices through `lut`, already in the window's pixel
// format) into 32-bit window pixels whose first row starts at `window`, rows
// `pitch` bytes apart. Each source row is expanded once, whole-pixel repeats
// per column; the window rows that show the same source row are copies.
void pf_scale_Draw(const pf_Scaler& s, const std::uint8_t* pixels, const std::uint32_t* lut,
                   std::uint8_t* window, std::ptrdiff_t pitch);
