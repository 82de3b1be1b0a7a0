// The floor and ceiling of a first-person frame: every pair of screen rows
// 99 + i (floor) and 100 - i (ceiling) samples one line of world points at the
// depth of that row, textured per cell and shaded by the row's light level.

#include "render/re_txmap.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "assets/mi_map.h"
#include "platform/pf_pc.h"
#include "render/re_light.h"
#include "video/vd_video.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr float HALF_FOV_TAN = 0.625f;        // 160 columns over the 256-pixel projection distance
constexpr double PI_TO_UNITS = 3.1415925;     // this pass's pi for radians -> angle units
constexpr double PI_TO_RADIANS = 3.141592653; // and for angle units -> radians
constexpr float DEPTH = 8192.0f;              // 32 units below eye height times 256

constexpr int ROWS = 100;

// What a sample off the grid shows: it has no cell, so no texture.
constexpr std::uint8_t OUTSIDE = 0;

// The floor or ceiling texel at a sample, or false when the sample has no
// cell. Cells come from a division toward zero, so x in -63..-1 still lies
// in column 0 (texel column 64 + x); that is meant, not mended. The one
// range test stands for the 16-bit conversion and the grid test together:
// trunc(x) lies in -63..4095 exactly when x lies in (-64, 4096).
inline bool sample(float xf, float yf, std::int32_t& cell, std::int32_t& texel)
{
    if (!(xf > -64.0f && xf < 4096.0f && yf > -64.0f && yf < 4096.0f))
    {
        return false;
    }
    auto x1 = static_cast<std::int32_t>(xf);
    auto y1 = static_cast<std::int32_t>(yf);
    cell = (y1 / MAP_SIDE) * MAP_SIDE + x1 / MAP_SIDE;
    texel = (y1 & 63) * 64 + (x1 & 63);
    return true;
}

// The floor and ceiling image of every cell, looked up once rather than once
// per sample; a table that could not be loaded reads as all 0. Each is kept
// as its address less 64 y + x at the cell's first texel (x = 64 cx,
// y = 64 cy): texel (r, c) of the cell, at x = 64 cx + c, y = 64 cy + r, is
// then that value plus 64 y + x, so a sample at x, y >= 0 needs no texel
// arithmetic beyond 64 y + x. Held as integers: the shifted addresses lie
// outside the images.
std::uintptr_t floorimage[MAP_CELLS];
std::uintptr_t ceilimage[MAP_CELLS];

// The offset that the addresses above are shifted by: 64 y + x at the
// cell's first texel.
constexpr std::uintptr_t celloffset(std::int32_t cell)
{
    return static_cast<std::uintptr_t>((cell >> 6) * MAP_SIDE * TEXTURE_SIDE +
                                       (cell & 63) * MAP_SIDE);
}

const std::uint8_t* texelat(std::uintptr_t image, std::uintptr_t at)
{
    return reinterpret_cast<const std::uint8_t*>(image + at);
}

// What the images above were built from: the places and contents of both
// tables and the image of every slot (the stand-in last). A frame whose
// inputs are all the same keeps them; any change rebuilds them.
struct CellSource
{
    bool built = false;
    const std::int16_t* cells = nullptr;
    const std::int16_t* floors = nullptr;
    std::int16_t cellcopy[MAP_CELLS];
    std::int16_t floorcopy[MAP_CELLS];
    const std::uint8_t* slots[TEXTURE_SLOTS + 1];
};
CellSource source;

bool sametable(const std::int16_t* table, const std::int16_t* was, const std::int16_t* copy)
{
    return table == was &&
           (!table || std::memcmp(table, copy, MAP_CELLS * sizeof(std::int16_t)) == 0);
}

void cellimages()
{
    const std::uint8_t* slot[TEXTURE_SLOTS + 1];
    for (int i = 0; i < TEXTURE_SLOTS; i++)
    {
        slot[i] = m_TextureImage(i);
    }
    const std::uint8_t* stand = m_TextureImage(-1);
    slot[TEXTURE_SLOTS] = stand;
    if (source.built && std::memcmp(slot, source.slots, sizeof slot) == 0 &&
        sametable(CellTable, source.cells, source.cellcopy) &&
        sametable(FloorTable, source.floors, source.floorcopy))
    {
        return;
    }
    auto image = [&](const std::int16_t* table, int cell)
    {
        std::int16_t v = table ? table[cell] : 0;
        return v >= 0 && v < TEXTURE_SLOTS ? slot[v] : stand;
    };
    for (int cell = 0; cell < MAP_CELLS; cell++)
    {
        floorimage[cell] =
            reinterpret_cast<std::uintptr_t>(image(CellTable, cell)) - celloffset(cell);
        ceilimage[cell] =
            reinterpret_cast<std::uintptr_t>(image(FloorTable, cell)) - celloffset(cell);
    }
    source.built = true;
    source.cells = CellTable;
    source.floors = FloorTable;
    if (CellTable)
    {
        std::memcpy(source.cellcopy, CellTable, sizeof source.cellcopy);
    }
    if (FloorTable)
    {
        std::memcpy(source.floorcopy, FloorTable, sizeof source.floorcopy);
    }
    std::memcpy(source.slots, slot, sizeof slot);
}

