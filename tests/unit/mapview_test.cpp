// The map from above: where cells and points land, which edges and fills are
// drawn, the border of the grid, far-off windows, the player's arrow, the
// inspection loop and the map view task with its keys.

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "mapview/db_map.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "render/re_sprte.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
constexpr int W = 320;
constexpr int H = 200;
constexpr std::uint8_t POISON = 0xEE; // a colour no picture here uses
constexpr std::uint8_t C_CELL0 = 200; // fixture texture of one cell
constexpr std::uint8_t C_CELLS = 100; // fixture texture of the others
constexpr std::uint8_t C_SLOT0 = 77;  // fixture texture in slot 0

using Table = std::vector<std::int16_t>;

// Saves every global these tests touch and puts the start values back.
class Map : public ::testing::Test
{
  protected:
    float sxmap = 0, symap = 0, scxmap = 0, scymap = 0;
    std::int16_t swall = 0, sgrid = 0, scell = 0, sfollow = 0, sspriten = 0;
    std::int16_t* stables[6] = {};
    std::uint8_t* sslots[TEXTURE_SLOTS] = {};
    str_Sprite* ssprite = nullptr;
    std::uint8_t* saddress = nullptr;

    // Exactly sized heap tables, so ASan sees any read outside them.
    Table u = Table(4096), d = Table(4096), l = Table(4096), r = Table(4096), cell = Table(4096);
    std::vector<std::uint8_t> surface = std::vector<std::uint8_t>(W * H, POISON);
    std::array<std::uint8_t, 4096> tex0{}, tex11{}, tex12{};

    void SetUp() override
    {
        sxmap = xmap, symap = ymap, scxmap = cxmap, scymap = cymap;
        swall = adj_mapwallfillmode, sgrid = adj_mapgridmode, scell = adj_mapcellfillmode;
        sfollow = adj_followmode, sspriten = SpriteN, ssprite = Sprite;
        std::int16_t** t[6] = {&MapTableU, &MapTableD, &MapTableL,
                               &MapTableR, &CellTable, &FloorTable};
        for (int k = 0; k < 6; k++)
        {
            stables[k] = *t[k];
        }
        std::copy(Texture, Texture + TEXTURE_SLOTS, sslots);
        saddress = Address;

        gl_ResetSettings();
        SpriteN = 0, Sprite = nullptr;
        MapTableU = u.data(), MapTableD = d.data(), MapTableL = l.data(), MapTableR = r.data();
        CellTable = cell.data(), FloorTable = nullptr;
        tex0.fill(C_SLOT0), tex11.fill(C_CELL0), tex12.fill(C_CELLS);
        Texture[0] = tex0.data(), Texture[11] = tex11.data(), Texture[12] = tex12.data();
        Address = surface.data();
        pf_headless_Open();
        pf_SetMode(PF_MODE_13H);
    }
    void TearDown() override
    {
        xmap = sxmap, ymap = symap, cxmap = scxmap, cymap = scymap;
        adj_mapwallfillmode = swall, adj_mapgridmode = sgrid, adj_mapcellfillmode = scell;
        adj_followmode = sfollow, SpriteN = sspriten, Sprite = ssprite;
        std::int16_t** t[6] = {&MapTableU, &MapTableD, &MapTableL,
                               &MapTableR, &CellTable, &FloorTable};
        for (int k = 0; k < 6; k++)
        {
            *t[k] = stables[k];
        }
        std::copy(sslots, sslots + TEXTURE_SLOTS, Texture);
        Address = saddress;
        pf_SetMode(PF_MODE_TEXT);
    }

    std::uint8_t at(int x, int y) const
    {
        return surface[y * W + x];
    }
    bool has(std::uint8_t colour) const
    {
        return std::find(surface.begin(), surface.end(), colour) != surface.end();
    }
    void walls(int col, int row, bool up, bool down, bool left, bool right)
    {
        const int i = row * 64 + col;
        u[i] = up, d[i] = down, l[i] = left, r[i] = right;
    }
    // Edges, fill and grid only: no textures over them.
    void linesOnly()
    {
        adj_mapcellfillmode = 0, adj_mapgridmode = 0, adj_mapwallfillmode = 1;
    }
};

// --- world to screen and where cells land

