// Whole textures scaled into boxes: which texel lands on which pixel, empty
// and reversed boxes, the see-through key colour, and clipping at the edges.

#include "app/gl_var.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// The tests index the screen as one run of bytes, row after row, so pixel x,y sits at y * W + x.
constexpr int W = 320;
constexpr int H = 200;
// Outside the coded texels (BASE + 0 to 63 gives 100 to 163) and different from 0 and 15, so a
// pixel still holding it was not drawn by these textures.
constexpr std::uint8_t BACKGROUND = 250;
// Fixture slots: texel value tells the texel column or row it came from.
constexpr int SLOT_COLS = 40;
constexpr int SLOT_ROWS = 41;
constexpr int SLOT_KEYED = 42;
constexpr std::uint8_t BASE = 100; // keeps the coded values clear of 15

// Points the globals the blits work with, Address and three Texture slots, at memory the fixture
// owns. The tests then draw through the ordinary calls and read the result from surface.
class Blit : public ::testing::Test
{
  protected:
    std::vector<std::uint8_t> surface = std::vector<std::uint8_t>(W * H, BACKGROUND);
    std::uint8_t cols[4096], rows[4096], keyed[4096];
    std::uint8_t* savedAddress = nullptr;
    std::uint8_t* savedSlots[3] = {};

    void SetUp() override
    {
        for (int r = 0; r < 64; r++)
        {
            for (int c = 0; c < 64; c++)
            {
                cols[r * 64 + c] = static_cast<std::uint8_t>(BASE + c);
                rows[r * 64 + c] = static_cast<std::uint8_t>(BASE + r);
                // Checkerboard of the key colour 15 and colour 0.
                keyed[r * 64 + c] = ((r + c) & 1) ? 15 : 0;
            }
        }
        // The old pointers must be read before the lines below overwrite them, since TearDown has
        // no other source for them.
        savedAddress = Address;
        savedSlots[0] = Texture[SLOT_COLS];
        savedSlots[1] = Texture[SLOT_ROWS];
        savedSlots[2] = Texture[SLOT_KEYED];
        Texture[SLOT_COLS] = cols;
        Texture[SLOT_ROWS] = rows;
        Texture[SLOT_KEYED] = keyed;
        // An exactly sized heap surface: any write past it is caught by ASan.
        Address = surface.data();
    }
    void TearDown() override
    {
        // The surface and the three textures die with the fixture, so leaving the globals as they
        // are would give later tests dangling pointers.
        Address = savedAddress;
        Texture[SLOT_COLS] = savedSlots[0];
        Texture[SLOT_ROWS] = savedSlots[1];
        Texture[SLOT_KEYED] = savedSlots[2];
    }
    // No range check: x must be 0 to 319 and y 0 to 199, or the index names another row's pixel or
    // leaves the vector.
    std::uint8_t at(int x, int y) const
    {
        return surface[y * W + x];
    }
    void clear()
    {
        // Refills in place, so the buffer does not move and Address stays valid between draws.
        std::fill(surface.begin(), surface.end(), BACKGROUND);
    }
};

// The blit as a running accumulator per column and per row, stepped through
// every column and row of the box, on or off the screen.
std::vector<std::uint8_t> reference(int x1, int y1, int x2, int y2, const std::uint8_t* tex,
                                    bool seethrough)
{
    std::vector<std::uint8_t> out(W * H, BACKGROUND);
    if (x1 > x2)
    {
        std::swap(x1, x2);
    }
    if (y1 > y2)
    {
        std::swap(y1, y2);
    }
    const int dx = x2 - x1, dy = y2 - y1;
    // Both corners belong to the box, so equal ones would span one pixel, yet the expected result
    // is an untouched screen.
    if (dx == 0 || dy == 0)
    {
        return out;
    }
    int erro = 0, pos = 0;
    for (int x = x1; x <= x2; x++)
    {
        // Each pixel adds 63 and each full dx + 1, the width in pixels, moves one texel on. For a
        // box from 0 to 3 the divisor is 4: the sums 63, 66, 65, 64 give texels 15, 31, 47, 63.
        // After dx + 1 pixels exactly 63 steps are taken, so pos never leaves the texture.
        erro += 63;
        while (erro >= dx + 1)
        {
            pos++;
            erro -= dx + 1;
        }
        // The row walk starts afresh for every column, as each column shows the same texel rows.
        int acum = 0, ty = 0, sy = y1;
        for (int j = 0; j <= dy; j++, sy++)
        {
            acum += 63;
            while (acum >= dy + 1)
            {
                acum -= dy + 1;
                ty++;
            }
            const std::uint8_t t = tex[ty * 64 + pos];
            // Clipping only drops the write; both accumulators keep running off the screen. A box
            // from -30 to 33 therefore shows texel 30 at x = 0, not texel 0.
            if ((!seethrough || t != 15) && x >= 0 && x < W && sy >= 0 && sy < H)
            {
                out[sy * W + x] = t;
            }
        }
    }
    return out;
}

