// Whole runs of the interface on the default world, driven by key scripts on
// the headless backend, checked against the world's own figures and models:
// the walls' extents against an independent grid march, the sprites' order
// against hand-ordered references, the light keys against the shading table.

#include "tc_keys.h"
#include "tc_world.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "host/pf_keyscript.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "render/re_light.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "render/re_txmap.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Picture = std::array<std::uint8_t, 64000>;

// Runs the dispatcher from task 1 in the default world with `script`;
// returns what it printed. The frames are in pf_headless_Frames().
std::string play(const std::string& script)
{
    const std::vector<int> codes = tc_Keys(script);
    pf_headless_Open();
    pf_headless_KeepFrames(true);
    pf_headless_QueueKeys(codes);
    fs::path back = fs::current_path();
    fs::current_path(TC_DATA_DIR);
    m_firsttask = 1;
    testing::internal::CaptureStdout();
    m_Interface();
    std::string out = testing::internal::GetCapturedStdout();
    fs::current_path(back);
    return out;
}

// The first-person frame for a state, drawn by the passes themselves.
Picture render(std::int16_t x, std::int16_t y, std::int16_t angle)
{
    if (v_DrawingOnDisplay())
    {
        v_InitScreenBuffer();
    }
    if (adj_drawceilfloor)
    {
        re_txmap_floortest(x, y, angle);
    }
    else
    {
        v_ClearScreen();
    }
    r_rcast(x, y, angle);
    Picture p;
    std::memcpy(p.data(), Address, p.size());
    return p;
}

// A forward step as the first-person task takes it.
void forward(std::int16_t& x, std::int16_t& y, std::int16_t angle, int steps)
{
    for (int i = 0; i < steps; i++)
    {
        x = static_cast<std::int16_t>(x + static_cast<int>(std::trunc(adj_speed1 * r_cos(angle))));
        y = static_cast<std::int16_t>(y + static_cast<int>(std::trunc(adj_speed1 * r_sin(angle))));
    }
}

// Independent of the caster: the exact perpendicular distance to the first
// wall face a ray from (x, y) meets, marching the grid cell by cell, and
// whether that face is solid. Faces are one-sided: entering a cell across its
// low-y side reads the D table, its high-y side U, low-x L, high-x R.
struct Hit
{
    double perp;
    bool solid;
    bool found;
};

Hit march(double x, double y, double rayangle, double pre)
{
    const double pi = 3.14159265358979323846;
    double dx = std::cos(rayangle * pi / 3840.0), dy = std::sin(rayangle * pi / 3840.0);
    int cx = static_cast<int>(std::floor(x / 64)), cy = static_cast<int>(std::floor(y / 64));
    double tx = dx > 0 ? ((cx + 1) * 64 - x) / dx : dx < 0 ? (cx * 64 - x) / dx : 1e30;
    double ty = dy > 0 ? ((cy + 1) * 64 - y) / dy : dy < 0 ? (cy * 64 - y) / dy : 1e30;
    double sx = std::abs(64 / dx), sy = std::abs(64 / dy);
    for (int n = 0; n < 200; n++)
    {
        double t;
        std::int16_t v;
        if (tx < ty)
        {
            t = tx;
            tx += sx;
            cx += dx > 0 ? 1 : -1;
            if (cx < 0 || cx > 63)
            {
                break;
            }
            v = (dx > 0 ? MapTableL : MapTableR)[cy * 64 + cx];
        }
        else
        {
            t = ty;
            ty += sy;
            cy += dy > 0 ? 1 : -1;
            if (cy < 0 || cy > 63)
            {
                break;
            }
            v = (dy > 0 ? MapTableD : MapTableU)[cy * 64 + cx];
        }
        if (v != 0)
        {
            return {t * std::cos(pre * pi / 3840.0), v > 0, true};
        }
    }
    return {0, false, false};
}

class EndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        pf_headless_Open();
        ASSERT_TRUE(tc_LoadWorld());
        gl_ResetSettings();
    }
    void TearDown() override
    {
        gl_ResetSettings();
        v_FreeScreenBuffer();
        pf_SetMode(PF_MODE_TEXT);
    }
};
} // namespace

TEST_F(EndToEnd, FirstFrameIsTheStartAndAllOffIsBlack)
{
    std::string out = play("fws{up}{left}{esc}");
    EXPECT_EQ(out, "r_SliceInit().\nm_Interface()... Ok!\n");
    const auto& frames = pf_headless_Frames();
    ASSERT_EQ(frames.size(), 6u); // the first frame, f, w, s, the two arrows
    gl_ResetSettings();
    Picture start = render(672, 3616, ANGLE_270);
    EXPECT_TRUE(std::memcmp(frames[0].pixels.data(), start.data(), 64000) == 0);
    for (std::size_t i = 3; i < frames.size(); i++)
    {
        for (std::uint8_t p : frames[i].pixels)
        {
            ASSERT_EQ(p, 0) << "frame " << i;
        }
    }
    // The palette on screen is the world's, not the VGA default.
    EXPECT_NE(std::memcmp(
                  frames[0].dac.data(),
                  []
                  {
                      static std::uint8_t d[768];
                      pf_DefaultDac(d);
                      return d;
                  }(),
                  768),
              0);
}

