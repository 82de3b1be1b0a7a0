// Test and benchmark helper: what the sector viewer should show in each
// screen column, found by an exact ray cast (doubles, no truncation) through
// the same walls the caster walks, and a check of a drawn frame against it.
// A ray leaves the viewer through a column, meets the nearest front-facing
// wall of the sector it is in (the walls the caster's walk of that sector
// visits, from the wall it starts at), goes on through a portal into the
// next sector and stops at a solid wall. Columns whose neighbours' rays end
// at another wall or through other portals lie on an edge, where a whole
// unit of rounding may move the picture by a column: they are not judged.
// The walls must have colours that say which wall is drawn
// (tc_ColourEveryWall).
#pragma once

#include "app/gl_var.h"
#include "platform/pf_pc.h"
#include "sectorview/quarvel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tc_ray
{
constexpr double PROJ = 196.0;     // column offset = lateral*196/depth
constexpr double HEIGHT = 80536.0; // half-height = 80536/depth
constexpr int LEVELS = 20;         // sectors a ray may pass through and still be drawn

// The walls the caster's walk of sector `s` visits from wall `first`.
inline std::vector<int> walked(int s, int first)
{
    std::vector<int> out;
    int w = first;
    for (int k = 0; k < sector[s].wallnum; k++)
    {
        if (w < 0 || w >= numwalls || wall[w].point2 < 0 || wall[w].point2 >= numwalls)
        {
            break;
        }
        if (std::find(out.begin(), out.end(), w) != out.end())
        {
            break; // round the loop again: the same walls
        }
        out.push_back(w);
        w = wall[w].point2;
    }
    return out;
}

// Where one ray ends: the solid wall it meets and its depth, or none (no
// wall ahead, or more portals than the caster draws through). `path` is the
// portals it passed, so that neighbouring rays can be compared.
struct Hit
{
    int wall = -1;
    double depth = 0.0;
    std::uint64_t path = 0;
};

// The ray from (px, py) along (dx, dy), which has depth 1 per unit of t.
inline Hit cast(int startsect, double px, double py, double dx, double dy)
{
    Hit h;
    int s = startsect;
    int first = sector[s].wallptr;
    double tmin = 0.0;
    for (int level = 1; level <= LEVELS; level++)
    {
        int best = -1;
        double bt = 0.0;
        for (int w : walked(s, first))
        {
            const walltype& a = wall[w];
            const walltype& b = wall[a.point2];
            const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
            // Front-facing: the wall runs from right to left across the ray.
            const double cr = ex * dy - ey * dx;
            if (!(cr < 0.0))
            {
                continue;
            }
            const double ax = a.x - px, ay = a.y - py;
            const double t = (ax * ey - ay * ex) / (dx * ey - dy * ex);
            const double u = (ax * dy - ay * dx) / (dx * ey - dy * ex);
            if (t > tmin && u >= 0.0 && u <= 1.0 && (best < 0 || t < bt))
            {
                best = w;
                bt = t;
            }
        }
        if (best < 0)
        {
            return Hit{};
        }
        const walltype& hw = wall[best];
        if (hw.nextsector < 0)
        {
            h.wall = best;
            h.depth = bt;
            return h;
        }
        if (hw.nextsector >= numsectors || hw.nextwall < 0 || hw.nextwall >= numwalls)
        {
            return Hit{};
        }
        h.path = h.path * 1031 + static_cast<std::uint64_t>(best) + 1;
        s = hw.nextsector;
        first = hw.nextwall;
        tmin = bt;
    }
    return Hit{};
}

// The ray of column offset o (-160..159) seen from the viewer's position
// and heading: through the middle of the laterals that land on that column.
inline Hit column(int startsect, int o)
{
    const double lat = (o >= 0 ? o + 0.5 : o - 0.5) / PROJ;
    const double c = std::cos(theta), sn = std::sin(theta);
    // View direction (-sin, cos) plus lat times the screen's right (cos, sin).
    return cast(startsect, Posx, Posy, -sn + lat * c, c + lat * sn);
}
} // namespace tc_ray

