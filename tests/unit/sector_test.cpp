// The sector viewer: its direct display routines, the record layout, the
// projection and clipping figures, the portal caster on small hand-made maps,
// the viewer loop on its own default map and on real version-7 MAP files,
// and every file the viewer refuses.

#include "tc_files.h"
#include "tc_fixture.h"
#include "tc_raycheck.h"
#include "tc_sectormaps.h"

#include "app/gl_var.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "sectorview/fgraphic.h"
#include "sectorview/quarvel.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr double PI_VIEWER = 3.1415;

double thetaof(int ang)
{
    return ang * PI_VIEWER / 1024;
}

// --- a small map builder: convex rooms listed counter-clockwise, portals
// where two rooms run the same edge opposite ways

struct Pt
{
    std::int32_t x, y;
    int colour;
};

struct Map
{
    std::vector<sectortype> sectors;
    std::vector<walltype> walls;
};

Map build(const std::vector<std::vector<Pt>>& rooms)
{
    Map m;
    for (const auto& r : rooms)
    {
        sectortype s{};
        s.wallptr = static_cast<std::int16_t>(m.walls.size());
        s.wallnum = static_cast<std::int16_t>(r.size());
        m.sectors.push_back(s);
        for (std::size_t i = 0; i < r.size(); i++)
        {
            walltype w{};
            w.x = r[i].x;
            w.y = r[i].y;
            w.point2 = static_cast<std::int16_t>(i + 1 < r.size() ? m.walls.size() + 1 : s.wallptr);
            w.nextwall = -1;
            w.nextsector = -1;
            w.pal = static_cast<std::uint8_t>(r[i].colour);
            m.walls.push_back(w);
        }
    }
    for (std::size_t s = 0; s < m.sectors.size(); s++)
    {
        for (int a = m.sectors[s].wallptr; a < m.sectors[s].wallptr + m.sectors[s].wallnum; a++)
        {
            for (std::size_t t = 0; t < m.sectors.size(); t++)
            {
                for (int b = m.sectors[t].wallptr; b < m.sectors[t].wallptr + m.sectors[t].wallnum;
                     b++)
                {
                    const walltype& wa = m.walls[a];
                    const walltype& wa2 = m.walls[wa.point2];
                    const walltype& wb = m.walls[b];
                    const walltype& wb2 = m.walls[wb.point2];
                    if (t != s && wb.x == wa2.x && wb.y == wa2.y && wb2.x == wa.x && wb2.y == wa.y)
                    {
                        m.walls[a].nextwall = static_cast<std::int16_t>(b);
                        m.walls[a].nextsector = static_cast<std::int16_t>(t);
                    }
                }
            }
        }
    }
    return m;
}

void install(const Map& m)
{
    std::memset(sector, 0, sizeof sector);
    std::memset(wall, 0, sizeof wall);
    for (std::size_t k = 0; k < m.sectors.size(); k++)
    {
        sector[k] = m.sectors[k];
    }
    for (std::size_t k = 0; k < m.walls.size(); k++)
    {
        wall[k] = m.walls[k];
    }
    numsectors = static_cast<std::int16_t>(m.sectors.size());
    numwalls = static_cast<std::int16_t>(m.walls.size());
}

// The file the viewer's first frame sees from (x, y) at heading `ang`.
std::vector<std::uint8_t> encode(const Map& m, const q_MapStart& h)
{
    return q_EncodeMap(h, m.sectors, m.walls);
}

// A square room 4000 wide with walls of colours 1..4 (solid only).
Map squareroom()
{
    return build({{{2000, 2000, 1}, {-2000, 2000, 2}, {-2000, -2000, 3}, {2000, -2000, 4}}});
}

// A fresh folder as the working directory for the length of a test.
class InTempDir
{
  public:
    InTempDir()
    {
        fs::current_path(dir_.path());
    }
    ~InTempDir()
    {
        fs::current_path(old_);
    }
    void write(const std::vector<std::uint8_t>& bytes, const char* name = "QUARVEL.MAP")
    {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

  private:
    fs::path old_ = fs::current_path();
    tc_Scratch dir_{"sector_test"};
};

struct ViewRun
{
    std::string out;
    std::vector<pf_Frame> frames;
};

// Runs the viewer on QUARVEL.MAP in the working directory with `keys`
// (then ESC), keeping every frame and what it prints.
ViewRun view(const std::vector<int>& keys)
{
    q_ResetGuard();
    pf_headless_Open();
    pf_headless_KeepFrames(true);
    pf_headless_QueueKeys(keys);
    testing::internal::CaptureStdout();
    quarvel_main();
    ViewRun r;
    r.out = testing::internal::GetCapturedStdout();
    r.frames = pf_headless_Frames();
    pf_headless_ClearFrames();
    return r;
}

bool blank(const pf_Frame& f)
{
    for (std::uint8_t p : f.pixels)
    {
        if (p)
        {
            return false;
        }
    }
    return true;
}

// --- reading the surface after a cast

// Rows of column x holding colour c: first and last, or -1, -1.
std::pair<int, int> span(int x, int c)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < 200; y++)
    {
        if (Address[y * 320 + x] == c)
        {
            if (top < 0)
            {
                top = y;
            }
            bottom = y;
        }
    }
    return {top, bottom};
}

int halfheight(int x, int c)
{
    auto [top, bottom] = span(x, c);
    return top < 0 ? 0 : (bottom - top + 1) / 2;
}

bool columndrawn(int x)
{
    for (int y = 0; y < 200; y++)
    {
        if (Address[y * 320 + x])
        {
            return true;
        }
    }
    return false;
}

bool anycolour(int c, int x0 = 0, int x1 = 320)
{
    for (int y = 0; y < 200; y++)
    {
        for (int x = x0; x < x1; x++)
        {
            if (Address[y * 320 + x] == c)
            {
                return true;
            }
        }
    }
    return false;
}

// One frame of the caster for the installed map, seen from (px, py) at
// heading theta th, starting in sector `s`, as the viewer loop starts it.
void frame(int s, std::int32_t px, std::int32_t py, double th)
{
    Address = pf_vram;
    v_ClearScreen();
    Posx = px;
    Posy = py;
    theta = th;
    std::int16_t cw = sector[s].wallptr;
    std::int32_t x1, y1;
    q_ViewSpace(wall[cw].x - px, wall[cw].y - py, th, x1, y1);
    std::int16_t p1 = 0, t1 = 0;
    q_Project(x1, y1, p1, t1);
    Cast2(static_cast<std::int16_t>(s), -160, 160, cw, x1, y1, p1, t1);
}

// A single wall from a to b (the only wall the walk visits), seen from the
// origin at heading 0, so map coordinates are view coordinates.
void castwall(Pt a, Pt b, std::int16_t minX = -160, std::int16_t maxX = 160)
{
    Map m = build({{a, b, {0, -5000, 0}}});
    m.sectors[0].wallnum = 1;
    install(m);
    Address = pf_vram;
    v_ClearScreen();
    Posx = Posy = 0;
    theta = 0;
    std::int16_t p1 = 0, t1 = 0;
    q_Project(a.x, a.y, p1, t1);
    Cast2(0, minX, maxX, 0, a.x, a.y, p1, t1);
}
// The viewer's frame from (x, y) at heading `ang` of the loaded map.
void drawfrom(std::int32_t x, std::int32_t y, int ang)
{
    Address = pf_vram;
    q_ResetGuard();
    Posx = x;
    Posy = y;
    q_SetHeading(static_cast<std::int16_t>(ang));
    q_DrawFrame();
}
} // namespace

// --- records