TEST_F(Map, WorldPointsLandWhereTheStartWindowPutsThem)
{
    struct Case
    {
        std::int16_t wx, wy, sx, sy;
    } cases[] = {{0, 0, 64, 128}, {64, 64, 94, 105}, {672, 3616, 379, -1143}, {-64, -64, 34, 150}};
    for (const Case& c : cases)
    {
        std::int16_t x = c.wx, y = c.wy;
        d_PlayerPositionMap(&x, &y);
        EXPECT_EQ(x, c.sx) << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.sy) << c.wx << "," << c.wy;
    }
}

TEST_F(Map, StartWindowDrawsRowsZeroToFiveAndColumnsZeroToEight)
{
    std::fill(cell.begin(), cell.end(), std::int16_t{12});
    cell[0] = 11;
    d_DrawEaglesView(xmap, ymap, cxmap, cymap);
    for (int y = 0; y < H; y++)
    {
        for (int x = 0; x < W; x++)
        {
            const bool inside = x >= 64 && y <= 128; // the 54 cells, clipped
            const bool cell0 = x >= 64 && x <= 93 && y >= 106 && y <= 128;
            const std::uint8_t want = !inside ? 0 : (cell0 ? C_CELL0 : C_CELLS);
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
    }
    // Cell (0, 0) spans x 64..94 and y 105..128; its right column and top row
    // are shared with the cells drawn after it.
}

TEST_F(Map, CellsAtTheScreenEdgesAreDrawnOrRejected)
{
    // One cell with all four walls and fill on; cells on the border of the
    // grid are used where a neighbour would draw the same shared edge.
    linesOnly();
    struct Case
    {
        float xmap, ymap;
        int col, row;
        int px, py; // a pixel inside the cell's visible part
        bool drawn;
    } cases[] = {
        {319, 100, 0, 0, 319, 95, true},    // left edge at column 319
        {320, 100, 0, 0, 319, 95, false},   // left edge at column 320
        {-640, 100, 63, 0, 0, 95, true},    // right edge at column 0
        {-641, 100, 63, 0, 0, 95, false},   // right edge at column -1
        {100, 0, 0, 0, 105, 0, true},       // bottom edge at row 0
        {100, -1, 0, 0, 105, 0, false},     // bottom edge at row -1
        {100, 839, 0, 63, 105, 199, true},  // top edge at row 199
        {100, 840, 0, 63, 105, 199, false}, // top edge at row 200
    };
    for (const Case& c : cases)
    {
        std::fill(u.begin(), u.end(), 0), std::fill(d.begin(), d.end(), 0);
        std::fill(l.begin(), l.end(), 0), std::fill(r.begin(), r.end(), 0);
        walls(c.col, c.row, true, true, true, true);
        d_DrawEaglesView(c.xmap, c.ymap, 10.0f, 10.0f);
        EXPECT_EQ(at(c.px, c.py), c.drawn ? 3 : 0) << c.xmap << "," << c.ymap;
        EXPECT_EQ(has(3), c.drawn) << c.xmap << "," << c.ymap;
    }
}

// --- edges and fills

TEST_F(Map, FillNeedsAllFourEdgesFromEitherSide)
{
    // Cell (3, 2) in a 20-pixel window: x 60..80, y 139..159.
    linesOnly();
    const int col = 3, row = 2, i = row * 64 + col;
    struct Case
    {
        const char* what;
        bool up, down, left, right; // this cell's own tables
        int fromneighbour;          // 0 none, else which edge the neighbour marks: 'u','d','l','r'
        bool filled;
    } cases[] = {
        {"all four", true, true, true, true, 0, true},
        {"no upper", false, true, true, true, 0, false},
        {"no lower", true, false, true, true, 0, false},
        {"no left", true, true, false, true, 0, false},
        {"no right", true, true, true, false, 0, false},
        {"upper from the cell above", false, true, true, true, 'u', true},
        {"lower from the cell below", true, false, true, true, 'd', true},
        {"left from the cell to the left", true, true, false, true, 'l', true},
        {"right from the cell to the right", true, true, true, false, 'r', true},
    };
    for (const Case& c : cases)
    {
        std::fill(u.begin(), u.end(), 0), std::fill(d.begin(), d.end(), 0);
        std::fill(l.begin(), l.end(), 0), std::fill(r.begin(), r.end(), 0);
        walls(col, row, c.up, c.down, c.left, c.right);
        switch (c.fromneighbour)
        {
        case 'u':
            d[i + 64] = -3; // a see-through wall counts as a wall
            break;
        case 'd':
            u[i - 64] = 1;
            break;
        case 'l':
            r[i - 1] = 1;
            break;
        case 'r':
            l[i + 1] = 1;
            break;
        }
        d_DrawEaglesView(0.0f, 199.0f, 20.0f, 20.0f);
        EXPECT_EQ(at(70, 150), c.filled ? 3 : 0) << c.what;
    }
}

TEST_F(Map, DrawingOrderAndGridLines)
{
    // Texture covers the fill and the edges; the grid goes over the texture.
    std::fill(cell.begin(), cell.end(), std::int16_t{12});
    walls(3, 2, true, true, true, true);
    adj_mapgridmode = 0;
    d_DrawEaglesView(0.0f, 199.0f, 20.0f, 20.0f);
    EXPECT_EQ(at(70, 150), C_CELLS);
    EXPECT_EQ(at(61, 150), C_CELLS);
    adj_mapgridmode = 1;
    d_DrawEaglesView(0.0f, 199.0f, 20.0f, 20.0f);
    EXPECT_EQ(at(70, 150), C_CELLS);
    EXPECT_EQ(at(60, 150), 15);
    EXPECT_EQ(at(70, 139), 15);
    // Grid alone: every drawn cell's edges.
    adj_mapcellfillmode = 0;
    std::fill(u.begin(), u.end(), 0), std::fill(d.begin(), d.end(), 0);
    std::fill(l.begin(), l.end(), 0), std::fill(r.begin(), r.end(), 0);
    d_DrawEaglesView(0.0f, 199.0f, 20.0f, 20.0f);
    EXPECT_EQ(at(0, 150), 15);
    EXPECT_EQ(at(300, 150), 15);
    EXPECT_EQ(at(70, 150), 0);
}

// --- the border of the grid

TEST_F(Map, BorderCellsReadNoNeighbourOutsideTheGrid)
{
    // The whole grid in 3-pixel cells: x 0..192, y 7..199. Walls everywhere
    // make every neighbour read count; ASan stops any read outside a table.
    std::fill(u.begin(), u.end(), 1), std::fill(d.begin(), d.end(), 1);
    std::fill(l.begin(), l.end(), 1), std::fill(r.begin(), r.end(), 1);
    linesOnly();
    d_DrawEaglesView(0.0f, 199.0f, 3.0f, 3.0f);
    EXPECT_EQ(at(1, 198), 3);
    EXPECT_EQ(at(190, 8), 3);

    // A wall on the right of cell (63, 0) is not the left edge of cell
    // (0, 1), the next entry of the table; nor the reverse.
    std::fill(u.begin(), u.end(), 0), std::fill(d.begin(), d.end(), 0);
    std::fill(l.begin(), l.end(), 0), std::fill(r.begin(), r.end(), 0);
    r[63] = 1;
    d_DrawEaglesView(0.0f, 199.0f, 3.0f, 3.0f);
    EXPECT_EQ(at(192, 198), 15); // cell (63, 0) rows 196..199
    EXPECT_EQ(at(0, 194), 0);    // cell (0, 1) rows 193..196
    std::fill(r.begin(), r.end(), 0);
    l[64] = 1;
    d_DrawEaglesView(0.0f, 199.0f, 3.0f, 3.0f);
    EXPECT_EQ(at(0, 194), 15);
    EXPECT_EQ(at(192, 198), 0);
}

TEST_F(Map, TablesNeverLoadedCountAsEmpty)
{
    MapTableU = MapTableD = MapTableL = MapTableR = CellTable = nullptr;
    d_DrawEaglesView(xmap, ymap, cxmap, cymap);
    EXPECT_EQ(at(100, 100), C_SLOT0); // every cell's floor is slot 0
    EXPECT_EQ(at(10, 10), 0);
    linesOnly();
    adj_mapgridmode = 0;
    d_DrawEaglesView(xmap, ymap, cxmap, cymap);
    EXPECT_TRUE(std::all_of(surface.begin(), surface.end(), [](auto p) { return p == 0; }));
}

// --- far-off windows

TEST_F(Map, FarOffWindowsConvertSoundly)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, y, cx, cy;
        bool covered; // the screen shows only slot 0's colour
    } cases[] = {
        {1e9f, -1e9f, 1e6f, 1e6f, false},   {-1e9f, 1e9f, 1e6f, 1e6f, false},
        {-1e7f, 1e7f, 3e7f, 3e7f, true},    {-3e38f, 3e38f, 3e38f, 3e38f, false},
        {nan, 100.0f, 30.0f, 22.5f, false}, {64.0f, nan, 30.0f, 22.5f, false},
        {0.0f, 100.0f, nan, nan, false},    {inf, -inf, 30.0f, 22.5f, false},
        {-inf, inf, inf, inf, false},       {64.0f, 128.0f, -30.0f, -22.5f, false},
    };
    for (const Case& c : cases)
    {
        d_DrawEaglesView(c.x, c.y, c.cx, c.cy);
        if (c.covered)
        {
            EXPECT_TRUE(
                std::all_of(surface.begin(), surface.end(), [](auto p) { return p == C_SLOT0; }));
        }
        xmap = c.x, ymap = c.y, cxmap = c.cx, cymap = c.cy;
        std::int16_t px = 32767, py = -32768;
        d_PlayerPositionMap(&px, &py);
        EXPECT_GE(px, D_SCREENMIN);
        EXPECT_LE(px, D_SCREENMAX);
        EXPECT_GE(py, D_SCREENMIN);
        EXPECT_LE(py, D_SCREENMAX);
        d_DrawPlayerEaglesView(32767, -32768, 960);
    }
    xmap = 1e9f, ymap = 0.0f, cxmap = 1.0f, cymap = 1.0f;
    std::int16_t px = 0, py = 0;
    d_PlayerPositionMap(&px, &py);
    EXPECT_EQ(px, D_SCREENMAX);
}

