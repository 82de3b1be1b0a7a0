// Test and benchmark helper: sector maps made to cost the portal caster as
// much as a map of their size can, for the frame budget's tests, the
// instruction counts and the fuzzer's seeds. The viewer stands at the origin
// looking along +y (screen right is +x) with heading 0; every wall across
// the view reaches far past both screen edges and is close enough to fill
// every column from top to bottom.
#pragma once

#include "sectorview/mapfile.h"
#include "sectorview/quarvel.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

struct tc_SectorMap
{
    q_MapStart start = q_StartForView(0, 0, 0, 0);
    std::vector<sectortype> sectors;
    std::vector<walltype> walls;

    std::vector<std::uint8_t> bytes() const
    {
        return q_EncodeMap(start, sectors, walls);
    }
};

namespace tc_detail
{
constexpr std::int32_t WIDE = 1 << 20; // far past the screen edges at any depth used here
constexpr std::int32_t STEP = 64;      // depth between the walls across the view
constexpr int MAXDEPTH = 20;           // the levels the caster draws

inline walltype point(std::int32_t x, std::int32_t y, int point2, std::uint8_t colour)
{
    walltype w{};
    w.x = x;
    w.y = y;
    w.point2 = static_cast<std::int16_t>(point2);
    w.nextwall = -1;
    w.nextsector = -1;
    w.pal = colour;
    return w;
}
} // namespace tc_detail

// One sector whose loop has `loop` walls (2, 3 or 4) but whose wall count is
// `wallnum`: the walk goes round the loop again and again, and each time
// draws the wall in front over the whole screen.
inline tc_SectorMap tc_OverlongLoop(int loop, int wallnum)
{
    using namespace tc_detail;
    tc_SectorMap m;
    sectortype s{};
    s.wallnum = static_cast<std::int16_t>(wallnum);
    m.sectors.push_back(s);
    // Counter-clockwise seen from above (x right, y ahead): the wall ahead
    // runs from right to left, the way the caster draws it.
    const std::vector<std::vector<std::int32_t>> loops = {
        {WIDE, STEP, -WIDE, STEP},
        {WIDE, STEP, -WIDE, STEP, 0, -STEP},
        {WIDE, STEP, -WIDE, STEP, -WIDE, -STEP, WIDE, -STEP},
    };
    const std::vector<std::int32_t>& pts = loops[static_cast<std::size_t>(loop - 2)];
    for (int k = 0; k < loop; k++)
    {
        m.walls.push_back(point(pts[static_cast<std::size_t>(2 * k)],
                                pts[static_cast<std::size_t>(2 * k + 1)], (k + 1) % loop, 40));
    }
    return m;
}

// A row of `depth` sectors one behind the other, each a strip across the
// view whose far wall is a portal into the next (the last one's is solid),
// each with `wallnum` walls counted on its loop of 4: every pass round a loop
// looks through its portal again, so the walk grows as wallnum/4 to the
// power of the nesting.
inline tc_SectorMap tc_PortalRow(int depth, int wallnum)
{
    using namespace tc_detail;
    tc_SectorMap m;
    for (int k = 0; k < depth; k++)
    {
        const int first = 4 * k;
        sectortype s{};
        s.wallptr = static_cast<std::int16_t>(first);
        s.wallnum = static_cast<std::int16_t>(wallnum);
        m.sectors.push_back(s);
        const std::int32_t neary = k == 0 ? -STEP : STEP * k;
        const std::int32_t fary = STEP * (k + 1);
        const auto colour = static_cast<std::uint8_t>(32 + k);
        m.walls.push_back(point(WIDE, neary, first + 1, colour));
        m.walls.push_back(point(WIDE, fary, first + 2, colour)); // the far wall
        m.walls.push_back(point(-WIDE, fary, first + 3, colour));
        m.walls.push_back(point(-WIDE, neary, first, colour)); // the near wall
        if (k + 1 < depth)
        {
            m.walls[static_cast<std::size_t>(first + 1)].nextsector =
                static_cast<std::int16_t>(k + 1);
            m.walls[static_cast<std::size_t>(first + 1)].nextwall =
                static_cast<std::int16_t>(first + 7);
        }
        if (k > 0)
        {
            m.walls[static_cast<std::size_t>(first + 3)].nextsector =
                static_cast<std::int16_t>(k - 1);
            m.walls[static_cast<std::size_t>(first + 3)].nextwall =
                static_cast<std::int16_t>(first - 3);
        }
    }
    return m;
}