TEST_F(EndToEnd, WallExtentsMatchAnIndependentGridMarch)
{
    // Walls only, at several places and headings of a walk.
    std::string script = "fs";
    std::vector<std::array<std::int16_t, 3>> states;
    std::int16_t x = 672, y = 3616, a = ANGLE_270;
    states.push_back({x, y, a});
    const char* legs[] = {"{up*20}", "{left*3}", "{up*15}", "{right*7}", "{up*30}", "{left*11}"};
    for (const char* leg : legs)
    {
        script += leg;
        std::string l(leg);
        int n = std::stoi(l.substr(l.find('*') + 1));
        if (l.find("up") != std::string::npos)
        {
            forward(x, y, a, n);
        }
        else
        {
            int turn = l.find("left") != std::string::npos ? adj_angle : -adj_angle;
            a = static_cast<std::int16_t>(((a + n * turn) % 7680 + 7680) % 7680);
        }
        states.push_back({x, y, a});
    }
    play(script);
    const auto& frames = pf_headless_Frames();
    // Frame index of the state after each leg: 3 frames for "f", "s" and the
    // first frame, then one per key of each leg.
    std::size_t index = 2;
    int columnschecked = 0, mismatches = 0;
    for (std::size_t s = 0; s < states.size(); s++)
    {
        if (s > 0)
        {
            std::string l(legs[s - 1]);
            index += static_cast<std::size_t>(std::stoi(l.substr(l.find('*') + 1)));
        }
        ASSERT_LT(index, frames.size());
        const auto& px = frames[index].pixels;
        auto [sx, sy, sa] = states[s];
        for (int c = 0; c < 320; c += 4)
        {
            double pre = std::atan((159 - c) / 256.0) * 3840.0 / 3.14159265358979323846;
            Hit h = march(sx, sy, sa + pre, pre);
            if (!h.found || !h.solid || h.perp < 20)
            {
                continue;
            }
            int tam = static_cast<int>(8192.0 / h.perp + 1);
            int top = -1, bottom = -1;
            for (int r = 0; r < 200; r++)
            {
                if (px[r * 320 + c] != 0)
                {
                    top = top < 0 ? r : top;
                    bottom = r;
                }
            }
            columnschecked++;
            // The slice covers rows 100 - tam .. 99 + tam (clipped); its first
            // and last texel rows are never both black in our textures.
            bool topok = std::abs(top - std::max(0, 100 - tam)) <= 1;
            bool bottomok = std::abs(bottom - std::min(199, 99 + tam)) <= 1;
            if (!topok && !bottomok)
            {
                mismatches++;
            }
        }
    }
    EXPECT_GT(columnschecked, 200);
    // Rays that graze a corner may meet a different face than the exact march.
    EXPECT_LE(mismatches, columnschecked / 25) << mismatches << " of " << columnschecked;
}

TEST_F(EndToEnd, SpriteTaskPlacesTheSpritesAndNearerOnesCoverFartherOnes)
{
    // To the map, reset the sprites (task 3), back to first person; walk to
    // (about) x 400 facing -x, then -y down to the row of the two reset
    // sprites at (96, 160) and (160, 160), face -x again; walls and floor off.
    std::int16_t x = 672, y = 3616, a = ANGLE_270;
    a = ANGLE_180;
    forward(x, y, a, 27);
    a = ANGLE_270;
    int down = (y - 160) / -static_cast<int>(std::trunc(adj_speed1 * r_sin(a)));
    forward(x, y, a, down);
    a = ANGLE_180;
    std::string script = "231{right*6}{up*27}{left*6}{up*" + std::to_string(down) + "}{right*6}wf";
    std::string out = play(script);
    EXPECT_EQ(out, "r_SliceInit().\nm_Interface()... Ok!\n");
    ASSERT_EQ(SpriteN, 3);
    EXPECT_EQ(Sprite[0].x, 96);
    EXPECT_EQ(Sprite[0].y, 160);
    EXPECT_EQ(Sprite[1].x, 160);
    EXPECT_EQ(Sprite[2].x, 416);
    EXPECT_EQ(Sprite[2].y, 1056);
    const auto& last = pf_headless_Frames().back().pixels;

    // References drawn with hand-ordered sprite lists, bypassing the sort.
    gl_ResetSettings();
    adj_drawwall = 0;
    adj_drawceilfloor = 0;
    adj_drawsprite = 0;
    auto withlist = [&](std::initializer_list<int> order)
    {
        SpriteActN = 0;
        double c = r_cos(a), s = r_sin(a);
        for (int k : order)
        {
            float dx = static_cast<float>(Sprite[k].x - x),
                  dy = static_cast<float>(Sprite[k].y - y);
            SSlice[SpriteActN].x = static_cast<float>(dx * s - dy * c);
            SSlice[SpriteActN].y = static_cast<float>(dx * c + dy * s);
            SSlice[SpriteActN].txm = Sprite[k].texture;
            SpriteActN++;
        }
        return render(x, y, a);
    };
    Picture right = withlist({0, 1}); // (96,160) is farther from x ~ 400
    Picture wrong = withlist({1, 0});
    ASSERT_NE(std::memcmp(right.data(), wrong.data(), 64000), 0)
        << "the sprites must overlap at " << x << "," << y << " " << SSlice[0].x << "/"
        << SSlice[0].y << " " << SSlice[1].x << "/" << SSlice[1].y;
    int diff = 0, diffwrong = 0;
    for (int i = 0; i < 64000; i++)
    {
        diff += last[i] != right[i];
        diffwrong += last[i] != wrong[i];
    }
    EXPECT_EQ(diff, 0) << diffwrong << " at " << x << "," << y;
}

