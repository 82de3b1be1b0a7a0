// The grid ray caster and the first-person frame. One ray per screen column
// marches through the four boundary tables and leaves a list of wall hits per
// column; the frame is then painted column by column, farthest first, with the
// sprites slotted in between the wall slices by depth.

#include "render/re_rcast.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "assets/mi_map.h"
#include "mapview/db_map.h"
#include "platform/pf_pc.h"
#include "render/re_light.h"
#include "render/re_sprte.h"
#include "render/re_txmap.h"
#include "video/vd_video.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The renderer's own pi, nine decimals: the substitutes and every edge figure
// of the caster depend on exactly this value.
constexpr double PI = 3.141592653;
constexpr double TAN_ZERO = 1e-7;    // stands in for tan 0 and tan 180
constexpr float TAN_INFINITE = 1e7f; // stands in for tan 90 and tan 270

constexpr int HORIZON = 100;
constexpr double WALL_SCALE = 8192.0; // half wall height 32 times projection distance 256
constexpr double TAM_LIMIT = 640.0;   // slices this tall or taller are not recorded
constexpr int TEX_LAST = TEXTURE_SIDE - 1;
// Wall runs this many rows long or longer are drawn a texture row at a time
// (one texel and one shade per four rows or more); shorter ones row by row.
constexpr std::int32_t RUN_ROWS = 4 * TEXTURE_SIDE;

// Capacity of each column's list as allocated (0 while it has none), so the
// caster never writes past an array whatever adj_SliceMaxN says later.
std::int16_t slicecap[SLICE_COLUMNS] = {};

// Where the recorded hits lie, kept only while a view asks (r_KeepHitPoints).
r_HitPoint* hitpoints = nullptr;
std::int16_t hitcap = 0;

// A missing grid table reads as an open world.
const std::int16_t emptytable[MAP_CELLS] = {};

// Column offset angle of every screen column and its cosine: the same for
// every frame, so worked out once.
struct ColumnAngles
{
    std::int16_t pre[PF_SCREENWIDTH];
    double cospre[PF_SCREENWIDTH];
    ColumnAngles()
    {
        for (int ang = -160; ang < 160; ang++)
        {
            int c = 159 - ang;
            pre[c] = r_atan(ang / 256.0);
            cospre[c] = r_cos(pre[c]);
        }
    }
};

const ColumnAngles& columnangles()
{
    static const ColumnAngles table;
    return table;
}

const std::int16_t* table(const std::int16_t* t)
{
    return t ? t : emptytable;
}

bool inside(std::int32_t cellx, std::int32_t celly)
{
    return cellx >= 0 && cellx < MAP_SIDE && celly >= 0 && celly < MAP_SIDE;
}

// Truncation toward zero to an int that is known to fit; values outside
// [lo, hi] (and NaN) are pinned to the nearer end instead of being converted.
std::int32_t trunc_to(double v, std::int32_t lo, std::int32_t hi)
{
    if (!(v > lo - 1.0))
    {
        return lo;
    }
    if (!(v < hi + 1.0))
    {
        return hi;
    }
    return static_cast<std::int32_t>(v);
}

// True when trunc(v) fits in 16 bits.
bool fits16(double v)
{
    return v > -32769.0 && v < 32768.0;
}

// Stores the hit as the column's next slice; false when it is not kept.
bool record(std::int16_t c, std::int16_t& sliceN, double d, std::int32_t desloc, std::int16_t value)
{
    double tam = std::fabs(std::trunc(WALL_SCALE / d + 1.0));
    if (!(tam < TAM_LIMIT) || sliceN >= slicecap[c])
    {
        return false;
    }
    str_Slice& s = aux_Slice[c][sliceN];
    s.tam = static_cast<std::int16_t>(tam);
    s.y = static_cast<std::int16_t>(HORIZON - s.tam);
    s.texture = value;
    s.desloc = static_cast<std::int16_t>(desloc);
    s.dist = static_cast<std::int16_t>(trunc_to(d, -32768, 32767));
    sliceN++;
    return true;
}

// The point on the face where a ray from (x, y) met it, from the offsets
// (ox, oy) of the crossing that hit. A crossing made going towards -x or -y
// lies one unit beyond its grid line; it is taken back along the ray onto it.
r_HitPoint facepoint(std::int16_t x, std::int16_t y, double ox, double oy, bool acrossy, bool back)
{
    if (back && acrossy)
    {
        ox *= (oy + 1.0) / oy;
        oy += 1.0;
    }
    else if (back)
    {
        oy *= (ox + 1.0) / ox;
        ox += 1.0;
    }
    return {x + ox, y + oy};
}