TEST(Records, LayoutOfTheFile)
{
    EXPECT_EQ(sizeof(walltype), 32u);
    EXPECT_EQ(sizeof(sectortype), 40u);
    EXPECT_EQ(sizeof(wall), 32u * 8192); // room for --max-walls 8192
    EXPECT_EQ(sizeof(sector), 40960u);
    const std::size_t w[] = {
        offsetof(walltype, x),        offsetof(walltype, y),          offsetof(walltype, point2),
        offsetof(walltype, nextwall), offsetof(walltype, nextsector), offsetof(walltype, cstat),
        offsetof(walltype, picnum),   offsetof(walltype, overpicnum), offsetof(walltype, shade),
        offsetof(walltype, pal),      offsetof(walltype, xrepeat),    offsetof(walltype, yrepeat),
        offsetof(walltype, xpanning), offsetof(walltype, ypanning),   offsetof(walltype, lotag),
        offsetof(walltype, hitag),    offsetof(walltype, extra)};
    const std::size_t wexp[] = {0, 4, 8, 10, 12, 14, 16, 18, 20, 21, 22, 23, 24, 25, 26, 28, 30};
    for (std::size_t k = 0; k < std::size(w); k++)
    {
        EXPECT_EQ(w[k], wexp[k]) << "wall field " << k;
    }
    const std::size_t s[] = {offsetof(sectortype, wallptr),
                             offsetof(sectortype, wallnum),
                             offsetof(sectortype, ceilingz),
                             offsetof(sectortype, floorz),
                             offsetof(sectortype, ceilingstat),
                             offsetof(sectortype, floorstat),
                             offsetof(sectortype, ceilingpicnum),
                             offsetof(sectortype, ceilingheinum),
                             offsetof(sectortype, ceilingshade),
                             offsetof(sectortype, ceilingpal),
                             offsetof(sectortype, ceilingxpanning),
                             offsetof(sectortype, ceilingypanning),
                             offsetof(sectortype, floorpicnum),
                             offsetof(sectortype, floorheinum),
                             offsetof(sectortype, floorshade),
                             offsetof(sectortype, floorpal),
                             offsetof(sectortype, floorxpanning),
                             offsetof(sectortype, floorypanning),
                             offsetof(sectortype, visibility),
                             offsetof(sectortype, filler),
                             offsetof(sectortype, lotag),
                             offsetof(sectortype, hitag),
                             offsetof(sectortype, extra)};
    const std::size_t sexp[] = {0,  2,  4,  8,  12, 14, 16, 18, 20, 21, 22, 23,
                                24, 26, 28, 29, 30, 31, 32, 33, 34, 36, 38};
    for (std::size_t k = 0; k < std::size(s); k++)
    {
        EXPECT_EQ(s[k], sexp[k]) << "sector field " << k;
    }
}

// --- direct display routines

TEST(FGraphic, PixelsStayOnTheSurface)
{
    Address = pf_vram;
    std::memset(pf_vram, 0, sizeof pf_vram);
    Line_V(5, 10, 10, 7);
    EXPECT_EQ(pf_vram[10 * 320 + 5], 7);
    EXPECT_EQ(std::count(pf_vram, pf_vram + 64000, 7), 1);
    std::memset(pf_vram, 0, sizeof pf_vram);
    Line_V(5, 11, 10, 7);
    EXPECT_EQ(std::count(pf_vram, pf_vram + 64000, 0), 64000);

    std::memset(pf_vram, 0xAA, sizeof pf_vram);
    PutPixel(319, 199, 256);
    EXPECT_EQ(pf_vram[63999], 0);
    EXPECT_EQ(GetPixel(319, 199), 0);
    EXPECT_EQ(GetPixel(0, 0), 0xAA);

    // Off the surface nothing is written and reads give 0, also where the
    // byte offset would still fall inside the 64,000 (a column past 319).
    std::memset(pf_vram, 0x55, sizeof pf_vram);
    const std::int16_t off[][2] = {{-1, 0},  {320, 0},       {0, -1},         {0, 200},
                                   {400, 3}, {32767, 32767}, {-32768, -32768}};
    for (auto& p : off)
    {
        PutPixel(p[0], p[1], 9);
        EXPECT_EQ(GetPixel(p[0], p[1]), 0) << p[0] << "," << p[1];
        if (p[0] < 0 || p[0] > 319)
        {
            Line_V(p[0], -5, 300, 9);
        }
    }
    EXPECT_EQ(std::count(pf_vram, pf_vram + 64000, 0x55), 64000);

    // A line far past both ends writes exactly the column's 200 rows.
    Line_V(3, -32768, 32767, 9);
    EXPECT_EQ(std::count(pf_vram, pf_vram + 64000, 9), 200);
    EXPECT_EQ(span(3, 9), std::make_pair(0, 199));
}

TEST(FGraphic, ModePaletteAndBlanking)
{
    SetMode(0x113); // only the low byte reaches the BIOS
    EXPECT_EQ(pf_GetMode(), 0x13);
    PaletteRGB pal[256];
    for (int k = 0; k < 256; k++)
    {
        pal[k] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                  static_cast<std::uint8_t>(k / 4)};
    }
    SetAllPalette(pal);
    const std::uint8_t* dac = pf_GetDac();
    for (int k = 0; k < 256; k++)
    {
        ASSERT_EQ(dac[3 * k], k & 63) << k;
        ASSERT_EQ(dac[3 * k + 1], (255 - k) & 63) << k;
        ASSERT_EQ(dac[3 * k + 2], (k / 4) & 63) << k;
    }
    PaletteRGB one{1, 2, 3};
    SetPalette(300, &one); // index 300 is entry 44
    EXPECT_EQ(dac[3 * 44], 1);
    EXPECT_EQ(dac[3 * 44 + 2], 3);
    SetPalette(5, nullptr);
    SetAllPalette(nullptr);

    VideoOff();
    EXPECT_TRUE(pf_GetBlank());
    VideoOn();
    EXPECT_FALSE(pf_GetBlank());
    WaitForVSync();
    SetMode(3);
    EXPECT_EQ(pf_GetMode(), 0x03);
}

// --- projection and clipping

TEST(Projection, Figures)
{
    struct Case
    {
        std::int32_t x, y;
        int pos, tam;
    } cases[] = {
        {0, 1000, 0, 80},
        {816, 1000, 159, 80},
        {817, 1000, 160, 80},
        {-817, 1000, -160, 80},
        {0, 805, 0, 100},
        {0, 806, 0, 99},
        {2000, 2000, 196, 40},
        // Very near points: quotients beyond 16 bits stop at its ends.
        {0, 1, 0, 32767},
        {0, 2, 0, 32767},
        {0, 3, 0, 26845},
        {1000, 1, 32767, 32767},
        {-1000, 1, -32768, 32767},
        // A 32-bit product would overflow here; the quotient is still exact.
        {20000000, 1000000, 3920, 0},
    };
    for (const Case& c : cases)
    {
        std::int16_t column = -1, tam = -1;
        q_Project(c.x, c.y, column, tam);
        EXPECT_EQ(column, c.pos) << c.x << "," << c.y;
        EXPECT_EQ(tam, c.tam) << c.x << "," << c.y;
    }

    // The view transform at heading 0 is the identity; values past 32 bits
    // stop at the ends of the range.
    std::int32_t x, y;
    q_ViewSpace(123, -456, 0.0, x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, -456);
    q_ViewSpace(2147483647, 2147483647, 0.7, x, y);
    EXPECT_EQ(x, 2147483647);
    q_ViewSpace(-2147483647 - 1, -2147483647 - 1, 0.7, x, y);
    EXPECT_EQ(x, -2147483647 - 1);
}

