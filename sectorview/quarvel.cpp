// The sector map viewer: the sector and wall arrays, the recursive portal
// column caster Cast2, and quarvel_main, which loads "QUARVEL.MAP" and lets
// the user turn and walk through it one key at a time.
// Geometry: a point relative to the viewer is turned into lateral x (screen
// right) and depth y (ahead); it lands on column 160 + x*196/y with a
// half-height of 80536/y rows around row 100. Walls are flat runs of their
// pal colour; a portal recurses into the sector behind it, limited to the
// columns it covers.

#include "sectorview/quarvel.h"

#include "app/gl_var.h"
#include "host/pf_file.h"
#include "host/pf_say.h"
#include "platform/pf_pc.h"
#include "sectorview/fgraphic.h"
#include "video/vd_video.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

sectortype sector[MAXSECTORS];
walltype wall[QMAP_MAXWALLS];
std::int16_t q_maxwalls = MAXWALLS;
std::int16_t numsectors = 0;
std::int16_t numwalls = 0;
q_Census q_census = {0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace
{
// Half the screen width over the projection factor, 160/196: the frustum
// edges are x = +-tanalpha*y. Held as a 32-bit float on purpose; the crossing
// arithmetic below is float as well.
constexpr float tanalpha = 0.8163265f;
constexpr std::int32_t PROJ = 196;     // column offset = x*196/depth
constexpr std::int32_t HEIGHT = 80536; // half-height = 80536/depth
constexpr std::int16_t MAXNEST = 20;   // levels that draw; the next one warns
constexpr double PI = 3.1415;          // the viewer's own pi, not the full one

// Nesting counter of Cast2, 0 at program start. After an ESC at the warning
// it goes negative and each call only raises it until it is back.
std::int16_t reentrance = 0;
// The guard above counts calls, not open levels: after an ESC at the warning
// it is set to -20 while the open levels go on walking, and once their calls
// bring it back to -1 new calls nest normally again, so every ESC would let
// the walk nest twenty levels deeper, without end. The true depth is kept
// too; a call beyond the guard's own levels (20 that draw, one that warns)
// returns at once. Within those 21 levels nothing changes.
int nesting = 0;
int deepest = 0;
// The work between two key reads is bounded, whatever the map. Portals
// recurse even into an empty column range, so a map whose sectors have many
// portals makes the walk grow as the number of portals to the twentieth
// power; and a sector whose wall count is far above its real loop walks that
// loop again and again, drawing its walls each time. A frame that nests past
// the guard's levels reads a key at each warning, and the user answering
// them paces it: what must stay short is each stretch of work from the
// frame's start or the last key read to the next. Each step is priced in
// units of 64 instructions or more of what it pays for (callgrind, GCC 12
// -O2, on the crafted maps of tests/support/tc_sectormaps.h; bench/README.md): a wall
// walked about 200 (4 units), each end clipped against a screen edge about
// 110 more (2), a portal entered, its call and its sector, under 300 (5), a
// column of a solid wall drawn about 445 at its full 200 pixels (7), a
// warning about 4,500 (144: its line and its key read, which today compares
// the whole picture with the one last shown). One stretch may spend
// Q_STRETCHWORK units, so that none costs more than about 4.5*10^7
// instructions; once one has spent it the frame stops walking. The frames of
// the real maps whose walks end by themselves spend far less in each of
// their stretches, and so draw the same picture and read the same keys as
// without any budget.
std::int32_t stretchwork = Q_STRETCHWORK;
std::int32_t workleft = Q_STRETCHWORK;
long framewalls = 0;  // the test hook's cap on one frame's walls, 0: none
long walkedframe = 0; // walls this frame has walked
bool stopped = false; // the frame stopped on its budget or cap

// Takes `units` of the stretch's budget (all that is left, when there is
// less, and then the frame stops).
void spend(std::int32_t units)
{
    const std::int32_t taken = std::min(units, workleft);
    workleft -= taken;
    q_census.units += taken;
    if (workleft <= 0)
    {
        stopped = true;
    }
}

// Where a stretch ends: its units are counted and a new one starts.
void endstretch()
{
    q_census.stretchmax = std::max<long>(q_census.stretchmax, stretchwork - workleft);
    workleft = stretchwork;
}

// The heading's cosine and sine, worked out once for as long as the heading
// stays the same (a frame turns every wall end by the same heading).
double lasttheta = 0.0;
double costheta = 1.0;
double sintheta = 0.0;

// --- checked conversions

std::int32_t sat32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int16_t sat16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// Truncation toward zero of a double into 32 bits; beyond the range it stops
// at the ends (the double is tested before it is converted).
std::int32_t trunc32(double v)
{
    double t = std::trunc(v);
    if (!(t >= -2147483648.0))
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (t > 2147483647.0)
    {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(t);
}

// Truncation of a float quotient into 32 bits; false when it does not fit
// (or is not a number), which makes the end it was meant for unusable.
bool truncf32(float v, std::int32_t& out)
{
    if (!(v >= -2147483648.0f && v < 2147483648.0f))
    {
        return false;
    }
    out = static_cast<std::int32_t>(std::trunc(v));
    return true;
}

bool validsector(std::int32_t s)
{
    return s >= 0 && s < std::min<std::int32_t>(numsectors, MAXSECTORS);
}

bool validwall(std::int32_t w)
{
    return w >= 0 && w < std::min<std::int32_t>(numwalls, QMAP_MAXWALLS);
}

// --- clipping

void unusable(q_End& e, std::int16_t pos)
{
    e.y = -1;
    e.pos = pos;
    e.tam = 1;
}

// Puts end e on the frustum edge at depth y (from a clip), or marks it
// unusable when that depth is 0 and no half-height exists.
void placeonedge(q_End& e, std::int32_t x, std::int32_t y, std::int16_t pos, std::int16_t lost)
{
    if (y == 0)
    {
        unusable(e, lost);
        return;
    }
    e.x = x;
    e.y = y;
    e.pos = pos;
    e.tam = sat16(HEIGHT / y);
}

// Clips end `e` (one of a, b) against the frustum edge x = side*tanalpha*y:
// side +1 is the right edge (column offset 159), -1 the left (-160).
// `lost` is the offset an unusable end is left with.
void clipend(const q_End& a, const q_End& b, q_End& e, float side, std::int16_t pos,
             std::int16_t lost)
{
    if (a.x == b.x)
    {
        // The wall runs along the view direction: it meets the edge at the
        // depth where the edge reaches its lateral.
        std::int32_t y;
        if (!truncf32(side * static_cast<float>(a.x) / tanalpha, y))
        {
            unusable(e, lost);
            return;
        }
        placeonedge(e, a.x, y, pos, lost);
        return;
    }
    // The wall's slope, the depth at which its line crosses lateral 0, and the
    // denominator of the crossing: each a 32-bit float (quotient, product and
    // difference each rounded to 24 bits).
    const float dydx = static_cast<float>(static_cast<std::int64_t>(b.y) - a.y) /
                       static_cast<float>(static_cast<std::int64_t>(b.x) - a.x);
    const float b0 = static_cast<float>(a.y) - static_cast<float>(a.x) * dydx;
    const float den = 1.0f - side * tanalpha * dydx;
    if (den == 0.0f)
    {
        unusable(e, lost); // parallel to the edge
        return;
    }
    // The crossing's depth: a float quotient (about 7 significant digits),
    // truncated toward zero.
    const float depth = b0 / den;
    std::int32_t yr, xr;
    if (!truncf32(depth, yr))
    {
        unusable(e, lost);
        return;
    }
    // Its lateral is taken from the edge itself at that depth before
    // truncation, a float product of tanalpha and the quotient. Taken from
    // the wall instead, as (yr - b)/dydx, the truncation of the depth (up to
    // one unit) would be divided by the wall's slope: for a wall seen almost
    // square-on (dydx near 0) that moves the crossing along the whole wall,
    // far from the screen edge. This never divides by dydx, so a level wall
    // (dydx 0) needs no case of its own.
    if (!truncf32(side * tanalpha * depth, xr))
    {
        unusable(e, lost);
        return;
    }
    // On the wall, ends included.
    const std::int64_t d1 = std::llabs(static_cast<std::int64_t>(a.x) - xr);
    const std::int64_t d2 = std::llabs(static_cast<std::int64_t>(b.x) - xr);
    const std::int64_t len = std::llabs(static_cast<std::int64_t>(a.x) - b.x);
    if (d1 + d2 <= len)
    {
        placeonedge(e, xr, yr, pos, lost);
    }
    else
    {
        unusable(e, lost);
    }
}

// --- drawing

// A solid wall from end 2 (left) to end 1 (right), flat colour, the half-
// height stepped by an error accumulator from Tam2 toward Tam1: at each
// column the error grows by TanN, and each whole TanD in it moves the
// half-height one row. Only columns minX <= c < maxX are written; the
// heights there are those the stepping from Pos2 gives, whatever the range.
// Column Pos1 belongs to the next wall.
void drawsolid(const q_End& e1, const q_End& e2, std::int16_t minX, std::int16_t maxX,
               std::int16_t color)
{
    // 32-bit working values: half-heights of very near ends reach 32767, and
    // the accumulator would then leave 16 bits.
    std::int32_t tann = e1.tam - e2.tam;
    const std::int32_t tand = e1.pos - e2.pos; // positive: the wall is visible
    std::int32_t incy = 1;
    if (tann <= 0)
    {
        incy = -1;
        tann = -tann;
    }
    // The stepping after n columns from Pos2, in closed form: the error has
    // taken n*TanN, less every whole TanD it passed (it only drops once it is
    // above TanD, so it ends in 1..TanD once it has grown at all).
    auto stepped = [&](std::int32_t n, std::int32_t& err, std::int32_t& tam)
    {
        const std::int64_t grown = static_cast<std::int64_t>(n) * tann;
        const std::int64_t rows = grown > 0 ? (grown - 1) / tand : 0;
        err = static_cast<std::int32_t>(grown - rows * tand);
        tam = static_cast<std::int32_t>(e2.tam + incy * rows);
    };

    // Columns outside the screen are never written, whatever range the
    // caller gives, and no more columns than the frame has left.
    const std::int32_t lox = std::max<std::int32_t>({minX, -160, e2.pos});
    std::int32_t hix = std::min<std::int32_t>({maxX, 160, e1.pos});
    if (hix - lox > workleft / Q_COLUMNUNITS)
    {
        hix = lox + workleft / Q_COLUMNUNITS;
    }
    if (lox < hix)
    {
        spend((hix - lox) * Q_COLUMNUNITS);
        q_census.columns += hix - lox;
        const auto c = static_cast<std::uint8_t>(color & 0xFF);
        std::int32_t err, tam;
        stepped(lox - e2.pos, err, tam);
        for (std::int32_t count = lox; count < hix; count++)
        {
            if (tam > 0)
            {
                // Rows 100 - tam .. 100 + tam - 1, only those on the screen.
                const std::int32_t top = std::max<std::int32_t>(100 - tam, 0);
                const std::int32_t bottom =
                    std::min<std::int32_t>(100 + tam - 1, PF_SCREENHEIGHT - 1);
                q_census.pixels += bottom - top + 1;
                std::uint8_t* out = Address + top * PF_SCREENWIDTH + (count + 160);
#pragma GCC unroll 4
                for (std::int32_t row = top; row <= bottom; row++, out += PF_SCREENWIDTH)
                {
                    *out = c;
                }
            }
            err += tann;
            if (err > tand)
            {
                const std::int32_t rows = (err - 1) / tand;
                err -= rows * tand;
                tam += incy * rows;
            }
        }
    }
    // The shared working values, as they stand after the wall: the stepping
    // ran from Pos2 up to Pos1, not at all when Pos1 is not right of Pos2. All
    // fit 16 bits: tam lies between the two ends' half-heights, err within
    // 0..tand.
    std::int32_t err, tam;
    stepped(std::max<std::int32_t>(tand, 0), err, tam);
    TanN = static_cast<std::int16_t>(tann);
    TanD = static_cast<std::int16_t>(tand);
    Errort = static_cast<std::int16_t>(err);
    Tam = static_cast<std::int16_t>(tam);
    Incy = static_cast<std::int16_t>(incy);
    Count = std::max(e1.pos, e2.pos);
}
} // namespace

void q_ViewSpace(std::int32_t cx, std::int32_t cy, double th, std::int32_t& x, std::int32_t& y)
{
    if (th != lasttheta)
    {
        lasttheta = th;
        costheta = std::cos(th);
        sintheta = std::sin(th);
    }
    const double c = costheta;
    const double s = sintheta;
    x = trunc32(static_cast<double>(cx) * c + static_cast<double>(cy) * s);
    y = trunc32(static_cast<double>(cy) * c - static_cast<double>(cx) * s);
}

void q_Project(std::int32_t x, std::int32_t y, std::int16_t& column, std::int16_t& tam)
{
    if (y == 0)
    {
        column = 0;
        tam = 0;
        return;
    }
    // 64-bit product: x*196 leaves 32 bits for laterals past about 11 million.
    column = sat16(static_cast<std::int64_t>(x) * PROJ / y);
    tam = sat16(HEIGHT / static_cast<std::int64_t>(y));
}

void q_ClipEnds(q_End& e1, q_End& e2)
{
    // End 1 must be strictly inside: one exactly at offset -160 is clipped.
    if (!(e1.y > 0 && e1.pos > -160 && e1.pos < 160))
    {
        const q_End a = e1;
        clipend(a, e2, e1, 1.0f, 159, -160);
    }
    if (!(e2.y > 0 && e2.pos >= -160))
    {
        const q_End b = e2;
        clipend(e1, b, e2, -1.0f, -160, 160);
    }
}

void q_SetBudget(std::int32_t stretchunits, long walls)
{
    stretchwork = std::max<std::int32_t>(stretchunits, 1);
    framewalls = std::max(walls, 0L);
}

bool q_FrameStopped()
{
    return stopped;
}

void q_ResetGuard()
{
    reentrance = 0;
    nesting = 0;
    deepest = 0;
}

int q_DeepestNesting()
{
    return deepest;
}

void Cast2(std::int16_t sect, std::int16_t minX, std::int16_t maxX, std::int16_t firstwall,
           std::int32_t x1, std::int32_t y1, std::int16_t Pos1, std::int16_t Tam1)
{
    if (nesting == 0)
    {
        // The viewer's call: a new frame and its first stretch.
        workleft = stretchwork;
        walkedframe = 0;
        stopped = false;
    }
    if (nesting > MAXNEST || stopped)
    {
        return;
    }
    struct Level
    {
        Level()
        {
            nesting++;
            deepest = std::max(deepest, nesting);
        }
        ~Level()
        {
            if (--nesting == 0)
            {
                // The frame's end ends its last stretch.
                q_census.stretchmax = std::max<long>(q_census.stretchmax, stretchwork - workleft);
            }
        }
    } level;
    reentrance++;
    if (reentrance < 0)
    {
        return; // drawing suppressed after an ESC at the warning
    }
    if (reentrance > MAXNEST)
    {
        // The warning and its key read end the stretch; without room left
        // for them the frame stops here instead.
        if (workleft <= Q_WARNINGUNITS)
        {
            spend(workleft);
            reentrance--;
            return;
        }
        spend(Q_WARNINGUNITS);
        q_census.warnings++;
        // No line end: the text lands on the graphics screen as it is.
        std::fputs("Cast Reentrance!!!", stdout);
        std::fflush(stdout);
        const int key = pf_ReadKey();
        endstretch();
        if (key == PF_KEY_ESC)
        {
            reentrance = -MAXNEST;
        }
        reentrance--;
        return;
    }
    if (validsector(sect))
    {
        q_census.sectors++;
        const std::int32_t n = sector[sect].wallnum;
        q_End e1{x1, y1, Pos1, Tam1};
        std::int16_t cw = firstwall;
        for (std::int32_t k = 0; k < n; k++)
        {
            // A wall or its point2 outside the loaded walls ends the walk:
            // there is no next point to go on from.
            if (!validwall(cw) || !validwall(wall[cw].point2) || stopped)
            {
                break;
            }
            if (framewalls > 0 && ++walkedframe > framewalls)
            {
                stopped = true;
                break;
            }
            spend(Q_WALLUNITS);
            q_census.walls++;
            const std::int16_t next = wall[cw].point2;
            castx = sat32(static_cast<std::int64_t>(wall[next].x) - Posx);
            casty = sat32(static_cast<std::int64_t>(wall[next].y) - Posy);
            q_End e2{0, 0, 0, 0};
            q_ViewSpace(castx, casty, theta, e2.x, e2.y);
            const std::int32_t x2sav = e2.x;
            const std::int32_t y2sav = e2.y;
            if (e2.y > 0)
            {
                q_Project(e2.x, e2.y, e2.pos, e2.tam);
            }
            // The ends to clip, as q_ClipEnds decides, at their price.
            const int clips =
                !(e1.y > 0 && e1.pos > -160 && e1.pos < 160) + !(e2.y > 0 && e2.pos >= -160);
            if (clips > 0)
            {
                spend(clips * Q_CLIPUNITS);
                q_census.clips += clips;
            }
            q_ClipEnds(e1, e2);

            // The back of a wall, and a wall one column wide, are not drawn.
            if (e1.y > 0 && e2.y > 0 && e2.pos < e1.pos)
            {
                const std::int16_t lo = std::max(e2.pos, minX);
                const std::int16_t hi = std::min(e1.pos, maxX);
                ::min = lo;
                ::max = hi;
                const walltype& w = wall[cw];
                if (w.nextsector == -1)
                {
                    drawsolid(e1, e2, minX, maxX, w.pal);
                }
                else if (validsector(w.nextsector) && validwall(w.nextwall) && !stopped)
                {
                    spend(Q_PORTALUNITS);
                    q_census.portals++;
                    // The neighbour's walk starts at the same segment run the
                    // other way, whose first point is this wall's end 2. An
                    // empty range still walks; it only draws nothing.
                    Cast2(w.nextsector, lo, hi, w.nextwall, e2.x, e2.y, e2.pos, e2.tam);
                }
                // A portal into a sector or wall that is not in the map is
                // skipped: nothing is drawn for it.
            }
            // The next wall starts from this end 2 unclipped, with the column
            // and half-height the clip left (they only say where it lies).
            e1 = q_End{x2sav, y2sav, e2.pos, e2.tam};
            cw = next;
        }
    }
    reentrance--;
}

// --- the map file and the viewer loop

const char* const q_mapfile = "QUARVEL.MAP";

namespace
{

// Room for the largest file the arrays can take, up to the last wall.
std::uint8_t filebuf[QMAP_HEADERBYTES + QMAP_SECTORBYTES * MAXSECTORS + QMAP_COUNTBYTES +
                     QMAP_WALLBYTES * QMAP_MAXWALLS];

// Why the last load failed: "PATH: reason", said by whoever asked for the
// load (the viewer with pf_Say, a tool in its own line).
std::string loaderror;
bool openfailed = false;

// The file cannot be used: it is closed and the reason kept.
bool refuse(std::FILE* f)
{
    if (f)
    {
        std::fclose(f);
    }
    return false;
}

// Reads `n` more bytes after the `have` already in filebuf, or refuses the
// file as cut short.
bool readmore(std::FILE* f, const char* name, std::size_t& have, std::size_t n)
{
    std::size_t got = std::fread(filebuf + have, 1, n, f);
    if (got < n)
    {
        loaderror = pf_Format("%s: the file ends after %zu bytes, its counts need at least %zu",
                              name, have + got, have + n);
        return false;
    }
    have += n;
    return true;
}

bool checkcount(std::int16_t n, int room, const char* name, const char* what)
{
    if (n < 0)
    {
        loaderror = pf_Format("%s: %d %s, a count that cannot be negative", name, n, what);
        return false;
    }
    if (n > room)
    {
        loaderror = pf_Format("%s: %d %s, more than the %d this viewer holds", name, n, what, room);
        return false;
    }
    return true;
}

// A move of trunc(p + d) held to 32 bits.
std::int32_t moved(std::int32_t p, double d)
{
    return trunc32(static_cast<double>(p) + d);
}

// The viewer's heading (Q_TURN units to the turn) and its start sector.
std::int16_t ang = 0;
std::int16_t cursectnum = 0;
} // namespace

bool q_LoadMap(const char* path)
{
    openfailed = false;
    std::FILE* f = pf_OpenFile(path, "rb");
    if (!f)
    {
        openfailed = true;
        loaderror = pf_Format("%s: %s", path, pf_OpenFailure());
        return false;
    }

    // Everything is checked before any record goes into the arrays: the
    // counts must fit them, the start sector must be one of the sectors and
    // the file must hold every record its counts promise.
    std::size_t have = 0;
    if (!readmore(f, path, have, QMAP_HEADERBYTES))
    {
        return refuse(f);
    }
    const std::int16_t nsect = q_Le16(filebuf + QMAP_AT_NUMSECTORS);
    if (!checkcount(nsect, MAXSECTORS, path, "sectors"))
    {
        return refuse(f);
    }
    const std::int16_t startsect = q_Le16(filebuf + QMAP_AT_START);
    if (startsect < 0 || startsect >= nsect)
    {
        loaderror =
            pf_Format("%s: start sector %d is not one of its %d sectors", path, startsect, nsect);
        return refuse(f);
    }
    const std::size_t sectorsat = have;
    if (!readmore(f, path, have,
                  QMAP_SECTORBYTES * static_cast<std::size_t>(nsect) + QMAP_COUNTBYTES))
    {
        return refuse(f);
    }
    const std::int16_t nwall = q_Le16(filebuf + have - QMAP_COUNTBYTES);
    if (!checkcount(nwall, std::clamp<int>(q_maxwalls, MAXWALLS, QMAP_MAXWALLS), path, "walls"))
    {
        return refuse(f);
    }
    const std::size_t wallsat = have;
    if (!readmore(f, path, have, QMAP_WALLBYTES * static_cast<std::size_t>(nwall)))
    {
        return refuse(f);
    }
    std::fclose(f);

    // The header: version (not compared with anything), position, height,
    // heading, start sector.
    Posx = q_Le32(filebuf + QMAP_AT_X);
    Posy = q_Le32(filebuf + QMAP_AT_Y);
    Posz = q_Le32(filebuf + QMAP_AT_Z);
    ang = q_Le16(filebuf + QMAP_AT_ANG);
    cursectnum = startsect;
    for (std::int16_t k = 0; k < nsect; k++)
    {
        q_DecodeRecord(filebuf + sectorsat + QMAP_SECTORBYTES * static_cast<std::size_t>(k),
                       sector[k]);
    }
    for (std::int16_t k = 0; k < nwall; k++)
    {
        q_DecodeRecord(filebuf + wallsat + QMAP_WALLBYTES * static_cast<std::size_t>(k), wall[k]);
    }
    numsectors = nsect;
    numwalls = nwall;

    // Fixed start adjustment. ang is 16 bits and wraps as such (only a file
    // heading far outside 0..2047 can get there).
    ang = static_cast<std::int16_t>(ang + QMAP_STARTTURN);
    Posx = sat32(static_cast<std::int64_t>(Posx) - QMAP_STARTBACKX);
    Posy = sat32(static_cast<std::int64_t>(Posy) - QMAP_STARTBACKY);
    return true;
}

const char* q_LoadError()
{
    return loaderror.c_str();
}

bool q_OpenFailed()
{
    return openfailed;
}

std::int16_t q_Heading()
{
    return ang;
}

void q_SetHeading(std::int16_t heading)
{
    ang = heading;
}

std::int16_t q_StartSector()
{
    return cursectnum;
}

void q_DrawFrame()
{
    // The drawing surface is cleared; presenting it is the caller's part.
    v_ClearScreen();
    curwall = sector[cursectnum].wallptr;
    theta = ang * PI / (Q_TURN / 2);
    if (validwall(curwall))
    {
        castx = sat32(static_cast<std::int64_t>(wall[curwall].x) - Posx);
        casty = sat32(static_cast<std::int64_t>(wall[curwall].y) - Posy);
        std::int32_t x1, y1;
        q_ViewSpace(castx, casty, theta, x1, y1);
        std::int16_t Pos1 = 0, Tam1 = 0;
        q_Project(x1, y1, Pos1, Tam1); // not used by the caster unless y1 > 0
        Cast2(cursectnum, -160, 160, curwall, x1, y1, Pos1, Tam1);
    }
}

int quarvel_main()
{
    // The platform may give another file for the viewer's own name (--map).
    if (!q_LoadMap(pf_FileAlias(q_mapfile)))
    {
        // The viewer cannot go on: back to text mode, the viewer's own
        // message when the file cannot be opened, the reason on standard
        // error, and the dispatcher ends the program with status 1.
        SetMode(PF_MODE_TEXT);
        if (openfailed)
        {
            std::printf("Erro na abertura do arquivo %s\n", q_mapfile);
            std::fflush(stdout);
        }
        pf_Say("%s", loaderror.c_str());
        return 1;
    }
    std::printf("Duzedide.Map tem %d sectors e %d walls\n", numsectors, numwalls);
    std::fflush(stdout);

    SetMode(PF_MODE_13H);
    for (;;)
    {
        // With a frame buffer what is presented reaches display memory;
        // without one the surface is display memory and presenting does
        // nothing.
        q_DrawFrame();
        v_FlushScreenBuffer();

        // An extended key is two keys here: its 0 does nothing and its scan
        // code acts as the character of the same code.
        const int key = pf_ReadKey();
        switch (key)
        {
        case '4':
            ang = static_cast<std::int16_t>(ang + 30);
            break;
        case '6':
            ang = static_cast<std::int16_t>(ang - 30);
            break;
        case '8':
            Posx = moved(Posx, -64 * std::sin(theta));
            Posy = moved(Posy, 64 * std::cos(theta));
            break;
        case '2':
            Posx = moved(Posx, 64 * std::sin(theta));
            Posy = moved(Posy, -64 * std::cos(theta));
            break;
        default:
            break;
        }
        // One step back into range; a heading of exactly Q_TURN is kept as it
        // is (the same heading as 0).
        if (ang > Q_TURN)
        {
            ang = static_cast<std::int16_t>(ang - Q_TURN);
        }
        if (ang < 0)
        {
            ang = static_cast<std::int16_t>(ang + Q_TURN);
        }
        if (key == PF_KEY_ESC)
        {
            break;
        }
    }
    SetMode(PF_MODE_TEXT);
    return 0;
}
