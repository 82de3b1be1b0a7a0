// Ray caster (to be written).
#include "render/re_rcast.h"

std::int16_t r_atan(double) { return 0; }
double r_tan(std::int16_t) { return 0; }
double r_cos(std::int16_t) { return 1; }
double r_sin(std::int16_t) { return 0; }
std::int16_t r_SliceInit() { return 0; }
std::int16_t r_Init() { return r_SliceInit(); }
void r_rcast_maptype1(std::int16_t, std::int16_t, std::int16_t) {}
void r_rcast(std::int16_t, std::int16_t, std::int16_t) {}
void r_DrawSlice(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void r_NWall(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void r_TWall(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void r_main() {}