TEST(Clip, Figures)
{
    struct Case
    {
        const char* what;
        q_End e1, e2; // before
        q_End r1, r2; // after
    } cases[] = {
        // The crossing lies on the edge at depth 1000/0.5918 = 1689.65, lateral
        // 0.8163265 times that: 1379.3.
        {"end 1 clipped to the right edge",
         {2000, 2000, 196, 40},
         {0, 1000, 0, 80},
         {1379, 1689, 159, 47},
         {0, 1000, 0, 80}},
        {"end 2 clipped to the left edge",
         {0, 1000, 0, 80},
         {-2000, 2000, -196, 40},
         {0, 1000, 0, 80},
         {-1379, 1689, -160, 47}},
        {"lateral 816 stays",
         {816, 1000, 159, 80},
         {0, 1000, 0, 80},
         {816, 1000, 159, 80},
         {0, 1000, 0, 80}},
        // Equal depths: the crossing lies on the edge, no division by dydx.
        {"lateral 817 clipped back to 816",
         {817, 1000, 160, 80},
         {0, 1000, 0, 80},
         {816, 1000, 159, 80},
         {0, 1000, 0, 80}},
        {"level wall clipped at both ends",
         {2000, 1000, 392, 80},
         {-2000, 1000, -392, 80},
         {816, 1000, 159, 80},
         {-816, 1000, -160, 80}},
        // End 1 exactly at -160 is clipped (against the right edge, which
        // this wall never reaches); end 2 exactly at -160 is kept.
        // End 2 is then clipped from the unusable end 1 and is lost as well.
        {"end 1 at -160",
         {-817, 1000, -160, 80},
         {-2000, 1000, -392, 80},
         {-817, -1, -160, 1},
         {-2000, -1, 160, 1}},
        {"end 2 at -160",
         {0, 1000, 0, 80},
         {-817, 1000, -160, 80},
         {0, 1000, 0, 80},
         {-817, 1000, -160, 80}},
        // A wall through the viewpoint along the view direction: end 1 lands
        // at depth 0, which has no half-height: unusable, no division.
        {"depth 0 on the edge",
         {0, -500, 0, 0},
         {0, 500, 0, 161},
         {0, -1, -160, 1},
         {0, 500, 0, 161}},
        // End 1 behind, the right-edge crossing is not on the wall.
        {"crossing off the wall",
         {-100, -100, 0, 0},
         {-300, 500, -117, 161},
         {-100, -1, -160, 1},
         {-300, 500, -117, 161}},
    };
    for (const Case& c : cases)
    {
        q_End e1 = c.e1, e2 = c.e2;
        q_ClipEnds(e1, e2);
        EXPECT_EQ(e1.x, c.r1.x) << c.what;
        EXPECT_EQ(e1.y, c.r1.y) << c.what;
        EXPECT_EQ(e1.pos, c.r1.pos) << c.what;
        EXPECT_EQ(e1.tam, c.r1.tam) << c.what;
        EXPECT_EQ(e2.x, c.r2.x) << c.what;
        EXPECT_EQ(e2.y, c.r2.y) << c.what;
        EXPECT_EQ(e2.pos, c.r2.pos) << c.what;
        EXPECT_EQ(e2.tam, c.r2.tam) << c.what;
    }
}

// --- solid walls

TEST(Cast, SolidWallColumnsAndHeights)
{
    // Clipped on the right: columns 160..318, half-height 80 falling to 48.
    castwall({2000, 2000, 7}, {0, 1000, 0});
    EXPECT_FALSE(columndrawn(159));
    EXPECT_FALSE(columndrawn(319));
    EXPECT_EQ(span(160, 7), std::make_pair(20, 179));
    EXPECT_EQ(halfheight(318, 7), 48);
    for (int x = 161; x <= 318; x++)
    {
        ASSERT_LE(halfheight(x, 7), halfheight(x - 1, 7)) << x;
    }

    // The mirror image: columns 0..159, rising from 47.
    castwall({0, 1000, 7}, {-2000, 2000, 0});
    EXPECT_EQ(halfheight(0, 7), 47);
    EXPECT_TRUE(columndrawn(159));
    EXPECT_FALSE(columndrawn(160));
    EXPECT_LE(halfheight(159, 7), 80);

    // Depth 805 fills the column height, 806 leaves the top and bottom row.
    castwall({600, 805, 9}, {-600, 805, 0});
    EXPECT_EQ(span(160, 9), std::make_pair(0, 199));
    castwall({600, 806, 9}, {-600, 806, 0});
    EXPECT_EQ(span(160, 9), std::make_pair(1, 198));

    // The column range limits the drawing, not the heights.
    castwall({2000, 1000, 5}, {-2000, 1000, 0}, -50, 50);
    EXPECT_FALSE(columndrawn(109));
    EXPECT_EQ(span(110, 5), std::make_pair(20, 179));
    EXPECT_EQ(span(209, 5), std::make_pair(20, 179));
    EXPECT_FALSE(columndrawn(210));
}

