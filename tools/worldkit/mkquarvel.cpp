// mkquarvel: turns the readable sector plan data/quarvel.txt into the
// version-7 MAP file "QUARVEL.MAP" the sector viewer reads. Portals are found
// by the tool: an edge of one sector that another sector has run the other
// way becomes a portal on both sides. The plan is checked so that the viewer
// can draw it: closed convex loops wound the way the caster draws them from
// inside, no edge half-shared, the viewer's start inside its sector.
//
// usage: mkquarvel PLAN OUTPUT (tools/mkquarvel_main.cpp); tilecast-world
// compiles a world's sector plan with the same code.

#include "tools/worldkit/mkquarvel.h"

#include "sectorview/mapfile.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Eye at z 0, floor and ceiling where the viewer's walls end: its half-height
// is 80536/depth rows against 196/depth columns per unit, so a wall stands
// 80536/196 = 411 units above and below the eye; z counts 16 to a unit.
constexpr std::int32_t FLOORZ = 411 * 16;
constexpr std::int32_t CEILINGZ = -411 * 16;

// What the viewer's map holds at most (walls: with tilecast --max-walls 8192;
// the plan's own limit, 1024 unless its sectors line says more, is checked
// once the plan is read).
constexpr std::size_t MAX_SECTORS = 1024;
constexpr std::size_t MAX_WALLS = 8192;

struct Point
{
    std::int32_t x, y;
    int colour;
};

struct Sector
{
    std::string name;
    std::vector<Point> pts;
    int line;
};

struct Wall
{
    std::int32_t x, y;
    int point2, nextwall, nextsector, pal;
};

struct Plan
{
    std::int32_t vx = 0, vy = 0;
    int vang = 0, vsect = 0;
    bool haveview = false;
    int viewline = 0;
    std::vector<Sector> sectors;
};

// The reason the plan was refused, for mkquarvel_Compile's caller.
std::string failure;

bool fail(const std::string& what)
{
    failure = what;
    return false;
}

bool readplan(const char* path, Plan& plan)
{
    std::ifstream in(path);
    if (!in)
    {
        return fail(std::string("cannot open ") + path);
    }
    std::string text;
    int n = 0;
    Sector* cur = nullptr;
    std::size_t points = 0;
    while (std::getline(in, text))
    {
        n++;
        std::size_t hash = text.find('#');
        if (hash != std::string::npos)
        {
            text.resize(hash);
        }
        std::istringstream ls(text);
        std::string word;
        if (!(ls >> word))
        {
            continue;
        }
        std::string where = std::string(path) + ":" + std::to_string(n) + ": ";
        if (word == "view")
        {
            if (!(ls >> plan.vx >> plan.vy >> plan.vang >> plan.vsect))
            {
                return fail(where + "view X Y ANGLE SECTOR");
            }
            plan.haveview = true;
            plan.viewline = n;
        }
        else if (word == "sector")
        {
            // Refused as soon as the plan passes what a map can hold, so
            // that a huge plan is not read whole first.
            if (plan.sectors.size() == MAX_SECTORS)
            {
                return fail("a plan needs 1..1024 sectors");
            }
            plan.sectors.push_back(Sector{});
            cur = &plan.sectors.back();
            ls >> cur->name;
            cur->name = mkquarvel_Shown(cur->name);
            cur->line = n;
        }
        else
        {
            Point p{};
            std::istringstream ps(text);
            if (!cur || !(ps >> p.x >> p.y >> p.colour) || p.colour < 0 || p.colour > 255)
            {
                return fail(where + "expected X Y COLOUR (0..255) inside a sector");
            }
            if (++points > MAX_WALLS)
            {
                return fail("more than 8192 walls");
            }
            cur->pts.push_back(p);
        }
    }
    if (!plan.haveview)
    {
        return fail("the plan has no view line");
    }
    return true;
}

// Coordinates are any 32-bit values: their differences take 33 bits and
// the products of two 66, so the geometry is exact in 128 bits.
using Wide = __int128;

Wide cross(const Point& a, const Point& b, const Point& c)
{
    return Wide{std::int64_t{b.x} - a.x} * (std::int64_t{c.y} - a.y) -
           Wide{std::int64_t{b.y} - a.y} * (std::int64_t{c.x} - a.x);
}