// The float sums of a row step from column to column; a column the walls
// will cover still takes its two additions, so that every sample after it
// lands exactly where a full row puts it.
inline void advance(float& x1f, float& y1f, float dxf, float dyf, int n)
{
    for (; n >= 4; n -= 4)
    {
        x1f += dxf;
        y1f += dyf;
        x1f += dxf;
        y1f += dyf;
        x1f += dxf;
        y1f += dyf;
        x1f += dxf;
        y1f += dyf;
    }
    for (; n > 0; n--)
    {
        x1f += dxf;
        y1f += dyf;
    }
}

// Samples of columns from..to-1 of one row pair. Inside: every point is known
// to lie inside the grid at x, y >= 0, so no range test, and the cell is a
// plain shift.
template <bool Inside>
inline void samples(float& x1f, float& y1f, float dxf, float dyf, int from, int to,
                    const std::uint8_t* shade, std::uint8_t* floorout, std::uint8_t* ceilout)
{
#pragma GCC unroll 8
    for (int lin = from; lin < to; lin++)
    {
        if constexpr (Inside)
        {
            auto x1 = static_cast<std::int64_t>(x1f);
            auto y1 = static_cast<std::int64_t>(y1f);
            std::int64_t cell = (y1 & ~63) | (x1 >> 6);
            auto at = static_cast<std::uintptr_t>(y1 * TEXTURE_SIDE + x1);
            floorout[lin] = shade[*texelat(floorimage[cell], at)];
            ceilout[lin] = shade[*texelat(ceilimage[cell], at)];
        }
        else
        {
            std::int32_t cell, texel;
            if (sample(x1f, y1f, cell, texel))
            {
                std::uintptr_t at = celloffset(cell) + static_cast<std::uintptr_t>(texel);
                floorout[lin] = shade[*texelat(floorimage[cell], at)];
                ceilout[lin] = shade[*texelat(ceilimage[cell], at)];
            }
            else
            {
                floorout[lin] = OUTSIDE;
                ceilout[lin] = OUTSIDE;
            }
        }
        x1f += dxf;
        y1f += dyf;
    }
}

// The columns a row pair draws, one bit each.
constexpr int WORDS = PF_SCREENWIDTH / 64;
static_assert(WORDS * 64 == PF_SCREENWIDTH);
using ColumnSet = std::uint64_t[WORDS];

// First column at or after `from` whose bit is `value`, or PF_SCREENWIDTH.
int nextcolumn(const ColumnSet& set, int from, bool value)
{
    int w = from >> 6;
    if (w >= WORDS)
    {
        return PF_SCREENWIDTH;
    }
    std::uint64_t bits = (value ? set[w] : ~set[w]) & (~0ull << (from & 63));
    while (bits == 0)
    {
        if (++w == WORDS)
        {
            return PF_SCREENWIDTH;
        }
        bits = value ? set[w] : ~set[w];
    }
    return w * 64 + std::countr_zero(bits);
}

// One row pair: the runs of columns in `draw`, the float sums walked over the
// columns between them.
template <bool Inside>
void row(float x1f, float y1f, float dxf, float dyf, const ColumnSet& draw, bool all,
         const std::uint8_t* shade, std::uint8_t* floorout, std::uint8_t* ceilout)
{
    if (all)
    {
        samples<Inside>(x1f, y1f, dxf, dyf, 0, PF_SCREENWIDTH, shade, floorout, ceilout);
        return;
    }
    int at = 0;
    int from = nextcolumn(draw, 0, true);
    while (from < PF_SCREENWIDTH)
    {
        int to = nextcolumn(draw, from, false);
        advance(x1f, y1f, dxf, dyf, from - at);
        samples<Inside>(x1f, y1f, dxf, dyf, from, to, shade, floorout, ceilout);
        at = to;
        from = nextcolumn(draw, to, true);
    }
}