TEST(Cast, BackFacesAndSingleColumnsAreNotDrawn)
{
    const std::pair<Pt, Pt> walls[] = {
        {{0, 1000, 7}, {2000, 2000, 0}},     // the back of the wall above
        {{-600, 805, 7}, {600, 805, 0}},     // left to right
        {{1, 1000, 7}, {0, 1000, 0}},        // one column: Pos2 == Pos1
        {{500, -1000, 7}, {-500, -1000, 0}}, // behind the viewer
    };
    for (const auto& [a, b] : walls)
    {
        castwall(a, b);
        EXPECT_FALSE(anycolour(7)) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
}

TEST(Cast, VeryNearWallsStayOnScreenAndEnd)
{
    // Depths 1..4: half-heights beyond 16 bits (or their doubles beyond 16
    // bits) still fill whole columns, and the casts end.
    const std::pair<Pt, Pt> walls[] = {
        {{3, 1, 7}, {-3, 1, 0}},       {{10, 2, 7}, {-10, 2, 0}},     {{5, 3, 7}, {-5, 3, 0}},
        {{5, 4, 7}, {-5, 4, 0}},       {{4000, 1, 7}, {-4000, 1, 0}}, {{1, 1, 7}, {-4000, 4000, 0}},
        {{4000, 4000, 7}, {-1, 1, 0}},
    };
    for (const auto& [a, b] : walls)
    {
        castwall(a, b);
        EXPECT_EQ(span(160, 7), std::make_pair(0, 199)) << a.x << "," << a.y;
    }
    // Through the viewpoint and at equal depths: no division by zero.
    castwall({0, -500, 7}, {0, 500, 0});
    castwall({0, 0, 7}, {-100, 0, 0});
    castwall({100, 0, 7}, {-100, 0, 0});
    EXPECT_FALSE(anycolour(7));
}

// --- portals

namespace
{
// A room with a portal in its far wall into a deep second room.
Map tworooms()
{
    return build({
        {{1000, 2000, 4},
         {500, 2000, 0},
         {-500, 2000, 4},
         {-1000, 2000, 5},
         {-1000, 0, 6},
         {1000, 0, 5}},
        {{500, 4000, 9}, {-500, 4000, 10}, {-500, 2000, 0}, {500, 2000, 10}},
    });
}
} // namespace

TEST(Cast, PortalDrawsTheNextSectorOnlyWithinItsColumns)
{
    install(tworooms());
    frame(0, 0, 500, 0.0);
    // The portal spans offsets -65..65 (500*196/1500): columns 95..224.
    EXPECT_TRUE(anycolour(9, 95, 225));
    EXPECT_FALSE(anycolour(9, 0, 95));
    EXPECT_FALSE(anycolour(9, 225, 320));
    EXPECT_FALSE(anycolour(10, 0, 95));
    EXPECT_FALSE(anycolour(10, 225, 320));
    EXPECT_FALSE(anycolour(4, 96, 224));
    EXPECT_TRUE(anycolour(4, 0, 95));
    EXPECT_TRUE(anycolour(4, 225, 320));
    // No gaps between the rooms. Column 319 is never drawn: a wall's
    // column Pos1 belongs to its right neighbour, and no end lies right of 159.
    for (int x = 0; x < 319; x++)
    {
        ASSERT_TRUE(columndrawn(x)) << x;
    }
    EXPECT_FALSE(columndrawn(319));
}

TEST(Cast, IndicesOutsideTheMapAreSkipped)
{
    struct Case
    {
        const char* what;
        int walli; // which wall of tworooms to spoil
        int field; // 0 point2, 1 nextwall, 2 nextsector
        int value;
        bool portaldrawn; // whether the far room still shows
    } cases[] = {
        {"point2 far outside", 3, 0, 5000, true},
        {"point2 negative", 3, 0, -3, true},
        {"point2 past the loaded walls", 3, 0, 500, true},
        {"nextsector far outside", 1, 2, 2000, false},
        {"nextsector past the loaded sectors", 1, 2, 2, false},
        {"nextsector -2", 1, 2, -2, false},
        {"nextwall negative", 1, 1, -5, false},
        {"nextwall past the loaded walls", 1, 1, 1023, false},
        {"point2 of the far room outside", 6, 0, 32767, false},
    };
    for (const Case& c : cases)
    {
        Map m = tworooms();
        walltype& w = m.walls[c.walli];
        (c.field == 0   ? w.point2
         : c.field == 1 ? w.nextwall
                        : w.nextsector) = static_cast<std::int16_t>(c.value);
        install(m);
        frame(0, 0, 500, 0.0);
        EXPECT_TRUE(anycolour(4)) << c.what; // the near room's far wall still drawn
        EXPECT_EQ(anycolour(9), c.portaldrawn) << c.what;
    }

    // A walk longer than its loop goes round again; a start sector, start
    // wall or wall count out of range draws nothing and reads nothing.
    Map m = tworooms();
    m.sectors[0].wallnum = 32767;
    install(m);
    frame(0, 0, 500, 0.0);
    EXPECT_TRUE(anycolour(9));
    install(tworooms());
    Address = pf_vram;
    v_ClearScreen();
    const std::int16_t bad[] = {-1, 10, 1023, 1024, 32767, -32768};
    for (std::int16_t b : bad)
    {
        Cast2(b, -160, 160, 0, 0, 1000, 0, 80);
        Cast2(0, -160, 160, b, 0, 1000, 0, 80);
    }
    EXPECT_FALSE(anycolour(4));
}

// --- nesting guard

namespace
{
// 21 rooms in a row along +y, each opening into the next: from inside the
// first, the 21st room's far wall (colour 14) is the 21st level.
Map corridor()
{
    std::vector<std::vector<Pt>> rooms;
    for (int k = 0; k < 21; k++)
    {
        std::int32_t y0 = k * 1000, y1 = (k + 1) * 1000;
        rooms.push_back(
            {{1000, y1, k == 20 ? 14 : 0}, {-1000, y1, 4}, {-1000, y0, 0}, {1000, y0, 4}});
    }
    return build(rooms);
}
} // namespace

TEST(Cast, TwentyFirstLevelWarnsAndDrawsNothing)
{
    install(corridor());
    q_ResetGuard();
    pf_headless_Open();
    pf_headless_QueueKeys({'x', 'x'});
    for (int n = 0; n < 2; n++)
    {
        testing::internal::CaptureStdout();
        frame(0, 0, 500, 0.0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cast Reentrance!!!");
        EXPECT_TRUE(anycolour(4));   // the 20 levels above still draw
        EXPECT_FALSE(anycolour(14)); // the warning level draws nothing
    }
    EXPECT_EQ(pf_headless_Pending(), 0u);
}

TEST(Cast, EscAtTheWarningLeavesFortyFramesEmpty)
{
    install(corridor());
    q_ResetGuard();
    pf_headless_Open();
    pf_headless_QueueKey(27);
    testing::internal::CaptureStdout();
    frame(0, 0, 500, 0.0);
    int empty = 0;
    for (;;)
    {
        frame(0, 0, 500, 0.0);
        if (anycolour(4))
        {
            break;
        }
        empty++;
        ASSERT_LE(empty, 40);
    }
    // After it, the counter sits one lower than at the start, so all 21
    // levels draw and none warns.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cast Reentrance!!!");
    EXPECT_EQ(empty, 40);
    EXPECT_TRUE(anycolour(14));
    q_ResetGuard();
}

TEST(Cast, EscapesAtTheWarningNeverNestDeeperThanItsLevels)
{
    // A corridor of 60 rooms, ESC at every warning: without a limit on the
    // true depth each ESC lets the walk nest twenty levels further.
    std::vector<std::vector<Pt>> rooms;
    for (int k = 0; k < 60; k++)
    {
        std::int32_t y0 = k * 1000, y1 = (k + 1) * 1000;
        rooms.push_back({{1000, y1, 0}, {-1000, y1, 4}, {-1000, y0, 0}, {1000, y0, 4}});
    }
    install(build(rooms));
    q_ResetGuard();
    pf_headless_Open(); // every key read gives ESC
    testing::internal::CaptureStdout();
    for (int f = 0; f < 100; f++)
    {
        frame(0, 0, 500, 0.0);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(q_DeepestNesting(), 21);
    q_ResetGuard();
}

// A map the fuzzer made: sectors full of portals into each other, where
// every level walks every portal again, twenty levels deep. Loaded with the
// guard reset and an empty key queue.
namespace
{
bool loadPortalMaze()
{
    const fs::path file = fs::path(TC_SOURCE_DIR) / "tests/fuzz/corpus/fuzz_quarvel" /
                          "regress-cast2-portal-explosion.map";
    const bool loaded = q_LoadMap(file.c_str());
    q_ResetGuard();
    pf_headless_Open();
    return loaded;
}
} // namespace

TEST(Cast, PortalsEverywhereStillEndTheFrame)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadPortalMaze());
    pf_headless_QueueKeys(std::vector<int>(64, 'x')); // answers to the warnings
    q_census = {};
    q_DrawFrame();
    testing::internal::GetCapturedStdout();
    EXPECT_LE(q_census.stretchmax, Q_STRETCHWORK);
    EXPECT_GT(q_census.walls, 1000);
    q_ResetGuard();
}

TEST(Cast, WarningsAnsweredWithoutEndTakeTheBudgetToo)
{
    // The same maze with its warnings answered by a key other than ESC, as a
    // long key script would, 3000 times and then ESC: the walk would go on
    // for ever, but each key read starts a new stretch of work, the user's
    // pace. Each stretch keeps within the budget, and the warnings take their
    // price from it, although the frame in all spends more than one budget.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadPortalMaze());
    static int answered;
    answered = 0;
    pf_headless_StreamKeys(
        [](int& code)
        {
            code = ++answered <= 3000 ? 'x' : PF_KEY_ESC;
            return true;
        });
    q_census = {};
    q_DrawFrame();
    const std::string out = testing::internal::GetCapturedStdout();
    pf_headless_Open();
    EXPECT_EQ(q_census.warnings, 3001);
    EXPECT_LE(q_census.stretchmax, Q_STRETCHWORK);
    EXPECT_GT(q_census.units, Q_STRETCHWORK);
    // Each step at its price; after the ESC the open levels walk on until a
    // stretch spends the budget, and only the last step may find less than
    // its price left.
    const long priced = q_census.walls * Q_WALLUNITS + q_census.clips * Q_CLIPUNITS +
                        q_census.portals * Q_PORTALUNITS + q_census.columns * Q_COLUMNUNITS +
                        q_census.warnings * Q_WARNINGUNITS;
    EXPECT_LE(q_census.units, priced);
    EXPECT_GT(q_census.units, priced - Q_WARNINGUNITS);
    EXPECT_EQ(static_cast<long>(out.size()),
              q_census.warnings * static_cast<long>(std::strlen("Cast Reentrance!!!")));
    q_ResetGuard();
}

TEST(Cast, CraftedFramesStopWithinTheBudget)
{
    // Wall counts far above the loops they go round (loops of 2, 3 and 4
    // walls, the wall ahead filling the screen), and rows of sectors whose
    // every pass looks through a portal again.
    struct Case
    {
        std::string what;
        tc_SectorMap map;
        bool filled; // the wall ahead is walked first
    };
    // Among the counts, those at which each loop's walk first spends the
    // whole budget (624, 932 and 1238 walls) and one either side.
    std::vector<Case> cases;
    for (int n : {1,    2,    3,    4,    5,    8,    63,   64,   65,    410,   411,
                  412,  623,  624,  625,  931,  932,  933,  1000, 1024,  1237,  1238,
                  1239, 2442, 2443, 2444, 3244, 3245, 3246, 4097, 16384, 32766, 32767})
    {
        for (int loop : {2, 3, 4})
        {
            cases.push_back(
                {"loop of " + std::to_string(loop) + ", " + std::to_string(n) + " walls",
                 tc_OverlongLoop(loop, n), true});
        }
        cases.push_back({"row of 19, " + std::to_string(n) + " walls", tc_PortalRow(19, n), false});
    }
    for (const Case& c : cases)
    {
        ASSERT_TRUE(tc_LoadSectorMap(c.map)) << c.what << ": " << q_LoadError();
        q_ResetGuard();
        q_census = {};
        testing::internal::CaptureStdout();
        q_DrawFrame();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        EXPECT_LE(q_census.units, Q_STRETCHWORK) << c.what;
        EXPECT_EQ(q_census.units, q_census.stretchmax) << c.what << ": one stretch, no key read";
        // Each wall, clip, portal and column at its price; only the last of
        // them may find less than its price left.
        const long priced = q_census.walls * Q_WALLUNITS + q_census.clips * Q_CLIPUNITS +
                            q_census.portals * Q_PORTALUNITS + q_census.columns * Q_COLUMNUNITS;
        EXPECT_LE(q_census.units, priced) << c.what;
        EXPECT_GT(q_census.units, priced - Q_WALLUNITS - 2 * Q_CLIPUNITS - Q_PORTALUNITS) << c.what;
        EXPECT_LE(q_census.walls, Q_STRETCHWALLS) << c.what;
        EXPECT_LE(q_census.pixels, 200L * q_census.columns) << c.what;
        // Whatever stopped it, the frame shows the wall ahead across the screen.
        for (int x = 0; c.filled && x < 319; x++)
        {
            ASSERT_TRUE(columndrawn(x)) << c.what << ", column " << x;
        }
    }
    // The budget is spent on the first passes: a longer walk costs no more.
    // Where each loop first spends it all; one wall fewer leaves some.
    const struct
    {
        int loop, spentat;
    } firstspent[] = {{2, 624}, {3, 932}, {4, 1238}};
    for (const auto& f : firstspent)
    {
        for (int n : {f.spentat - 1, f.spentat, 32767})
        {
            ASSERT_TRUE(tc_LoadSectorMap(tc_OverlongLoop(f.loop, n)));
            q_census = {};
            q_DrawFrame();
            EXPECT_EQ(q_census.units < Q_STRETCHWORK, n < f.spentat)
                << "loop of " << f.loop << ", " << n << " walls";
            EXPECT_EQ(q_census.walls, std::min(n, f.spentat))
                << "loop of " << f.loop << ", " << n << " walls";
        }
    }
    q_ResetGuard();
}

// Every warning answered with a key other than ESC, counted.
namespace
{
long keysread = 0;
bool answerall(int& code)
{
    keysread++;
    code = 'x';
    return true;
}

struct Drawn
{
    std::vector<std::uint8_t> picture;
    long keys;
    bool stopped;
    q_Census census;
};

// One frame of the loaded map from its own start, or from (x, y) at `ang`.
Drawn drawcounted(std::int32_t x, std::int32_t y, int ang)
{
    pf_headless_StreamKeys(answerall);
    keysread = 0;
    q_census = {};
    testing::internal::CaptureStdout();
    drawfrom(x, y, ang);
    testing::internal::GetCapturedStdout();
    pf_headless_Open();
    return {std::vector<std::uint8_t>(Address, Address + 64000), keysread, q_FrameStopped(),
            q_census};
}
} // namespace

TEST(Cast, EveryStretchBetweenKeyReadsKeepsWithinTheBudget)
{
    // The crafted shapes: walks that draw over the whole screen again and
    // again, walls all clipped at both screen edges and entering portals,
    // walks that draw nothing, and nested maps that prompt thousands of
    // times a frame (each prompt a key read that starts a new stretch).
    struct Case
    {
        const char* shape;
        int n;
        bool stops;    // spends one stretch's budget
        long warnings; // at least
    } cases[] = {
        {"loop2", 32767, true, 0},     {"loop4", 1238, true, 0},       {"row19", 7, true, 0},
        {"portalloop", 4, true, 0},    {"portalloop", 32767, true, 0}, {"hidden", 32767, false, 0},
        {"ring", 1, false, 4},         {"ring", 512, false, 2048},     {"nested", 1, false, 1},
        {"nested", 4096, false, 4096},
    };
    for (const Case& c : cases)
    {
        const auto shape =
            std::find_if(tc_Shapes().begin(), tc_Shapes().end(),
                         [&](const tc_Shape& t) { return c.shape == std::string(t.name); });
        ASSERT_NE(shape, tc_Shapes().end()) << c.shape;
        ASSERT_TRUE(tc_LoadSectorMap(shape->make(c.n))) << c.shape << ": " << q_LoadError();
        const Drawn d = drawcounted(Posx, Posy, q_Heading());
        const std::string what = std::string(c.shape) + " at " + std::to_string(c.n);
        EXPECT_LE(d.census.stretchmax, Q_STRETCHWORK) << what;
        EXPECT_EQ(d.stopped, c.stops) << what;
        EXPECT_GE(d.census.warnings, c.warnings) << what;
        EXPECT_EQ(d.keys, d.census.warnings) << what << ": one key read a warning";
        if (c.warnings >= 1000)
        {
            // A frame of thousands of prompts spends many budgets in all and
            // is not cut.
            EXPECT_GT(d.census.units, Q_STRETCHWORK) << what;
        }
    }
    q_ResetGuard();
}

TEST(Cast, FramesThatEndByThemselvesAreDrawnAsWithoutABudget)
{
    // A sample of frames of the default map, the real maps and the nested
    // crafted maps: each frame whose walk ends by itself without a budget
    // (under 2^22 walls) draws the same picture and reads the same keys with
    // the viewer's budget.
    struct Case
    {
        std::string what;
        std::function<bool()> load;
        int step; // of the lattice of positions round the start
    };
    auto file = [](std::string path) { return [path] { return q_LoadMap(path.c_str()); }; };
    auto shape = [](int k, int n) {
        return [k, n]
        { return tc_LoadSectorMap(tc_Shapes()[static_cast<std::size_t>(k)].make(n)); };
    };
    const std::vector<Case> cases = {
        {"QUARVEL.MAP", file(std::string(TC_DATA_DIR) + "/QUARVEL.MAP"), 512},
        {"test.map", file(tc_Fixture("test.map").string()), 512},
        {"sdksample.map", file(tc_Fixture("sdksample.map").string()), 512},
        {"kensig.map", file(tc_Fixture("kensig.map").string()), 512},
        {"ring of 16, 64 laps", shape(6, 64), 512},
        {"nested 20 deep, 256 laps", shape(7, 256), 128},
    };
    long compared = 0, prompted = 0;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.load()) << c.what;
        const std::int32_t sx = Posx, sy = Posy;
        const int sang = q_Heading();
        for (int i = -2; i <= 2; i++)
        {
            for (int j = -2; j <= 2; j++)
            {
                for (int t = 0; t < 69; t += 7)
                {
                    const std::int32_t x = sx + i * c.step, y = sy + j * c.step;
                    const int a = (sang + 30 * t) % 2048;
                    q_SetBudget(std::numeric_limits<std::int32_t>::max(), 1L << 22);
                    const Drawn free = drawcounted(x, y, a);
                    q_SetBudget(Q_STRETCHWORK, 0);
                    if (free.stopped)
                    {
                        continue; // does not end by itself
                    }
                    const Drawn bounded = drawcounted(x, y, a);
                    compared++;
                    prompted += free.keys > 0;
                    EXPECT_FALSE(bounded.stopped) << c.what << " (" << x << ", " << y << ") " << a;
                    EXPECT_EQ(bounded.keys, free.keys)
                        << c.what << " (" << x << ", " << y << ") " << a;
                    EXPECT_TRUE(bounded.picture == free.picture)
                        << c.what << " (" << x << ", " << y << ") " << a;
                }
            }
        }
    }
    q_SetBudget(Q_STRETCHWORK, 0);
    q_ResetGuard();
    EXPECT_GT(compared, 1000);
    EXPECT_GT(prompted, 100);
}

