// The sprite list, its view-space transform and sort, and the sprite task.

#include "app/gl_var.h"
#include "platform/pf_headless.h"
#include "render/re_sprte.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One list entry in view space: x is the sideways offset, y the depth, txm the texture number. The
// depth is what the list is sorted by.
struct Entry
{
    float x, y;
    int txm;
};

// Copies the first SpriteActN entries of SSlice; what lies beyond that count is left over and not
// compared.
std::vector<Entry> list()
{
    std::vector<Entry> out;
    for (int i = 0; i < SpriteActN; i++)
    {
        out.push_back({SSlice[i].x, SSlice[i].y, SSlice[i].txm});
    }
    return out;
}

void expectList(const std::vector<Entry>& want)
{
    std::vector<Entry> got = list();
    // Sizes are asserted first, so the loop cannot index past the shorter list. A failure leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); i++)
    {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].txm, want[i].txm) << i;
    }
}

void setSprites(const std::vector<str_Sprite>& s)
{
    // Sprite has room for SpriteMaxN entries, so a longer list must stop here before the copy.
    ASSERT_LE(s.size(), static_cast<std::size_t>(SpriteMaxN));
    for (std::size_t i = 0; i < s.size(); i++)
    {
        Sprite[i] = s[i];
    }
    SpriteN = static_cast<std::int16_t>(s.size());
}

class Sprites : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Every test starts from the three standard sprites; if placing them fails, the test body
        // is skipped.
        ASSERT_EQ(r_InitSprite(), 0);
    }
};
} // namespace

TEST_F(Sprites, InitialPlacement)
{
    EXPECT_EQ(SpriteN, 3);
    const str_Sprite want[] = {{96, 4000, 10}, {160, 4000, 10}, {672, 3744, 10}};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(Sprite[i].x, want[i].x);
        EXPECT_EQ(Sprite[i].y, want[i].y);
        EXPECT_EQ(Sprite[i].texture, want[i].texture);
    }
}

TEST_F(Sprites, ViewListFarthestFirst)
{
    // At angle 0 the view runs along +x, so depth is the x difference and sideways is viewer y
    // minus sprite y: (672, 3744) gives depth 672 and offset 4000 - 3744 = 256.
    r_SpriteRender(0, 4000, 0);
    EXPECT_EQ(SpriteActN, 3);
    expectList({{256, 672, 10}, {0, 160, 10}, {0, 96, 10}});
}

TEST_F(Sprites, BehindTheViewer)
{
    // A marker entry: an empty result must leave it alone. Angle 3840 is half a turn, which puts
    // all three sprites at negative depth.
    SSlice[0] = {1, 2, 3};
    r_SpriteRender(0, 4000, 3840);
    EXPECT_EQ(SpriteActN, 0);
    EXPECT_FLOAT_EQ(SSlice[0].y, 2); // nothing written, nothing sorted
}

TEST_F(Sprites, TurnedViewer)
{
    // Facing +y, the right of the view is +x (angle - 90 degrees).
    setSprites({{150, 200, 4}, {0, 100, 5}});
    // Angle 1920 is a quarter turn, so depth is the y difference: (150, 200) seen from (100, 0)
    // gives depth 200 and offset 50. The tolerance allows for rounding in the rotation.
    r_SpriteRender(100, 0, 1920);
    ASSERT_EQ(SpriteActN, 2);
    EXPECT_NEAR(SSlice[0].y, 200, 1e-4);
    EXPECT_NEAR(SSlice[0].x, 50, 1e-4);
    EXPECT_EQ(SSlice[0].txm, 4);
    EXPECT_NEAR(SSlice[1].y, 100, 1e-4);
    EXPECT_NEAR(SSlice[1].x, -100, 1e-4);
}

TEST_F(Sprites, NearLimitIsExclusive)
{
    // Depth 32 is dropped and 33 kept; -40 is behind the viewer.
    setSprites({{32, 0, 1}, {33, 0, 2}, {-40, 0, 3}});
    r_SpriteRender(0, 0, 0);
    expectList({{0, 33, 2}});
}

TEST_F(Sprites, EqualDepthsKeepListOrder)
{
    // Textures 1, 3 and 5 share depth 100 and must come out in that order, so the sort has to be
    // stable.
    setSprites({{100, 10, 1}, {50, 0, 2}, {100, -10, 3}, {200, 0, 4}, {100, 0, 5}});
    r_SpriteRender(0, 0, 0);
    expectList({{0, 200, 4}, {-10, 100, 1}, {10, 100, 3}, {0, 100, 5}, {0, 50, 2}});
}

TEST_F(Sprites, SortOnlyTouchesActiveEntries)
{
    // With act 2 the third entry is the farthest, yet stays last because it is outside the active
    // count.
    struct Case
    {
        std::int16_t act;
        std::vector<Entry> in, out;
    } cases[] = {
        {0, {{0, 1, 1}, {0, 2, 2}}, {{0, 1, 1}, {0, 2, 2}}},
        {1, {{0, 1, 1}, {0, 2, 2}}, {{0, 1, 1}, {0, 2, 2}}},
        {2, {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}}, {{0, 2, 2}, {0, 1, 1}, {0, 3, 3}}},
        {5,
         {{0, 1, 1}, {0, 5, 2}, {0, 3, 3}, {0, 5, 4}, {0, 2, 5}},
         {{0, 5, 2}, {0, 5, 4}, {0, 3, 3}, {0, 2, 5}, {0, 1, 1}}},
    };
    for (const Case& c : cases)
    {
        for (std::size_t i = 0; i < c.in.size(); i++)
        {
            SSlice[i] = {c.in[i].x, c.in[i].y, static_cast<std::int16_t>(c.in[i].txm)};
        }
        SpriteActN = c.act;
        r_SortSprite();
        for (std::size_t i = 0; i < c.out.size(); i++)
        {
            EXPECT_EQ(SSlice[i].txm, c.out[i].txm) << "act " << c.act << " entry " << i;
        }
    }
}

TEST_F(Sprites, DifferencesWrapAt16Bits)
{
    // 96 - (-32768) is 32864 in wider arithmetic but -32672 in 16 bits: the
    // sprite is behind the viewer, as the 16-bit differences say.
    setSprites({{96, 0, 1}});
    r_SpriteRender(-32768, 0, 0);
    EXPECT_EQ(SpriteActN, 0);
    setSprites({{-32768, 0, 1}});
    // -32768 - 100 is -32868, which wraps to 32668: in front of the viewer.
    r_SpriteRender(100, 0, 0);
    expectList({{0, 32668, 1}});
}

TEST_F(Sprites, TaskPlacesAnewAndReturnsToMap)
{
    pf_headless_Open();
    // A wrong count on purpose: finding 3 afterwards shows that the task placed the sprites
    // itself.
    SpriteN = 1;
    EXPECT_EQ(r_sprte_main(0, 160, 0), 2);
    EXPECT_EQ(SpriteN, 3);
    const str_Sprite want[] = {{96, 160, 10}, {160, 160, 10}, {416, 1056, 10}};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(Sprite[i].x, want[i].x);
        EXPECT_EQ(Sprite[i].y, want[i].y);
        EXPECT_EQ(Sprite[i].texture, want[i].texture);
    }
    // The list is left for the position the task was entered at.
    expectList({{-896, 416, 10}, {0, 160, 10}, {0, 96, 10}});
}