// --- the player's arrow

TEST_F(Map, PlayerArrowAtAxisAngles)
{
    // One pixel per world unit, world y 0 at screen row 199.
    xmap = 0.0f, ymap = 199.0f, cxmap = 64.0f, cymap = 64.0f;
    struct Case
    {
        std::int16_t angle;
        int tail[2], tip[2], barb1[2], barb2[2]; // world points
    } cases[] = {
        {0, {70, 100}, {130, 100}, {110, 90}, {110, 110}},
        {1920, {100, 71}, {100, 129}, {110, 109}, {91, 110}},
    };
    std::vector<std::uint8_t> want(W * H);
    for (const Case& c : cases)
    {
        std::fill(surface.begin(), surface.end(), 0);
        const auto row = [](int wy) { return static_cast<std::int16_t>(199 - wy); };
        Address = want.data();
        std::fill(want.begin(), want.end(), 0);
        v_Line(c.tail[0], row(c.tail[1]), c.tip[0], row(c.tip[1]), 142);
        v_Line(c.barb1[0], row(c.barb1[1]), c.tip[0], row(c.tip[1]), 142);
        v_Line(c.barb2[0], row(c.barb2[1]), c.tip[0], row(c.tip[1]), 142);
        Address = surface.data();
        d_DrawPlayerEaglesView(100, 100, c.angle);
        EXPECT_EQ(surface, want) << c.angle;
        EXPECT_EQ(at(c.tip[0], row(c.tip[1])), 142) << c.angle;
    }
}

