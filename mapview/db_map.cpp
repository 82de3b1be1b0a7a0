// The eagle's view: the 64x64 grid drawn from above through the map window
// (xmap, ymap, cxmap, cymap), the player's arrow, world-to-screen conversion,
// and the inspection loop that pans and zooms the window directly.

#include "mapview/db_map.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "assets/mi_map.h"
#include "platform/pf_pc.h"
#include "video/vd_video.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int CELLUNITS = 64;     // world units per cell side
constexpr double MAP_PI = 3.1415; // the map's own, short pi

// A truncated screen coordinate held in D_SCREENMIN..D_SCREENMAX. Far-away
// windows give values beyond 16 bits (or, in principle, not a number); they
// are limited before the conversion so it is always defined.
std::int16_t screencoord(double v)
{
    if (!(v >= D_SCREENMIN))
    {
        return D_SCREENMIN;
    }
    if (v > D_SCREENMAX)
    {
        return D_SCREENMAX;
    }
    // Within those limits the conversion itself truncates toward zero.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(v));
}

// An entry of a grid table; a table that was never loaded holds only zeros.
inline std::int16_t entry(const std::int16_t* table, int i)
{
    return table ? table[i] : 0;
}

// The grid's four edges round a cell's box.
void gridbox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    v_LineV(x1, y1, y2, D_COLOR_EDGE);
    v_LineV(x2, y1, y2, D_COLOR_EDGE);
    v_LineH(x1, x2, y1, D_COLOR_EDGE);
    v_LineH(x1, x2, y2, D_COLOR_EDGE);
}

void drawcell(int row, int col, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    const int i = row * MAP_SIDE + col;
    // The cell's texture covers every pixel of its box (corners included)
    // that lies on the screen, unless the box is a line (no width or no
    // height: then the blit draws nothing). The edges and the wall fill lie
    // inside the same box and are drawn only to be covered by it, with
    // nothing reading the surface in between, so with textures on they are
    // left out: the pixels are the same.
    if (adj_mapcellfillmode && x1 != x2 && y1 != y2)
    {
        v_DrawSmallTexture(x1, y1, x2, y2, entry(CellTable, i));
        if (adj_mapgridmode)
        {
            gridbox(x1, y1, x2, y2);
        }
        return;
    }
    // A wall shows on an edge when either cell beside it says so. Cells on the
    // border of the grid have no neighbour on their outer side.
    const bool u =
        (entry(MapTableU, i) | (row < MAP_SIDE - 1 ? entry(MapTableD, i + MAP_SIDE) : 0)) != 0;
    const bool d = (entry(MapTableD, i) | (row > 0 ? entry(MapTableU, i - MAP_SIDE) : 0)) != 0;
    const bool l = (entry(MapTableL, i) | (col > 0 ? entry(MapTableR, i - 1) : 0)) != 0;
    const bool r = (entry(MapTableR, i) | (col < MAP_SIDE - 1 ? entry(MapTableL, i + 1) : 0)) != 0;

    if (l)
    {
        v_LineV(x1, y1, y2, D_COLOR_EDGE);
    }
    if (r)
    {
        v_LineV(x2, y1, y2, D_COLOR_EDGE);
    }
    if (u)
    {
        v_LineH(x1, x2, y1, D_COLOR_EDGE);
    }
    if (d)
    {
        v_LineH(x1, x2, y2, D_COLOR_EDGE);
    }
    if (adj_mapwallfillmode && l && r && d && u)
    {
        v_Rectangle(x1, y1, x2, y2, D_COLOR_FILL);
    }
    if (adj_mapcellfillmode)
    {
        v_DrawSmallTexture(x1, y1, x2, y2, entry(CellTable, i));
    }
    if (adj_mapgridmode)
    {
        gridbox(x1, y1, x2, y2);
    }
}
} // namespace

void d_WorldToScreenExact(double wx, double wy, double& sx, double& sy)
{
    sx = wx * cxmap / CELLUNITS + xmap;
    sy = static_cast<double>(ymap) - wy * cymap / CELLUNITS;
}

void d_WorldToScreen(double wx, double wy, std::int16_t& sx, std::int16_t& sy)
{
    double x, y;
    d_WorldToScreenExact(wx, wy, x, y);
    sx = screencoord(x);
    sy = screencoord(y);
}

void d_PlayerPositionMap(std::int16_t* x, std::int16_t* y)
{
    d_WorldToScreen(*x, *y, *x, *y);
}

