// The rays over the map (--rays): every ray ends on the wall the ray caster
// hit for its column, each see-through wall it passed is a dot on that wall,
// and a map frame with the rays differs from the one without only where the
// rays are drawn.

#include "tc_keys.h"
#include "tc_world.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "assets/mi_files.h"
#include "host/pf_keyscript.h"
#include "mapview/db_map.h"
#include "mapview/db_rays.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "render/re_rcast.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int W = 320;
constexpr int H = 200;

// --- a world whose every wall face carries its own value: side (0 low y,
// 1 high y, 2 low x, 3 high x) and cell, so a hit tells where it was.
enum Side
{
    LOWY,
    HIGHY,
    LOWX,
    HIGHX
};

std::int16_t facevalue(Side side, int col, int row)
{
    return static_cast<std::int16_t>(1 + side * 4096 + row * 64 + col);
}

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double segdistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

class Rays : public ::testing::Test
{
  protected:
    std::vector<std::int16_t> u = std::vector<std::int16_t>(4096),
                              d = std::vector<std::int16_t>(4096),
                              l = std::vector<std::int16_t>(4096),
                              r = std::vector<std::int16_t>(4096);
    std::int16_t* saved[4] = {};

    void SetUp() override
    {
        gl_ResetSettings();
        saved[0] = MapTableU, saved[1] = MapTableD, saved[2] = MapTableL, saved[3] = MapTableR;
        ASSERT_TRUE(aux_Slice[0] || r_SliceInit() == 0);
        // A ray entering a cell reads the face it comes through: moving
        // towards +y the cell's low-y face (MapTableD), and so on.
        auto face = [&](int col, int row, bool seethrough)
        {
            const int i = row * 64 + col;
            const int s = seethrough ? -1 : 1;
            d[i] = static_cast<std::int16_t>(s * facevalue(LOWY, col, row));
            u[i] = static_cast<std::int16_t>(s * facevalue(HIGHY, col, row));
            l[i] = static_cast<std::int16_t>(s * facevalue(LOWX, col, row));
            r[i] = static_cast<std::int16_t>(s * facevalue(HIGHX, col, row));
        };
        for (int k = 0; k < 64; k++)
        {
            face(k, 0, false), face(k, 63, false), face(0, k, false), face(63, k, false);
        }
        for (int row = 30; row < 33; row++)
        {
            face(30, row, false); // a pillar three cells high
        }
        for (int row = 10; row < 50; row++)
        {
            face(40, row, true); // a see-through fence
        }
        for (int col = 5; col < 25; col++)
        {
            face(col, 45, true);
        }
        MapTableU = u.data(), MapTableD = d.data(), MapTableL = l.data(), MapTableR = r.data();
    }
    void TearDown() override
    {
        MapTableU = saved[0], MapTableD = saved[1], MapTableL = saved[2], MapTableR = saved[3];
        gl_ResetSettings();
    }
};

struct Pose
{
    std::int16_t x, y, angle;
    float xmap, ymap, cxmap, cymap;
};

// Checks that `p` lies on the face its value names: within one pixel at the
// map's scale in the world, and drawn where the map window puts that point.
void onface(const d_RayPoint& p, const char* what, int column)
{
    SCOPED_TRACE(std::string(what) + " of column " + std::to_string(column));
    const int k = std::abs(p.value) - 1;
    const int side = k / 4096, row = (k % 4096) / 64, col = k % 64;
    double ax = col * 64, ay = row * 64, bx = ax + 64, by = ay + 64;
    switch (side)
    {
    case LOWY:
        by = ay;
        break;
    case HIGHY:
        ay = by;
        break;
    case LOWX:
        bx = ax;
        break;
    default:
        ax = bx;
        break;
    }
    const double pixel = 64.0 / std::min(cxmap, cymap); // world units per pixel
    EXPECT_LE(segdistance(p.wx, p.wy, ax, ay, bx, by), pixel)
        << "(" << p.wx << ", " << p.wy << ") against cell (" << col << ", " << row << ") side "
        << side;
    // On the screen it is drawn in the pixel the point lies in, at any zoom.
    const double sx = p.wx * cxmap / 64 + xmap;
    const double sy = ymap - p.wy * cymap / 64;
    EXPECT_LT(std::fabs(p.sx - sx), 1.0);
    EXPECT_LT(std::fabs(p.sy - sy), 1.0);
}