// --- the viewer loop

namespace
{
// The header as the file holds it (before the viewer's start adjustment).
q_MapStart at(int ang, std::int32_t x, std::int32_t y)
{
    q_MapStart h;
    h.ang = static_cast<std::int16_t>(ang);
    h.x = x;
    h.y = y;
    return h;
}
} // namespace

TEST(Viewer, StartAdjustmentAndHeadingRange)
{
    struct Case
    {
        int fileang;
        std::vector<int> keys;
        int lastang; // heading of the last frame drawn
    } cases[] = {
        {0, {}, 1263},
        {1000, {}, 2263}, // the first frame is not reduced
        {1000, {'x'}, 215},
        {777, {'4'}, 22},           // 2040 + 30 = 2070 -> 22
        {-1253, {'6'}, 2028},       // 10 - 30 = -20 -> 2028
        {755, {'4'}, 2048},         // 2018 + 30 = 2048 stays
        {755, {'4', '4'}, 30},      // 2078 -> 30
        {-1263, {0, 52, 0, 54}, 0}, // scan codes 52 and 54 turn like '4' and '6'
    };
    for (const Case& c : cases)
    {
        InTempDir dir;
        dir.write(encode(squareroom(), at(c.fileang, 1000, 2000)));
        ViewRun r = view(c.keys);
        EXPECT_EQ(theta, thetaof(c.lastang)) << c.fileang;
        EXPECT_EQ(Posx, 1000 - QMAP_STARTBACKX);
        EXPECT_EQ(Posy, 2000 - QMAP_STARTBACKY);
        EXPECT_EQ(pf_GetMode(), 0x03);
        // The read of a scan code shows no new frame: nothing was redrawn since its 0.
        EXPECT_EQ(r.frames.size(),
                  c.keys.size() + 1 -
                      static_cast<std::size_t>(std::count(c.keys.begin(), c.keys.end(), 0)));
    }
    EXPECT_NEAR(thetaof(1263), 3.8747, 1e-4);
}