// `depth` sectors stacked on one segment across the view, each a loop of two
// walls with `wallnum` walls counted on it: its front wall (end 1 far right,
// end 2 far left, both clipped at the screen's edges) a portal into the next,
// its back wall (the same segment, the other way) clipped at both edges as
// well. Every wall walked is clipped twice and every other one enters a
// portal over the whole screen; the last sector walks no wall, so nothing is
// drawn and the nesting stays within the levels that draw.
inline tc_SectorMap tc_PortalLoop(int depth, int wallnum)
{
    using namespace tc_detail;
    tc_SectorMap m;
    for (int k = 0; k < depth; k++)
    {
        sectortype s{};
        s.wallptr = static_cast<std::int16_t>(2 * k);
        s.wallnum = static_cast<std::int16_t>(k + 1 < depth ? wallnum : 0);
        m.sectors.push_back(s);
        const auto colour = static_cast<std::uint8_t>(32 + k % 16);
        m.walls.push_back(point(WIDE, STEP, 2 * k + 1, colour)); // the front wall
        m.walls.push_back(point(-WIDE, STEP, 2 * k, colour));    // the back wall
        if (k + 1 < depth)
        {
            m.walls[static_cast<std::size_t>(2 * k)].nextsector = static_cast<std::int16_t>(k + 1);
            m.walls[static_cast<std::size_t>(2 * k)].nextwall =
                static_cast<std::int16_t>(2 * k + 3);
        }
        if (k > 0)
        {
            m.walls[static_cast<std::size_t>(2 * k + 1)].nextsector =
                static_cast<std::int16_t>(k - 1);
            m.walls[static_cast<std::size_t>(2 * k + 1)].nextwall =
                static_cast<std::int16_t>(2 * k - 2);
        }
    }
    return m;
}

// One sector going round a loop of two walls behind the viewer `wallnum`
// times: each wall is turned, projected and clipped at both ends, and none
// is drawn (a walk that draws nothing).
inline tc_SectorMap tc_HiddenLoop(int wallnum)
{
    using namespace tc_detail;
    tc_SectorMap m;
    sectortype s{};
    s.wallnum = static_cast<std::int16_t>(wallnum);
    m.sectors.push_back(s);
    m.walls.push_back(point(-WIDE, -STEP, 1, 40));
    m.walls.push_back(point(WIDE, -STEP, 0, 40));
    return m;
}

namespace tc_detail
{
// Adds `depth` sectors stacked on the segment from a to b (a loop of two
// walls each, the front one a portal into the next, the last one solid),
// entered from wall `from` of sector `fromsect`, whose segment runs from a
// to b: a corridor that nests `depth` levels deeper wherever it is seen.
inline void stack(tc_SectorMap& m, std::int32_t ax, std::int32_t ay, std::int32_t bx,
                  std::int32_t by, int depth, int from, int fromsect)
{
    for (int k = 0; k < depth; k++)
    {
        const auto first = static_cast<int>(m.walls.size());
        const auto sect = static_cast<int>(m.sectors.size());
        sectortype s{};
        s.wallptr = static_cast<std::int16_t>(first);
        s.wallnum = 2;
        m.sectors.push_back(s);
        const auto colour = static_cast<std::uint8_t>(32 + k % 16);
        m.walls.push_back(point(ax, ay, first + 1, colour)); // on, a portal deeper
        m.walls.push_back(point(bx, by, first, colour));     // back, the way in
        // The way in: the wall it is entered through runs a to b; its twin
        // here runs b to a.
        m.walls[static_cast<std::size_t>(from)].nextsector = static_cast<std::int16_t>(sect);
        m.walls[static_cast<std::size_t>(from)].nextwall = static_cast<std::int16_t>(first + 1);
        m.walls[static_cast<std::size_t>(first + 1)].nextsector =
            static_cast<std::int16_t>(fromsect);
        m.walls[static_cast<std::size_t>(first + 1)].nextwall = static_cast<std::int16_t>(from);
        from = first;
        fromsect = sect;
    }
}
} // namespace tc_detail

// A ring of portals round the start sector: a regular polygon of `sides`
// walls round the viewer, each a portal into a corridor of 20 sectors, so
// that every portal in view nests past the guard's 20 levels and prompts.
// The start sector counts `laps` times its walls: its walk goes round them
// again and again, and prompts at every portal in view each time (some
// thousands of prompts a frame for a few hundred laps).
inline tc_SectorMap tc_PortalRing(int sides, int laps)
{
    using namespace tc_detail;
    tc_SectorMap m;
    sectortype s{};
    s.wallnum = static_cast<std::int16_t>(sides * laps);
    m.sectors.push_back(s);
    constexpr double R = 2048.0;
    std::vector<std::int32_t> xs, ys;
    for (int k = 0; k < sides; k++)
    {
        const double a = 2.0 * 3.14159265358979 * k / sides;
        xs.push_back(static_cast<std::int32_t>(R * std::cos(a)));
        ys.push_back(static_cast<std::int32_t>(R * std::sin(a)));
        m.walls.push_back(point(xs.back(), ys.back(), (k + 1) % sides, 40));
    }
    for (int k = 0; k < sides; k++)
    {
        const auto j = static_cast<std::size_t>((k + 1) % sides);
        stack(m, xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)], xs[j], ys[j],
              MAXDEPTH, k, 0);
    }
    return m;
}

