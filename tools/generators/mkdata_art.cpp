// Procedural art for the default world. Every picture is drawn in ramp and
// shade terms: the renderer darkens a texel by moving it down its ramp, so
// textures sit mostly in shades 6..13, leaving room to fade with distance.
// All pictures tile across 64-texel cell faces (and floors in both axes).

#include "tools/generators/mkdata_art.h"

#include "app/mi_iface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mkdata
{
namespace
{
// Ramp numbers: what each group of 16 colours is for.
enum Ramp
{
    GREY = 0,  // neutral grey, shade 15 white (the key colour)
    STONE = 1, // cool blue-grey stone
    BRICK = 2, // brick red
    CLAY = 3,  // orange terracotta
    WOOD = 4,  // dark wood brown
    OAK = 5,   // light wood, tan
    MOSS = 6,  // olive green
    LEAF = 7,  // leaf green
    GOLD = 8,  // gold; 142 (shade 14) is the map view's marker colour
    STEEL = 9, // steel blue
    SKY = 10,  // light blue
    VIOLET = 11,
    TEAL = 12,
    SAND = 13, // warm beige stone
    RUST = 14, // rusty iron, copper
    SKIN = 15
};

struct Rgb
{
    double r, g, b;
};

// A ramp runs from `dark` at shade 0 through `knee` at shade 11 to `light` at
// shade 15; each component must not fall along the way, so brightness never
// drops as the shade grows.
struct RampDef
{
    Rgb dark, knee, light;
};

const RampDef ramps[16] = {
    {{0, 0, 0}, {187, 187, 187}, {255, 255, 255}},  // GREY (even steps, see below)
    {{6, 7, 10}, {140, 146, 158}, {214, 220, 232}}, // STONE
    {{12, 3, 2}, {170, 62, 44}, {236, 140, 110}},   // BRICK
    {{12, 5, 1}, {200, 110, 50}, {250, 190, 120}},  // CLAY
    {{8, 4, 2}, {122, 76, 42}, {194, 144, 94}},     // WOOD
    {{12, 8, 4}, {190, 145, 90}, {245, 215, 160}},  // OAK
    {{4, 6, 2}, {100, 122, 50}, {182, 202, 112}},   // MOSS
    {{2, 8, 3}, {62, 150, 60}, {152, 232, 122}},    // LEAF
    {{12, 8, 0}, {224, 172, 40}, {255, 244, 140}},  // GOLD
    {{4, 6, 10}, {102, 122, 152}, {192, 212, 236}}, // STEEL
    {{4, 8, 14}, {110, 160, 220}, {204, 232, 255}}, // SKY
    {{8, 2, 12}, {124, 52, 152}, {212, 152, 236}},  // VIOLET
    {{2, 8, 8}, {40, 140, 140}, {142, 226, 216}},   // TEAL
    {{10, 8, 5}, {176, 160, 130}, {242, 232, 206}}, // SAND
    {{8, 4, 3}, {132, 80, 56}, {212, 162, 122}},    // RUST
    {{12, 6, 4}, {216, 150, 110}, {255, 216, 182}}, // SKIN
};

int widen(double v)
{
    // Keep 6 bits (what the display takes) and store them widened to 8.
    int six = static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0) / 255.0 * 63.0));
    return (six << 2) | (six >> 4);
}

// xorshift32: small, fast and the same on every machine, so the pictures are
// the same from one build to the next.
struct Rng
{
    std::uint32_t s;
    explicit Rng(std::uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    std::uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // An int in lo..hi, both included.
    int range(int lo, int hi)
    {
        return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1));
    }
    double unit()
    {
        return (next() >> 8) / 16777216.0;
    }
};

// Smooth value noise that repeats every 64 texels in both directions, so
// tiled faces and floors show no seams.
class Noise
{
  public:
    Noise(std::uint32_t seed, int cells) : n(cells), v(static_cast<std::size_t>(cells * cells))
    {
        Rng rng(seed);
        for (double& e : v)
        {
            e = rng.unit();
        }
    }
    // 0..1 at texel (x, y).
    double at(double x, double y) const
    {
        double cell = static_cast<double>(TEXTURE_SIDE) / n;
        double fx = x / cell;
        double fy = y / cell;
        double ix = std::floor(fx);
        double iy = std::floor(fy);
        double tx = smooth(fx - ix);
        double ty = smooth(fy - iy);
        int x0 = wrap(static_cast<int>(ix));
        int y0 = wrap(static_cast<int>(iy));
        int x1 = wrap(x0 + 1);
        int y1 = wrap(y0 + 1);
        double a = lerp(get(x0, y0), get(x1, y0), tx);
        double b = lerp(get(x0, y1), get(x1, y1), tx);
        return lerp(a, b, ty);
    }