// One vertical run of texture column texcol, 2*tam rows from row v down. The
// texture row at run row k is floor(64k / 2tam): the rows a 16-bit
// accumulator gives that adds 64 per row and takes 2tam off while it reaches 2tam.
// Rows above and below the screen are never visited.
template <bool SeeThrough>
void wallrun(std::int16_t u, std::int16_t v, std::int16_t tam, std::int16_t txm,
             std::int16_t texcol, std::int16_t light)
{
    if (tam <= 0 || u < 0 || u >= PF_SCREENWIDTH || !ColorShade)
    {
        return;
    }
    const std::int32_t n = 2 * tam;
    const std::int32_t k0 = v < 0 ? -v : 0;
    const std::int32_t k1 = n - 1 < PF_SCREENHEIGHT - 1 - v ? n - 1 : PF_SCREENHEIGHT - 1 - v;
    if (k0 > k1)
    {
        return;
    }
    if (texcol < 0 || texcol > TEX_LAST)
    {
        texcol = texcol < 0 ? 0 : TEX_LAST;
    }
    if (light < 0 || light > LightMax)
    {
        light = light < 0 ? 0 : LightMax;
    }
    const std::uint8_t* column = m_TextureImage(txm) + texcol;
    const std::uint8_t* shade = ColorShade + light * 256;
    const std::uint8_t key = static_cast<std::uint8_t>(ColorZero);
    const bool keyed = SeeThrough && ColorZero >= 0 && ColorZero <= 255;
    // An offset into the surface rather than a pointer: after a run's last row
    // it steps one row past the surface's end.
    std::int32_t out = (v + k0) * PF_SCREENWIDTH + u;
    // Held locally: a byte store could otherwise be taken to change Address.
    std::uint8_t* const surface = Address;
    if (n >= RUN_ROWS)
    {
        // Four screen rows or more per texture row: texture row y covers run
        // rows ceil(y n / 64) .. ceil((y + 1) n / 64) - 1, one colour each.
        std::int32_t y = (TEXTURE_SIDE * k0) / n;
        const std::uint8_t* texel = column + y * TEXTURE_SIDE;
        // (y + 1) n + 63: its sixty-fourth is the first run row of the next
        // texture row.
        std::int32_t next = (y + 1) * n + TEXTURE_SIDE - 1;
        std::int32_t k = k0;
        for (;;)
        {
            std::int32_t end = next >> 6;
            if (end > k1)
            {
                end = k1 + 1;
            }
            std::uint8_t t = *texel;
            if (!keyed || t != key)
            {
                std::uint8_t colour = shade[t];
#pragma GCC unroll 4
                for (std::int32_t r = end - k; r > 0; r--, out += PF_SCREENWIDTH)
                {
                    surface[out] = colour;
                }
            }
            else
            {
                out += (end - k) * PF_SCREENWIDTH;
            }
            if (end > k1)
            {
                return;
            }
            k = end;
            texel += TEXTURE_SIDE;
            next += n;
        }
    }
    // Shorter runs: a fixed-point step of 64 / n with 22 fraction bits,
    // rounded up, gives floor(64k / n) exactly for every k < n < 2048 (the
    // error k * (step - 2^28 / n) / 2^22 stays below 1 / n, the least
    // distance from 64k / n up to the next integer).
    const std::uint32_t step =
        ((1u << 28) + static_cast<std::uint32_t>(n) - 1) / static_cast<std::uint32_t>(n);
    std::uint32_t acc = static_cast<std::uint32_t>(k0) * step;
#pragma GCC unroll 4
    for (std::int32_t k = k0; k <= k1; k++, out += PF_SCREENWIDTH, acc += step)
    {
        // (acc >> 22) * 64: the texture row's offset.
        std::uint8_t t = column[(acc >> 16) & ~63u];
        if (!keyed || t != key)
        {
            surface[out] = shade[t];
        }
    }
}

// The light level of each slice height the caster records (0..639), worked
// out at most once per frame: the settings it depends on hold still while a
// frame is composed.
constexpr int TAM_LEVELS = 640;
std::int16_t tamlight[TAM_LEVELS];
std::uint32_t tamframe[TAM_LEVELS]; // the frame each level was worked out in
std::uint32_t framestamp = 0;