// --- the inspection loop

TEST_F(Map, InspectionModeZeroDrawsOnceAndReadsNoKey)
{
    pf_headless_QueueKeys({'+'});
    d_DebugMapping(0);
    EXPECT_EQ(pf_headless_Reads(), 0);
    EXPECT_EQ(cxmap, 30.0f);
    EXPECT_FALSE(has(POISON)); // cleared and drawn
    EXPECT_EQ(at(100, 100), C_SLOT0);
}

TEST_F(Map, InspectionZoomAndPan)
{
    pf_headless_QueueKeys({'+'});
    d_DebugMapping(1);
    EXPECT_FLOAT_EQ(cxmap, 36.0f);
    EXPECT_FLOAT_EQ(cymap, 27.000002f);
    EXPECT_FLOAT_EQ(xmap, 44.8f);
    EXPECT_FLOAT_EQ(ymap, 133.6f);

    xmap = 64.0f, ymap = 128.0f;
    pf_headless_QueueKeys({0, PF_SC_LEFT, 0, PF_SC_LEFT, 0, PF_SC_UP});
    d_DebugMapping(1);
    EXPECT_EQ(xmap, 72.0f);
    EXPECT_EQ(ymap, 132.0f);
    pf_headless_QueueKeys({0, PF_SC_RIGHT, 0, PF_SC_DOWN, 0, PF_SC_DOWN});
    d_DebugMapping(1);
    EXPECT_EQ(xmap, 68.0f);
    EXPECT_EQ(ymap, 124.0f);

    // Exactly 18 steps out are taken from the start size.
    xmap = 64.0f, ymap = 128.0f, cxmap = cxmapini, cymap = cymapini;
    pf_headless_QueueKeys(std::vector<int>(18, '-'));
    d_DebugMapping(1);
    EXPECT_NEAR(cymap, 0.845f, 0.001f);
    EXPECT_NEAR(cxmap, 1.127f, 0.001f);
    const float cx = cxmap, cy = cymap, x = xmap, y = ymap;
    pf_headless_QueueKeys({'-', '-'});
    d_DebugMapping(1);
    EXPECT_EQ(cxmap, cx);
    EXPECT_EQ(cymap, cy);
    EXPECT_EQ(xmap, x);
    EXPECT_EQ(ymap, y);

    // Zooming in stops before a cell passes the largest size.
    pf_headless_QueueKeys(std::vector<int>(80, '+'));
    d_DebugMapping(1);
    EXPECT_LE(cxmap, D_MAPCELLMAX);
    EXPECT_GT(cxmap * MapScale, D_MAPCELLMAX);
}