  private:
    int n;
    std::vector<double> v;
    static double smooth(double t)
    {
        return t * t * (3 - 2 * t);
    }
    static double lerp(double a, double b, double t)
    {
        return a + (b - a) * t;
    }
    int wrap(int i) const
    {
        return ((i % n) + n) % n;
    }
    double get(int x, int y) const
    {
        return v[static_cast<std::size_t>(y * n + x)];
    }
};

// A 64x64 picture addressed by ramp and shade; coordinates wrap around so
// shapes drawn across an edge come back on the other side (tiling).
class Canvas
{
  public:
    Texture t{};

    void put(int x, int y, int ramp, int shade)
    {
        shade = std::clamp(shade, 0, 15);
        if (ramp == GREY && shade == 15)
        {
            shade = 14; // 15 is the key colour: never an opaque texel
        }
        t[index(x, y)] = static_cast<std::uint8_t>(ramp * 16 + shade);
    }
    void put(int x, int y, int ramp, double shade)
    {
        put(x, y, ramp, static_cast<int>(std::lround(shade)));
    }
    void hole(int x, int y)
    {
        t[index(x, y)] = TEXTURE_KEY;
    }
    bool isHole(int x, int y) const
    {
        return t[index(x, y)] == TEXTURE_KEY;
    }
    int ramp(int x, int y) const
    {
        return t[index(x, y)] >> 4;
    }
    int shade(int x, int y) const
    {
        return t[index(x, y)] & 15;
    }
    // Move an opaque texel `d` shades up (d > 0) or down its ramp.
    void lift(int x, int y, int d)
    {
        if (!isHole(x, y))
        {
            put(x, y, ramp(x, y), shade(x, y) + d);
        }
    }

  private:
    static std::size_t index(int x, int y)
    {
        x = ((x % TEXTURE_SIDE) + TEXTURE_SIDE) % TEXTURE_SIDE;
        y = ((y % TEXTURE_SIDE) + TEXTURE_SIDE) % TEXTURE_SIDE;
        return static_cast<std::size_t>(y * TEXTURE_SIDE + x);
    }
};

// --- slot 1, "wall10.pcx": red brick, 8 courses of 16x8 bricks in bond.
Texture brick()
{
    Canvas c;
    Rng rng(101);
    Noise grain(102, 16);
    for (int course = 0; course < 8; ++course)
    {
        int offset = (course % 2) ? 8 : 0;
        for (int b = 0; b < 4; ++b)
        {
            int ramp = BRICK;
            int roll = rng.range(0, 9);
            if (roll == 0)
            {
                ramp = CLAY;
            }
            else if (roll == 1)
            {
                ramp = RUST;
            }
            int tone = 10 + rng.range(-1, 1);
            int x0 = b * 16 + offset;
            for (int y = course * 8; y < course * 8 + 8; ++y)
            {
                for (int x = x0; x < x0 + 16; ++x)
                {
                    int ly = y - course * 8;
                    int lx = x - x0;
                    if (ly == 7 || lx == 15)
                    {
                        // Mortar, recessed, a little darker under the brick above.
                        c.put(x, y, SAND,
                              7 + (grain.at(x, y) > 0.6 ? 1 : 0) - (ly == 7 && lx < 15 ? 0 : 1));
                        continue;
                    }
                    double s = tone + (grain.at(x * 2.0, y * 2.0) - 0.5) * 2.4;
                    if (ly == 0)
                    {
                        s += 1.2; // top edge catches the light
                    }
                    if (ly == 6 || lx == 14)
                    {
                        s -= 1.5; // shadow above the mortar
                    }
                    if (rng.range(0, 40) == 0)
                    {
                        s -= 2.5; // chips and pits
                    }
                    c.put(x, y, ramp, s);
                }
            }
        }
    }
    return c.t;
}