void newframe()
{
    if (++framestamp == 0)
    {
        for (std::uint32_t& f : tamframe)
        {
            f = 0;
        }
        framestamp = 1;
    }
}

std::int16_t slicelight(std::int16_t tam)
{
    if (tam < 0 || tam >= TAM_LEVELS)
    {
        return r_LightFactorCompose(tam);
    }
    if (tamframe[tam] != framestamp)
    {
        tamlight[tam] = r_LightFactorCompose(tam);
        tamframe[tam] = framestamp;
    }
    return tamlight[tam];
}

void drawslice(std::int16_t c, const str_Slice& s)
{
    r_DrawSlice(c, s.y, s.tam, s.texture, s.desloc, slicelight(s.tam));
}

// One sprite of SSlice, column by column, each column after the wall slices of
// that screen column that lie behind it.
void drawsprite(const str_SpriteSlice& sp)
{
    // The projection works in 16-bit ints: a sprite whose view-space position
    // does not fit them, or that is not in front of the viewer, is left out.
    if (!fits16(sp.x) || !fits16(sp.y))
    {
        return;
    }
    std::int32_t xrasc = static_cast<std::int16_t>(sp.x);
    std::int32_t yrasc = static_cast<std::int16_t>(sp.y);
    if (yrasc < 1)
    {
        return;
    }
    // Columns are kept wide so that a sprite projected far off the screen is
    // still placed and textured exactly; only its on-screen columns are walked.
    double fx1 = std::trunc(adj_ratiox * (xrasc - 32.0) / yrasc + 160.0);
    double fx2 = std::trunc(adj_ratiox * (xrasc + 32.0) / yrasc + 160.0);
    std::int32_t y1 = HORIZON - (adj_ratioy * 16) / yrasc;
    std::int32_t y2 = (adj_ratioy * 32) / yrasc + HORIZON;
    std::int32_t h = (y2 - y1) / 2 + 1;
    if (fx2 < 0.0 || fx1 > PF_SCREENWIDTH - 1.0 || fx2 < fx1 || !fits16(y1) || h < 1 || !fits16(h))
    {
        return;
    }
    // |x1| and |x2| are at most 32767 * 32800 + 160: far inside 64 bits.
    std::int64_t x1 = static_cast<std::int64_t>(fx1);
    std::int64_t x2 = static_cast<std::int64_t>(fx2);
    std::int64_t dx = x2 - x1;
    std::int16_t distspr = static_cast<std::int16_t>(yrasc);
    std::int16_t light = r_LightFactorCompose(static_cast<std::int16_t>(h));

    std::int64_t u0 = x1 < 0 ? 0 : x1;
    std::int64_t u1 = x2 > PF_SCREENWIDTH - 1 ? PF_SCREENWIDTH - 1 : x2;
    // The Bresenham counter at the first on-screen column: desloc is
    // floor(64k / dx) at the sprite's k-th column, counting off-screen columns.
    // A one-column sprite (dx 0) shows texture column 0.
    std::int64_t k0 = u0 - x1;
    std::int64_t desloc = dx > 0 ? (64 * k0) / dx : 0;
    std::int64_t error = dx > 0 ? 64 * k0 - desloc * dx : 0;
    for (std::int64_t u = u0; u <= u1; u++)
    {
        while (dx > 0 && error >= dx)
        {
            error -= dx;
            desloc++;
        }
        std::int16_t col = static_cast<std::int16_t>(u);
        for (;;)
        {
            std::int16_t n = aux_SliceN[col];
            std::int16_t distwal = n > 0 ? aux_Slice[col][n - 1].dist : -1;
            if (distspr >= distwal)
            {
                break;
            }
            aux_SliceN[col] = static_cast<std::int16_t>(n - 1);
            drawslice(col, aux_Slice[col][n - 1]);
        }
        // The last column (k = dx) would take texture column 64; it repeats 63.
        std::int16_t pos = static_cast<std::int16_t>(desloc < TEX_LAST ? desloc : TEX_LAST);
        r_TWall(col, static_cast<std::int16_t>(y1), static_cast<std::int16_t>(h), sp.txm, pos,
                light);
        error += 64;
    }
}

