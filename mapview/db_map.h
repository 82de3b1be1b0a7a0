// The grid world seen from above: cells with wall edges, fills and floor
// textures, grid lines, the player's arrow, and a small inspection loop.
#pragma once

#include <cstdint>

void d_PlayerPositionMap(std::int16_t* x, std::int16_t* y);
void d_DrawEaglesView(float xmap1, float ymap1, float cxmap, float cymap);
void d_DrawPlayerEaglesView(std::int16_t x, std::int16_t y, std::int16_t angle);
void d_DebugMapping(std::int16_t mode);
void d_main();