// --- slot 2, "wall11.pcx": grey ashlar, four courses of bevelled blocks.
Texture stone()
{
    Canvas c;
    Rng rng(201);
    Noise grain(202, 8);
    Noise fine(203, 32);
    struct Course
    {
        int offset;
        int widths[3];
    };
    const Course courses[4] = {
        {0, {24, 20, 20}}, {12, {20, 24, 20}}, {4, {16, 28, 20}}, {20, {24, 16, 24}}};
    for (int k = 0; k < 4; ++k)
    {
        int x0 = courses[k].offset;
        for (int w : courses[k].widths)
        {
            int ramp = rng.range(0, 4) == 0 ? SAND : STONE;
            double tone = 9.5 + rng.range(-1, 1) * 0.8;
            for (int ly = 0; ly < 16; ++ly)
            {
                for (int lx = 0; lx < w; ++lx)
                {
                    int x = x0 + lx;
                    int y = k * 16 + ly;
                    if (lx == w - 1 || ly == 15)
                    {
                        c.put(x, y, STONE, 3);
                        continue;
                    }
                    double s = tone + (grain.at(x, y) - 0.5) * 2.0 + (fine.at(x, y) - 0.5) * 1.6;
                    if (lx == 0 || ly == 0)
                    {
                        s += 2; // bevel: lit top and left
                    }
                    else if (lx == w - 2 || ly == 14)
                    {
                        s -= 2.5; // bevel: shaded bottom and right
                    }
                    c.put(x, y, ramp, s);
                }
            }
            x0 += w;
        }
    }
    return c.t;
}

// --- slot 3, "wall15.pcx": wooden planks, upright on walls, floorboards below.
Texture planks()
{
    Canvas c;
    Rng rng(301);
    Noise wobble(302, 8);
    for (int p = 0; p < 8; ++p)
    {
        int ramp = rng.range(0, 2) == 0 ? OAK : WOOD;
        double tone = (ramp == OAK ? 8.5 : 10.0) + rng.range(-1, 1) * 0.7;
        double phase = rng.unit() * 6.28;
        int split = rng.range(8, 56); // where one board ends and the next begins
        int knotY = rng.range(0, 63);
        bool knot = rng.range(0, 2) == 0;
        for (int y = 0; y < TEXTURE_SIDE; ++y)
        {
            for (int lx = 0; lx < 8; ++lx)
            {
                int x = p * 8 + lx;
                if (lx == 7)
                {
                    c.put(x, y, WOOD, 2);
                    continue;
                }
                if (y == split)
                {
                    c.put(x, y, WOOD, 3);
                    continue;
                }
                double w = wobble.at(x, y) * 3.0;
                double s = tone + 1.2 * std::sin(lx * 1.9 + phase + w);
                if (lx == 0)
                {
                    s += 1;
                }
                if (lx == 6)
                {
                    s -= 1.5;
                }
                if (knot)
                {
                    double dx = (lx - 3.0) / 2.2;
                    double dy = (y - knotY) / 3.5;
                    double d = dx * dx + dy * dy;
                    if (d < 1.0)
                    {
                        s -= 3.0 * (1.0 - d) + 1;
                    }
                }
                c.put(x, y, ramp, s);
            }
        }
        // Nails near the board joint.
        for (int ny : {split - 3, split + 3})
        {
            c.put(p * 8 + 1, ny, RUST, 4);
            c.put(p * 8 + 5, ny, RUST, 4);
        }
    }
    return c.t;
}

// --- slot 4, "wall14.pcx": riveted steel panels, one with a vent.
Texture metal()
{
    Canvas c;
    Rng rng(401);
    Noise streak(402, 32);
    for (int py = 0; py < 2; ++py)
    {
        for (int px = 0; px < 2; ++px)
        {
            double tone = 9 + rng.range(-1, 1) * 0.5;
            for (int ly = 0; ly < 32; ++ly)
            {
                double rowStreak = (rng.unit() - 0.5) * 1.2; // brushed finish
                for (int lx = 0; lx < 32; ++lx)
                {
                    int x = px * 32 + lx;
                    int y = py * 32 + ly;
                    double s = tone + rowStreak + (streak.at(x * 0.25, y * 4.0) - 0.5) * 1.5;
                    if (lx == 31 || ly == 31)
                    {
                        s = 2; // seam
                    }
                    else if (lx <= 1 || ly <= 1)
                    {
                        s = 12.5;
                    }
                    else if (lx >= 29 || ly >= 29)
                    {
                        s = 5;
                    }
                    c.put(x, y, STEEL, s);
                }
            }
            for (int ry : {5, 25})
            {
                for (int rx : {5, 25})
                {
                    int x = px * 32 + rx;
                    int y = py * 32 + ry;
                    c.put(x, y, STEEL, 13);
                    c.put(x + 1, y, STEEL, 11);
                    c.put(x, y + 1, STEEL, 11);
                    c.put(x + 1, y + 1, STEEL, 6);
                    c.put(x + 2, y + 1, STEEL, 4);
                    c.put(x + 1, y + 2, STEEL, 4);
                    c.put(x + 2, y + 2, STEEL, 4);
                }
            }
        }
    }
    // Vent slots in the lower right panel.
    for (int k = 0; k < 5; ++k)
    {
        int y = 40 + k * 4;
        for (int x = 40; x < 56; ++x)
        {
            c.put(x, y, STEEL, 1);
            c.put(x, y + 1, STEEL, 3);
            c.put(x, y + 2, STEEL, 12);
        }
    }
    return c.t;
}