// The texel columns shown along row y from x1 to x2, and the texel rows shown
// down column x from y1 to y2.
std::vector<int> columnsShown(const std::vector<std::uint8_t>& s, int y, int x1, int x2)
{
    std::vector<int> v;
    for (int x = x1; x <= x2; x++)
    {
        // An undrawn pixel comes out as 250 - 100 = 150, which no texel column can be.
        v.push_back(s[y * W + x] - BASE);
    }
    return v;
}
std::vector<int> rowsShown(const std::vector<std::uint8_t>& s, int x, int y1, int y2)
{
    std::vector<int> v;
    for (int y = y1; y <= y2; y++)
    {
        v.push_back(s[y * W + x] - BASE);
    }
    return v;
}
} // namespace

TEST_F(Blit, OneToOneBoxShowsTheTextureUnscaled)
{
    v_DrawSmallTexture(0, 0, 63, 63, SLOT_COLS);
    // A copy, because the second draw covers the same box.
    std::vector<std::uint8_t> c = surface;
    clear();
    v_DrawSmallTexture(0, 0, 63, 63, SLOT_ROWS);
    for (int y = 0; y < 64; y++)
    {
        for (int x = 0; x < 64; x++)
        {
            ASSERT_EQ(c[y * W + x], BASE + x) << x << "," << y;
            ASSERT_EQ(at(x, y), BASE + y) << x << "," << y;
        }
    }
    EXPECT_EQ(at(64, 0), BACKGROUND);
    EXPECT_EQ(at(0, 64), BACKGROUND);
}

TEST_F(Blit, TexelsShownBySmallAndStretchedBoxes)
{
    struct Case
    {
        int x1, y1, x2, y2;
        std::vector<int> cols; // empty: not checked here
        std::vector<int> rows;
    } cases[] = {
        {0, 0, 3, 3, {15, 31, 47, 63}, {15, 31, 47, 63}},
        {5, 5, 6, 6, {31, 63}, {31, 63}},
        {10, 10, 74, 20, {}, {5, 11, 17, 22, 28, 34, 40, 45, 51, 57, 63}},
    };
    for (const Case& k : cases)
    {
        clear();
        // Two draws per box, one for each axis: the column texture is read along the top row, the
        // row texture down the left edge.
        v_DrawSmallTexture(k.x1, k.y1, k.x2, k.y2, SLOT_COLS);
        std::vector<int> c = columnsShown(surface, k.y1, k.x1, k.x2);
        clear();
        v_DrawSmallTexture(k.x1, k.y1, k.x2, k.y2, SLOT_ROWS);
        std::vector<int> r = rowsShown(surface, k.x1, k.y1, k.y2);
        if (!k.cols.empty())
        {
            EXPECT_EQ(c, k.cols) << k.x1 << "," << k.y1 << "-" << k.x2 << "," << k.y2;
        }
        EXPECT_EQ(r, k.rows) << k.x1 << "," << k.y1 << "-" << k.x2 << "," << k.y2;
        // The box and nothing else: one pixel around it keeps the background.
        if (k.x1 > 0)
        {
            // The box at 0,0 has no left neighbour; reading one would index before the surface.
            EXPECT_EQ(at(k.x1 - 1, k.y1), BACKGROUND);
        }
        EXPECT_EQ(at(k.x2 + 1, k.y1), BACKGROUND);
        EXPECT_EQ(at(k.x1, k.y2 + 1), BACKGROUND);
    }

    // 65 columns: every texel column 0..63 in order, exactly one of them twice.
    clear();
    // 65 pixels share 64 texels. The accumulator gives texel 31 at both x = 41 and x = 42, and
    // every other texel once.
    v_DrawSmallTexture(10, 10, 74, 20, SLOT_COLS);
    std::vector<int> c = columnsShown(surface, 10, 10, 74);
    ASSERT_EQ(c.size(), 65u);
    EXPECT_EQ(c.front(), 0);
    EXPECT_EQ(c.back(), 63);
    int repeats = 0;
    for (std::size_t k = 1; k < c.size(); k++)
    {
        EXPECT_TRUE(c[k] == c[k - 1] || c[k] == c[k - 1] + 1) << k;
        repeats += c[k] == c[k - 1];
    }
    EXPECT_EQ(repeats, 1);
}

TEST_F(Blit, BoxesOnePixelWideOrHighStayEmpty)
{
    const int boxes[][4] = {{10, 10, 10, 50}, {10, 10, 50, 10}, {10, 50, 10, 10}, {7, 7, 7, 7}};
    for (const auto& b : boxes)
    {
        // Nothing is cleared between boxes, so the one check at the end covers every draw of both
        // blits.
        v_DrawSmallTexture(b[0], b[1], b[2], b[3], SLOT_COLS);
        v_DrawSmallTTexture(b[0], b[1], b[2], b[3], SLOT_COLS);
    }
    EXPECT_TRUE(
        std::all_of(surface.begin(), surface.end(), [](auto p) { return p == BACKGROUND; }));
}

