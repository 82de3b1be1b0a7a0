// The floor and ceiling pass: edge rays, the sample of each pixel, its cell
// and texel, the light row of each pair of rows, and samples off the grid.

#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "render/re_light.h"
#include "render/re_txmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
constexpr int GRIDCELLS = 64 * 64;

// Slot 0: texel value = its column; slot 1: 64 + its row; slot 2: all 200.
constexpr int COLUMN_SLOT = 0, ROW_SLOT = 1, PLAIN_SLOT = 2;
constexpr int PLAIN = 200;

class Floor : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int r = 0; r < 64; r++)
        {
            for (int c = 0; c < 64; c++)
            {
                columns[r * 64 + c] = static_cast<std::uint8_t>(c);
                rows[r * 64 + c] = static_cast<std::uint8_t>(64 + r);
            }
        }
        plain.fill(PLAIN);
        for (int i = 0; i < 3; i++)
        {
            savedTexture[i] = Texture[i];
        }
        Texture[COLUMN_SLOT] = columns.data();
        Texture[ROW_SLOT] = rows.data();
        Texture[PLAIN_SLOT] = plain.data();
        floorCells.fill(PLAIN_SLOT);
        ceilCells.fill(PLAIN_SLOT);
        savedCell = CellTable;
        savedFloor = FloorTable;
        CellTable = floorCells.data();
        FloorTable = ceilCells.data();
        // Identity at every level unless a test says otherwise.
        for (int l = 0; l < 16; l++)
        {
            for (int c = 0; c < 256; c++)
            {
                shading[l * 256 + c] = static_cast<std::uint8_t>(c);
            }
        }
        savedShade = ColorShade;
        ColorShade = shading.data();
        LightMax = 15;
        adj_lightfactordist = 4;
        adj_ambientlight = 0;
        savedAddress = Address;
        Address = frame.data();
        frame.fill(0xEE);
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; i++)
        {
            Texture[i] = savedTexture[i];
        }
        CellTable = savedCell;
        FloorTable = savedFloor;
        ColorShade = savedShade;
        Address = savedAddress;
        adj_ambientlight = 0;
    }
    int px(int u, int v) const
    {
        return frame[v * 320 + u];
    }
    static int cell(int cx, int cy)
    {
        return cy * 64 + cx;
    }

    std::array<std::uint8_t, TEXTURE_BYTES> columns, rows, plain;
    std::array<std::int16_t, GRIDCELLS> floorCells, ceilCells;
    std::array<std::uint8_t, 16 * 256> shading;
    std::array<std::uint8_t, 64000> frame;
    std::uint8_t* savedTexture[3];
    std::int16_t *savedCell, *savedFloor;
    std::uint8_t *savedShade, *savedAddress;
};
} // namespace

TEST_F(Floor, EdgeAngles)
{
    struct Case
    {
        std::int16_t angle, left, right;
    } cases[] = {
        {0, 682, 6998}, {7679, 681, 6997}, {3840, 4522, 3158},   {681, 1363, 7679},
        {682, 1364, 0}, {-320, 362, 6678}, {-2000, -1318, 4998}, // only the upper end of the left
                                                                 // edge is reduced
    };
    for (const Case& c : cases)
    {
        std::int16_t l = 0, r = 0;
        re_txmap_edgeangles(c.angle, l, r);
        EXPECT_EQ(l, c.left) << c.angle;
        EXPECT_EQ(r, c.right) << c.angle;
    }
}

TEST_F(Floor, SampleCellAndTexel)
{
    // Viewer (2048, 2048) facing +x: row 100, column 0 samples about
    // (2129.95, 2099.15): cell (33, 32), texel row 51, column 17.
    floorCells[cell(33, 32)] = COLUMN_SLOT;
    ceilCells[cell(33, 32)] = ROW_SLOT;
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), 17);
    EXPECT_EQ(px(0, 0), 64 + 51);   // the ceiling pixel samples the same point
    EXPECT_EQ(px(1, 199), 17);      // y falls 0.32 per column: still cell row 32
    EXPECT_EQ(px(319, 199), PLAIN); // about (2129.95, 1997.17): cell (33, 31)
}

TEST_F(Floor, NegativeXStaysInColumnZero)
{
    // From (-100, 2048) the same sample lies at x -18.05: truncated to -18,
    // which divides to cell column 0 and takes texel column 64 - 18 = 46.
    floorCells[cell(0, 32)] = COLUMN_SLOT;
    ceilCells[cell(0, 32)] = ROW_SLOT;
    re_txmap_floortest(-100, 2048, 0);
    EXPECT_EQ(px(0, 199), 46);
    EXPECT_EQ(px(0, 0), 64 + 51);
}

