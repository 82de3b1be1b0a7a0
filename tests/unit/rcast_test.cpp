// The ray caster: angle conversions, the slices each column's ray records in a
// bordered test world, textured wall columns, and the per-column painter's
// order of walls and sprites in a composed frame.

#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "mapview/db_map.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "render/re_light.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr int CELLS = 64 * 64;
constexpr int BORDER = 5;

// Texture slots of the fixtures. Texel values stay clear of the key colour 15
// except where a texture has holes on purpose.
constexpr int ROWTEX = 1;  // 16 + row
constexpr int COLTEX = 2;  // 16 + column
constexpr int KEYTEX = 3;  // holes on even rows, 150 + row / 2 elsewhere
constexpr int SPRTEX = 4;  // holes on rows 0, 3, 6 ..., 80 + column / 2 elsewhere
constexpr int BORDTEX = 5; // 200 + (row & 31)
constexpr int SPRTEX2 = 6; // holes on rows 1, 4, 7 ..., 160 + column / 2 elsewhere
constexpr int EMPTY = 40;  // never filled

int texel(int slot, int r, int c)
{
    switch (slot)
    {
    case ROWTEX:
        return 16 + r;
    case COLTEX:
        return 16 + c;
    case KEYTEX:
        return r % 2 == 0 ? 15 : 150 + r / 2;
    case SPRTEX:
        return r % 3 == 0 ? 15 : 80 + c / 2;
    case BORDTEX:
        return 200 + (r & 31);
    case SPRTEX2:
        return r % 3 == 1 ? 15 : 160 + c / 2;
    default:
        return 0;
    }
}

// Every light row shifts colours by 7 per level: one-to-one, so a pixel tells
// both its texel and its level.
int shaded(int light, int t)
{
    return (t + 7 * light) & 255;
}

class Render : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int slot : {ROWTEX, COLTEX, KEYTEX, SPRTEX, BORDTEX, SPRTEX2})
        {
            for (int r = 0; r < 64; r++)
            {
                for (int c = 0; c < 64; c++)
                {
                    images[slot][r * 64 + c] = static_cast<std::uint8_t>(texel(slot, r, c));
                }
            }
            Texture[slot] = images[slot].data();
        }
        for (int l = 0; l < 16; l++)
        {
            for (int t = 0; t < 256; t++)
            {
                shading[l * 256 + t] = static_cast<std::uint8_t>(shaded(l, t));
            }
        }
        ColorShade = shading.data();
        LightMax = 15;
        adj_lightfactordist = 4;
        adj_ambientlight = 0;
        adj_SliceMaxN = 10;
        adj_drawwall = 1;
        adj_drawsprite = 0;
        adj_ratiox = 256;
        adj_ratioy = 256;
        ASSERT_EQ(r_SliceInit(), 0);
        border();
        MapTableU = tabU.data();
        MapTableD = tabD.data();
        MapTableL = tabL.data();
        MapTableR = tabR.data();
        SSlice = sprites.data();
        SpriteMaxN = static_cast<std::int16_t>(sprites.size());
        SpriteActN = 0;
        Address = frame.data();
        frame.fill(0xEE);
    }
    void TearDown() override
    {
        MapTableU = MapTableD = MapTableL = MapTableR = nullptr;
        SSlice = nullptr;
        SpriteActN = 0;
        ColorShade = nullptr;
        Address = pf_vram;
        for (auto& t : Texture)
        {
            t = nullptr;
        }
    }

    // 5 on every side of every cell in row 0, row 63, column 0 or column 63.
    void border()
    {
        for (auto* t : {&tabU, &tabD, &tabL, &tabR})
        {
            t->fill(0);
            for (int r = 0; r < 64; r++)
            {
                for (int c = 0; c < 64; c++)
                {
                    if (r == 0 || r == 63 || c == 0 || c == 63)
                    {
                        (*t)[r * 64 + c] = BORDER;
                    }
                }
            }
        }
    }

    int px(int u, int v) const
    {
        return frame[v * 320 + u];
    }
    const str_Slice& slice(int c, int n) const
    {
        return aux_Slice[c][n];
    }

    std::array<std::array<std::uint8_t, 4096>, 7> images{};
    std::array<std::uint8_t, 16 * 256> shading{};
    std::array<std::int16_t, CELLS> tabU{}, tabD{}, tabL{}, tabR{};
    std::array<str_SpriteSlice, 4> sprites{};
    std::array<std::uint8_t, 64000> frame{};
};