// Every wall its own colour (1..254 over again), so that a column says which
// wall drew it.
inline void tc_ColourEveryWall()
{
    for (int w = 0; w < numwalls; w++)
    {
        wall[w].pal = static_cast<std::uint8_t>(1 + w % 254);
    }
}

// How a frame drawn on the surface compares with the exact ray cast.
struct tc_RayCheck
{
    int judged = 0;     // columns whose ray and both neighbours' end at the same wall
    int missing = 0;    // of those: black at the horizon
    int off = 0;        // of those: the wall's half-height more than 4 rows from the ray's
                        // (more than the change from a neighbouring column)
    bool black = false; // nothing drawn at all although some ray ends at a wall
    // The frame is wrong as the census counts it: black, or 3 columns missing
    // or off.
    bool bad() const
    {
        return black || missing + off >= 3;
    }
};

// Judges the frame on the drawing surface, drawn from the viewer's position
// and heading in the start sector `startsect`. Column 319 is never drawn.
inline tc_RayCheck tc_CheckFrame(int startsect)
{
    std::array<tc_ray::Hit, 320> rays;
    for (int o = -160; o < 160; o++)
    {
        rays[static_cast<std::size_t>(o + 160)] = tc_ray::column(startsect, o);
    }
    tc_RayCheck r;
    bool anyhit = false, anydrawn = false;
    for (int c = 0; c < 320 * 200; c++)
    {
        if (Address[c])
        {
            anydrawn = true;
            break;
        }
    }
    for (int x = 1; x < 318; x++)
    {
        const tc_ray::Hit& h = rays[static_cast<std::size_t>(x)];
        if (h.wall < 0 || h.depth > tc_ray::HEIGHT)
        {
            continue; // nothing ahead, or too far away for a row
        }
        anyhit = true;
        const tc_ray::Hit& l = rays[static_cast<std::size_t>(x - 1)];
        const tc_ray::Hit& rr = rays[static_cast<std::size_t>(x + 1)];
        if (l.wall != h.wall || rr.wall != h.wall || l.path != h.path || rr.path != h.path)
        {
            continue;
        }
        r.judged++;
        const std::uint8_t colour = wall[h.wall].pal;
        if (Address[100 * 320 + x] == 0)
        {
            r.missing++;
            continue;
        }
        if (Address[100 * 320 + x] != colour)
        {
            continue; // another wall drawn over it (a sector that is not convex)
        }
        int top = 100, bottom = 100;
        while (top > 0 && Address[(top - 1) * 320 + x] == colour)
        {
            top--;
        }
        while (bottom < 199 && Address[(bottom + 1) * 320 + x] == colour)
        {
            bottom++;
        }
        // Within 4 rows, and as much more as the height changes from one
        // column to the next (a column's ends are whole units: a near wall
        // seen at a slant may be drawn a column early or late).
        auto wanted = [](const tc_ray::Hit& k)
        { return std::min(tc_ray::HEIGHT / k.depth, 100.0); };
        const double want = wanted(h);
        const double slope = std::max(std::abs(wanted(l) - want), std::abs(wanted(rr) - want));
        const double drawn = (bottom - top + 1) / 2.0;
        if (std::abs(drawn - want) > 4.0 + slope)
        {
            r.off++;
        }
    }
    r.black = anyhit && !anydrawn;
    return r;
}

// Whether (x, y) lies inside the start sector's walked loop, at least
// `margin` units from each of its walls.
inline bool tc_InsideStart(int startsect, double x, double y, double margin)
{
    bool inside = false;
    for (int w : tc_ray::walked(startsect, sector[startsect].wallptr))
    {
        const walltype& a = wall[w];
        const walltype& b = wall[a.point2];
        const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
        if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay))
        {
            inside = !inside;
        }
        const double ex = bx - ax, ey = by - ay;
        const double len2 = ex * ex + ey * ey;
        const double u =
            len2 > 0 ? std::clamp(((x - ax) * ex + (y - ay) * ey) / len2, 0.0, 1.0) : 0;
        const double qx = ax + u * ex - x, qy = ay + u * ey - y;
        if (qx * qx + qy * qy < margin * margin)
        {
            return false;
        }
    }
    return inside;
}
