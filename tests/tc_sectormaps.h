// Test and benchmark helper: sector maps made to cost the portal caster as
// much as a map of their size can, for the frame budget's tests, the
// instruction counts and the fuzzer's seeds. The viewer stands at the origin
// looking along +y (screen right is +x) with heading 0; every wall across
// the view reaches far past both screen edges and is close enough to fill
// every column from top to bottom.
#pragma once

#include "sectorview/mapfile.h"
#include "sectorview/quarvel.h"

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