// The slice lists of a frame: emptied, then filled by the caster when walls
// are on.
void castcolumns(std::int16_t x, std::int16_t y, std::int16_t angleini)
{
    for (int c = 0; c < SLICE_COLUMNS; c++)
    {
        aux_SliceN[c] = 0;
    }
    if (adj_drawwall)
    {
        r_rcast_maptype1(x, y, angleini);
    }
}

// The walls of the lists and the sprites, farthest first in every column.
void compose(std::int16_t x, std::int16_t y, std::int16_t angleini)
{
    newframe();
    if (adj_drawsprite)
    {
        r_SpriteRender(x, y, angleini);
    }
    // Whatever the list holds is drawn, also when the sprite pass was off:
    // the sprite task may have left one behind.
    if (SSlice)
    {
        std::int16_t count = SpriteActN < SpriteMaxN ? SpriteActN : SpriteMaxN;
        for (std::int16_t i = 0; i < count; i++)
        {
            drawsprite(SSlice[i]);
        }
    }
    SpriteActN = 0;
    for (std::int16_t c = 0; c < SLICE_COLUMNS; c++)
    {
        for (int n = aux_SliceN[c] - 1; n >= 0; n--)
        {
            drawslice(c, aux_Slice[c][n]);
        }
    }
}

// The tangent, cosine and sine of the angles of one turn, each worked out the
// first time it is asked for and kept: the caster asks for the same few
// hundred angles frame after frame, and a kept value is the function's own
// result for that angle, so nothing changes but the time. Angles outside the
// turn are worked out every time.
struct AngleMemo
{
    double value[ANGLE_360];
    std::uint64_t known[ANGLE_360 / 64];
};
static_assert(ANGLE_360 % 64 == 0);
AngleMemo tanmemo, cosmemo, sinmemo;

template <typename F> inline double remembered(AngleMemo& m, std::int16_t angle, F f)
{
    if (angle < 0 || angle >= ANGLE_360)
    {
        return f(angle);
    }
    const std::uint64_t bit = 1ull << (angle & 63);
    std::uint64_t& word = m.known[angle >> 6];
    if (!(word & bit))
    {
        m.value[angle] = f(angle);
        word |= bit;
    }
    return m.value[angle];
}

double tanof(std::int16_t angle)
{
    // Finite, positive substitutes on the axes keep the caster's divisions by
    // the tangent finite and its choice of crossing unambiguous.
    if (angle == ANGLE_0 || angle == ANGLE_180)
    {
        return TAN_ZERO;
    }
    if (angle == ANGLE_90 || angle == ANGLE_270)
    {
        return TAN_INFINITE;
    }
    return std::tan(angle * PI / ANGLE_180);
}

double cosof(std::int16_t angle)
{
    return std::cos(angle * PI / ANGLE_180);
}

double sinof(std::int16_t angle)
{
    return std::sin(angle * PI / ANGLE_180);
}
} // namespace

// --- angles: 7680 units to the turn, radians only inside these four

std::int16_t r_atan(double tan)
{
    double a = std::atan(tan) * ANGLE_180 / PI;
    // atan stays within a quarter turn, so only NaN can fall outside 16 bits.
    if (std::isnan(a))
    {
        return 0;
    }
    return static_cast<std::int16_t>(trunc_to(a, -1921, 1921));
}

double r_tan(std::int16_t angle)
{
    return remembered(tanmemo, angle, tanof);
}

double r_cos(std::int16_t angle)
{
    return remembered(cosmemo, angle, cosof);
}

double r_sin(std::int16_t angle)
{
    return remembered(sinmemo, angle, sinof);
}

// --- slice lists and the caster

std::int16_t r_SliceInit()
{
    int c = 0;
    bool ok = true;
    for (; c < SLICE_COLUMNS; c++)
    {
        std::free(aux_Slice[c]);
        aux_Slice[c] = nullptr;
        slicecap[c] = 0;
        // A negative capacity is a size no allocator can give.
        if (adj_SliceMaxN < 0)
        {
            ok = false;
            break;
        }
        std::size_t n = adj_SliceMaxN > 0 ? static_cast<std::size_t>(adj_SliceMaxN) : 1;
        aux_Slice[c] = static_cast<str_Slice*>(std::malloc(n * sizeof(str_Slice)));
        if (!aux_Slice[c])
        {
            ok = false;
            break;
        }
        slicecap[c] = adj_SliceMaxN;
    }
    if (ok)
    {
        return 0;
    }
    for (c = c - 1; c >= 0; c--)
    {
        std::free(aux_Slice[c]);
        aux_Slice[c] = nullptr;
        slicecap[c] = 0;
    }
    return 1;
}

