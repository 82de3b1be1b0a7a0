// Direct display routines (to be written).
#include "sectorview/fgraphic.h"

void SetMode(std::int16_t) {}
void PutPixel(std::int16_t, std::int16_t, std::int16_t) {}
std::int16_t GetPixel(std::int16_t, std::int16_t) { return 0; }
void SetPalette(std::int16_t, PaletteRGB*) {}
void SetAllPalette(PaletteRGB*) {}
void WaitForVSync() {}
void VideoOff() {}
void VideoOn() {}
void Line_V(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