// The whole pass. covered: per column, the row pairs next to the horizon that
// are left out (rows 100 - k .. 99 + k for k = covered[c]); null draws all.
void floorpass(std::int16_t x, std::int16_t y, std::int16_t angle, const std::int16_t* covered)
{
    if (!ColorShade)
    {
        // No shading table: a plain frame rather than a read through null.
        for (std::int16_t v = 0; v < 2 * ROWS; v++)
        {
            for (std::int16_t u = 0; u < PF_SCREENWIDTH; u++)
            {
                v_PutPoint(u, v, 0);
            }
        }
        return;
    }
    // Columns by the first row pair they draw (pair k + 1 for covered k),
    // chained through `next`, so that each pair's set is the last one's plus
    // one chain.
    std::int16_t first[ROWS + 1];
    std::int16_t next[PF_SCREENWIDTH];
    ColumnSet draw = {};
    int drawn = covered ? 0 : PF_SCREENWIDTH;
    if (covered)
    {
        for (std::int16_t& f : first)
        {
            f = -1;
        }
        for (int c = 0; c < PF_SCREENWIDTH; c++)
        {
            int k = covered[c] < 0 ? 0 : covered[c];
            if (k < ROWS)
            {
                next[c] = first[k];
                first[k] = static_cast<std::int16_t>(c);
            }
        }
    }
    else
    {
        for (std::uint64_t& w : draw)
        {
            w = ~0ull;
        }
    }
    std::int16_t angl, angr;
    re_txmap_edgeangles(angle, angl, angr);
    auto radl = static_cast<double>(static_cast<long double>(angl) * PI_TO_RADIANS / ANGLE_180);
    auto radr = static_cast<double>(static_cast<long double>(angr) * PI_TO_RADIANS / ANGLE_180);
    // The edge rays are the same for every row; only the depth changes.
    long double cl = std::cos(radl), sl = std::sin(radl);
    long double cr = std::cos(radr), sr = std::sin(radr);
    // Depth of the edge rays at row 1 (32 units below eye height seen 1
    // pixel below the horizon), with the cosine of the exact arctangent.
    long double depth1 =
        static_cast<long double>(DEPTH) / std::cos(std::atan(static_cast<double>(HALF_FOV_TAN)));
    long double px = x, py = y;
    cellimages();
    for (std::int16_t i = 1; i <= ROWS; i++)
    {
        if (covered)
        {
            for (int c = first[i - 1]; c >= 0; c = next[c])
            {
                draw[c >> 6] |= 1ull << (c & 63);
                drawn++;
            }
        }
        if (drawn == 0)
        {
            continue;
        }
        std::int16_t light = r_LightFactorCompose(i);
        const std::uint8_t* shade = ColorShade + light * 256;
        auto dist = static_cast<double>(depth1 / i);
        auto x1f = static_cast<float>(px + cl * dist);
        auto y1f = static_cast<float>(py + sl * dist);
        auto x2f = static_cast<float>(px + cr * dist);
        auto y2f = static_cast<float>(py + sr * dist);
        auto dxf = static_cast<float>((static_cast<long double>(x2f) - x1f) / PF_SCREENWIDTH);
        auto dyf = static_cast<float>((static_cast<long double>(y2f) - y1f) / PF_SCREENWIDTH);
        std::uint8_t* floorout = Address + (99 + i) * PF_SCREENWIDTH;
        std::uint8_t* ceilout = Address + (100 - i) * PF_SCREENWIDTH;
        // The running sums are monotonic and drift by well under a unit over
        // a row, so a row whose end points lie a unit inside the grid has all
        // its samples inside.
        const double xe = x1f + (PF_SCREENWIDTH - 1) * static_cast<double>(dxf);
        const double ye = y1f + (PF_SCREENWIDTH - 1) * static_cast<double>(dyf);
        if (x1f >= 1.0f && xe >= 1.0 && x1f < 4095.0f && xe < 4095.0 && y1f >= 1.0f && ye >= 1.0 &&
            y1f < 4095.0f && ye < 4095.0)
        {
            row<true>(x1f, y1f, dxf, dyf, draw, drawn == PF_SCREENWIDTH, shade, floorout, ceilout);
        }
        else
        {
            row<false>(x1f, y1f, dxf, dyf, draw, drawn == PF_SCREENWIDTH, shade, floorout, ceilout);
        }
    }
}
} // namespace

void re_txmap_edgeangles(std::int16_t angle, std::int16_t& angl, std::int16_t& angr)
{
    auto angu = static_cast<std::int32_t>(std::atan(static_cast<double>(HALF_FOV_TAN)) * ANGLE_180 /
                                          PI_TO_UNITS);
    std::int32_t l = angle + angu;
    while (l >= ANGLE_360)
    {
        l -= ANGLE_360;
    }
    std::int32_t r = angle - angu;
    while (r < 0)
    {
        r += ANGLE_360;
    }
    // l can stay below 0 for a negative angle (only the upper end is
    // reduced); 16 bits hold it, as they hold r.
    angl = static_cast<std::int16_t>(l);
    angr = static_cast<std::int16_t>(r);
}

void re_txmap_floortest(std::int16_t x, std::int16_t y, std::int16_t angle)
{
    floorpass(x, y, angle, nullptr);
}

void re_txmap_floorcovered(std::int16_t x, std::int16_t y, std::int16_t angle,
                           const std::int16_t* covered)
{
    floorpass(x, y, angle, covered);
}