// --- slot 5, "wall18.pcx" (see-through): an iron grate. Holes are colour 15.
// Used overhead as well, where the holes read as the panes of a glass roof.
Texture grate()
{
    Canvas c;
    Rng rng(501);
    for (int y = 0; y < TEXTURE_SIDE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIDE; ++x)
        {
            c.hole(x, y);
        }
    }
    auto iron = [&](int x, int y, double s)
    {
        // Mostly dark steel, with flecks of rust.
        int ramp = rng.range(0, 6) == 0 ? RUST : STEEL;
        c.put(x, y, ramp, s + (rng.unit() - 0.5));
    };
    // Rails: a frame top and bottom and one across the middle, lit from above.
    const int rails[3][2] = {{0, 4}, {30, 33}, {59, 63}};
    for (const auto& r : rails)
    {
        for (int y = r[0]; y <= r[1]; ++y)
        {
            double s = y == r[0] ? 12 : (y == r[1] ? 5 : 9);
            for (int x = 0; x < TEXTURE_SIDE; ++x)
            {
                iron(x, y, s);
            }
        }
    }
    // Upright bars, round: bright down the middle, dark on the right.
    for (int b = 0; b < 8; ++b)
    {
        int x0 = b * 8 + 2;
        bool post = b == 0; // a heavier post where two cells meet
        int w = post ? 5 : 3;
        if (post)
        {
            x0 = -2;
        }
        for (int y = 0; y < TEXTURE_SIDE; ++y)
        {
            for (int k = 0; k < w; ++k)
            {
                double s = 7 + 4.5 * std::sin((k + 0.5) / w * 3.14159) - (k == w - 1 ? 2 : 0);
                iron(x0 + k, y, s);
            }
        }
        // Rivets where the bars cross the rails.
        for (int ry : {2, 31, 61})
        {
            c.put(x0 + w / 2, ry, STEEL, 13);
            c.put(x0 + w / 2 + 1, ry + 1, STEEL, 4);
        }
    }
    // Spear points on the bars just under the top rail.
    for (int b = 1; b < 8; ++b)
    {
        int x = b * 8 + 3;
        c.put(x - 1, 5, STEEL, 9);
        c.put(x, 5, STEEL, 11);
        c.put(x + 1, 5, STEEL, 7);
        c.put(x, 6, STEEL, 10);
    }
    return c.t;
}

