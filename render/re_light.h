// Light shading: the 16-level shading table (16 ramps of 16 shades, level 0
// the identity) and the light level of a screen measure (a slice's half
// height, or a floor row's distance from the horizon).
#pragma once

#include <cstdint>

std::int16_t r_InitLightning();
std::int16_t r_LightFactorBound(std::int16_t light);
std::int16_t r_LightFactorDist(float dist);
std::int16_t r_LightFactorRow(std::int16_t row);
std::int16_t r_LightFactorCompose(std::int16_t row);
// Test display: the table's 16 levels, one key each.
void Test_re_light();