TEST_F(Map, InspectionGridKeysAlternateFromTheWallFill)
{
    struct Case
    {
        std::vector<int> keys;
        std::int16_t wall, grid; // after the call, from wall 1 and grid 0
    } cases[] = {
        {{'G'}, 0, 0},
        {{'G', 'G'}, 0, 1},
        {{'G', 'g', 'G'}, 1, 1},
        {{'g', 'g', 'g', 'g'}, 1, 0},
    };
    for (const Case& c : cases)
    {
        adj_mapwallfillmode = 1, adj_mapgridmode = 0;
        pf_headless_QueueKeys(c.keys);
        d_DebugMapping(1);
        EXPECT_EQ(adj_mapwallfillmode, c.wall) << c.keys.size();
        EXPECT_EQ(adj_mapgridmode, c.grid) << c.keys.size();
    }
    // A new call starts again with the wall fill.
    adj_mapwallfillmode = 1, adj_mapgridmode = 0;
    pf_headless_QueueKeys({'G'});
    d_DebugMapping(1);
    pf_headless_QueueKeys({'G'});
    d_DebugMapping(1);
    EXPECT_EQ(adj_mapwallfillmode, 1);
    EXPECT_EQ(adj_mapgridmode, 0);
}

TEST_F(Map, MainShowsTheMapUntilAKey)
{
    Address = pf_vram;
    std::fill(pf_vram, pf_vram + PF_SCREENSIZE, POISON);
    pf_headless_KeepFrames(true);
    pf_headless_QueueKeys({'x'});
    d_main();
    ASSERT_EQ(pf_headless_Frames().size(), 1u);
    const auto& f = pf_headless_Frames()[0].pixels;
    EXPECT_EQ(std::count(f.begin(), f.end(), POISON), 0);
    EXPECT_NE(std::count(f.begin(), f.end(), 0), PF_SCREENSIZE);
    EXPECT_EQ(pf_GetMode(), PF_MODE_TEXT);
    EXPECT_EQ(pf_headless_Pending(), 0u);
}

// --- a key source that records, at every key read, what the views have
// shown since the read before and the state of the map, then poisons the
// watched surface so the next read tells whether anything was drawn.

struct Shot
{
    bool drawn;
    float xmap, ymap, cxmap, cymap;
    std::int16_t wall, grid, cellfill, follow, x, y, angle;
};

struct Probe
{
    std::vector<int> keys;
    std::size_t next = 0;
    bool prefix = false;
    std::vector<Shot> shots;
    std::uint8_t* watch = pf_vram;
    const std::int16_t* px = nullptr;
    const std::int16_t* py = nullptr;
    const std::int16_t* pa = nullptr;
    long spoilat = -1; // before this read, move the map window somewhere absurd
};
Probe probe;

int probeRead()
{
    if (!probe.prefix)
    {
        const bool drawn = std::count(probe.watch, probe.watch + PF_SCREENSIZE, POISON) == 0;
        probe.shots.push_back(
            {drawn, xmap, ymap, cxmap, cymap, adj_mapwallfillmode, adj_mapgridmode,
             adj_mapcellfillmode, adj_followmode, probe.px ? *probe.px : std::int16_t{0},
             probe.py ? *probe.py : std::int16_t{0}, probe.pa ? *probe.pa : std::int16_t{0}});
        std::fill(probe.watch, probe.watch + PF_SCREENSIZE, POISON);
        if (static_cast<long>(probe.shots.size()) - 1 == probe.spoilat)
        {
            xmap = 12345.0f, ymap = -12345.0f;
        }
    }
    const int code = probe.next < probe.keys.size() ? probe.keys[probe.next++] : PF_KEY_ESC;
    probe.prefix = code == 0 && !probe.prefix;
    return code;
}
const pf_Backend probebackend = {nullptr, nullptr, probeRead, nullptr};