// --- slot 6, "wall17.pcx" (see-through): an arched leaded window set in
// sandstone. The panes are holes (colour 15); the lead lattice stays.
Texture window()
{
    Canvas c;
    Rng rng(601);
    Noise grain(602, 16);
    // Sandstone surround in blocks of 16 x 8.
    for (int y = 0; y < TEXTURE_SIDE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIDE; ++x)
        {
            int course = y / 8;
            int lx = (x + (course % 2) * 8) % 16;
            int ly = y % 8;
            double s = 9.5 + (grain.at(x, y) - 0.5) * 2.5;
            if (lx == 15 || ly == 7)
            {
                s = 5;
            }
            else if (ly == 0)
            {
                s += 1.5;
            }
            c.put(x, y, SAND, s);
        }
    }
    const double cx = 31.5;
    const double cy = 28;
    const double radius = 18;
    auto inside = [&](int x, int y, double grow)
    {
        if (y < 12 - grow || y > 53 + grow)
        {
            return false;
        }
        if (y >= cy)
        {
            return x >= 14 - grow && x <= 49 + grow;
        }
        double dx = x - cx;
        double dy = y - cy;
        return std::sqrt(dx * dx + dy * dy) <= radius + grow;
    };
    for (int y = 0; y < TEXTURE_SIDE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIDE; ++x)
        {
            if (inside(x, y, 0))
            {
                // Diamond lead lattice between the panes, a mullion and a transom.
                bool lead = ((x + y) % 9 == 0) || (((x - y) % 9 + 9) % 9 == 0);
                bool mullion = x >= 31 && x <= 32;
                bool transom = y == 34 || y == 35;
                if (mullion || transom)
                {
                    c.put(x, y, WOOD, x == 31 || y == 34 ? 9 : 6);
                }
                else if (lead)
                {
                    c.put(x, y, GREY, 5);
                }
                else
                {
                    c.hole(x, y);
                }
            }
            else if (inside(x, y, 2))
            {
                // Wooden frame round the opening.
                c.put(x, y, WOOD, 8 + (y < cy && x < cx ? 1 : 0));
            }
            else if (inside(x, y, 4))
            {
                // Dressed stone reveal, lighter than the wall.
                c.put(x, y, SAND, 11.5 + (grain.at(x * 2, y * 2) - 0.5));
            }
        }
    }
    // Keystone over the arch, and the sill below.
    for (int y = 4; y < 10; ++y)
    {
        for (int x = 28; x < 36; ++x)
        {
            c.put(x, y, SAND, (x == 28 || y == 4) ? 13 : (x == 35 || y == 9 ? 7 : 11));
        }
    }
    for (int y = 56; y < 60; ++y)
    {
        for (int x = 10; x < 54; ++x)
        {
            c.put(x, y, SAND, y == 56 ? 13 : (y == 59 ? 5 : 11));
        }
    }
    return c.t;
}

// --- slot 7, "wall16.pcx": glazed tiles, teal and cream in a checker.
Texture tiles()
{
    Canvas c;
    Rng rng(701);
    for (int ty = 0; ty < 4; ++ty)
    {
        for (int tx = 0; tx < 4; ++tx)
        {
            bool teal = (tx + ty) % 2 == 0;
            int ramp = teal ? TEAL : SAND;
            double tone = (teal ? 9.5 : 10.5) + rng.range(-1, 1) * 0.4;
            for (int ly = 0; ly < 16; ++ly)
            {
                for (int lx = 0; lx < 16; ++lx)
                {
                    int x = tx * 16 + lx;
                    int y = ty * 16 + ly;
                    if (lx == 15 || ly == 15)
                    {
                        c.put(x, y, GREY, 9); // grout
                        continue;
                    }
                    // Glaze: brighter towards the top left, a glint near the corner.
                    double s = tone + (14 - lx - ly) / 14.0 * 1.2;
                    if ((lx == 2 || lx == 3) && ly == 2)
                    {
                        s = 13.5;
                    }
                    if (lx == 2 && ly == 3)
                    {
                        s = 12.5;
                    }
                    if (lx == 14 || ly == 14)
                    {
                        s -= 1.5;
                    }
                    c.put(x, y, ramp, s);
                }
            }
        }
    }
    return c.t;
}

// --- slot 8, "wall12.pcx": a clipped hedge of overlapping leaves, with a
// few flowers; also the courtyard's grass and ground cover.
Texture hedge()
{
    Canvas c;
    Rng rng(801);
    for (int y = 0; y < TEXTURE_SIDE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIDE; ++x)
        {
            c.put(x, y, MOSS, 3 + rng.range(0, 1));
        }
    }
    for (int k = 0; k < 420; ++k)
    {
        int cx = rng.range(0, 63);
        int cy = rng.range(0, 63);
        double rx = 1.5 + rng.unit() * 2.0;
        double ry = 1.2 + rng.unit() * 1.5;
        int ramp = rng.range(0, 3) == 0 ? MOSS : LEAF;
        double tone = 7 + rng.unit() * 4.5;
        for (int dy = -3; dy <= 3; ++dy)
        {
            for (int dx = -4; dx <= 4; ++dx)
            {
                double d = (dx / rx) * (dx / rx) + (dy / ry) * (dy / ry);
                if (d <= 1.0)
                {
                    // Lit from the top left; the leaf's own shadow bottom right.
                    double s = tone + (-dx - dy) * 0.35 - (d > 0.7 ? 1.0 : 0.0);
                    c.put(cx + dx, cy + dy, ramp, s);
                }
            }
        }
    }
    for (int k = 0; k < 7; ++k)
    {
        int cx = rng.range(0, 63);
        int cy = rng.range(0, 63);
        int ramp = (k % 2) ? VIOLET : GOLD;
        c.put(cx, cy, ramp, 13);
        c.put(cx - 1, cy, ramp, 10);
        c.put(cx + 1, cy, ramp, 10);
        c.put(cx, cy - 1, ramp, 11);
        c.put(cx, cy + 1, ramp, 8);
    }
    return c.t;
}

