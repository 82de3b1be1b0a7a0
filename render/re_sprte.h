// Sprites: the world's sprite list, its view-space list ordered farthest
// first for each frame, and the sprite reset task.
#pragma once

#include <cstdint>

struct str_Sprite
{
    std::int16_t x; // world position
    std::int16_t y;
    std::int16_t texture; // slot of Texture
};

struct str_SpriteSlice
{
    float x;          // lateral offset, positive to the right of the view direction
    float y;          // depth ahead of the viewer
    std::int16_t txm; // slot of Texture
};

std::int16_t r_InitSprite();
void r_SpriteRender(std::int16_t x, std::int16_t y, std::int16_t angle);
void r_SortSprite();
std::int16_t r_sprte_main(std::int16_t x, std::int16_t y, std::int16_t angle);
