// Sprites: the world's sprite list, its view-space list for each frame
// (depth and lateral offset, farthest first, for the frame composition to
// interleave with the wall slices) and the sprite reset task.

#include "render/re_sprte.h"

#include "app/gl_var.h"
#include "render/re_rcast.h"
#include "video/vd_video.h"

#include <cstdlib>

namespace
{
// The three sprites every placement puts down.
constexpr int PLACED = 3;

// The difference of two positions as the 16-bit int arithmetic gives it:
// wrapped, so that a viewer far outside the world sees what that arithmetic
// sees (conversion to a narrower signed type is modular in C++20).
std::int16_t diff16(std::int16_t a, std::int16_t b)
{
    return static_cast<std::int16_t>(static_cast<std::int32_t>(a) - b);
}

void place(const str_Sprite (&list)[PLACED])
{
    if (!Sprite || SpriteMaxN < PLACED)
    {
        return;
    }
    for (int k = 0; k < PLACED; k++)
    {
        Sprite[k] = list[k];
    }
    SpriteN = PLACED;
}
} // namespace

std::int16_t r_InitSprite()
{
    // Both arrays must hold at least the sprites placed below.
    if (SpriteMaxN < PLACED)
    {
        return 1;
    }
    std::free(Sprite);
    std::free(SSlice);
    SSlice = nullptr;
    Sprite = static_cast<str_Sprite*>(std::malloc(sizeof(str_Sprite) * SpriteMaxN));
    if (!Sprite)
    {
        return 1;
    }
    SSlice = static_cast<str_SpriteSlice*>(std::malloc(sizeof(str_SpriteSlice) * SpriteMaxN));
    if (!SSlice)
    {
        return 1;
    }
    // Texture 10 is the sprite picture ("enemy00.pcx").
    place({{96, 4000, 10}, {160, 4000, 10}, {672, 3744, 10}});
    SpriteActN = 0;
    return 0;
}

void r_SpriteRender(std::int16_t x, std::int16_t y, std::int16_t angle)
{
    SpriteActN = 0;
    if (!Sprite || !SSlice)
    {
        return;
    }
    double c = r_cos(angle);
    double s = r_sin(angle);
    std::int16_t count = SpriteN < SpriteMaxN ? SpriteN : SpriteMaxN;
    std::int16_t n = 0;
    for (std::int16_t k = 0; k < count; k++)
    {
        float dx = diff16(Sprite[k].x, x);
        float dy = diff16(Sprite[k].y, y);
        // Depth along the view direction, lateral along angle - 90 degrees
        // (to the right on the screen); formed in extended precision, kept
        // as floats.
        auto depth =
            static_cast<float>(static_cast<long double>(dx) * c + static_cast<long double>(dy) * s);
        auto lateral =
            static_cast<float>(static_cast<long double>(dx) * s - static_cast<long double>(dy) * c);
        if (depth > adj_spritemindist)
        {
            SSlice[n].x = lateral;
            SSlice[n].y = depth;
            SSlice[n].txm = Sprite[k].texture;
            n++;
        }
    }
    SpriteActN = n;
    r_SortSprite();
}

void r_SortSprite()
{
    if (!SSlice)
    {
        return;
    }
    // An adjacent exchange that starts over after every exchange: slow in
    // theory, but there are at most a handful of sprites, and it keeps
    // entries of equal depth in the order they came (the order of Sprite).
    std::int16_t i = 0;
    while (i < SpriteActN - 1)
    {
        if (SSlice[i].y < SSlice[i + 1].y)
        {
            str_SpriteSlice t = SSlice[i];
            SSlice[i] = SSlice[i + 1];
            SSlice[i + 1] = t;
            i = 0;
        }
        else
        {
            i++;
        }
    }
}

std::int16_t r_sprte_main(std::int16_t x, std::int16_t y, std::int16_t angle)
{
    place({{96, 160, 10}, {160, 160, 10}, {416, 1056, 10}});
    r_SpriteRender(x, y, angle);
    // Nothing is drawn here: the map view that follows shows the new places.
    v_FlushScreenBuffer();
    return 2;
}
