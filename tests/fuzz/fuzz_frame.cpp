// Fuzz target: one first-person frame (floor and ceiling, then walls and
// sprites) over any grid world and any viewer: any 16-bit position, also far
// outside the grid, any angle as the first-person task hands it on (reduced to
// one turn), the light settings anywhere the keys can take them, and the
// sprite view list once more with the angle unreduced, as the map view's
// sprite task passes it.
//
// Input: x, y, angle (16-bit each), switches, ambient light, distance factor,
// then the world (fuzz_world.h).

#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "render/re_txmap.h"
#include "tests/fuzz/fuzz_world.h"
#include "video/vd_video.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::openworld(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes b(data, size);
    std::int16_t x = b.i16();
    std::int16_t y = b.i16();
    std::int16_t rawangle = b.i16();
    std::uint8_t flags = b.u8();
    adj_drawceilfloor = flags & 1;
    adj_drawwall = (flags >> 1) & 1;
    adj_drawsprite = (flags >> 2) & 1;
    adj_ambientlight = static_cast<std::int16_t>(b.u8() % (LightMax + 1));
    adj_lightfactordist = static_cast<std::int16_t>(b.u16() & 0x7fff);
    fuzz::filltables(b);
    fuzz::fillsprites(b);
    fuzz::filledits(b);

    // The first-person task reduces the angle to 0..7679 before every frame.
    const std::int16_t angle = m_ReduceAngle(rawangle);
    // Both ways of drawing the frame: the first-person task's own frame (its
    // floor left out under solid walls), and the two passes one after the
    // other, as the passes stand on their own.
    if (flags & 8)
    {
        m_DrawFirstPerson(x, y, angle);
    }
    else
    {
        if (adj_drawceilfloor)
        {
            re_txmap_floortest(x, y, angle);
        }
        else
        {
            v_ClearScreen();
        }
        r_rcast(x, y, angle);
    }
    v_FlushScreenBuffer();
    r_SpriteRender(x, y, rawangle);
    return 0;
}