// --- slot 9, "wall13.pcx": a violet banner with a gold device, hung on a
// rod against grey stone.
Texture banner()
{
    Canvas c;
    Texture wall = stone();
    c.t = wall;
    auto cloth = [](int x, int y)
    {
        if (x < 12 || x > 51 || y < 4)
        {
            return false;
        }
        // Swallow-tail end: the lower edge rises towards the middle.
        double edge = 58 - 8 * (1.0 - std::abs(x - 31.5) / 20.0);
        return y <= edge;
    };
    for (int y = 0; y < TEXTURE_SIDE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIDE; ++x)
        {
            if (!cloth(x, y))
            {
                continue;
            }
            // Soft vertical folds.
            double s = 9.5 + 1.6 * std::sin((x - 12) * 0.55);
            bool border = !cloth(x - 2, y) || !cloth(x + 2, y) || !cloth(x, y + 2) || y < 7;
            if (border)
            {
                c.put(x, y, GOLD, 10 + 1.2 * std::sin((x - 12) * 0.55));
            }
            else
            {
                c.put(x, y, VIOLET, s);
            }
        }
    }
    // The device: a gold lozenge with a violet heart and a gold boss.
    for (int y = 10; y < 48; ++y)
    {
        for (int x = 14; x < 50; ++x)
        {
            double d = std::abs(x - 31.5) + std::abs(y - 27.5) * 0.9;
            if (d <= 14 && d > 11)
            {
                c.put(x, y, GOLD, 12 - (d - 11));
            }
            else if (d <= 11 && d > 4)
            {
                c.put(x, y, VIOLET, 7 + 1.6 * std::sin((x - 12) * 0.55));
            }
            else if (d <= 4)
            {
                c.put(x, y, GOLD, 13 - d * 0.6 - (x > 32 ? 1 : 0));
            }
        }
    }
    // The rod, with knobs past the cloth.
    for (int x = 8; x < 56; ++x)
    {
        c.put(x, 2, WOOD, 11);
        c.put(x, 3, WOOD, 8);
        c.put(x, 4, WOOD, 5);
    }
    for (int kx : {7, 56})
    {
        for (int y = 1; y < 6; ++y)
        {
            c.put(kx, y, GOLD, y < 3 ? 13 : 9);
        }
    }
    return c.t;
}

// --- slot 0, "wall00.pcx": flagstones, the floor of halls and paths.
Texture flagstones()
{
    Canvas c;
    Rng rng(1);
    Noise grain(2, 8);
    Noise fine(3, 32);
    struct Slab
    {
        int x, y, w, h;
    };
    const Slab slabs[] = {{0, 0, 26, 22},  {26, 0, 20, 22},  {46, 0, 18, 22},
                          {0, 22, 14, 22}, {14, 22, 28, 22}, {42, 22, 22, 22},
                          {0, 44, 22, 20}, {22, 44, 22, 20}, {44, 44, 20, 20}};
    for (const Slab& s : slabs)
    {
        int ramp = rng.range(0, 2) == 0 ? STONE : SAND;
        double tone = 9 + rng.range(-1, 1) * 0.7;
        for (int ly = 0; ly < s.h; ++ly)
        {
            for (int lx = 0; lx < s.w; ++lx)
            {
                int x = s.x + lx;
                int y = s.y + ly;
                if (lx == s.w - 1 || ly == s.h - 1)
                {
                    c.put(x, y, GREY, 3);
                    continue;
                }
                double v = tone + (grain.at(x, y) - 0.5) * 2.2 + (fine.at(x, y) - 0.5) * 1.4;
                if (lx == 0 || ly == 0)
                {
                    v += 1.2;
                }
                if (lx == s.w - 2 || ly == s.h - 2)
                {
                    v -= 1.5;
                }
                c.put(x, y, ramp, v);
            }
        }
    }
    // A few hairline cracks.
    for (int k = 0; k < 3; ++k)
    {
        int x = rng.range(0, 63);
        int y = rng.range(0, 63);
        for (int step = 0; step < 10; ++step)
        {
            c.lift(x, y, -3);
            x += rng.range(0, 1);
            y += rng.range(-1, 1) + 1;
        }
    }
    return c.t;
}

