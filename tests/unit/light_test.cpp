// The shading table and the light levels of screen measures.

#include "app/gl_var.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "render/re_light.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class Light : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(r_InitLightning(), 0);
        adj_lightfactordist = 4;
        adj_ambientlight = 0;
    }
    void TearDown() override
    {
        adj_lightfactordist = 4;
        adj_ambientlight = 0;
    }
    static int shade(int level, int colour)
    {
        return ColorShade[level * 256 + colour];
    }
};
} // namespace

TEST_F(Light, TableLevels)
{
    EXPECT_EQ(LightMax, 15);
    for (int c = 0; c < 256; c++)
    {
        EXPECT_EQ(shade(0, c), c) << c;
        // At the darkest level only each ramp's brightest shade survives, as
        // the ramp's first entry; everything else is colour 0.
        EXPECT_EQ(shade(15, c), (c & 15) == 15 ? (c & 0xF0) : 0) << c;
    }
    EXPECT_EQ(shade(3, 0x25), 0x22);
    EXPECT_EQ(shade(3, 0x22), 0x00); // below shade 0 of ramp 2: colour 0, not 0x20
    EXPECT_EQ(shade(3, 0x23), 0x20);
    EXPECT_EQ(shade(3, 0x0F), 0x0C);
}

TEST_F(Light, Bound)
{
    EXPECT_EQ(r_LightFactorBound(-5), 0);
    EXPECT_EQ(r_LightFactorBound(7), 7);
    EXPECT_EQ(r_LightFactorBound(16), 15);
    EXPECT_EQ(r_LightFactorBound(-32768), 0);
    EXPECT_EQ(r_LightFactorBound(32767), 15);
}

TEST_F(Light, ComposeWithDefaults)
{
    // Rows 1..40: the level steps at 8 * factor / row, truncated.
    const int expected[41] = {-1, 15, 15, 10, 8, 6, 5, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1,
                              1,  1,  1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int row = 1; row <= 40; row++)
    {
        EXPECT_EQ(r_LightFactorCompose(static_cast<std::int16_t>(row)), expected[row]) << row;
    }
    EXPECT_EQ(r_LightFactorCompose(100), 0);
    EXPECT_EQ(r_LightFactorCompose(639), 0);
}

TEST_F(Light, FactorAndAmbient)
{
    adj_lightfactordist = 0;
    adj_ambientlight = 6;
    for (int row = 1; row <= 100; row++)
    {
        EXPECT_EQ(r_LightFactorCompose(static_cast<std::int16_t>(row)), 6) << row;
    }
    adj_lightfactordist = 4;
    adj_ambientlight = 15;
    for (int row = 1; row <= 100; row++)
    {
        EXPECT_EQ(r_LightFactorCompose(static_cast<std::int16_t>(row)), 15) << row;
    }
    // 262144 / 25 kept as the float 10485.759765625 puts 25 * dist / 32768
    // just under 8.
    adj_ambientlight = 0;
    adj_lightfactordist = 25;
    EXPECT_EQ(r_LightFactorCompose(25), 7);
    // A huge factor still clamps to the darkest level, never wraps lighter.
    adj_lightfactordist = 32767;
    EXPECT_EQ(r_LightFactorCompose(1), 15);
    EXPECT_EQ(r_LightFactorCompose(8192), 15); // about 32, clamped
}

TEST_F(Light, DistOutOfRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::int16_t factor;
        float dist;
        int level;
    } cases[] = {
        {4, -1.0f, 0},   {4, -1e30f, 0}, {4, 0.0f, 0},         {4, 8191.0f, 0},
        {4, 8192.0f, 1}, {4, 1e30f, 15}, {4, inf, 15},         {4, -inf, 0},
        {4, nan, 0},     {0, inf, 0},    {32767, 3.4e38f, 15}, {-1, 1e30f, 0},
    };
    for (const Case& c : cases)
    {
        adj_lightfactordist = c.factor;
        EXPECT_EQ(r_LightFactorDist(c.dist), c.level) << c.factor << " " << c.dist;
    }
}

TEST_F(Light, RowBelowOneIsFarthest)
{
    EXPECT_EQ(r_LightFactorRow(0), 15);
    EXPECT_EQ(r_LightFactorRow(-7), 15);
    adj_lightfactordist = 0;
    EXPECT_EQ(r_LightFactorRow(0), 0);
}

TEST_F(Light, TestDisplayShowsEveryLevel)
{
    pf_headless_Open();
    pf_headless_KeepFrames(true);
    pf_headless_QueueKeys(std::vector<int>(16, ' '));
    pf_SetMode(PF_MODE_13H);
    ASSERT_EQ(v_InitScreenBuffer(), 0);
    Test_re_light();
    EXPECT_EQ(pf_headless_Reads(), 16);
    EXPECT_EQ(pf_headless_Pending(), 0u);
    const auto& frames = pf_headless_Frames();
    ASSERT_EQ(frames.size(), 16u);
    for (int l = 0; l < 16; l++)
    {
        const auto& px = frames[l].pixels;
        // Ramp j, shade k covers columns 5j+5..5j+9 and rows 5k+5..5k+9.
        for (int j = 0; j < 16; j++)
        {
            for (int k = 0; k < 16; k++)
            {
                int want = shade(l, j * 16 + k);
                EXPECT_EQ(px[(5 * k + 5) * 320 + 5 * j + 5], want);
                EXPECT_EQ(px[(5 * k + 9) * 320 + 5 * j + 9], want);
            }
        }
        // The border around the swatches is left alone.
        EXPECT_EQ(px[4 * 320 + 4], 0);
        EXPECT_EQ(px[85 * 320 + 85], 0);
    }
    v_FreeScreenBuffer();
    pf_SetMode(PF_MODE_TEXT);
}