// Above 2048 the 0 of an extended key brings the heading back into range and
// redraws before its scan code is read. Reduced by 2048 the heading is not
// quite a whole turn less (pi is 3.1415 here), so the picture can differ: in
// the default map at 786 + 1263 = 2049 it does, and that picture gets a frame.
TEST(Viewer, ZeroOfAnExtendedKeyRedrawsIntoAFrame)
{
    std::vector<std::uint8_t> bytes = tc_ReadBytes(fs::path(TC_DATA_DIR) / "QUARVEL.MAP");
    ASSERT_GE(bytes.size(), 18u);
    bytes[16] = 786 & 0xFF;
    bytes[17] = 786 >> 8;
    InTempDir dir;
    dir.write(bytes);
    ViewRun r = view({0, PF_SC_LEFT});
    ASSERT_EQ(r.frames.size(), 3u); // the 0's read, the scan code's, the ESC's
    EXPECT_NE(r.frames[1].pixels, r.frames[0].pixels);
    EXPECT_EQ(r.frames[2].pixels, r.frames[1].pixels);
}

TEST(Viewer, MovesTruncateTowardZero)
{
    struct Case
    {
        int ang;
        std::int32_t x, y;
        std::vector<int> keys;
        std::int32_t ex, ey;
    } cases[] = {
        {0, 1000, 2000, {'8'}, 1000, 2064},
        {0, 1000, 2000, {'2'}, 1000, 1936},
        {512, 1000, 500, {'8'}, 936, 500},
        {512, -1000, -500, {'8'}, -1063, -499},
        {0, 1000, 2000, {0, 50}, 1000, 1936}, // scan code 50 moves back like '2'
        {0, 1000, 2000, {0, 72}, 1000, 2000}, // up arrow: 'H', nothing
        {0, 1000, 2000, {'8', '8', '2'}, 1000, 2064},
        // Far out, the moves stop at the end of 32 bits.
        {0, 2147483347, 2147482947, std::vector<int>(12, '8'), 2147483347, 2147483647},
    };
    for (const Case& c : cases)
    {
        InTempDir dir;
        // The file holds the position before the viewer's fixed adjustment.
        dir.write(encode(squareroom(), q_StartForView(c.x, c.y, c.ang, 0)));
        view(c.keys);
        EXPECT_EQ(Posx, c.ex) << c.ang << " " << c.x << "," << c.y;
        EXPECT_EQ(Posy, c.ey) << c.ang << " " << c.x << "," << c.y;
    }
}

TEST(Viewer, FieldsAreDecodedLittleEndian)
{
    Map m = squareroom();
    sectortype& s = m.sectors[0];
    s.ceilingz = -0x12345678;
    s.floorz = 0x0A0B0C0D;
    s.ceilingstat = -2;
    s.floorstat = 0x1234;
    s.ceilingpicnum = 0x2345;
    s.ceilingheinum = -300;
    s.ceilingshade = -5;
    s.ceilingpal = 0xAB;
    s.ceilingxpanning = 1;
    s.ceilingypanning = 2;
    s.floorpicnum = 0x3456;
    s.floorheinum = -400;
    s.floorshade = -6;
    s.floorpal = 0xCD;
    s.floorxpanning = 3;
    s.floorypanning = 4;
    s.visibility = 0xEF;
    s.filler = 0x7F;
    s.lotag = -7;
    s.hitag = 0x4567;
    s.extra = -8;
    walltype& w = m.walls[1];
    w.cstat = 0x0102;
    w.picnum = -9;
    w.overpicnum = 0x5678;
    w.shade = -10;
    w.xrepeat = 0x88;
    w.yrepeat = 0x99;
    w.xpanning = 0xAA;
    w.ypanning = 0xBB;
    w.lotag = -11;
    w.hitag = 0x6789;
    w.extra = -12;
    w.x = -0x01020304;
    std::vector<std::uint8_t> bytes = encode(m, at(0, 0x11223344, -2));
    // The file itself is little-endian: viewer x 0x11223344 at offset 4.
    ASSERT_EQ(bytes[4], 0x44);
    ASSERT_EQ(bytes[7], 0x11);
    InTempDir dir;
    dir.write(bytes);
    ViewRun r = view({});
    EXPECT_EQ(Posx, 0x11223344 - QMAP_STARTBACKX);
    EXPECT_EQ(Posy, -2 - QMAP_STARTBACKY);
    EXPECT_EQ(std::memcmp(&sector[0], &m.sectors[0], sizeof(sectortype)), 0);
    for (std::size_t k = 0; k < m.walls.size(); k++)
    {
        EXPECT_EQ(std::memcmp(&wall[k], &m.walls[k], sizeof(walltype)), 0) << k;
    }
    EXPECT_EQ(wall[1].x, -0x01020304);
    EXPECT_EQ(sector[0].floorz, 0x0A0B0C0D);
    EXPECT_EQ(numsectors, 1);
    EXPECT_EQ(numwalls, 4);
}

TEST(Viewer, EveryFrameReachesTheDisplayWithOrWithoutAFrameBuffer)
{
    InTempDir dir;
    dir.write(encode(tworooms(), q_StartForView(0, 500, 0, 0)));
    const std::vector<int> keys = {'4', '4', '8', 'x', '6', '6', '6', '2'};
    ViewRun direct = view(keys);
    ASSERT_EQ(v_InitScreenBuffer(), 0);
    ViewRun buffered = view(keys);
    v_FreeScreenBuffer();
    ASSERT_EQ(direct.frames.size(), keys.size() + 1);
    ASSERT_EQ(buffered.frames.size(), direct.frames.size());
    for (std::size_t k = 0; k < direct.frames.size(); k++)
    {
        EXPECT_FALSE(blank(direct.frames[k])) << k;
        EXPECT_EQ(direct.frames[k].pixels, buffered.frames[k].pixels) << k;
    }
    // Another key redraws the same picture.
    EXPECT_EQ(direct.frames[3].pixels, direct.frames[4].pixels);
    EXPECT_NE(direct.frames[0].pixels, direct.frames[1].pixels);
    EXPECT_EQ(direct.out, "Duzedide.Map tem 2 sectors e 10 walls\n");
}

// --- real maps

TEST(RealMaps, LoadAndDrawAFullTurnAndAWalk)
{
    struct Case
    {
        const char* file;
        const char* summary;
    } cases[] = {
        {"test.map", "Duzedide.Map tem 2 sectors e 7 walls\n"},
        {"sdksample.map", "Duzedide.Map tem 4 sectors e 27 walls\n"},
        {"kensig.map", "Duzedide.Map tem 32 sectors e 218 walls\n"},
    };
    std::vector<int> keys(69, '4');   // a full turn
    keys.insert(keys.end(), 30, '8'); // a walk ahead
    keys.insert(keys.end(), 20, '6');
    keys.insert(keys.end(), 30, '2'); // and back
    for (const Case& c : cases)
    {
        InTempDir dir;
        const std::vector<std::uint8_t> bytes = tc_ReadBytes(tc_Fixture(c.file));
        ASSERT_GE(bytes.size(), 22u) << c.file;
        dir.write(bytes);
        ViewRun r = view(keys);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.summary) << c.file;
        EXPECT_GE(r.frames.size(), 2u) << c.file;
        EXPECT_EQ(pf_GetMode(), 0x03) << c.file;

        // Most walls of these maps have pal 0, drawn black on black. Given
        // colours, a full turn from the viewer's start shows walls.
        for (int w = 0; w < numwalls; w++)
        {
            wall[w].pal = static_cast<std::uint8_t>(10 + w % 5);
        }
        const int startsect = q_Le16(&bytes[QMAP_AT_START]);
        const std::int32_t x = q_Le32(&bytes[QMAP_AT_X]) - QMAP_STARTBACKX;
        const std::int32_t y = q_Le32(&bytes[QMAP_AT_Y]) - QMAP_STARTBACKY;
        const int ang = q_Le16(&bytes[QMAP_AT_ANG]) + QMAP_STARTTURN;
        int seen = 0;
        for (int k = 0; k < 69; k++)
        {
            frame(startsect, x, y, thetaof(ang + 30 * k));
            seen += anycolour(10) || anycolour(11) || anycolour(12);
        }
        EXPECT_GT(seen, 0) << c.file;
    }
}