// Edge p->q of sector s and edge a->b of another sector lie on one line and
// share more than a point.
bool overlaps(const Point& p, const Point& q, const Point& a, const Point& b)
{
    if (cross(p, q, a) != 0 || cross(p, q, b) != 0)
    {
        return false;
    }
    // Project on the edge's direction.
    auto along = [&](const Point& r)
    {
        return Wide{std::int64_t{r.x} - p.x} * (std::int64_t{q.x} - p.x) +
               Wide{std::int64_t{r.y} - p.y} * (std::int64_t{q.y} - p.y);
    };
    Wide len = along(q);
    Wide s0 = along(a), s1 = along(b);
    if (s0 > s1)
    {
        std::swap(s0, s1);
    }
    return s1 > 0 && s0 < len;
}

bool build(const Plan& plan, int maxWalls, std::vector<Wall>& walls, std::vector<int>& first)
{
    if (plan.sectors.empty() || plan.sectors.size() > MAX_SECTORS)
    {
        return fail("a plan needs 1..1024 sectors");
    }
    for (const Sector& s : plan.sectors)
    {
        std::string where = "sector " + s.name + " (line " + std::to_string(s.line) + "): ";
        std::size_t n = s.pts.size();
        if (n < 3)
        {
            return fail(where + "fewer than 3 points");
        }
        Wide area = 0;
        for (std::size_t i = 0; i < n; i++)
        {
            const Point& a = s.pts[i];
            const Point& b = s.pts[(i + 1) % n];
            area += Wide{a.x} * b.y - Wide{b.x} * a.y;
            if (a.x == b.x && a.y == b.y)
            {
                return fail(where + "repeated point " + std::to_string(i));
            }
        }
        // The caster draws a wall whose end 2 lies left of end 1, so seen from
        // inside the loop turns counter-clockwise (x right, y up). Told before
        // convexity: a clockwise loop turns the wrong way at every point.
        if (area == 0)
        {
            return fail(where + "has no area: its points lie on one line");
        }
        if (area < 0)
        {
            return fail(where + "wound clockwise; list the points counter-clockwise, as seen "
                                "from above (x to the right, y up the page)");
        }
        for (std::size_t i = 0; i < n; i++)
        {
            if (cross(s.pts[i], s.pts[(i + 1) % n], s.pts[(i + 2) % n]) < 0)
            {
                return fail(where + "not convex at point " + std::to_string((i + 1) % n));
            }
        }
        first.push_back(static_cast<int>(walls.size()));
        for (std::size_t i = 0; i < n; i++)
        {
            int w = static_cast<int>(walls.size());
            walls.push_back(Wall{s.pts[i].x, s.pts[i].y, i + 1 < n ? w + 1 : first.back(), -1, -1,
                                 s.pts[i].colour});
        }
    }
    first.push_back(static_cast<int>(walls.size()));
    if (walls.size() > static_cast<std::size_t>(maxWalls))
    {
        return fail(std::to_string(walls.size()) + " walls, more than " + std::to_string(maxWalls) +
                    (maxWalls < 8192 ? " (the sectors line's max-walls N allows up to 8192)" : ""));
    }

    // Portals: the same segment run the other way by another sector.
    const int ns = static_cast<int>(plan.sectors.size());
    for (int s = 0; s < ns; s++)
    {
        for (int w = first[s]; w < first[s + 1]; w++)
        {
            const Wall& a = walls[w];
            const Wall& a2 = walls[a.point2];
            for (int t = 0; t < ns; t++)
            {
                for (int v = first[t]; v < first[t + 1]; v++)
                {
                    if (t == s)
                    {
                        continue;
                    }
                    const Wall& b = walls[v];
                    const Wall& b2 = walls[b.point2];
                    if (b.x == a2.x && b.y == a2.y && b2.x == a.x && b2.y == a.y)
                    {
                        walls[w].nextwall = v;
                        walls[w].nextsector = t;
                        walls[w].pal = 0;
                    }
                    else if (overlaps({a.x, a.y, 0}, {a2.x, a2.y, 0}, {b.x, b.y, 0},
                                      {b2.x, b2.y, 0}))
                    {
                        return fail("sector " + plan.sectors[s].name + " wall " +
                                    std::to_string(w - first[s]) + " half-shares an edge with " +
                                    plan.sectors[t].name + "; split both at the same points");
                    }
                }
            }
        }
    }

    if (plan.vsect < 0 || plan.vsect >= ns)
    {
        return fail("the view sector is not in the plan");
    }
    // The file holds the view moved back by the viewer's start adjustment,
    // which must stay a 32-bit position.
    if (std::int64_t{plan.vx} + QMAP_STARTBACKX > INT32_MAX ||
        std::int64_t{plan.vy} + QMAP_STARTBACKY > INT32_MAX)
    {
        return fail("line " + std::to_string(plan.viewline) +
                    ": the view point is too near the "
                    "edge of the 32-bit range: the file keeps it " +
                    std::to_string(QMAP_STARTBACKX) + " and " + std::to_string(QMAP_STARTBACKY) +
                    " units further, which must stay below 2147483648");
    }
    const Sector& vs = plan.sectors[plan.vsect];
    Point v{plan.vx, plan.vy, 0};
    for (std::size_t i = 0; i < vs.pts.size(); i++)
    {
        if (cross(vs.pts[i], vs.pts[(i + 1) % vs.pts.size()], v) <= 0)
        {
            return fail("the view point is not inside sector " + vs.name);
        }
    }
    return true;
}

