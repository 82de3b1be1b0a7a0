// The first-person frame in one call (r_DrawFrame) against the two passes it
// stands for, re_txmap_floortest then r_rcast: byte for byte, in the default
// world, from many places and headings and with settings that change which
// columns end in a solid wall. And the floor and ceiling pass that leaves out
// covered rows: it draws exactly the rest.

#include "tc_world.h"

#include "app/gl_var.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "render/re_txmap.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
using Picture = std::array<std::uint8_t, 64000>;
constexpr std::uint8_t UNTOUCHED = 0xEE;

class Frame : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        pf_headless_Open();
        pf_SetMode(PF_MODE_13H);
        loaded = tc_LoadWorld(TC_DATA_DIR);
    }
    void SetUp() override
    {
        ASSERT_TRUE(loaded);
        adj_drawceilfloor = adj_drawwall = adj_drawsprite = 1;
        adj_ambientlight = 0;
        adj_lightfactordist = 4;
        r_InitSprite();
        Address = frame.data();
    }
    void TearDown() override
    {
        adj_drawwall = adj_drawsprite = 1;
        adj_ambientlight = 0;
        adj_lightfactordist = 4;
        Address = pf_vram;
    }
    // The frame both ways, from a surface filled with `fill`.
    void both(std::int16_t x, std::int16_t y, std::int16_t a, Picture& passes, Picture& one)
    {
        frame.fill(0x11);
        re_txmap_floortest(x, y, a);
        r_rcast(x, y, a);
        passes = frame;
        frame.fill(0x22);
        r_DrawFrame(x, y, a);
        one = frame;
    }
    static bool loaded;
    Picture frame;
};
bool Frame::loaded = false;

int firstdiff(const Picture& a, const Picture& b)
{
    for (int i = 0; i < 64000; i++)
    {
        if (a[i] != b[i])
        {
            return i;
        }
    }
    return -1;
}
} // namespace

TEST_F(Frame, OneCallDrawsWhatThePassesDraw)
{
    struct Place
    {
        std::int16_t x, y;
    } places[] = {
        {672, 3616},  {544, 2080},  {2080, 608},  {2912, 3296}, {1632, 3488}, {224, 3872},
        {640, 3584},  {64, 64},     {4031, 4031}, {-500, -700}, {5000, 2048}, {2048, 2048},
        {3000, 1000}, {1000, 3000}, {640, 3648},  {700, 3600},
    };
    Picture passes, one;
    for (const Place& p : places)
    {
        for (int i = 0; i < 24; i++)
        {
            auto a = static_cast<std::int16_t>(i * 320 + 7);
            both(p.x, p.y, a, passes, one);
            ASSERT_EQ(firstdiff(passes, one), -1) << p.x << "," << p.y << " angle " << a;
        }
    }
}

TEST_F(Frame, SettingsThatChangeTheSolidEnds)
{
    struct Setting
    {
        const char* what;
        std::int16_t walls, sprites, slices, ambient, falloff;
        bool shade;
    } settings[] = {
        {"walls off", 0, 1, 10, 0, 4, true},
        {"sprites off", 1, 0, 10, 0, 4, true},
        // One slice per column: a see-through wall in front fills the list,
        // the solid wall behind it is never recorded.
        {"one slice per column", 1, 1, 1, 0, 4, true},
        {"two slices per column", 1, 1, 2, 0, 4, true},
        {"dark", 1, 1, 10, 7, 25, true},
        {"no shading table", 1, 1, 10, 0, 4, false},
    };
    const std::int16_t keep = adj_SliceMaxN;
    std::uint8_t* shade = ColorShade;
    Picture passes, one;
    for (const Setting& s : settings)
    {
        adj_drawwall = s.walls;
        adj_drawsprite = s.sprites;
        adj_SliceMaxN = s.slices;
        ASSERT_EQ(r_SliceInit(), 0);
        adj_ambientlight = s.ambient;
        adj_lightfactordist = s.falloff;
        ColorShade = s.shade ? shade : nullptr;
        for (int i = 0; i < 12; i++)
        {
            auto a = static_cast<std::int16_t>(i * 640 + 100);
            both(672, 3616, a, passes, one);
            ASSERT_EQ(firstdiff(passes, one), -1) << s.what << " angle " << a;
            both(2080, 608, a, passes, one);
            ASSERT_EQ(firstdiff(passes, one), -1) << s.what << " angle " << a;
        }
    }
    ColorShade = shade;
    adj_SliceMaxN = keep;
    ASSERT_EQ(r_SliceInit(), 0);
}

TEST_F(Frame, CoveredRowsAreLeftAndTheRestDrawnAsInTheFullPass)
{
    // Heights across the range and beyond it: negative, 0, 1, a staircase,
    // 99, 100 (the whole column) and more.
    std::int16_t covered[320];
    for (int c = 0; c < 320; c++)
    {
        covered[c] = static_cast<std::int16_t>(c < 10 ? -5 + c : (c * 7) % 130);
    }
    covered[200] = 99;
    covered[201] = 100;
    covered[202] = 639;
    covered[203] = -32768;
    covered[204] = 32767;
    for (std::int16_t a : {0, 1000, 3840, 5760, 7000})
    {
        for (auto [x, y] : {std::pair<std::int16_t, std::int16_t>{672, 3616}, {-500, 2048}})
        {
            frame.fill(UNTOUCHED);
            re_txmap_floortest(x, y, a);
            const Picture full = frame;
            frame.fill(UNTOUCHED);
            re_txmap_floorcovered(x, y, a, covered);
            for (int v = 0; v < 200; v++)
            {
                for (int c = 0; c < 320; c++)
                {
                    int k = covered[c] < 0 ? 0 : (covered[c] > 100 ? 100 : covered[c]);
                    bool hidden = v >= 100 - k && v <= 99 + k;
                    int want = hidden ? UNTOUCHED : full[v * 320 + c];
                    ASSERT_EQ(frame[v * 320 + c], want)
                        << "column " << c << " row " << v << " angle " << a;
                }
            }
            // Null covers nothing.
            frame.fill(UNTOUCHED);
            re_txmap_floorcovered(x, y, a, nullptr);
            ASSERT_EQ(firstdiff(frame, full), -1);
        }
    }
}