class Task : public Map
{
  protected:
    std::int16_t x = 672, y = 3616, angle = ANGLE_270;
    void SetUp() override
    {
        Map::SetUp();
        Address = saddress;
        v_InitScreenBuffer();
        probe.px = &x, probe.py = &y, probe.pa = &angle;
    }
    void TearDown() override
    {
        v_InitScreenBuffer(); // the task's ESC may have released it
        pf_headless_Open();
        Map::TearDown();
    }
    // Runs the task on the probe with these keys; shots[k] follows key k - 1.
    // With `spoil` k, the map window is moved away just before read k.
    std::int16_t run(const std::vector<int>& keys, long spoil = -1)
    {
        probe = Probe{};
        probe.px = &x, probe.py = &y, probe.pa = &angle;
        probe.keys = keys;
        probe.spoilat = spoil;
        pf_SetBackend(&probebackend);
        return Task2(x, y, angle);
    }
};

TEST_F(Task, EntryCentresOnThePlayerDrawsOnceAndEscEnds)
{
    pf_headless_KeepFrames(true);
    EXPECT_EQ(Task2(x, y, angle), TaskEsc);
    EXPECT_EQ(xmap, -155.0f);
    EXPECT_EQ(ymap, 1371.25f);
    ASSERT_EQ(pf_headless_Frames().size(), 1u);
    // The arrow's shaft runs down column 160 through the centre of the screen.
    const auto& f = pf_headless_Frames()[0].pixels;
    EXPECT_EQ(f[100 * W + 160], 142);
    EXPECT_EQ(f[89 * W + 160], 142);
    EXPECT_EQ(f[110 * W + 160], 142);
    EXPECT_TRUE(v_DrawingOnDisplay());
    EXPECT_EQ(Address, pf_vram);
    // Leaving again with no frame buffer is harmless.
    EXPECT_EQ(Task2(x, y, angle), TaskEsc);
    EXPECT_EQ(Address, pf_vram);
}

TEST_F(Task, OneAndThreeLeaveWithoutReleasingTheFrameBuffer)
{
    EXPECT_EQ(run({'1'}), 1);
    EXPECT_FALSE(v_DrawingOnDisplay());
    EXPECT_EQ(run({'3'}), 3);
    EXPECT_FALSE(v_DrawingOnDisplay());
    ASSERT_EQ(probe.shots.size(), 1u);
    EXPECT_TRUE(probe.shots[0].drawn);
}

TEST_F(Task, WhichKeysDrawAFrame)
{
    const std::vector<int> keys = {'+', '-', 'F', 'f',        'G', 'G',         'g',
                                   'R', 'r', 0,   PF_SC_LEFT, 0,   PF_SC_F1,    'x',
                                   'Q', '2', ' ', 13,         0,   PF_SC_RIGHT, '1'};
    // One entry per key (an extended key is one), after the entry frame.
    const bool want[] = {true, true, true,  true,  true,  true,  true,  true, true,
                         true, true, false, false, false, false, false, true};
    EXPECT_EQ(run(keys), 1);
    ASSERT_EQ(probe.shots.size(), 1 + std::size(want));
    EXPECT_TRUE(probe.shots[0].drawn);
    for (std::size_t k = 0; k < std::size(want); k++)
    {
        EXPECT_EQ(probe.shots[k + 1].drawn, want[k]) << "key " << k;
    }
}

TEST_F(Task, KeysThatDrawNothingStillRecentre)
{
    EXPECT_EQ(run({'r', 'x', 'x', '1'}, 1), 1); // spoilt before the read giving 'x'

    ASSERT_EQ(probe.shots.size(), 4u);
    EXPECT_FALSE(probe.shots[2].drawn);
    EXPECT_EQ(probe.shots[2].xmap, -155.0f);
    EXPECT_EQ(probe.shots[2].ymap, 1371.25f);

    // In panning mode the map keeps whatever placement it has.
    adj_followmode = 1;
    EXPECT_EQ(run({'r', 'x', '1'}, 1), 1);
    EXPECT_EQ(probe.shots[2].xmap, 12345.0f);
}