// --- where a clipped end lands: walls seen almost square-on

TEST(Crossing, OneRoomPlanShowsTheFarWallAlongTheWalk)
{
    // The plan compiled as a user compiles it: the example world, with the
    // one-room plan in place of the sector plan its sectors line names.
    tc_Scratch dir("sector_oneroom");
    const std::string tool = std::string(TC_BINARY_DIR) + "/tilecast-world";
    const fs::path plan = dir.path() / "plan.txt";
    ASSERT_EQ(tc_Run("'" + tool + "' --example '" + plan.string() + "' >/dev/null"), 0);
    fs::copy_file(tc_Fixture("oneroom.txt"), dir.path() / "plan-sectors.txt",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(tc_Run("'" + tool + "' '" + plan.string() + "' '" + (dir.path() / "out").string() +
                     "' >/dev/null"),
              0);
    ASSERT_TRUE(q_LoadMap((dir.path() / "out" / "QUARVEL.MAP").c_str())) << q_LoadError();
    ASSERT_EQ(Posx, 0);
    ASSERT_EQ(Posy, 300);
    ASSERT_EQ(q_Heading(), 2048); // straight ahead
    constexpr int far = 41;       // the wall from (512, 1024) to (-512, 1024)

    // The walk ahead from the start by the viewer's steps, the position where
    // the far wall used to go black (0, 426) and the end (0, 900), at every
    // heading within 12 of straight ahead (2048 and 0 are both straight ahead,
    // with angles a little apart).
    std::vector<int> headings;
    for (int a = 2036; a <= 2048; a++)
    {
        headings.push_back(a);
    }
    for (int a = 0; a <= 12; a++)
    {
        headings.push_back(a);
    }
    const std::int32_t ys[] = {300, 364, 426, 428, 492, 556, 620, 684, 748, 812, 876, 900};
    for (std::int32_t y : ys)
    {
        for (int a : headings)
        {
            drawfrom(0, y, a);
            // Every column whose ray meets the far wall shows it (unless it is
            // at the wall's corner, where its neighbour's ray meets another
            // wall); from (0, 492) on, where the far wall is near enough, that
            // is every column but the last, which the viewer never draws.
            auto meets = [&](int x) { return wall[tc_ray::column(0, x - 160).wall].pal == far; };
            int rays = 0, shown = 0;
            for (int x = 0; x < 319; x++)
            {
                if (meets(x - 1) && meets(x) && meets(x + 1))
                {
                    rays++;
                    shown += Address[100 * 320 + x] == far;
                }
            }
            EXPECT_EQ(shown, rays) << "(0, " << y << ") heading " << a;
            if (y >= 492)
            {
                EXPECT_EQ(shown, 319) << "(0, " << y << ") heading " << a;
            }
            // Each column at the height its depth gives.
            const tc_RayCheck r = tc_CheckFrame(0);
            EXPECT_GT(r.judged, 310) << "(0, " << y << ") heading " << a;
            EXPECT_EQ(r.missing + r.off, 0) << "(0, " << y << ") heading " << a;
        }
    }
}

TEST(Crossing, FlatWallAtOneDepthHasOneHeight)
{
    // A wall straight across the view at heading 1024, where the heading's
    // pi of 3.1415 tilts it by a hair: its two ends' depths differ by 0 or 1,
    // so every column of it is the same half-height. The default map's hall
    // (its back wall y = 0, colour 92) and a wide room whose back wall is far
    // enough away for that height to be less than the screen.
    struct Case
    {
        const char* what;
        bool defaultmap;
        std::int32_t x, y;
        int colour, tam;
    } cases[] = {
        {"the hall from (-200, 500)", true, -200, 500, 92, 161},
        {"the hall from (-200, 564)", true, -200, 564, 92, 142},
        {"the hall from (0, 900)", true, 0, 900, 92, 89},
        {"a wide room from (-200, 1519)", false, -200, 1519, 7, 53},
        {"a wide room from (100, 1100)", false, 100, 1100, 7, 73},
    };
    for (const Case& c : cases)
    {
        if (c.defaultmap)
        {
            ASSERT_TRUE(q_LoadMap((std::string(TC_DATA_DIR) + "/QUARVEL.MAP").c_str()));
        }
        else
        {
            install(build({{{5000, 0, 1}, {5000, 3000, 2}, {-5000, 3000, 3}, {-5000, 0, 7}}}));
        }
        drawfrom(c.x, c.y, 1024);
        // The ends' depths differ by at most one unit: so may the heights.
        for (int x = 0; x < 319; x++)
        {
            ASSERT_EQ(Address[100 * 320 + x], c.colour) << c.what << ", column " << x;
            ASSERT_NEAR(halfheight(x, c.colour), std::min(c.tam, 100), 1)
                << c.what << ", column " << x;
        }
    }
}

TEST(Crossing, NoFrameFromInsideTheStartSectorMissesAWall)
{
    // Headings just below the quarter turns, where a wall ahead or beside is
    // seen almost square-on; positions on a grid inside the start sector.
    struct Case
    {
        std::string file;
        int step; // of the grid of positions
    } cases[] = {
        {std::string(TC_DATA_DIR) + "/QUARVEL.MAP", 224},
        {tc_Fixture("test.map").string(), 320},
        {tc_Fixture("sdksample.map").string(), 160},
        {tc_Fixture("kensig.map").string(), 480},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(q_LoadMap(c.file.c_str())) << q_LoadError();
        tc_ColourEveryWall();
        const int s = q_StartSector();
        std::int32_t x0 = wall[0].x, x1 = x0, y0 = wall[0].y, y1 = y0;
        for (int w : tc_ray::walked(s, sector[s].wallptr))
        {
            x0 = std::min(x0, wall[w].x);
            x1 = std::max(x1, wall[w].x);
            y0 = std::min(y0, wall[w].y);
            y1 = std::max(y1, wall[w].y);
        }
        int frames = 0;
        for (std::int32_t x = x0 + c.step / 2; x < x1; x += c.step)
        {
            for (std::int32_t y = y0 + c.step / 2; y < y1; y += c.step)
            {
                if (!tc_InsideStart(s, x, y, 16.0))
                {
                    continue;
                }
                for (int quarter = 512; quarter <= 2048; quarter += 512)
                {
                    for (int a = quarter - 6; a < quarter; a++)
                    {
                        drawfrom(x, y, a);
                        const tc_RayCheck r = tc_CheckFrame(s);
                        frames++;
                        EXPECT_FALSE(r.black) << c.file << " (" << x << ", " << y << ") " << a;
                        EXPECT_EQ(r.missing, 0) << c.file << " (" << x << ", " << y << ") " << a;
                    }
                }
            }
        }
        EXPECT_GT(frames, 500) << c.file;
    }
}

// --- refusals: the viewer ends in text mode with status 1, the reason on
// standard error, the viewer's own message on standard output only when
// the file cannot be opened

namespace
{
struct Refused
{
    int status;
    std::string out, err;
    int mode;
};

Refused refusal()
{
    pf_headless_Open();
    SetMode(0x13); // as entered from the dispatcher
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Refused r;
    r.status = quarvel_main();
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    r.mode = pf_GetMode();
    return r;
}
} // namespace

TEST(Refusal, FilesThatCannotBeOpened)
{
    struct Case
    {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string reason;
    } cases[] = {
        {"missing", [](const fs::path&) {}, "cannot open: No such file or directory"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); },
         "cannot open: Is a directory"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
    };
    for (const Case& c : cases)
    {
        InTempDir dir;
        c.make(fs::current_path() / "QUARVEL.MAP");
        Refused r = refusal();
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "Erro na abertura do arquivo QUARVEL.MAP\n") << c.what;
        EXPECT_EQ(r.err, "tilecast: QUARVEL.MAP: " + c.reason + "\n") << c.what;
        EXPECT_EQ(r.mode, 3) << c.what;
    }
}

