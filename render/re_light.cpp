// Light shading: builds the shading table (16 levels of the palette's 16 ramps
// of 16 shades) and turns a screen measure (a slice's half height, a floor
// row's distance from the horizon) into a light level for the drawers.

#include "render/re_light.h"

#include "app/gl_var.h"
#include "platform/pf_pc.h"
#include "video/vd_video.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
constexpr int RAMPS = 16;
constexpr int SHADES = 16;

// The level clamp done on a 32-bit value, so that a sum or a truncated
// distance far outside 16 bits is clamped as a whole, never wrapped first.
std::int16_t bound(std::int32_t light)
{
    if (light < 0)
    {
        return 0;
    }
    if (light > LightMax)
    {
        return LightMax;
    }
    return static_cast<std::int16_t>(light);
}
} // namespace

std::int16_t r_InitLightning()
{
    // The table below needs at least one level; more than 16 simply extends
    // it (every level from 16 on is all colour 0).
    if (LightTableN < 1)
    {
        return 1;
    }
    LightMax = static_cast<std::int16_t>(LightTableN - 1);
    std::free(ColorShade);
    ColorShade =
        static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(LightTableN) * 256));
    if (!ColorShade)
    {
        return 1;
    }
    // At level L a colour moves L shades down its own ramp; one that would
    // fall below the ramp's darkest shade becomes colour 0, not shade 0 of
    // its ramp.
    for (int l = 0; l < LightTableN; l++)
    {
        for (int r = 0; r < RAMPS; r++)
        {
            for (int s = 0; s < SHADES; s++)
            {
                ColorShade[l * 256 + r * SHADES + s] =
                    s >= l ? static_cast<std::uint8_t>(r * SHADES + (s - l)) : 0;
            }
        }
    }
    return 0;
}

std::int16_t r_LightFactorBound(std::int16_t light)
{
    return bound(light);
}

std::int16_t r_LightFactorDist(float dist)
{
    // dist is 32 times the depth in world units, so with the default factor
    // 4 one level is 256 units of depth.
    double light = std::trunc(static_cast<double>(adj_lightfactordist) * dist / 32768.0);
    // NaN (factor 0 times an infinite distance) means no darkening; values
    // beyond 32 bits are clamped before they are converted.
    if (!(light > 0.0))
    {
        return 0;
    }
    if (light > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    {
        return bound(std::numeric_limits<std::int32_t>::max());
    }
    return bound(static_cast<std::int32_t>(light));
}

std::int16_t r_LightFactorRow(std::int16_t row)
{
    // A slice or floor row of this measure lies about 8192 / row units ahead;
    // the quotient is kept as a float, and that rounding shows in the levels
    // (factor 25, row 25 gives 7, not 8). A measure below 1 is taken as
    // infinitely far, where 262144 / row goes as the measure falls to 0.
    float dist =
        row >= 1 ? static_cast<float>(262144.0 / row) : std::numeric_limits<float>::infinity();
    return r_LightFactorDist(dist);
}

std::int16_t r_LightFactorCompose(std::int16_t row)
{
    std::int32_t light = r_LightFactorRow(row);
    return bound(light + adj_ambientlight);
}

void Test_re_light()
{
    if (!ColorShade)
    {
        return;
    }
    // One 5x5 square per colour: ramps across, shades down.
    for (int l = 0; l < LightTableN; l++)
    {
        for (int j = 0; j < RAMPS; j++)
        {
            for (int k = 0; k < SHADES; k++)
            {
                auto x1 = static_cast<std::int16_t>(5 * j + 5);
                auto y1 = static_cast<std::int16_t>(5 * k + 5);
                v_Rectangle(x1, y1, static_cast<std::int16_t>(x1 + 4),
                            static_cast<std::int16_t>(y1 + 4),
                            ColorShade[l * 256 + j * SHADES + k]);
            }
        }
        v_FlushScreenBuffer();
        pf_ReadKey();
    }
}