TEST_F(Rays, EveryRayEndsOnTheWallTheCasterHitForItsColumn)
{
    const Pose poses[] = {
        {2064, 2064, 0, 64.0f, 128.0f, 30.0f, 22.5f},       // along an axis
        {2064, 2088, 3840, -800.0f, 1100.0f, 30.0f, 22.5f}, // the other way
        {1500, 700, 1920, -500.0f, 500.0f, 30.0f, 22.5f},
        {500, 3000, 5760, 0.0f, 1600.0f, 30.0f, 22.5f},
        {1000, 1000, 960, 0.0f, 600.0f, 10.0f, 7.5f}, // zoomed out
        {2300, 1950, 3500, -1000.0f, 1000.0f, 30.0f, 22.5f},
        {2300, 1950, 8000, -1000.0f, 1000.0f, 30.0f, 22.5f}, // unreduced, as the map task leaves it
        {2700, 2200, 4200, -1500.0f, 1500.0f, 60.0f, 45.0f}, // zoomed in, the fence in view
        {2700, 2200, 4200, -9965.0f, 6287.5f, 240.0f, 180.0f}, // nearly 4 pixels to a unit
        {1000, 2600, 5000, 0.0f, 1400.0f, 30.0f, 22.5f},
    };
    int dots = 0;
    for (const Pose& pose : poses)
    {
        SCOPED_TRACE("pose " + std::to_string(pose.x) + "," + std::to_string(pose.y) + " angle " +
                     std::to_string(pose.angle));
        xmap = pose.xmap, ymap = pose.ymap, cxmap = pose.cxmap, cymap = pose.cymap;
        d_Ray rays[D_RAYS];
        d_CastRays(pose.x, pose.y, pose.angle, rays);
        for (int i = 0; i < D_RAYS; i++)
        {
            const d_Ray& ray = rays[i];
            EXPECT_EQ(ray.column, i * D_RAYSTEP);
            // The caster's own list for the column: its last slice is the end.
            const int n = aux_SliceN[ray.column];
            ASSERT_GT(n, 0);
            const str_Slice& last = aux_Slice[ray.column][n - 1];
            ASSERT_TRUE(ray.ends);
            EXPECT_EQ(ray.end.value, last.texture);
            EXPECT_GT(ray.end.value, 0);
            onface(ray.end, "end", ray.column);
            EXPECT_EQ(ray.dots, n - 1);
            for (int k = 0; k < ray.dots; k++)
            {
                EXPECT_EQ(ray.dot[k].value, aux_Slice[ray.column][k].texture);
                EXPECT_LT(ray.dot[k].value, 0);
                onface(ray.dot[k], "dot", ray.column);
            }
            dots += ray.dots;
        }
    }
    EXPECT_GT(dots, 20); // the see-through walls were in the way
}

TEST_F(Rays, ARayWithoutASolidWallInItsListHasNoLine)
{
    // Outside the grid the caster records nothing; 4 units from a face it
    // records nothing either (the wall would be taller than it keeps).
    const Pose poses[] = {{-100, 2048, 0, 64.0f, 128.0f, 30.0f, 22.5f},
                          {64 * 63 - 4, 2064, 0, 64.0f, 128.0f, 30.0f, 22.5f}};
    for (const Pose& pose : poses)
    {
        d_Ray rays[D_RAYS];
        d_CastRays(pose.x, pose.y, pose.angle, rays);
        EXPECT_FALSE(rays[D_RAYS / 2].ends);
        EXPECT_EQ(rays[D_RAYS / 2].dots, 0);
    }
}

// --- the overlay on the map view task's frames, in the default world

class RaysOnTheMap : public ::testing::Test
{
  protected:
    std::uint8_t* saddress = nullptr;
    void SetUp() override
    {
        saddress = Address;
        ASSERT_TRUE(tc_LoadWorld());
        const std::filesystem::path back = std::filesystem::current_path();
        std::filesystem::current_path(TC_DATA_DIR);
        pf_headless_Open();
        v_SetMode(PF_MODE_13H);
        m_SetPaletteFile(reinterpret_cast<const unsigned char*>("pal.pcx"));
        std::filesystem::current_path(back);
    }
    void TearDown() override
    {
        d_showrays = false;
        gl_ResetSettings();
        v_SetMode(PF_MODE_TEXT);
        pf_headless_Open();
        Address = saddress;
    }

