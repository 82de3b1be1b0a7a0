// The textured, shaded floor and ceiling of a first-person frame.
#pragma once

#include <cstdint>

void re_txmap_floortest(std::int16_t x, std::int16_t y, std::int16_t angle);