void d_DrawEaglesView(float xmap1, float ymap1, float cxmap1, float cymap1)
{
    v_ClearScreen();
    const float rowstart = xmap1;
    // Each edge is trunc() of a sum taken in double. The tests below are made
    // on the sums themselves, which is the same: trunc(v) < n exactly when
    // v < n (n > 0), and trunc(v) >= 0 exactly when v > -1; a sum that is not
    // a number fails both ways, as its trunc() would. And screencoord(v)
    // truncates within the same limits, so it equals screencoord(trunc(v)).
    for (int row = 0; row < MAP_SIDE; row++)
    {
        // A row above or below the screen has no cell to draw; its column
        // sums start again from rowstart on the next row, so it is passed by.
        // The row's top and bottom are the same for all its cells.
        const double top = static_cast<double>(ymap1) - cymap1;
        const double bottom = ymap1;
        if (!(bottom > -1.0 && top < PF_SCREENHEIGHT))
        {
            ymap1 = ymap1 - cymap1;
            continue;
        }
        const std::int16_t y1 = screencoord(top);
        const std::int16_t y2 = screencoord(bottom);
        for (int col = 0; col < MAP_SIDE; col++)
        {
            // The running edges are floats stepped by addition, so their
            // rounding drift is part of where the cells land; the sums for
            // the far edges are taken in double before truncation.
            const double left = xmap1;
            const double right = left + cxmap1;
            if (left < PF_SCREENWIDTH && right > -1.0)
            {
                drawcell(row, col, screencoord(left), y1, screencoord(right), y2);
            }
            xmap1 = xmap1 + cxmap1;
        }
        ymap1 = ymap1 - cymap1;
        xmap1 = rowstart;
    }
}

void d_DrawPlayerEaglesView(std::int16_t x, std::int16_t y, std::int16_t angle)
{
    const double a = angle * MAP_PI / ANGLE_180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // All offsets lie within +-30 units, so these conversions are in range.
    const auto off = [](double v) { return static_cast<std::int32_t>(std::trunc(v)); };
    const std::int32_t xr = off(30.0 * c);
    const std::int32_t yr = off(30.0 * s);

    std::int16_t tailx, taily, tipx, tipy, b1x, b1y, b2x, b2y;
    d_WorldToScreen(x - xr, y - yr, tailx, taily);
    d_WorldToScreen(x + xr, y + yr, tipx, tipy);
    // The barbs sit 45 degrees to either side of the heading, 10*sqrt(2) away.
    d_WorldToScreen(x + off(10.0 * (c + s)), y + off(10.0 * (s - c)), b1x, b1y);
    d_WorldToScreen(x + off(10.0 * (c - s)), y + off(10.0 * (c + s)), b2x, b2y);

    // v_Line's pixels depend on which end comes first: start point first.
    v_Line(tailx, taily, tipx, tipy, D_COLOR_PLAYER);
    v_Line(b1x, b1y, tipx, tipy, D_COLOR_PLAYER);
    v_Line(b2x, b2y, tipx, tipy, D_COLOR_PLAYER);
}

bool d_ZoomIn()
{
    const float cx = MapScale * cxmap;
    const float cy = MapScale * cymap;
    if (!(cx <= D_MAPCELLMAX && cy <= D_MAPCELLMAX))
    {
        return false;
    }
    cxmap = cx;
    cymap = cy;
    // The world point under screen point (160, 100) stays there.
    xmap = 160.0f - (160.0f - xmap) * MapScale;
    ymap = 100.0f - (100.0f - ymap) * MapScale;
    return true;
}

bool d_ZoomOut()
{
    // Exactly 1.0 still allows a step, so a cell may end below one pixel.
    if (cxmap < 1.0f || cymap < 1.0f)
    {
        return false;
    }
    cxmap = cxmap / MapScale;
    cymap = cymap / MapScale;
    xmap = 160.0f - (160.0f - xmap) / MapScale;
    ymap = 100.0f - (100.0f - ymap) / MapScale;
    return true;
}

void d_FollowPlayer(std::int16_t x, std::int16_t y)
{
    xmap = 160.0f - x * cxmap / 64.0f;
    ymap = y * cymap / 64.0f + 100.0f;
}

bool d_PanMap(int scancode)
{
    switch (scancode)
    {
    case PF_SC_LEFT:
        xmap = xmap + 4.0f;
        return true;
    case PF_SC_RIGHT:
        xmap = xmap - 4.0f;
        return true;
    case PF_SC_UP:
        ymap = ymap + 4.0f;
        return true;
    case PF_SC_DOWN:
        ymap = ymap - 4.0f;
        return true;
    default:
        return false;
    }
}

void d_DebugMapping(std::int16_t mode)
{
    // Counts 'G'/'g' presses: even presses switch the wall fill, odd the grid.
    std::int16_t gfunc = 0;
    d_DrawEaglesView(xmap, ymap, cxmap, cymap);
    if (mode == 0)
    {
        return;
    }
    for (;;)
    {
        const int key = pf_ReadKey();
        bool redraw = true;
        switch (key)
        {
        case PF_KEY_ESC:
            return;
        case 0:
        {
            // Every extended key redraws, except a second 0.
            const int scancode = pf_ReadKey();
            d_PanMap(scancode);
            redraw = scancode != 0;
            break;
        }
        case '+':
            d_ZoomIn();
            break;
        case '-':
            d_ZoomOut(); // a refused step still redraws
            break;
        case 'G':
        case 'g':
            if (gfunc & 1)
            {
                adj_mapgridmode ^= 1;
            }
            else
            {
                adj_mapwallfillmode ^= 1;
            }
            gfunc = static_cast<std::int16_t>(gfunc + 1);
            break;
        default:
            redraw = false;
            break;
        }
        if (redraw)
        {
            d_DrawEaglesView(xmap, ymap, cxmap, cymap);
        }
    }
}

void d_main()
{
    v_SetMode(PF_MODE_13H);
    d_DebugMapping(0);
    pf_ReadKey();
    v_SetMode(PF_MODE_TEXT);
}