std::int16_t r_Init()
{
    std::int16_t result = r_SliceInit();
    std::printf("r_SliceInit().\n");
    return result;
}

void r_rcast_maptype1(std::int16_t x, std::int16_t y, std::int16_t angleini)
{
    const ColumnAngles& cols = columnangles();
    const std::int16_t* tabD = table(MapTableD);
    const std::int16_t* tabU = table(MapTableU);
    const std::int16_t* tabL = table(MapTableL);
    const std::int16_t* tabR = table(MapTableR);
    const std::int32_t inx = x & 63;
    const std::int32_t iny = y & 63;

    // Column 319 first, column 0 last, as the offset angle grows.
    for (std::int16_t ang = -160; ang < 160; ang++)
    {
        std::int16_t c = static_cast<std::int16_t>(159 - ang);
        std::int16_t pre = cols.pre[c];
        std::int32_t a = angleini + pre;
        while (a < 0)
        {
            a += ANGLE_360;
        }
        while (a >= ANGLE_360)
        {
            a -= ANGLE_360;
        }
        std::int16_t angle = static_cast<std::int16_t>(a);
        double tan = r_tan(angle);

        // Pending crossing of a horizontal grid line (y = 64k). Going towards
        // -y the crossing is taken one unit beyond the line, inside the cell
        // being entered, so its cell is the one the table entry belongs to.
        // The eight offsets are floats: worked out in double, kept rounded to
        // single precision, advanced by single-precision sums.
        float verticy, vdesly;
        std::int32_t dcy;
        const std::int16_t* mapah;
        if (angle < ANGLE_180)
        {
            verticy = static_cast<float>(64 - iny);
            vdesly = 64.0f;
            dcy = 1;
            mapah = tabD;
        }
        else
        {
            verticy = static_cast<float>(-iny - 1);
            vdesly = -64.0f;
            dcy = -1;
            mapah = tabU;
        }
        float verticx = static_cast<float>(static_cast<double>(verticy) / tan);
        float vdeslx = static_cast<float>(static_cast<double>(vdesly) / tan);

        // Pending crossing of a vertical grid line (x = 64k).
        float horizox, hdeslx;
        std::int32_t dcx;
        const std::int16_t* mapav;
        if (angle < ANGLE_90 || angle > ANGLE_270)
        {
            horizox = static_cast<float>(64 - inx);
            hdeslx = 64.0f;
            dcx = 1;
            mapav = tabL;
        }
        else
        {
            horizox = static_cast<float>(-inx - 1);
            hdeslx = -64.0f;
            dcx = -1;
            mapav = tabR;
        }
        float horizoy = static_cast<float>(static_cast<double>(horizox) * tan);
        float hdesly = static_cast<float>(static_cast<double>(hdeslx) * tan);

        std::int32_t cellx = x >> 6;
        std::int32_t celly = y >> 6;
        std::int16_t sliceN = 0;

        // Inside the grid every pending offset stays within 65 cells of the
        // viewer, so the hit coordinates below are small and their
        // truncation is plain.
        while (inside(cellx, celly))
        {
            std::int16_t value;
            double d;
            std::int32_t desloc;
            float ox, oy; // offsets of the crossing that hit
            bool acrossy; // a horizontal grid line was crossed
            // Both crossings lie on the ray, so the smaller x offset is the
            // nearer one; a tie goes to the vertical line.
            if (std::fabs(horizox) > std::fabs(verticx))
            {
                celly += dcy;
                if (!inside(cellx, celly))
                {
                    break;
                }
                value = mapah[celly * MAP_SIDE + cellx];
                if (value == 0)
                {
                    verticx += vdeslx;
                    verticy += vdesly;
                    continue;
                }
                std::int32_t rascx = trunc_to(x + static_cast<double>(verticx), -65536, 65535);
                desloc = angle < ANGLE_180 ? (rascx & 63) : 63 - (rascx & 63);
                d = static_cast<double>(verticy) / r_sin(angle) * cols.cospre[c];
                ox = verticx, oy = verticy, acrossy = true;
                verticx += vdeslx;
                verticy += vdesly;
            }
            else
            {
                cellx += dcx;
                if (!inside(cellx, celly))
                {
                    break;
                }
                value = mapav[celly * MAP_SIDE + cellx];
                if (value == 0)
                {
                    horizox += hdeslx;
                    horizoy += hdesly;
                    continue;
                }
                std::int32_t rascy = trunc_to(y + static_cast<double>(horizoy), -65536, 65535);
                desloc = (angle < ANGLE_90 || angle > ANGLE_270) ? 63 - (rascy & 63) : (rascy & 63);
                d = static_cast<double>(horizox) / r_cos(angle) * cols.cospre[c];
                ox = horizox, oy = horizoy, acrossy = false;
                horizox += hdeslx;
                horizoy += hdesly;
            }
            // D is the perpendicular distance (along the view direction),
            // which keeps flat walls flat across the screen.
            if (record(c, sliceN, d, desloc, value) && hitpoints && sliceN <= hitcap)
            {
                hitpoints[c * hitcap + sliceN - 1] =
                    facepoint(x, y, ox, oy, acrossy, acrossy ? dcy < 0 : dcx < 0);
            }
            if (value > 0)
            {
                break;
            }
        }
        aux_SliceN[c] = sliceN;
    }
}