TEST_F(Task, StepsUseTheShortPiAndTruncate)
{
    struct Case
    {
        std::int16_t angle;
        int scan;
        int dx, dy;
    } cases[] = {
        {ANGLE_270, PF_SC_UP, 0, -9}, {ANGLE_270, PF_SC_DOWN, 0, 4}, {0, PF_SC_UP, 10, 0},
        {0, PF_SC_DOWN, -5, 0},       {ANGLE_90, PF_SC_UP, 0, 9},    {ANGLE_180, PF_SC_UP, -9, 0},
        {ANGLE_45, PF_SC_UP, 7, 7},
    };
    for (const Case& c : cases)
    {
        x = 672, y = 3616, angle = c.angle;
        EXPECT_EQ(run({0, c.scan, '1'}), 1);
        EXPECT_EQ(x, 672 + c.dx) << c.angle << " " << c.scan;
        EXPECT_EQ(y, 3616 + c.dy) << c.angle << " " << c.scan;
        EXPECT_EQ(angle, c.angle);
        // The map follows the player: it stands at the screen's centre.
        double sx, sy;
        d_WorldToScreenExact(x, y, sx, sy);
        EXPECT_NEAR(sx, 160.0, 1e-3) << c.angle << " " << c.scan;
        EXPECT_NEAR(sy, 100.0, 1e-3) << c.angle << " " << c.scan;
    }
    // Positions stop at the ends of the 16-bit range.
    x = 32767, y = -32768, angle = 0;
    run({0, PF_SC_UP, 0, PF_SC_DOWN, 0, PF_SC_DOWN, '1'});
    EXPECT_EQ(x, 32767 - 10);
    angle = ANGLE_270;
    run({0, PF_SC_UP, '1'});
    EXPECT_EQ(y, -32768);
}

TEST_F(Task, TurnsAreNotReducedUntilTheyWouldOverflow)
{
    struct Case
    {
        std::int16_t from;
        std::vector<int> keys;
        std::int16_t to;
    } cases[] = {
        {ANGLE_270, {0, PF_SC_LEFT}, 6080},
        {ANGLE_270, {0, PF_SC_RIGHT}, 5440},
        {7360, {0, PF_SC_LEFT, 0, PF_SC_LEFT, 0, PF_SC_LEFT}, 8320},
        {0, {0, PF_SC_RIGHT, 0, PF_SC_RIGHT}, -640},
        {32700, {0, PF_SC_LEFT}, 33020 % 7680},
        {-32700, {0, PF_SC_RIGHT}, 7680 - 33020 % 7680},
    };
    for (const Case& c : cases)
    {
        angle = c.from, x = 672, y = 3616;
        std::vector<int> keys = c.keys;
        keys.push_back('1');
        EXPECT_EQ(run(keys), 1);
        EXPECT_EQ(angle, c.to) << c.from;
        EXPECT_EQ(x, 672);
        EXPECT_EQ(y, 3616);
    }
}

TEST_F(Task, PanningModeMovesTheMapNotThePlayer)
{
    adj_followmode = 1;
    xmap = 10.0f, ymap = 20.0f;
    struct Case
    {
        int scan;
        float dx, dy;
    } cases[] = {{PF_SC_LEFT, 4, 0}, {PF_SC_RIGHT, -4, 0}, {PF_SC_UP, 0, 4}, {PF_SC_DOWN, 0, -4}};
    for (const Case& c : cases)
    {
        const float x0 = xmap, y0 = ymap;
        EXPECT_EQ(run({0, c.scan, '1'}), 1);
        EXPECT_EQ(xmap, x0 + c.dx);
        EXPECT_EQ(ymap, y0 + c.dy);
        EXPECT_EQ(x, 672);
        EXPECT_EQ(y, 3616);
        EXPECT_EQ(angle, ANGLE_270);
    }
    // 'F' switches back to walking, and the map is centred on the player.
    run({'F', '1'});
    EXPECT_EQ(adj_followmode, 0);
    EXPECT_EQ(xmap, -155.0f);
}