    struct Run
    {
        std::vector<std::uint8_t> last; // the last frame
        std::int16_t x, y, angle;
    };
    // The map view task from the start state with these keys; its last frame.
    Run run(const std::string& keys, bool rays)
    {
        gl_ResetSettings();
        d_showrays = rays;
        pf_headless_Open();
        pf_headless_KeepFrames(true);
        pf_headless_QueueKeys(tc_Keys(keys));
        v_InitScreenBuffer();
        Run out{{}, 672, 3616, ANGLE_270};
        Task2(out.x, out.y, out.angle);
        const auto& frames = pf_headless_Frames();
        EXPECT_FALSE(frames.empty());
        if (!frames.empty())
        {
            out.last.assign(frames.back().pixels.begin(), frames.back().pixels.end());
        }
        return out;
    }
};

TEST_F(RaysOnTheMap, TheFrameDiffersFromThePlainOneOnlyOnTheRays)
{
    const char* scripts[] = {
        "",                     // the entry frame
        "{up*12}{left*3}",      // walking: the rays follow the player
        "---{right*5}{down*4}", // zoomed out
        "G{left*2}",            // no floor textures: edges on black
        "+++{left*9}",          // zoomed in
        "F{right*6}{up*3}",     // panning mode: the map moves, the player stays
        "---{left*3}",          // a see-through wall in the way
    };
    int dots = 0;
    for (const char* keys : scripts)
    {
        SCOPED_TRACE(std::string("keys ") + keys);
        const Run plain = run(keys, false);
        const Run with = run(keys, true);
        ASSERT_EQ(plain.last.size(), std::size_t{W * H});
        ASSERT_EQ(with.last.size(), std::size_t{W * H});
        ASSERT_EQ(plain.x, with.x);
        ASSERT_EQ(plain.angle, with.angle);

        // Where the rays lie, by the window the last frame was drawn with.
        d_Ray rays[D_RAYS];
        d_CastRays(with.x, with.y, with.angle, rays);
        std::int16_t line, dotcolour;
        d_RayColours(line, dotcolour);
        EXPECT_NE(line, dotcolour);
        std::int16_t px = with.x, py = with.y;
        d_PlayerPositionMap(&px, &py);
        // The plain frame with the lines drawn from the player to every
        // ray's end, and the dots on top, is the frame with the rays.
        std::vector<std::uint8_t> expected = plain.last;
        std::uint8_t* const address = Address;
        Address = expected.data();
        for (const d_Ray& ray : rays)
        {
            if (ray.ends)
            {
                v_Line(px, py, ray.end.sx, ray.end.sy, line);
            }
        }
        for (const d_Ray& ray : rays)
        {
            for (int k = 0; k < ray.dots; k++)
            {
                for (int dy = -1; dy <= 1; dy++)
                {
                    for (int dx = -1; dx <= 1; dx++)
                    {
                        v_PutPoint(static_cast<std::int16_t>(ray.dot[k].sx + dx),
                                   static_cast<std::int16_t>(ray.dot[k].sy + dy), dotcolour);
                    }
                }
            }
        }
        Address = address;
        for (const d_Ray& ray : rays)
        {
            dots += ray.dots;
        }
        int changed = 0, unexpected = 0;
        for (int i = 0; i < W * H; i++)
        {
            changed += with.last[i] != plain.last[i];
            unexpected += with.last[i] != expected[i];
        }
        EXPECT_GT(changed, 100);
        EXPECT_EQ(unexpected, 0);
        // Every line reaches its end: the end pixel, where on the screen, is drawn.
        for (const d_Ray& ray : rays)
        {
            const int ex = ray.end.sx, ey = ray.end.sy;
            if (ray.ends && ex >= 0 && ex < W && ey >= 0 && ey < H)
            {
                const std::uint8_t c = with.last[ey * W + ex];
                EXPECT_TRUE(c == line || c == dotcolour) << "column " << ray.column;
            }
        }
    }
    EXPECT_GT(dots, 0);
}