// --- slot 10, "enemy00.pcx": the sprite, a helmeted guard with a spear, on
// the key colour. The feet stand on the bottom row, the floor line.
Texture guard()
{
    Canvas c;
    for (int y = 0; y < TEXTURE_SIDE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIDE; ++x)
        {
            c.hole(x, y);
        }
    }
    auto box = [&](int x0, int y0, int x1, int y1, int ramp, double shade)
    {
        for (int y = y0; y <= y1; ++y)
        {
            for (int x = x0; x <= x1; ++x)
            {
                // Rounded forms: lighter on the left, darker on the right.
                double t = x1 > x0 ? (x - x0) / static_cast<double>(x1 - x0) : 0.5;
                c.put(x, y, ramp, shade + 1.2 - 2.4 * t);
            }
        }
    };
    // Spear, held upright in the right hand.
    box(47, 6, 48, 63, WOOD, 9);
    for (int y = 0; y < 8; ++y)
    {
        int half = y < 6 ? y / 2 : 1;
        box(47 - half, y, 48 + half, y, STEEL, 11);
    }
    box(45, 8, 50, 8, GOLD, 11);
    // Legs and boots.
    box(24, 44, 29, 55, WOOD, 8);
    box(34, 44, 39, 55, WOOD, 8);
    box(22, 56, 29, 63, RUST, 6);
    box(34, 56, 41, 63, RUST, 6);
    // Tunic, widening towards the hem.
    for (int y = 20; y <= 46; ++y)
    {
        int grow = (y - 20) / 8;
        box(22 - grow, y, 41 + grow, y, BRICK, 10);
    }
    // Breastplate with a bright edge.
    box(24, 20, 39, 31, STEEL, 10.5);
    box(24, 20, 39, 20, STEEL, 13);
    // Belt with a gold buckle.
    box(21, 35, 42, 37, RUST, 5);
    box(30, 35, 33, 37, GOLD, 12);
    // Arms: sleeves, then hands; the right hand grips the spear.
    box(16, 21, 21, 33, BRICK, 9);
    box(42, 21, 46, 29, BRICK, 9);
    box(16, 34, 20, 38, SKIN, 10);
    box(43, 30, 49, 34, SKIN, 10);
    // Shoulder guards.
    box(15, 19, 22, 22, STEEL, 11);
    box(41, 19, 47, 22, STEEL, 11);
    // Neck and head.
    box(29, 17, 34, 19, SKIN, 9);
    for (int y = 5; y <= 17; ++y)
    {
        for (int x = 24; x <= 39; ++x)
        {
            double dx = (x - 31.5) / 6.5;
            double dy = (y - 11.5) / 6.5;
            if (dx * dx + dy * dy <= 1.0)
            {
                c.put(x, y, SKIN, 11 - dx * 1.5);
            }
        }
    }
    // Eyes, brows and mouth.
    c.put(28, 11, GREY, 1);
    c.put(29, 11, GREY, 1);
    c.put(34, 11, GREY, 1);
    c.put(35, 11, GREY, 1);
    box(28, 9, 30, 9, WOOD, 4);
    box(33, 9, 35, 9, WOOD, 4);
    box(30, 15, 33, 15, BRICK, 6);
    // Helmet: a steel dome with a brim and a red crest.
    for (int y = 1; y <= 8; ++y)
    {
        for (int x = 23; x <= 40; ++x)
        {
            double dx = (x - 31.5) / 8.5;
            double dy = (y - 8.5) / 7.5;
            if (dx * dx + dy * dy <= 1.0)
            {
                c.put(x, y, STEEL, 11.5 - dx * 2.0 - (y > 6 ? 1 : 0));
            }
        }
    }
    box(22, 8, 41, 8, STEEL, 8);
    box(30, 0, 33, 2, BRICK, 11);
    box(27, 1, 36, 1, BRICK, 10);
    // A dark outline round the figure so it stands out against any wall.
    Canvas out = c;
    for (int y = 0; y < TEXTURE_SIDE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIDE; ++x)
        {
            if (c.isHole(x, y))
            {
                continue;
            }
            bool edge =
                (x > 0 && c.isHole(x - 1, y)) || (x < TEXTURE_SIDE - 1 && c.isHole(x + 1, y)) ||
                (y > 0 && c.isHole(x, y - 1)) || (y < TEXTURE_SIDE - 1 && c.isHole(x, y + 1));
            if (edge)
            {
                out.lift(x, y, -4);
            }
        }
    }
    return out.t;
}