// However long the path, the reason names it whole.
TEST(Refusal, LongPathIsKeptWhole)
{
    std::string path = "/nonexistent";
    for (int i = 0; i < 6; i++)
    {
        path += "/" + std::string(50, static_cast<char>('a' + i));
    }
    path += "/QUARVEL.MAP";
    EXPECT_FALSE(q_LoadMap(path.c_str()));
    EXPECT_TRUE(q_OpenFailed());
    EXPECT_EQ(std::string(q_LoadError()), path + ": cannot open: No such file or directory");
}

TEST(Refusal, RealMapsWithTooManyWalls)
{
    struct Case
    {
        const char* file;
        int walls;
    } cases[] = {{"nukeland.map", 1213}, {"ascboard.map", 1600}, {"nsnoal.map", 7092}};
    for (const Case& c : cases)
    {
        InTempDir dir;
        dir.write(tc_ReadBytes(tc_Fixture(c.file)));
        Refused r = refusal();
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, "tilecast: QUARVEL.MAP: " + std::to_string(c.walls) +
                             " walls, more than the 1024 this viewer holds\n")
            << c.file;
        EXPECT_EQ(r.mode, 3) << c.file;
    }
}

TEST(Refusal, CountsStartSectorAndLength)
{
    const std::vector<std::uint8_t> good = encode(tworooms(), q_MapStart{});
    // Offsets: sector count at 20, wall count at 22 + 2*40 = 102, walls end
    // at 104 + 10*32 = 424 (the sprite count after them is not read).
    auto with16 = [&](std::size_t at, int v)
    {
        std::vector<std::uint8_t> b = good;
        b[at] = static_cast<std::uint8_t>(v & 0xFF);
        b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        return b;
    };
    auto cut = [&](std::size_t n)
    { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {with16(QMAP_AT_NUMSECTORS, -1),
         "QUARVEL.MAP: -1 sectors, a count that cannot be negative"},
        {with16(QMAP_AT_NUMSECTORS, 1025),
         "QUARVEL.MAP: 1025 sectors, more than the 1024 this viewer holds"},
        {with16(QMAP_AT_NUMSECTORS, 32767),
         "QUARVEL.MAP: 32767 sectors, more than the 1024 this viewer holds"},
        {with16(102, -32768), "QUARVEL.MAP: -32768 walls, a count that cannot be negative"},
        {with16(102, 1025), "QUARVEL.MAP: 1025 walls, more than the 1024 this viewer holds"},
        {with16(QMAP_AT_START, 2), "QUARVEL.MAP: start sector 2 is not one of its 2 sectors"},
        {with16(QMAP_AT_START, -1), "QUARVEL.MAP: start sector -1 is not one of its 2 sectors"},
        {with16(QMAP_AT_NUMSECTORS, 0), "QUARVEL.MAP: start sector 0 is not one of its 0 sectors"},
        {cut(0), "QUARVEL.MAP: the file ends after 0 bytes, its counts need at least 22"},
        {cut(21), "QUARVEL.MAP: the file ends after 21 bytes, its counts need at least 22"},
        {cut(60), "QUARVEL.MAP: the file ends after 60 bytes, its counts need at least 104"},
        {cut(103), "QUARVEL.MAP: the file ends after 103 bytes, its counts need at least 104"},
        {cut(423), "QUARVEL.MAP: the file ends after 423 bytes, its counts need at least 424"},
    };
    for (const Case& c : cases)
    {
        InTempDir dir;
        dir.write(c.bytes);
        Refused r = refusal();
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, "tilecast: " + c.message + "\n");
        EXPECT_EQ(r.mode, 3) << c.message;
    }
    // Up to the last wall is all the viewer reads.
    InTempDir dir;
    dir.write(cut(424));
    ViewRun r = view({});
    EXPECT_EQ(r.out, "Duzedide.Map tem 2 sectors e 10 walls\n");
}

// --- our own default map

TEST(DefaultMap, IsACompleteConsistentMapFile)
{
    const std::vector<std::uint8_t> bytes = tc_ReadBytes(fs::path(TC_DATA_DIR) / "QUARVEL.MAP");
    ASSERT_GE(bytes.size(), 24u);
    InTempDir dir;
    dir.write(bytes);
    ViewRun r = view({});
    ASSERT_GE(numsectors, 12);
    // Complete v7 file: a sprite count of 0 right after the walls.
    const std::size_t end = 22 + 40 * static_cast<std::size_t>(numsectors) + 2 +
                            32 * static_cast<std::size_t>(numwalls);
    ASSERT_EQ(bytes.size(), end + 2);
    EXPECT_EQ(bytes[end], 0);
    EXPECT_EQ(bytes[end + 1], 0);
    EXPECT_EQ(bytes[0], 7);

    int portals = 0;
    for (int s = 0; s < numsectors; s++)
    {
        const sectortype& sc = sector[s];
        long area = 0;
        for (int w = sc.wallptr; w < sc.wallptr + sc.wallnum; w++)
        {
            const walltype& a = wall[w];
            ASSERT_GE(a.point2, sc.wallptr);
            ASSERT_LT(a.point2, sc.wallptr + sc.wallnum);
            const walltype& b = wall[a.point2];
            area += static_cast<long>(a.x) * b.y - static_cast<long>(b.x) * a.y;
            if (a.nextsector >= 0)
            {
                portals++;
                ASSERT_LT(a.nextsector, numsectors);
                const walltype& n = wall[a.nextwall];
                EXPECT_EQ(n.nextwall, w);
                EXPECT_EQ(n.nextsector, s);
                EXPECT_EQ(n.x, b.x);
                EXPECT_EQ(n.y, b.y);
                EXPECT_EQ(wall[n.point2].x, a.x);
                EXPECT_EQ(wall[n.point2].y, a.y);
            }
            else
            {
                // A visible colour of both palettes: a bright shade, not 15.
                EXPECT_GE(a.pal % 16, 10) << "wall " << w;
                EXPECT_LE(a.pal % 16, 14) << "wall " << w;
            }
        }
        EXPECT_GT(area, 0) << "sector " << s << " must run counter-clockwise";
    }
    EXPECT_GE(portals, 2 * 12);
}

TEST(DefaultMap, StartViewLooksSeveralPortalsDeep)
{
    InTempDir dir;
    dir.write(tc_ReadBytes(fs::path(TC_DATA_DIR) / "QUARVEL.MAP"));
    ViewRun r = view({});
    ASSERT_EQ(r.frames.size(), 1u);
    // The viewer stands inside the start sector: every wall of it in front
    // is seen from its drawn side, and the frame has no gaps.
    const pf_Frame& f = r.frames[0];
    for (int x = 0; x < 319; x++)
    {
        bool drawn = false;
        for (int y = 0; y < 200; y++)
        {
            drawn = drawn || f.pixels[y * 320 + x] != 0;
        }
        ASSERT_TRUE(drawn) << "column " << x;
    }
    // Count the levels the first frame reaches: the colours of rooms deep in
    // the plan (the far room's 58/59 and the corridor's 9/11) are on screen.
    auto has = [&](int c) { return std::count(f.pixels.begin(), f.pixels.end(), c) > 0; };
    EXPECT_TRUE(has(44)); // the gallery's far wall, three portals deep
    EXPECT_TRUE(has(58) || has(59));
    EXPECT_TRUE(has(9) || has(11));
    // Turning round and walking the hall never nests too deep.
    std::vector<int> keys(69, '4');
    keys.insert(keys.end(), 12, '8');
    keys.insert(keys.end(), 69, '6');
    ViewRun walk = view(keys);
    EXPECT_EQ(walk.out.find("Cast Reentrance"), std::string::npos);
    EXPECT_EQ(walk.frames.size(), keys.size() + 1);
}