void r_KeepHitPoints(r_HitPoint* at, std::int16_t cap)
{
    hitpoints = cap > 0 ? at : nullptr;
    hitcap = hitpoints ? cap : 0;
}

// --- frame composition

void r_rcast(std::int16_t x, std::int16_t y, std::int16_t angleini)
{
    castcolumns(x, y, angleini);
    compose(x, y, angleini);
}

void r_DrawFrame(std::int16_t x, std::int16_t y, std::int16_t angleini)
{
    castcolumns(x, y, angleini);
    // A column whose list ends in a solid slice is painted over, rows
    // 100 - tam .. 99 + tam, whatever is drawn in it before or after: the
    // slice writes every one of its rows, and what follows it lies on top.
    // Its floor and ceiling there are never seen.
    std::int16_t covered[PF_SCREENWIDTH];
    for (int c = 0; c < PF_SCREENWIDTH; c++)
    {
        std::int16_t n = aux_SliceN[c];
        covered[c] = 0;
        if (n > 0 && ColorShade)
        {
            const str_Slice& s = aux_Slice[c][n - 1];
            if (s.texture > 0)
            {
                covered[c] = s.tam;
            }
        }
    }
    re_txmap_floorcovered(x, y, angleini, covered);
    compose(x, y, angleini);
}

// --- wall columns

void r_DrawSlice(std::int16_t u, std::int16_t v, std::int16_t tam, std::int16_t txm,
                 std::int16_t texcol, std::int16_t light)
{
    if (txm < 0)
    {
        // -(-32768) wraps back to itself, a slot the stand-in image covers.
        r_TWall(u, v, tam, static_cast<std::int16_t>(-txm), texcol, light);
    }
    else
    {
        r_NWall(u, v, tam, txm, texcol, light);
    }
}

void r_NWall(std::int16_t u, std::int16_t v, std::int16_t tam, std::int16_t txm,
             std::int16_t texcol, std::int16_t light)
{
    wallrun<false>(u, v, tam, txm, texcol, light);
}

void r_TWall(std::int16_t u, std::int16_t v, std::int16_t tam, std::int16_t txm,
             std::int16_t texcol, std::int16_t light)
{
    wallrun<true>(u, v, tam, txm, texcol, light);
}

// --- test driver

void r_main()
{
    d_DebugMapping(1);
    std::int16_t x = 256;
    std::int16_t y = 384;
    std::int16_t angle = 0;
    int key = -1;
    for (;;)
    {
        v_ClearScreen();
        if (key == 0)
        {
            key = pf_ReadKey();
            switch (key)
            {
            case 'K':
                x = static_cast<std::int16_t>(x - 5);
                break;
            case 'M':
                x = static_cast<std::int16_t>(x + 5);
                break;
            case 'P':
                y = static_cast<std::int16_t>(y - 5);
                break;
            case 'H':
                y = static_cast<std::int16_t>(y + 5);
                break;
            default:
                break;
            }
        }
        // The angle is left unreduced here; the caster brings each ray's
        // angle into range itself.
        if (key == '1')
        {
            angle = static_cast<std::int16_t>(angle + ANGLE_15UNIT);
        }
        else if (key == '2')
        {
            angle = static_cast<std::int16_t>(angle - ANGLE_15UNIT);
        }
        r_rcast(x, y, angle);
        key = pf_ReadKey();
        if (key == PF_KEY_ESC)
        {
            return;
        }
    }
}