TEST_F(EndToEnd, LightKeysDarkenEveryPassByWholeLevels)
{
    // 'L' adds one level everywhere: each pixel is the previous one shaded by
    // one level, except where the level was already the darkest (rows next to
    // the horizon, where far floor rows sit at level 15).
    play("{left*4}L{right*9}LL");
    const auto& f = pf_headless_Frames();
    ASSERT_EQ(f.size(), 17u);
    auto darker = [&](const pf_Frame& before, const pf_Frame& after)
    {
        int bad = 0;
        for (int r = 0; r < 200; r++)
        {
            if (r >= 96 && r <= 103)
            {
                continue;
            }
            for (int c = 0; c < 320; c++)
            {
                std::uint8_t b = before.pixels[r * 320 + c];
                bad += after.pixels[r * 320 + c] != ColorShade[256 + b];
            }
        }
        return bad;
    };
    EXPECT_EQ(darker(f[4], f[5]), 0);
    EXPECT_EQ(darker(f[14], f[15]), 0);
    EXPECT_EQ(darker(f[15], f[16]), 0);
    // And 'l' at 0 changes nothing; 'k' darkens with distance only.
    gl_ResetSettings();
    play("lkK");
    const auto& g = pf_headless_Frames();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].pixels, g[1].pixels);
    EXPECT_NE(g[1].pixels, g[2].pixels);
    EXPECT_EQ(g[1].pixels, g[3].pixels);
}

TEST_F(EndToEnd, RoundTripsThroughTheMapKeepStateAndSettings)
{
    // First person -> map -> sprite task -> map -> first person -> ESC.
    std::int16_t x = 672, y = 3616, a = ANGLE_270;
    forward(x, y, a, 5);
    a = static_cast<std::int16_t>(a + 2 * adj_angle);
    std::string out = play("{up*5}{left*2}w2G31{esc}");
    EXPECT_EQ(out, "r_SliceInit().\nm_Interface()... Ok!\n");
    const auto& f = pf_headless_Frames();
    // first, 5 ups, 2 lefts, w; map first frame, G; the map again after
    // task 3; first person again.
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(adj_drawwall, 0) << "walls stay off across the visit";
    EXPECT_EQ(adj_mapcellfillmode, 0);
    adj_drawwall = 0;
    Picture back = render(x, y, a);
    EXPECT_EQ(std::memcmp(f.back().pixels.data(), back.data(), 64000), 0)
        << "the first-person view comes back where it was left";
    EXPECT_NE(f[9].pixels, f[8].pixels) << "the map view draws on entry";
}

TEST_F(EndToEnd, OnePresentPerPicture)
{
    // Each key that changes the picture presents once, a key that changes
    // nothing not at all; the first picture is one present more. The read of
    // an arrow's scan code presents nothing either.
    struct Case
    {
        const char* script;
        long presents;
    } cases[] = {
        {"", 1},
        {"{left*24}", 25},
        {"{up*10}{down*3}", 14},
        {"xyz{left}", 2},           // three keys with no binding
        {"lll{left}", 2},           // darker than the darkest changes nothing
        {"{left}2{up}+1{left}", 7}, // the map view and back
    };
    for (const Case& c : cases)
    {
        gl_ResetSettings();
        const long before = pf_Presents();
        play(c.script);
        EXPECT_EQ(pf_Presents() - before, c.presents) << c.script;
    }
}