TEST_F(RaysOnTheMap, DeepInTheZoomEveryRayStillRunsToItsWall)
{
    // Zoomed in this far a ray's wall, and in panning mode the player too,
    // lie beyond the range screen points are held in. Every ray pixel on the
    // screen lies on a true ray, and every true ray crossing the screen is
    // drawn along its length, within what a line's own rasterising gives.
    constexpr double NEAR = 3.0;
    const std::string zoom(34, '+');
    const char* turns[] = {"{left*2}",           "{right*5}",  "{left*9}{up*2}",
                           "{right*12}{up*3}",   "F{down*25}", "{left*12}F{up*25}",
                           "{left*6}F{right*40}"};
    int crossing = 0;
    for (const char* turn : turns)
    {
        const std::string keys = std::string(turn) + zoom;
        SCOPED_TRACE("keys " + keys);
        const Run with = run(keys, true);
        ASSERT_EQ(with.last.size(), std::size_t{W * H});
        ASSERT_GT(cxmap, 4000.0f);
        d_Ray rays[D_RAYS];
        d_CastRays(with.x, with.y, with.angle, rays);
        std::int16_t line, dotcolour;
        d_RayColours(line, dotcolour);
        // The true rays on the screen, unrounded.
        const double px = with.x * cxmap / 64.0 + xmap, py = ymap - with.y * cymap / 64.0;
        std::vector<std::array<double, 2>> ends;
        for (const d_Ray& ray : rays)
        {
            if (ray.ends)
            {
                ends.push_back(
                    {ray.end.wx * cxmap / 64.0 + xmap, ymap - ray.end.wy * cymap / 64.0});
            }
        }
        int drawn = 0, astray = 0;
        for (int y = 0; y < H; y++)
        {
            for (int x = 0; x < W; x++)
            {
                if (with.last[y * W + x] == line)
                {
                    drawn++;
                    double nearest = 1e9;
                    for (const auto& e : ends)
                    {
                        nearest = std::min(nearest, segdistance(x, y, px, py, e[0], e[1]));
                    }
                    astray += nearest > NEAR;
                }
            }
        }
        EXPECT_EQ(astray, 0) << "of " << drawn << " ray pixels";
        // Along each true ray, every whole pixel of its path on the screen has
        // a ray pixel near it (dots may cover the line).
        int missing = 0;
        for (const auto& e : ends)
        {
            const double length = std::hypot(e[0] - px, e[1] - py);
            bool seen = false;
            for (double t = 0; t <= 1; t += 1.0 / length)
            {
                const int x = static_cast<int>(std::floor(px + t * (e[0] - px)));
                const int y = static_cast<int>(std::floor(py + t * (e[1] - py)));
                if (x < 3 || x >= W - 3 || y < 3 || y >= H - 3)
                {
                    continue;
                }
                seen = true;
                bool found = false;
                for (int dy = -3; dy <= 3 && !found; dy++)
                {
                    for (int dx = -3; dx <= 3 && !found; dx++)
                    {
                        const std::uint8_t c = with.last[(y + dy) * W + x + dx];
                        found = c == line || c == dotcolour;
                    }
                }
                missing += !found;
            }
            crossing += seen;
        }
        EXPECT_EQ(missing, 0);
    }
    EXPECT_GT(crossing, 100);
}

TEST_F(RaysOnTheMap, ColoursStandApartFromEveryFloorColour)
{
    std::int16_t line, dotcolour;
    d_RayColours(line, dotcolour);
    const std::uint8_t* dac = pf_GetDac();
    auto distance = [&](int a, int b)
    {
        long s = 0;
        for (int k = 0; k < 3; k++)
        {
            const long c = long{dac[a * 3 + k]} - dac[b * 3 + k];
            s += c * c;
        }
        return s;
    };
    // No colour of a floor texture in the world is as close to the lines'
    // as a step of 8 (of 63) in one component.
    for (int i = 0; i < 4096; i++)
    {
        const unsigned char* image = m_TextureImage(CellTable[i]);
        for (int t = 0; t < TEXTURE_BYTES; t += 7)
        {
            ASSERT_GE(distance(image[t], line), 64) << "floor colour " << int{image[t]};
            ASSERT_GE(distance(image[t], dotcolour), 64);
        }
    }
    EXPECT_GE(distance(line, dotcolour), 64);
}
} // namespace