void put16(std::vector<std::uint8_t>& out, std::size_t at, int v)
{
    out[at] = static_cast<std::uint8_t>(v & 0xff);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
}
} // namespace

Palette MakePalette()
{
    Palette p{};
    for (int r = 0; r < 16; ++r)
    {
        for (int s = 0; s < 16; ++s)
        {
            Rgb col;
            if (r == GREY)
            {
                // An even grey ramp: 0 black, 3 the map view's dark fill, 15 white.
                double v = s * 17.0;
                col = {v, v, v};
            }
            else if (s <= 11)
            {
                // Gamma above 1 keeps the lower shades dark, as distance fades them.
                double t = std::pow(s / 11.0, 1.3);
                const RampDef& d = ramps[r];
                col = {d.dark.r + (d.knee.r - d.dark.r) * t, d.dark.g + (d.knee.g - d.dark.g) * t,
                       d.dark.b + (d.knee.b - d.dark.b) * t};
            }
            else
            {
                double t = (s - 11) / 4.0;
                const RampDef& d = ramps[r];
                col = {d.knee.r + (d.light.r - d.knee.r) * t, d.knee.g + (d.light.g - d.knee.g) * t,
                       d.knee.b + (d.light.b - d.knee.b) * t};
            }
            std::size_t i = static_cast<std::size_t>((r * 16 + s) * 3);
            p[i] = static_cast<std::uint8_t>(widen(col.r));
            p[i + 1] = static_cast<std::uint8_t>(widen(col.g));
            p[i + 2] = static_cast<std::uint8_t>(widen(col.b));
        }
    }
    return p;
}

std::vector<TextureFile> MakeTextures()
{
    // File names and slots as the program loads them.
    std::vector<TextureFile> t = {
        {"", 0, flagstones()}, {"", 1, brick()},  {"", 2, stone()},           {"", 3, planks()},
        {"", 4, metal()},      {"", 5, grate()},  {"", 6, window()},          {"", 7, tiles()},
        {"", 8, hedge()},      {"", 9, banner()}, {"", SPRITE_SLOT, guard()},
    };
    for (TextureFile& f : t)
    {
        f.name = m_texturefiles[f.slot];
    }
    return t;
}

Texture MakeSwatch()
{
    Texture t{};
    for (int y = 0; y < TEXTURE_SIDE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIDE; ++x)
        {
            t[static_cast<std::size_t>(y * TEXTURE_SIDE + x)] =
                static_cast<std::uint8_t>((y / 4) * 16 + x / 4);
        }
    }
    return t;
}

std::vector<std::uint8_t> EncodePcx(const std::uint8_t* pixels, int width, int height,
                                    const Palette& palette)
{
    std::vector<std::uint8_t> out(128, 0);
    out[0] = 10; // manufacturer: ZSoft
    out[1] = 5;  // version 5: 256-colour palette at the end
    out[2] = 1;  // run-length encoding
    out[3] = 8;  // bits per pixel per plane
    put16(out, 4, 0);
    put16(out, 6, 0);
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, 72); // dots per inch, for tools that show it
    put16(out, 14, 72);
    // The 16-colour header palette holds our first 16 colours (the grey ramp).
    for (int i = 0; i < 48; ++i)
    {
        out[static_cast<std::size_t>(16 + i)] = palette[static_cast<std::size_t>(i)];
    }
    out[65] = 1; // one plane
    put16(out, 66, width);
    put16(out, 68, 1); // palette info: colour
    // Each line is encoded on its own (no run crosses a line end). A run is
    // a count byte 0xC0 | n (n = 1..63) and the value; a single byte below
    // 0xC0 stands for itself, one at or above must be sent as a run of one.
    for (int y = 0; y < height; ++y)
    {
        const std::uint8_t* line =
            pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        int x = 0;
        while (x < width)
        {
            std::uint8_t v = line[x];
            int n = 1;
            while (x + n < width && n < 63 && line[x + n] == v)
            {
                ++n;
            }
            if (n > 1 || v >= 0xC0)
            {
                out.push_back(static_cast<std::uint8_t>(0xC0 | n));
            }
            out.push_back(v);
            x += n;
        }
    }
    out.push_back(0x0C);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}
} // namespace mkdata
