// The rays over the map. The ray caster fills its slice lists for the
// player's position and heading as it does for a first-person frame, and
// keeps beside them the point where each recorded hit met its wall; the map
// window puts those points on the screen.

#include "mapview/db_rays.h"

#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "assets/mi_map.h"
#include "mapview/db_map.h"
#include "platform/pf_pc.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "video/vd_video.h"

#include <cmath>

bool d_showrays = false;

namespace
{
// A wall the caster recorded: where its ray met it, on the screen too.
d_RayPoint placed(const r_HitPoint& hit, const str_Slice& s)
{
    d_RayPoint p;
    p.wx = hit.x;
    p.wy = hit.y;
    d_WorldToScreen(p.wx, p.wy, p.sx, p.sy);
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

// The part of the segment (ax, ay)-(bx, by) that lies in the range screen
// coordinates are held in, cut along the segment's own direction, so that a
// ray reaching far beyond the screen keeps its slope where it is seen. False
// when no part of it lies there (or a coordinate is not a number).
bool cliptorange(double& ax, double& ay, double& bx, double& by)
{
    const double dx = bx - ax, dy = by - ay;
    double t0 = 0, t1 = 1;
    // For each side: the part of the segment on its inner side, p t <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - D_SCREENMIN, D_SCREENMAX - ax, ay - D_SCREENMIN, D_SCREENMAX - ay};
    for (int k = 0; k < 4; k++)
    {
        if (!(q[k] == q[k]) || !(p[k] == p[k]))
        {
            return false;
        }
        if (p[k] == 0)
        {
            if (q[k] < 0)
            {
                return false;
            }
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
        {
            t0 = t > t0 ? t : t0;
        }
        else
        {
            t1 = t < t1 ? t : t1;
        }
    }
    if (t0 > t1)
    {
        return false;
    }
    // An end already in the range stays exactly where it was.
    if (t1 < 1)
    {
        bx = ax + t1 * dx, by = ay + t1 * dy;
    }
    if (t0 > 0)
    {
        ax = ax + t0 * dx, ay = ay + t0 * dy;
    }
    return true;
}

// A coordinate cut to the range by cliptorange, truncated as the map's own
// screen points are.
std::int16_t screenint(double v)
{
    const double t = std::trunc(v);
    return static_cast<std::int16_t>(t < D_SCREENMIN ? D_SCREENMIN
                                                     : (t > D_SCREENMAX ? D_SCREENMAX : t));
}

// A ray's line from the player to its end. Where both lie in the range the
// end points are those the map gives; otherwise the line is cut to the range
// first, so that it does not bend towards the point a limited end would be.
void rayline(std::int16_t x, std::int16_t y, const d_RayPoint& end, std::int16_t colour)
{
    double ax, ay, bx, by;
    d_WorldToScreenExact(x, y, ax, ay);
    d_WorldToScreenExact(end.wx, end.wy, bx, by);
    if (cliptorange(ax, ay, bx, by))
    {
        v_Line(screenint(ax), screenint(ay), screenint(bx), screenint(by), colour);
    }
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
    // The points of the first slices of every column: the dots and the solid
    // wall behind them.
    constexpr std::int16_t KEPT = D_RAYDOTS + 1;
    static r_HitPoint hits[PF_SCREENWIDTH * KEPT];
    r_KeepHitPoints(hits, KEPT);
    r_rcast_maptype1(x, y, angle);
    r_KeepHitPoints(nullptr, 0);
    for (int r = 0; r < D_RAYS; r++)
    {
        d_Ray& ray = rays[r];
        const std::int16_t c = static_cast<std::int16_t>(r * D_RAYSTEP);
        ray.column = c;
        ray.ends = false;
        ray.dots = 0;
        const std::int16_t n = aux_Slice[c] ? aux_SliceN[c] : 0;
        for (std::int16_t i = 0; i < n && i < KEPT; i++)
        {
            const str_Slice& s = aux_Slice[c][i];
            const d_RayPoint p = placed(hits[c * KEPT + i], s);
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
    for (int i = 0; CellTable && i < MAP_CELLS; i++)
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
    for (const d_Ray& ray : rays)
    {
        if (ray.ends)
        {
            rayline(x, y, ray.end, line);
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