TEST_F(Task, ZoomAboutTheCentreWithTheRefusalBelowOnePixel)
{
    EXPECT_EQ(run({'+', '+', '+', '1'}), 1);
    EXPECT_NEAR(cxmap, 51.84f, 0.001f);
    EXPECT_NEAR(cymap, 38.88f, 0.001f);
    // The player stays at the centre of the screen, up to the float window's
    // rounding: 159.99998 truncates to 159.
    std::int16_t px = x, py = y;
    d_PlayerPositionMap(&px, &py);
    EXPECT_NEAR(px, 160, 1);
    EXPECT_NEAR(py, 100, 1);

    cxmap = cxmapini, cymap = cymapini;
    std::vector<int> keys(25, '-');
    keys.push_back('1');
    run(keys);
    int taken = 0;
    for (std::size_t k = 1; k < probe.shots.size(); k++)
    {
        taken += probe.shots[k].cymap != probe.shots[k - 1].cymap;
        EXPECT_TRUE(probe.shots[k].drawn) << k; // refused or not, it draws
    }
    EXPECT_EQ(taken, 18);
    EXPECT_NEAR(cymap, 0.845f, 0.001f);
    EXPECT_NEAR(cxmap, 1.127f, 0.001f);

    // In panning mode the zoom keeps the world point under (160, 100).
    adj_followmode = 1;
    xmap = 64.0f, ymap = 128.0f, cxmap = cxmapini, cymap = cymapini;
    run({'+', '1'});
    EXPECT_FLOAT_EQ(xmap, 44.8f);
    EXPECT_FLOAT_EQ(ymap, 133.6f);
}

TEST_F(Task, GridKeysFollowThePressCounter)
{
    struct Case
    {
        std::int16_t cellfill;
        std::vector<int> keys;
        // (wall, grid, cellfill) after each key, from wall 1 and grid 0
        std::vector<std::array<std::int16_t, 3>> after;
    } cases[] = {
        {0, {'g', 'g', 'g', 'g'}, {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}},
        {1, {'G', 'g', 'g', 'g'}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {1, {'g', 'g', 'g'}, {{1, 1, 1}, {1, 0, 1}, {1, 1, 1}}},
        {0, {'G', 'g', 'g'}, {{0, 0, 1}, {0, 1, 1}, {0, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        adj_mapwallfillmode = 1, adj_mapgridmode = 0, adj_mapcellfillmode = c.cellfill;
        std::vector<int> keys = c.keys;
        keys.push_back('1');
        run(keys);
        ASSERT_EQ(probe.shots.size(), c.after.size() + 1);
        for (std::size_t k = 0; k < c.after.size(); k++)
        {
            const Shot& s = probe.shots[k + 1];
            EXPECT_EQ(s.wall, c.after[k][0]) << "case " << c.keys.size() << " key " << k;
            EXPECT_EQ(s.grid, c.after[k][1]) << "case " << c.keys.size() << " key " << k;
            EXPECT_EQ(s.cellfill, c.after[k][2]) << "case " << c.keys.size() << " key " << k;
        }
    }
    // A new entry counts from 1 again: its first 'g' toggles the grid.
    adj_mapwallfillmode = 1, adj_mapgridmode = 0, adj_mapcellfillmode = 0;
    run({'g', '1'});
    run({'g', '1'});
    EXPECT_EQ(adj_mapgridmode, 0);
    EXPECT_EQ(adj_mapwallfillmode, 1);
}

TEST_F(Task, SpritesAreSeeThroughImagesOverOneCell)
{
    // Left half colour 200, right half the key colour.
    std::array<std::uint8_t, 4096> half{};
    for (int k = 0; k < 4096; k++)
    {
        half[k] = (k & 63) < 32 ? 200 : 15;
    }
    Texture[20] = half.data();
    str_Sprite one[1] = {{672, 3616 + 128, 20}};
    Sprite = one, SpriteN = 1;
    pf_headless_KeepFrames(true);
    Task2(x, y, angle);
    ASSERT_EQ(pf_headless_Frames().size(), 1u);
    const auto& f = pf_headless_Frames()[0].pixels;

    // The map alone, to see through the sprite.
    std::vector<std::uint8_t> map(W * H);
    Address = map.data();
    d_DrawEaglesView(xmap, ymap, cxmap, cymap);
    // World corners (640, 3712) and (704, 3776) are screen (145, 66), (175, 43).
    for (int yy = 43; yy <= 66; yy++)
    {
        for (int xx = 144; xx <= 176; xx++)
        {
            const bool image = xx >= 145 && xx <= 159;
            EXPECT_EQ(f[yy * W + xx], image ? 200 : map[yy * W + xx]) << xx << "," << yy;
        }
    }
    EXPECT_EQ(f[42 * W + 150], map[42 * W + 150]);
    EXPECT_EQ(f[67 * W + 150], map[67 * W + 150]);
}
} // namespace
