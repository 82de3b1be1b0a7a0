// Fuzz target: one map view frame as the map task draws it: the grid from
// above, each sprite's image over its square, the player's arrow and, when a
// switch says so, the first-person rays over them (--rays), over any
// grid world, any drawing switches, any player state (the map task does not
// reduce the angle) and any map window: placement and cell size any finite
// float, of any magnitude and sign.
//
// Input: xmap, ymap, cxmap, cymap (32-bit floats), switches, x, y, angle,
// then the world (fuzz_world.h).

#include "app/gl_var.h"
#include "mapview/db_map.h"
#include "mapview/db_rays.h"
#include "tests/fuzz/fuzz_world.h"
#include "video/vd_video.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace
{
// The map task keeps its window finite; a NaN or infinity in the input
// stands for the largest finite value of that sign.
float finite(float v)
{
    if (std::isnan(v))
    {
        return 0.0f;
    }
    if (std::isinf(v))
    {
        return v > 0 ? FLT_MAX : -FLT_MAX;
    }
    return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::openworld(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes b(data, size);
    xmap = finite(b.f32());
    ymap = finite(b.f32());
    cxmap = finite(b.f32());
    cymap = finite(b.f32());
    std::uint8_t flags = b.u8();
    adj_mapwallfillmode = flags & 1;
    adj_mapgridmode = (flags >> 1) & 1;
    adj_mapcellfillmode = (flags >> 2) & 1;
    const bool rays = (flags >> 3) & 1;
    std::int16_t x = b.i16();
    std::int16_t y = b.i16();
    std::int16_t angle = b.i16();
    fuzz::filltables(b);
    fuzz::fillsprites(b);
    fuzz::filledits(b);

    d_DrawEaglesView(xmap, ymap, cxmap, cymap);
    for (int i = 0; i < SpriteN; i++)
    {
        std::int16_t x1 = static_cast<std::int16_t>(Sprite[i].x - 32);
        std::int16_t y1 = static_cast<std::int16_t>(Sprite[i].y - 32);
        std::int16_t x2 = static_cast<std::int16_t>(Sprite[i].x + 32);
        std::int16_t y2 = static_cast<std::int16_t>(Sprite[i].y + 32);
        d_PlayerPositionMap(&x1, &y1);
        d_PlayerPositionMap(&x2, &y2);
        v_DrawSmallTTexture(x1, y1, x2, y2, Sprite[i].texture);
    }
    d_DrawPlayerEaglesView(x, y, angle);
    if (rays)
    {
        d_DrawRays(x, y, angle);
    }
    v_FlushScreenBuffer();
    return 0;
}
