// The sector viewer's own direct display routines: mode, unclipped pixels,
// palette records, retrace, blanking, vertical lines.
#pragma once

#include <cstdint>

struct PaletteRGB
{
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};
static_assert(sizeof(PaletteRGB) == 3);

void SetMode(std::int16_t mode);
void PutPixel(std::int16_t x, std::int16_t y, std::int16_t color);
std::int16_t GetPixel(std::int16_t x, std::int16_t y);
void SetPalette(std::int16_t color, PaletteRGB* colors_rgb);
void SetAllPalette(PaletteRGB* colors);
void WaitForVSync();
void VideoOff();
void VideoOn();
void Line_V(std::int16_t x, std::int16_t y1, std::int16_t y2, std::int16_t cor);