// The file: the plan gives where the first frame is seen from, so the header
// holds that view with the viewer's start adjustment undone.
std::vector<std::uint8_t> encode(const Plan& plan, const std::vector<Wall>& walls,
                                 const std::vector<int>& first)
{
    const int ns = static_cast<int>(plan.sectors.size());
    std::vector<sectortype> sectors(static_cast<std::size_t>(ns));
    for (int s = 0; s < ns; s++)
    {
        sectortype& r = sectors[static_cast<std::size_t>(s)];
        r = sectortype{};
        r.wallptr = static_cast<std::int16_t>(first[s]);
        r.wallnum = static_cast<std::int16_t>(first[s + 1] - first[s]);
        r.ceilingz = CEILINGZ;
        r.floorz = FLOORZ;
        r.extra = -1; // none
    }
    std::vector<walltype> records;
    for (const Wall& w : walls)
    {
        walltype r{};
        r.x = w.x;
        r.y = w.y;
        r.point2 = static_cast<std::int16_t>(w.point2);
        r.nextwall = static_cast<std::int16_t>(w.nextwall);
        r.nextsector = static_cast<std::int16_t>(w.nextsector);
        r.pal = static_cast<std::uint8_t>(w.pal);
        r.xrepeat = 8;
        r.yrepeat = 8;
        r.extra = -1; // none
        records.push_back(r);
    }
    // The file keeps its heading in 0..2047: the first frame is then seen at
    // the plan's heading or a whole turn (2048) past it. The plan's heading
    // is reduced first, so that any int is taken without overflow.
    const int turns = static_cast<int>((std::int64_t{plan.vang} % 2048 + 2048) % 2048);
    q_MapStart start = q_StartForView(plan.vx, plan.vy, turns, plan.vsect);
    start.ang = static_cast<std::int16_t>((start.ang % 2048 + 2048) % 2048);
    return q_EncodeMap(start, sectors, records);
}
} // namespace

bool mkquarvel_Compile(const std::string& planPath, std::vector<std::uint8_t>& bytes,
                       std::string& summary, std::string& error, int maxWalls, int* count)
{
    Plan plan;
    std::vector<Wall> walls;
    std::vector<int> first;
    failure.clear();
    if (!readplan(planPath.c_str(), plan) || !build(plan, maxWalls, walls, first))
    {
        error = failure;
        return false;
    }
    bytes = encode(plan, walls, first);
    summary = std::to_string(plan.sectors.size()) + " sectors, " + std::to_string(walls.size()) +
              " walls";
    if (count)
    {
        *count = static_cast<int>(walls.size());
    }
    return true;
}

std::string mkquarvel_Shown(const std::string& word)
{
    constexpr std::size_t MAX_SHOWN = 32;
    std::string s;
    for (std::size_t i = 0; i < word.size() && i < MAX_SHOWN; i++)
    {
        auto c = static_cast<unsigned char>(word[i]);
        if (c > ' ' && c <= '~')
        {
            s += static_cast<char>(c);
        }
        else
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    return word.size() > MAX_SHOWN ? s + "..." : s;
}
