// Light shading (to be written).
#include "render/re_light.h"

std::int16_t r_InitLightning() { return 1; }
std::int16_t r_LightFactorBound(std::int16_t l) { return l; }
std::int16_t r_LightFactorDist(float) { return 0; }
std::int16_t r_LightFactorRow(std::int16_t) { return 0; }
std::int16_t r_LightFactorCompose(std::int16_t) { return 0; }
void Test_re_light() {}
