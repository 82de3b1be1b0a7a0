// The rays over the map. The ray caster fills its slice lists for the
// player's position and heading as it does for a first-person frame; each
// slice's perpendicular distance, taken back along its column's ray, gives
// the world point where the ray met that wall, and the map window puts it on
// the screen.

#include "mapview/db_rays.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "mapview/db_map.h"
#include "platform/pf_pc.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "video/vd_video.h"

#include <cmath>

bool d_showrays = false;

namespace
{
// A world coordinate rounded to the nearest unit and held in 16 bits, as
// d_PlayerPositionMap takes it.
std::int16_t worldunit(double v)
{
    if (!(v > -32768.0))
    {
        return -32768;
    }
    if (!(v < 32767.0))
    {
        return 32767;
    }
    return static_cast<std::int16_t>(std::lround(v));
}

// Where along the ray of a column, turned by `pre` from the view direction
// `a`, a wall at perpendicular distance `dist` lies.
d_RayPoint placed(std::int16_t x, std::int16_t y, std::int16_t a, std::int16_t pre,
                  const str_Slice& s)
{
    d_RayPoint p;
    // The caster's distance is the one along the ray times cos(pre).
    const double along = s.dist / r_cos(pre);
    p.wx = x + along * r_cos(a);
    p.wy = y + along * r_sin(a);
    p.sx = worldunit(p.wx);
    p.sy = worldunit(p.wy);
    d_PlayerPositionMap(&p.sx, &p.sy);
    p.value = s.texture;
    return p;
}

// Marks the colours of a texture image as used.
void usecolours(bool used[256], std::int32_t slot)
{
    const unsigned char* image = m_TextureImage(slot);
    for (int i = 0; i < TEXTURE_BYTES; i++)
    {
        used[image[i]] = true;
    }
}

// Squared distance between two palette entries, 6-bit components.
long colourdistance(const std::uint8_t* dac, int a, int b)
{
    long d = 0;
    for (int k = 0; k < 3; k++)
    {
        const long c = static_cast<long>(dac[a * 3 + k]) - dac[b * 3 + k];
        d += c * c;
    }
    return d;
}

// The entry whose nearest used colour is farthest away; the lowest index wins
// a tie, so the same world and palette always give the same colour.
int standout(const bool used[256])
{
    const std::uint8_t* dac = pf_GetDac();
    int best = 0;
    long bestdistance = -1;
    for (int c = 0; c < 256; c++)
    {
        long nearest = 3L * 63 * 63 + 1;
        for (int u = 0; u < 256 && nearest > bestdistance; u++)
        {
            if (used[u])
            {
                const long d = colourdistance(dac, c, u);
                nearest = d < nearest ? d : nearest;
            }
        }
        if (nearest > bestdistance)
        {
            best = c;
            bestdistance = nearest;
        }
    }
    return best;
}

void dot(const d_RayPoint& p, std::int16_t colour)
{
    for (int dy = -1; dy <= 1; dy++)
    {
        for (int dx = -1; dx <= 1; dx++)
        {
            v_PutPoint(static_cast<std::int16_t>(p.sx + dx), static_cast<std::int16_t>(p.sy + dy),
                       colour);
        }
    }
}
} // namespace

void d_CastRays(std::int16_t x, std::int16_t y, std::int16_t angle, d_Ray rays[D_RAYS])
{
    r_rcast_maptype1(x, y, angle);
    for (int r = 0; r < D_RAYS; r++)
    {
        d_Ray& ray = rays[r];
        const std::int16_t c = static_cast<std::int16_t>(r * D_RAYSTEP);
        const std::int16_t pre = r_ColumnAngle(c);
        // The column's ray direction, brought into one turn as the caster does.
        std::int32_t a = (static_cast<std::int32_t>(angle) + pre) % ANGLE_360;
        if (a < 0)
        {
            a += ANGLE_360;
        }
        const std::int16_t dir = static_cast<std::int16_t>(a);
        ray.column = c;
        ray.ends = false;
        ray.dots = 0;
        const std::int16_t n = aux_Slice[c] ? aux_SliceN[c] : 0;
        for (std::int16_t i = 0; i < n; i++)
        {
            const str_Slice& s = aux_Slice[c][i];
            const d_RayPoint p = placed(x, y, dir, pre, s);
            if (s.texture > 0)
            {
                // Only the last slice of a list can be solid.
                ray.end = p;
                ray.ends = true;
            }
            else if (ray.dots < D_RAYDOTS)
            {
                ray.dot[ray.dots++] = p;
            }
        }
    }
}

void d_RayColours(std::int16_t& line, std::int16_t& dotcolour)
{
    bool used[256] = {};
    used[0] = used[D_COLOR_EDGE] = used[D_COLOR_FILL] = used[D_COLOR_PLAYER] = true;
    // The floor textures of the whole world, not only of the cells in view,
    // so that the colours hold still while the player walks; and the
    // sprites' images, which lie over the floor.
    bool slot[TEXTURE_SLOTS] = {};
    bool other = false; // a floor value outside the slots: the stand-in image
    for (int i = 0; CellTable && i < 64 * 64; i++)
    {
        const std::int16_t t = CellTable[i];
        if (t >= 0 && t < TEXTURE_SLOTS)
        {
            slot[t] = true;
        }
        else
        {
            other = true;
        }
    }
    const std::int16_t n = Sprite ? (SpriteN < SpriteMaxN ? SpriteN : SpriteMaxN) : 0;
    for (std::int16_t i = 0; i < n; i++)
    {
        const std::int16_t t = Sprite[i].texture;
        if (t >= 0 && t < TEXTURE_SLOTS)
        {
            slot[t] = true;
        }
    }
    for (int t = 0; t < TEXTURE_SLOTS; t++)
    {
        if (slot[t])
        {
            usecolours(used, t);
        }
    }
    if (other)
    {
        usecolours(used, -1);
    }
    line = static_cast<std::int16_t>(standout(used));
    used[line] = true;
    dotcolour = static_cast<std::int16_t>(standout(used));
}

void d_DrawRays(std::int16_t x, std::int16_t y, std::int16_t angle)
{
    static d_Ray rays[D_RAYS];
    d_CastRays(x, y, angle, rays);
    std::int16_t line, dotcolour;
    d_RayColours(line, dotcolour);
    std::int16_t px = x, py = y;
    d_PlayerPositionMap(&px, &py);
    for (const d_Ray& ray : rays)
    {
        if (ray.ends)
        {
            v_Line(px, py, ray.end.sx, ray.end.sy, line);
        }
    }
    for (const d_Ray& ray : rays)
    {
        for (std::int16_t i = 0; i < ray.dots; i++)
        {
            dot(ray.dot[i], dotcolour);
        }
    }
}