TEST_F(Blit, CornersInAnyOrderDrawTheSame)
{
    // The two boxes do not overlap, so one picture can hold both. The swaps below turn round both
    // axes, then y alone, then x alone.
    v_DrawSmallTexture(10, 10, 74, 20, SLOT_COLS);
    v_DrawSmallTexture(100, 30, 140, 90, SLOT_ROWS);
    const std::vector<std::uint8_t> inorder = surface;
    const int swaps[][2][4] = {
        {{74, 20, 10, 10}, {140, 90, 100, 30}},
        {{10, 20, 74, 10}, {100, 90, 140, 30}},
        {{74, 10, 10, 20}, {140, 30, 100, 90}},
    };
    for (const auto& s : swaps)
    {
        clear();
        v_DrawSmallTexture(s[0][0], s[0][1], s[0][2], s[0][3], SLOT_COLS);
        v_DrawSmallTexture(s[1][0], s[1][1], s[1][2], s[1][3], SLOT_ROWS);
        EXPECT_EQ(surface, inorder);
    }
}

TEST_F(Blit, SeeThroughSkipsColourFifteenWhateverColorZeroHolds)
{
    const std::int16_t saved = ColorZero;
    // 15 is the key itself, 0 is the checkerboard's other colour and 200 is in neither. A blit
    // that keyed on ColorZero would fail with 0 by dropping the even pixels and drawing the 15s.
    for (std::int16_t cz : {std::int16_t{15}, std::int16_t{0}, std::int16_t{200}})
    {
        ColorZero = cz;
        clear();
        v_DrawSmallTTexture(0, 0, 63, 63, SLOT_KEYED);
        for (int y = 0; y < 64; y++)
        {
            for (int x = 0; x < 64; x++)
            {
                ASSERT_EQ(at(x, y), ((x + y) & 1) ? BACKGROUND : 0)
                    << x << "," << y << " cz " << cz;
            }
        }
        // The opaque blit draws colour 15 like any other.
        clear();
        v_DrawSmallTexture(0, 0, 63, 63, SLOT_KEYED);
        // 1 + 0 is odd, so this is a key texel, which the see-through blit left as background.
        EXPECT_EQ(at(1, 0), 15);
    }
    ColorZero = saved;
}

TEST_F(Blit, MatchesTheRunningAccumulatorsAndClipsAtEveryEdge)
{
    // Boxes across each edge and corner, wholly off each side, and large.
    const int boxes[][4] = {
        {-30, -30, 33, 33},      {300, 180, 363, 243}, {-5, 50, 20, 52},
        {310, -7, 400, 8},       {-100, -100, -1, -1}, {320, 0, 400, 50},
        {0, 200, 50, 300},       {0, -300, 50, -201},  {-400, -300, 700, 500},
        {-1, -1, 320, 200},      {160, 100, 319, 199}, {-63, 150, 0, 230},
        {1, 1, 2, 130},          {319, 0, 250, 199},   {-16384, 10, 16383, 20},
        {50, -16384, 60, 16383},
    };
    // The boxes reaching from -16384 to 16383 have a difference of 32767, the largest signed
    // 16-bit value, so their pixel count of 32768 no longer fits that type.
    for (bool seethrough : {false, true})
    {
        for (const auto& b : boxes)
        {
            clear();
            if (seethrough)
            {
                v_DrawSmallTTexture(b[0], b[1], b[2], b[3], SLOT_KEYED);
            }
            else
            {
                v_DrawSmallTexture(b[0], b[1], b[2], b[3], SLOT_COLS);
            }
            const std::vector<std::uint8_t> want =
                reference(b[0], b[1], b[2], b[3], seethrough ? keyed : cols, seethrough);
            // Comparing the whole screen also catches pixels drawn outside the box, not just wrong
            // texels inside it.
            EXPECT_EQ(surface, want) << b[0] << "," << b[1] << "-" << b[2] << "," << b[3]
                                     << (seethrough ? " see-through" : "");
        }
    }
}

TEST_F(Blit, EmptyOrOutOfRangeSlotsDrawTheStandInImage)
{
    // An empty slot with a valid number, next to numbers below and above the range. TearDown puts
    // the earlier pointer back.
    Texture[SLOT_COLS] = nullptr;
    for (std::int16_t slot :
         {std::int16_t{SLOT_COLS}, std::int16_t{-1}, std::int16_t{64}, std::int16_t{32767}})
    {
        clear();
        v_DrawSmallTexture(0, 0, 63, 63, slot);
        EXPECT_NE(at(0, 0), BACKGROUND) << slot;
    }
}