// One run of the painter's order, worked out independently of the drawers.
struct Layer
{
    int top, tam, slot, pos, light;
    bool seeThrough;
};

std::array<int, 200> paintColumn(const std::vector<Layer>& layers)
{
    std::array<int, 200> col;
    col.fill(0xEE);
    for (const Layer& l : layers)
    {
        for (int k = 0; k < 2 * l.tam; k++)
        {
            int row = l.top + k;
            int t = texel(l.slot, 32 * k / l.tam, l.pos);
            if (row < 0 || row > 199 || (l.seeThrough && t == 15))
            {
                continue;
            }
            col[row] = shaded(l.light, t);
        }
    }
    return col;
}
} // namespace

// --- angles

TEST(Angles, AtanTruncatesTowardZero)
{
    struct Case
    {
        double tan;
        int angle;
    } cases[] = {
        {159 / 256.0, 679},
        {-160 / 256.0, -682},
        {1 / 256.0, 4},
        {-1 / 256.0, -4},
        {0.0, 0},
        {1.0, 960},
        {1e10, 1920},
        {-1e10, -1920},
        // The ends of the double range stay within a quarter turn.
        {std::numeric_limits<double>::infinity(), 1920},
        {-std::numeric_limits<double>::max(), -1920},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(r_atan(c.tan), c.angle) << c.tan;
    }
    EXPECT_EQ(r_atan(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Angles, TangentSubstitutesOnlyOnTheFourAxes)
{
    EXPECT_EQ(r_tan(0), 1e-7);
    EXPECT_EQ(r_tan(3840), 1e-7);
    EXPECT_EQ(r_tan(1920), 1e7);
    EXPECT_EQ(r_tan(5760), 1e7);
    EXPECT_NEAR(r_tan(7680), -1.18e-9, 0.01e-9);
    EXPECT_NEAR(r_tan(1919), 1222.3, 0.05);
    EXPECT_NEAR(r_tan(1921), -1222.3, 0.05);
    EXPECT_NEAR(r_tan(-1920), -3.4e9, 0.1e9); // not replaced: the nine-decimal pi
    EXPECT_NEAR(r_cos(1920), 2.95e-10, 0.01e-10);
    EXPECT_NEAR(r_sin(3840), 5.90e-10, 0.01e-10);
    EXPECT_EQ(r_sin(0), 0.0);
    EXPECT_EQ(r_cos(0), 1.0);
    EXPECT_NEAR(r_cos(2560), -0.5, 1e-9);
    EXPECT_NEAR(r_sin(-1920), -1.0, 1e-15);
}

// --- the caster in the bordered world

TEST_F(Render, AlongXEveryColumnMeetsTheFarBorder)
{
    r_rcast_maptype1(2064, 2064, 0);
    for (int c = 0; c < 320; c++)
    {
        ASSERT_EQ(aux_SliceN[c], 1) << c;
        // Left of the centre the ray's angle is its offset angle itself, so D
        // is 1968 / cos(pre) * cos(pre), which in doubles lands a hair under
        // 1968 for some columns and truncates to 1967. Right of it the angle
        // is 7680 + pre, whose cosine (nine-decimal pi) is a hair smaller.
        if (c < 159)
        {
            EXPECT_TRUE(slice(c, 0).dist == 1967 || slice(c, 0).dist == 1968) << c;
        }
        else
        {
            EXPECT_EQ(slice(c, 0).dist, 1968) << c;
        }
        EXPECT_EQ(slice(c, 0).tam, 5) << c;
        EXPECT_EQ(slice(c, 0).y, 95) << c;
        EXPECT_EQ(slice(c, 0).texture, BORDER) << c;
    }
    EXPECT_EQ(slice(159, 0).desloc, 47);

    // Which cell of the far face each ray met: give that face's cells values
    // of their own.
    for (int r = 1; r < 63; r++)
    {
        tabL[r * 64 + 63] = static_cast<std::int16_t>(100 + r);
    }
    r_rcast_maptype1(2064, 2064, 0);
    EXPECT_EQ(slice(0, 0).texture, 100 + 51);
    EXPECT_EQ(slice(159, 0).texture, 100 + 32);
    EXPECT_EQ(slice(319, 0).texture, 100 + 13);
}

TEST_F(Render, DecreasingDirectionsMeetFacesOneUnitBeyond)
{
    struct Case
    {
        std::int16_t angle;
        int dist;
    } cases[] = {{3840, 2001}, {5760, 2025}, {1920, 1944}, {0, 1968}};
    for (const Case& c : cases)
    {
        r_rcast_maptype1(2064, 2088, c.angle);
        ASSERT_EQ(aux_SliceN[159], 1) << c.angle;
        EXPECT_EQ(slice(159, 0).dist, c.dist) << c.angle;
    }
    // Towards -x the texture column is y & 63 of the hit point, towards +x
    // its mirror. 2088 & 63 = 40, but along 3840 the substitute tangent is
    // positive while x falls, so the hit lies a hair below y = 2088 and
    // truncates to 2087: column 39.
    r_rcast_maptype1(2064, 2088, 3840);
    EXPECT_EQ(slice(159, 0).desloc, 39);
    r_rcast_maptype1(2064, 2088, 0);
    EXPECT_EQ(slice(159, 0).desloc, 63 - 40);
}

TEST_F(Render, SeeThroughWallsFillTheListAndHideTheRest)
{
    for (int c = 40; c <= 51; c++)
    {
        tabL[32 * 64 + c] = -3;
    }
    r_rcast_maptype1(2064, 2064, 0);
    ASSERT_EQ(aux_SliceN[159], 10);
    for (int n = 0; n < 10; n++)
    {
        EXPECT_EQ(slice(159, n).dist, 496 + 64 * n) << n;
        EXPECT_EQ(slice(159, n).texture, -3) << n;
    }
}

TEST_F(Render, TooNearAFaceRecordsNothingButStillStopsTheRay)
{
    tabL[32 * 64 + 33] = 7;
    r_rcast_maptype1(2108, 2064, 0);
    for (int c = 0; c < 320; c++)
    {
        EXPECT_EQ(aux_SliceN[c], 0) << c;
    }
    r_rcast_maptype1(2098, 2064, 0);
    for (int c = 0; c < 320; c++)
    {
        ASSERT_EQ(aux_SliceN[c], 1) << c;
        EXPECT_EQ(slice(c, 0).tam, 586) << c;
        EXPECT_EQ(slice(c, 0).y, -486) << c;
        EXPECT_EQ(slice(c, 0).texture, 7) << c;
    }
    EXPECT_EQ(slice(159, 0).dist, 14);
}

TEST_F(Render, RaysOutsideTheGridRecordNothing)
{
    struct Case
    {
        std::int16_t x, y, angle;
    } cases[] = {{-100, 2048, 0},
                 {-100, 2048, 3840},
                 {4096, 100, 0},
                 {2048, -1, 1920},
                 {32767, -32768, 960}};
    for (const Case& c : cases)
    {
        r_rcast_maptype1(c.x, c.y, c.angle);
        for (int col = 0; col < 320; col++)
        {
            ASSERT_EQ(aux_SliceN[col], 0) << c.x << "," << c.y << " column " << col;
        }
    }
}

TEST_F(Render, MissingTablesAreOpen)
{
    // Without the +y and -y tables only the x faces are seen; without any
    // table the world is empty and every ray runs off the grid.
    MapTableU = MapTableD = nullptr;
    r_rcast_maptype1(2064, 2064, 0);
    EXPECT_EQ(aux_SliceN[159], 1);
    MapTableL = MapTableR = nullptr;
    for (std::int16_t angle : {0, 960, 1920, 3840, 5000})
    {
        r_rcast_maptype1(2064, 2064, angle);
        for (int c = 0; c < 320; c++)
        {
            ASSERT_EQ(aux_SliceN[c], 0) << angle;
        }
    }
}

TEST_F(Render, ListsKeepTheirOrderFromAnyViewpoint)
{
    // A world of scattered solid and see-through faces, seen from a spread
    // of places and angles (unreduced ones too).
    for (int i = 0; i < CELLS; i++)
    {
        int h = (i * 37 + 11) % 23;
        if (h < 3)
        {
            tabU[i] = tabD[i] = tabL[i] = tabR[i] = static_cast<std::int16_t>(h == 0 ? 1 : -3);
        }
    }
    for (std::int16_t x = 5; x < 4096; x += 397)
    {
        for (std::int16_t y = 3; y < 4096; y += 411)
        {
            for (int angle = -7680; angle < 16000; angle += 1111)
            {
                r_rcast_maptype1(x, y, static_cast<std::int16_t>(angle));
                for (int c = 0; c < 320; c++)
                {
                    ASSERT_LE(aux_SliceN[c], 10);
                    for (int n = 0; n < aux_SliceN[c]; n++)
                    {
                        const str_Slice& s = slice(c, n);
                        ASSERT_GE(s.desloc, 0);
                        ASSERT_LE(s.desloc, 63);
                        ASSERT_GT(s.tam, 0);
                        ASSERT_LT(s.tam, 640);
                        ASSERT_EQ(s.y, 100 - s.tam);
                        if (n > 0)
                        {
                            ASSERT_GE(s.dist, slice(c, n - 1).dist);
                        }
                        if (n + 1 < aux_SliceN[c])
                        {
                            ASSERT_LT(s.texture, 0);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(Render, InitPrintsItsLineWhateverTheResult)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(r_Init(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "r_SliceInit().\n");
    // A negative capacity cannot be allocated: the lists are released.
    adj_SliceMaxN = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(r_Init(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "r_SliceInit().\n");
    // The first column's list was released and not replaced; a column
    // without a list records nothing.
    EXPECT_EQ(aux_Slice[0], nullptr);
    r_rcast_maptype1(2064, 2064, 0);
    EXPECT_EQ(aux_SliceN[0], 0);
    adj_SliceMaxN = 2;
    ASSERT_EQ(r_SliceInit(), 0);
    for (int c = 40; c <= 51; c++)
    {
        tabL[32 * 64 + c] = -3;
    }
    r_rcast_maptype1(2064, 2064, 0);
    EXPECT_EQ(aux_SliceN[159], 2);
    // Raising the setting later does not let the caster past the arrays.
    adj_SliceMaxN = 10;
    r_rcast_maptype1(2064, 2064, 0);
    EXPECT_EQ(aux_SliceN[159], 2);
}

// --- wall columns

TEST_F(Render, RunsSpreadTheTextureRowsEvenly)
{
    struct Case
    {
        std::int16_t v, tam;
    } cases[] = {{10, 32}, {50, 1}, {0, 64}, {-20, 120}, {190, 20}, {-5, 3}};
    for (const Case& c : cases)
    {
        frame.fill(0xEE);
        r_NWall(7, c.v, c.tam, ROWTEX, 9, 2);
        for (int row = 0; row < 200; row++)
        {
            int k = row - c.v;
            int want = k >= 0 && k < 2 * c.tam ? shaded(2, 16 + 32 * k / c.tam) : 0xEE;
            ASSERT_EQ(px(7, row), want) << "v " << c.v << " tam " << c.tam << " row " << row;
        }
        ASSERT_EQ(px(6, c.v < 0 ? 0 : c.v), 0xEE);
        ASSERT_EQ(px(8, c.v < 0 ? 0 : c.v), 0xEE);
    }
    // The named rows: tam 1 shows texture rows 0 and 32, tam 64 each row
    // twice, and from v = -20 with tam 120 screen row 0 shows row 5.
    frame.fill(0xEE);
    r_NWall(0, 50, 1, ROWTEX, 0, 0);
    EXPECT_EQ(px(0, 50), 16 + 0);
    EXPECT_EQ(px(0, 51), 16 + 32);
    EXPECT_EQ(px(0, 52), 0xEE);
    r_NWall(1, -20, 120, ROWTEX, 0, 0);
    EXPECT_EQ(px(1, 0), 16 + 5);
    r_NWall(2, 0, 64, ROWTEX, 0, 0);
    EXPECT_EQ(px(2, 126), 16 + 63);
    EXPECT_EQ(px(2, 127), 16 + 63);
}

TEST_F(Render, EveryHeightShowsTheAccumulatorsRows)
{
    // Every half height a wall can have and far beyond, from tops above,
    // on and below the screen's top: run row k shows texture row 32k / tam,
    // solid and see-through alike (KEYTEX has holes on every even row).
    for (int tam = 1; tam <= 1400; tam += tam < 300 ? 1 : 37)
    {
        for (int v : {0, 3, -tam + 7, -tam, 100 - tam, 150})
        {
            for (bool see : {false, true})
            {
                frame.fill(0xEE);
                int slot = see ? KEYTEX : ROWTEX;
                auto args = [&](auto wall)
                {
                    wall(11, static_cast<std::int16_t>(v), static_cast<std::int16_t>(tam),
                         static_cast<std::int16_t>(slot), 4, 3);
                };
                see ? args(r_TWall) : args(r_NWall);
                for (int row = 0; row < 200; row++)
                {
                    int k = row - v;
                    int want = 0xEE;
                    if (k >= 0 && k < 2 * tam)
                    {
                        int t = texel(slot, 32 * k / tam, 4);
                        want = see && t == 15 ? 0xEE : shaded(3, t);
                    }
                    ASSERT_EQ(px(11, row), want)
                        << "tam " << tam << " v " << v << " row " << row << " see " << see;
                }
            }
        }
    }
    // The largest: 65534 rows from 32000 above the screen.
    frame.fill(0xEE);
    r_NWall(3, -32000, 32767, ROWTEX, 0, 0);
    for (int row = 0; row < 200; row++)
    {
        ASSERT_EQ(px(3, row), 16 + 64 * (row + 32000) / 65534) << row;
    }
}

TEST_F(Render, RunsThatShowNothing)
{
    r_NWall(5, 10, 0, ROWTEX, 0, 0);
    r_NWall(5, 10, -4, ROWTEX, 0, 0);
    r_NWall(-1, 10, 20, ROWTEX, 0, 0);
    r_NWall(320, 10, 20, ROWTEX, 0, 0);
    r_NWall(5, 200, 20, ROWTEX, 0, 0);
    r_NWall(5, -40, 20, ROWTEX, 0, 0);
    ColorShade = nullptr;
    r_NWall(5, 10, 20, ROWTEX, 0, 0);
    for (int i = 0; i < 64000; i++)
    {
        ASSERT_EQ(frame[i], 0xEE) << i;
    }
}

TEST_F(Render, SeeThroughSkipsTheKeyTexelBeforeShading)
{
    // Colour 15 at level 1 would be drawn as 22: see-through keeps the pixel,
    // opaque draws it.
    r_DrawSlice(3, 0, 32, -KEYTEX, 20, 1);
    r_DrawSlice(4, 0, 32, KEYTEX, 20, 1);
    for (int row = 0; row < 64; row++)
    {
        int t = texel(KEYTEX, row, 20);
        EXPECT_EQ(px(3, row), t == 15 ? 0xEE : shaded(1, t)) << row;
        EXPECT_EQ(px(4, row), shaded(1, t)) << row;
    }
    // Any other key colour: now 15 is drawn and nothing is skipped.
    ColorZero = 300;
    r_TWall(5, 0, 32, KEYTEX, 20, 0);
    EXPECT_EQ(px(5, 0), 15);
    ColorZero = 15;
}

TEST_F(Render, EmptySlotsAndOutOfRangeArgumentsStayInside)
{
    // An empty slot, one past the slots and a see-through -32768 all draw
    // the stand-in image.
    const unsigned char* standin = m_TextureImage(EMPTY);
    r_NWall(0, 0, 32, EMPTY, 10, 0);
    r_NWall(1, 0, 32, 64, 10, 0);
    r_DrawSlice(2, 0, 32, -32768, 10, 0);
    // Texture columns and levels outside their ranges are pinned to the ends.
    r_NWall(3, 0, 32, COLTEX, 70, 0);
    r_NWall(4, 0, 32, COLTEX, -3, 0);
    r_NWall(5, 0, 32, COLTEX, 0, 99);
    r_NWall(6, 0, 32, COLTEX, 0, -2);
    for (int row = 0; row < 64; row++)
    {
        for (int u = 0; u < 3; u++)
        {
            ASSERT_EQ(px(u, row), standin[row * 64 + 10]) << u << "," << row;
        }
        ASSERT_EQ(px(3, row), 16 + 63);
        ASSERT_EQ(px(4, row), 16 + 0);
        ASSERT_EQ(px(5, row), shaded(15, 16));
        ASSERT_EQ(px(6, row), 16);
    }
}

// --- composition

TEST_F(Render, SpriteStraightAheadAtDepth256)
{
    adj_drawwall = 0;
    sprites[0] = {0.0f, 256.0f, COLTEX};
    SpriteActN = 1;
    r_rcast(2064, 2064, 0);
    EXPECT_EQ(SpriteActN, 0);
    // Columns 128..192, texture column k at 128 + k; the last column repeats
    // texture column 63. Rows 84..133 at level 1.
    for (int u = 127; u <= 193; u++)
    {
        for (int v = 83; v <= 134; v++)
        {
            bool in = u >= 128 && u <= 192 && v >= 84 && v <= 133;
            int k = u - 128 < 63 ? u - 128 : 63;
            ASSERT_EQ(px(u, v), in ? shaded(1, 16 + k) : 0xEE) << u << "," << v;
        }
    }
    EXPECT_EQ(r_LightFactorCompose(25), 1);
}

TEST_F(Render, SpritesReachingOffTheLeftEdgeKeepTheirTextureColumns)
{
    adj_drawwall = 0;
    sprites[0] = {-100.0f, 200.0f, COLTEX};
    SpriteActN = 1;
    r_rcast(2064, 2064, 0);
    // x1 = trunc(-8.96) = -8, x2 = 72, dx 80: column u shows 64 (u + 8) / 80.
    int v = 100;
    for (int u = 0; u <= 72; u++)
    {
        int k = (64 * (u + 8)) / 80;
        ASSERT_EQ(px(u, v), shaded(r_LightFactorCompose(31), 16 + (k < 63 ? k : 63))) << u;
    }
    EXPECT_EQ(px(0, v), shaded(r_LightFactorCompose(31), 16 + 6));
    EXPECT_EQ(px(73, v), 0xEE);
}

TEST_F(Render, WallSpriteSeeThroughInOneColumn)
{
    tabL[32 * 64 + 36] = -KEYTEX; // face at dist 240, in front of the sprite
    tabL[32 * 64 + 37] = ROWTEX;  // solid face at dist 304, behind it
    r_rcast_maptype1(2064, 2064, 0);
    ASSERT_EQ(aux_SliceN[159], 2);
    ASSERT_EQ(slice(159, 0).dist, 240);
    ASSERT_EQ(slice(159, 0).tam, 35);
    ASSERT_EQ(slice(159, 1).dist, 304);
    ASSERT_EQ(slice(159, 1).tam, 27);

    sprites[0] = {0.0f, 256.0f, SPRTEX};
    SpriteActN = 1;
    r_rcast(2064, 2064, 0);
    // Column 159 is the sprite's column k = 31.
    std::array<int, 200> want = paintColumn({
        {100 - 27, 27, ROWTEX, 47, r_LightFactorCompose(27), false},
        {84, 25, SPRTEX, 31, r_LightFactorCompose(25), true},
        {100 - 35, 35, KEYTEX, 47, r_LightFactorCompose(35), true},
    });
    for (int v = 0; v < 200; v++)
    {
        ASSERT_EQ(px(159, v), want[v]) << v;
    }
    // The wall drawn behind the sprite has left the list; the see-through one
    // was drawn in the final pass.
    EXPECT_EQ(aux_SliceN[159], 1);
}

TEST_F(Render, OverlappingSpritesWithAWallBetweenThem)
{
    tabL[32 * 64 + 37] = -KEYTEX; // see-through at dist 304
    sprites[0] = {0.0f, 400.0f, SPRTEX};
    sprites[1] = {0.0f, 256.0f, SPRTEX2};
    SpriteActN = 2;
    r_rcast(2064, 2064, 0);
    // The far sprite spans 139..180 (dx 41), so column 159 is its k = 20.
    std::array<int, 200> want = paintColumn({
        {95, 5, BORDTEX, 47, r_LightFactorCompose(5), false},
        {90, 16, SPRTEX, 64 * 20 / 41, r_LightFactorCompose(16), true},
        {100 - 27, 27, KEYTEX, 47, r_LightFactorCompose(27), true},
        {84, 25, SPRTEX2, 31, r_LightFactorCompose(25), true},
    });
    for (int v = 0; v < 200; v++)
    {
        ASSERT_EQ(px(159, v), want[v]) << v;
    }
}

TEST_F(Render, WallsOffDrawsEverySpriteInFull)
{
    tabL[32 * 64 + 33] = ROWTEX; // a face nearer than the sprite
    adj_drawwall = 0;
    sprites[0] = {0.0f, 256.0f, COLTEX};
    SpriteActN = 1;
    r_rcast(2064, 2064, 0);
    for (int u = 0; u < 320; u++)
    {
        ASSERT_EQ(aux_SliceN[u], 0);
        for (int v = 0; v < 200; v++)
        {
            bool in = u >= 128 && u <= 192 && v >= 84 && v <= 133;
            ASSERT_EQ(px(u, v) != 0xEE, in) << u << "," << v;
        }
    }
    // With walls on, that face covers the sprite.
    frame.fill(0xEE);
    adj_drawwall = 1;
    SpriteActN = 1;
    r_rcast(2064, 2064, 0);
    EXPECT_EQ(px(159, 100), shaded(r_LightFactorCompose(slice(159, 0).tam),
                                   16 + 32 * (100 - slice(159, 0).y) / slice(159, 0).tam));
}

TEST_F(Render, SpritesAtTheLimitsOfTheProjection)
{
    adj_drawwall = 0;
    // One column: dx 0 draws texture column 0 and ends.
    sprites[0] = {40.0f, 20000.0f, COLTEX};
    SpriteActN = 1;
    r_rcast(2064, 2064, 0);
    EXPECT_EQ(px(160, 100), shaded(r_LightFactorCompose(1), 16));
    EXPECT_EQ(px(160, 101), shaded(r_LightFactorCompose(1), 16));
    EXPECT_EQ(px(160, 102), 0xEE);
    EXPECT_EQ(px(159, 100), 0xEE);
    EXPECT_EQ(px(161, 100), 0xEE);

    // Nothing is drawn for a sprite beyond 16 bits, not a number, behind the
    // viewer, or wholly off the screen.
    frame.fill(0xEE);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    sprites[0] = {1e6f, 256.0f, COLTEX};
    sprites[1] = {nan, 256.0f, COLTEX};
    sprites[2] = {0.0f, 0.0f, COLTEX};
    sprites[3] = {30000.0f, 40.0f, COLTEX};
    SpriteActN = 4;
    r_rcast(2064, 2064, 0);
    for (int i = 0; i < 64000; i++)
    {
        ASSERT_EQ(frame[i], 0xEE) << i;
    }

    // A scale that throws both ends far past 16 bits: the on-screen columns
    // still show the texture columns of the sprite's true span.
    adj_ratiox = 32767;
    sprites[0] = {0.0f, 1.0f, COLTEX};
    SpriteActN = 1;
    r_rcast(2064, 2064, 0);
    std::int64_t x1 = 32767 * -32 + 160;
    std::int64_t x2 = 32767 * 32 + 160;
    ASSERT_LT(x1, -32768);
    for (int u : {0, 160, 319})
    {
        EXPECT_EQ(px(u, 100), shaded(r_LightFactorCompose(6145), 16 + 64 * (u - x1) / (x2 - x1)));
    }

    // SpriteActN beyond the array is held to its capacity.
    adj_ratiox = 256;
    SpriteActN = 1000;
    r_rcast(2064, 2064, 0);
    EXPECT_EQ(SpriteActN, 0);
}

TEST_F(Render, TheTestDriverWalksAfterTheMapLoop)
{
    adj_drawsprite = 0;
    Address = pf_vram;
    pf_headless_Open();
    // Whether the map loop reads keys of its own (until ESC) decides where the
    // walk's keys start.
    pf_headless_QueueKeys({27});
    d_DebugMapping(1);
    bool mapReadsKeys = pf_headless_Pending() == 0;
    pf_headless_Open();
    std::vector<int> keys = {0, 'M', '1', '2', '2', 0, 'H', 27};
    if (mapReadsKeys)
    {
        keys.insert(keys.begin(), 27);
    }
    pf_headless_QueueKeys(keys);
    r_main();
    EXPECT_EQ(pf_headless_Pending(), 0u);

    // The last frame: x + 5, y + 5, angle 320 - 640 (left unreduced).
    std::array<std::uint8_t, 64000> shown;
    std::memcpy(shown.data(), pf_vram, shown.size());
    Address = frame.data();
    v_ClearScreen();
    r_rcast(261, 389, -320);
    EXPECT_TRUE(std::memcmp(shown.data(), frame.data(), frame.size()) == 0);
    EXPECT_NE(frame[100 * 320 + 159], 0);
}
