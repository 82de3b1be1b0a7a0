// Sprites (to be written).
#include "render/re_sprte.h"

std::int16_t r_InitSprite() { return 0; }
void r_SpriteRender(std::int16_t, std::int16_t, std::int16_t) {}
void r_SortSprite() {}
std::int16_t r_sprte_main(std::int16_t, std::int16_t, std::int16_t) { return 2; }