TEST_F(Floor, EveryPixelWritten)
{
    // The real table (the global owns its block, so build it there).
    ColorShade = savedShade;
    ASSERT_EQ(r_InitLightning(), 0);
    savedShade = ColorShade;
    // 0x4F at any level is never 0xEE.
    plain.fill(0x4F);
    for (std::int16_t angle : {0, 1000, 5760, 7679})
    {
        frame.fill(0xEE);
        re_txmap_floortest(672, 3616, angle);
        for (int i = 0; i < 64000; i++)
        {
            ASSERT_NE(frame[i], 0xEE) << "angle " << angle << " pixel " << i;
        }
    }
}

TEST_F(Floor, RowPairsShareTheirLight)
{
    // Level l draws every colour as 100 + l.
    for (int l = 0; l < 16; l++)
    {
        std::memset(shading.data() + l * 256, 100 + l, 256);
    }
    adj_ambientlight = 3;
    re_txmap_floortest(2048, 2048, 0);
    for (int i = 5; i <= 100; i++)
    {
        int want = 100 + r_LightFactorCompose(static_cast<std::int16_t>(i));
        EXPECT_EQ(px(160, 99 + i), want) << i;
        EXPECT_EQ(px(160, 100 - i), want) << i;
    }
    EXPECT_EQ(px(0, 199), 103);
    adj_ambientlight = 0;
    // Row 1 lies 9660 units out; from 5000 units west of the grid its middle
    // is inside it.
    re_txmap_floortest(-5000, 2048, 0);
    EXPECT_EQ(px(160, 100), 115);
    EXPECT_EQ(px(160, 99), 115);
}

TEST_F(Floor, OffTheGridIsColourZero)
{
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 100), 0); // row 1: some 9660 units out
    EXPECT_EQ(px(0, 99), 0);
    EXPECT_EQ(px(160, 150), PLAIN);
    struct Case
    {
        std::int16_t x, y, angle;
    } far[] = {
        {32767, 32767, 0},     {-32768, -32768, 3840}, {32767, -32768, 1000},
        {-32768, 32767, 7679}, {-32768, 2048, 3840},
    };
    for (const Case& c : far)
    {
        frame.fill(0xEE);
        re_txmap_floortest(c.x, c.y, c.angle);
        for (int i = 0; i < 64000; i++)
        {
            ASSERT_EQ(frame[i], 0) << c.x << "," << c.y << " pixel " << i;
        }
    }
}

TEST_F(Floor, MissingTexturesAndTables)
{
    // Empty or impossible slots draw the stand-in image, never a null read.
    const std::int16_t slots[] = {40, 63, 64, 999, -1, -32768};
    for (std::int16_t slot : slots)
    {
        floorCells[cell(33, 32)] = slot;
        ceilCells[cell(33, 32)] = slot;
        re_txmap_floortest(2048, 2048, 0);
        int want = m_TextureImage(slot)[51 * 64 + 17];
        EXPECT_EQ(px(0, 199), want) << slot;
        EXPECT_EQ(px(0, 0), want) << slot;
    }
    // A table that could not be loaded reads as slot 0 everywhere.
    CellTable = nullptr;
    FloorTable = nullptr;
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), 17);
    EXPECT_EQ(px(0, 0), 17);
    EXPECT_EQ(px(100, 100), 0); // off the grid all the same
}

TEST_F(Floor, NoShadingTableGivesAPlainFrame)
{
    ColorShade = nullptr;
    re_txmap_floortest(2048, 2048, 0);
    for (int i = 0; i < 64000; i++)
    {
        ASSERT_EQ(frame[i], 0) << i;
    }
}

TEST_F(Floor, EveryChangeBetweenFramesShowsInTheNext)
{
    // The cell images are kept from frame to frame; each of these changes
    // must still reach the very next frame.
    const int c = cell(33, 32); // holds the sample of pixel (0, 199), texel (51, 17)
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), PLAIN);
    floorCells[c] = COLUMN_SLOT; // a table entry changed in place
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), 17);
    std::array<std::uint8_t, TEXTURE_BYTES> other;
    other.fill(77);
    Texture[COLUMN_SLOT] = other.data(); // a slot given another image
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), 77);
    Texture[COLUMN_SLOT] = nullptr; // a slot emptied: the stand-in
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), m_TextureImage(-1)[51 * 64 + 17]);
    Texture[COLUMN_SLOT] = columns.data();
    std::array<std::int16_t, GRIDCELLS> moved = floorCells; // another table, same cells
    CellTable = moved.data();
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), 17);
    moved[c] = ROW_SLOT;
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), 64 + 51);
    CellTable = nullptr; // no table: slot 0
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 199), 17);
    ceilCells[c] = ROW_SLOT; // the ceiling's table likewise
    re_txmap_floortest(2048, 2048, 0);
    EXPECT_EQ(px(0, 0), 64 + 51);
    CellTable = floorCells.data();
}