// Sectors inside sectors `depth` deep: nested squares round the viewer, each
// ring between two squares one sector whose single loop goes round its outer
// square, in along a cut to the inner square, round that the other way and
// out again. The wall ahead of each square is a portal into the ring round
// it (the outermost one is solid); the innermost square, the start, counts
// `laps` times its four walls, so its walk looks through the portal ahead
// again and again, `depth` sectors deep each time.
inline tc_SectorMap tc_NestedRooms(int depth, int laps)
{
    using namespace tc_detail;
    tc_SectorMap m;
    auto half = [](int k) { return static_cast<std::int32_t>(256 * (k + 1)); };
    for (int k = 0; k <= depth; k++)
    {
        const auto first = static_cast<int>(m.walls.size());
        sectortype s{};
        s.wallptr = static_cast<std::int16_t>(first);
        s.wallnum = static_cast<std::int16_t>(k == 0 ? 4 * laps : 10);
        m.sectors.push_back(s);
        const std::int32_t h = half(k);
        const auto colour = static_cast<std::uint8_t>(32 + k % 16);
        // The outer square, counter-clockwise from its lower right corner;
        // wall first+1 is the one ahead (along +y).
        m.walls.push_back(point(h, -h, first + 1, colour));
        m.walls.push_back(point(h, h, first + 2, colour));
        m.walls.push_back(point(-h, h, first + 3, colour));
        m.walls.push_back(point(-h, -h, k == 0 ? first : first + 4, colour));
        if (k > 0)
        {
            // Back to the corner, in along the cut, round the inner square
            // clockwise, out along the cut.
            const std::int32_t i = half(k - 1);
            m.walls.push_back(point(h, -h, first + 5, colour));
            m.walls.push_back(point(i, -i, first + 6, colour));
            m.walls.push_back(point(-i, -i, first + 7, colour));
            m.walls.push_back(point(-i, i, first + 8, colour)); // the inner wall ahead
            m.walls.push_back(point(i, i, first + 9, colour));
            m.walls.push_back(point(i, -i, first, colour));
            // The inner wall ahead is the portal ahead of the square inside,
            // run the other way.
            const int inner = first + 7;
            const int ahead =
                static_cast<int>(m.sectors[static_cast<std::size_t>(k - 1)].wallptr) + 1;
            m.walls[static_cast<std::size_t>(inner)].nextsector = static_cast<std::int16_t>(k - 1);
            m.walls[static_cast<std::size_t>(inner)].nextwall = static_cast<std::int16_t>(ahead);
            m.walls[static_cast<std::size_t>(ahead)].nextsector = static_cast<std::int16_t>(k);
            m.walls[static_cast<std::size_t>(ahead)].nextwall = static_cast<std::int16_t>(inner);
        }
    }
    return m;
}

// The crafted shapes by name, each made at a count n from 1 to `most`: the
// walls counted on each sector of the loops, the row and the stack, the laps
// of the ring and of the nested rooms' start.
struct tc_Shape
{
    const char* name;
    int most;
    tc_SectorMap (*make)(int n);
};

inline const std::vector<tc_Shape>& tc_Shapes()
{
    static const std::vector<tc_Shape> shapes = {
        {"loop2", 32767, [](int n) { return tc_OverlongLoop(2, n); }},
        {"loop3", 32767, [](int n) { return tc_OverlongLoop(3, n); }},
        {"loop4", 32767, [](int n) { return tc_OverlongLoop(4, n); }},
        {"row19", 32767, [](int n) { return tc_PortalRow(19, n); }},
        {"portalloop", 32767, [](int n) { return tc_PortalLoop(20, n); }},
        {"hidden", 32767, [](int n) { return tc_HiddenLoop(n); }},
        {"ring", 2047, [](int n) { return tc_PortalRing(16, n); }},
        {"nested", 8191, [](int n) { return tc_NestedRooms(20, n); }},
    };
    return shapes;
}

// Loads the bytes of a map file into the viewer (through a scratch file).
inline bool tc_LoadMapBytes(const std::vector<std::uint8_t>& b)
{
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("tilecast-sectormap-" + std::to_string(::getpid()) + ".map");
    std::FILE* f = std::fopen(p.c_str(), "wb");
    const bool written = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (f)
    {
        std::fclose(f);
    }
    const bool loaded = written && q_LoadMap(p.c_str());
    std::filesystem::remove(p);
    return loaded;
}

// Loads `m` into the viewer as its map file.
inline bool tc_LoadSectorMap(const tc_SectorMap& m)
{
    return tc_LoadMapBytes(m.bytes());
}
