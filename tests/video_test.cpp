// Drawing surface, frame buffer and clipped primitives.

#include "app/gl_var.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{
using Pixels = std::set<std::pair<int, int>>;

// Runs `draw` on a cleared frame buffer and returns every pixel it set.
template <typename F> Pixels drawn(F draw, int color = 9)
{
    // Starts each drawing from an all-zero buffer, so a nonzero byte means a drawn pixel. The
    // colour must therefore be 1..255: 0 would look undrawn, and a larger value would not match
    // the stored byte.
    v_InitScreenBuffer();
    draw(color);
    Pixels out;
    for (int i = 0; i < 64000; i++)
    {
        if (Address[i] != 0)
        {
            EXPECT_EQ(Address[i], color);
            // Offsets run row by row, 320 to a row: 16001 is column 1 of row 50. Being a set, the
            // result does not tell whether a pixel was written twice.
            out.insert({i % 320, i / 320});
        }
    }
    return out;
}

// The ends may come in either order. When both coordinates differ the result is a filled
// rectangle, which the box cases use.
Pixels run(int x1, int y1, int x2, int y2) // horizontal or vertical run, ends included
{
    Pixels p;
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); y++)
    {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); x++)
        {
            p.insert({x, y});
        }
    }
    return p;
}

Pixels join(Pixels a, const Pixels& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Each test begins in mode 13h with drawing going straight to the display; TearDown frees the
// frame buffer so that the next test finds it that way again.
class Video : public testing::Test
{
  protected:
    void SetUp() override
    {
        pf_headless_Open();
        pf_SetMode(PF_MODE_13H);
    }
    void TearDown() override
    {
        v_FreeScreenBuffer();
        pf_SetMode(PF_MODE_TEXT);
    }
};
} // namespace

TEST_F(Video, FrameBufferLifecycle)
{
    EXPECT_TRUE(v_DrawingOnDisplay());
    ASSERT_EQ(v_InitScreenBuffer(), 0);
    EXPECT_FALSE(v_DrawingOnDisplay());
    for (int i = 0; i < 64000; i++)
    {
        ASSERT_EQ(Address[i], 0);
    }
    // A stray value on the display only. The flush must overwrite it with the buffer's 0, which a
    // copy of just the changed pixels would miss.
    pf_vram[100] = 77;
    v_PutPoint(5, 0, 3);
    EXPECT_EQ(pf_vram[5], 0) << "drawing is invisible until presented";
    v_FlushScreenBuffer();
    EXPECT_EQ(pf_vram[5], 3);
    EXPECT_EQ(pf_vram[100], 0) << "a flush copies the whole frame";
    EXPECT_EQ(Address[5], 3) << "the frame buffer keeps its contents";
    v_FreeScreenBuffer();
    EXPECT_TRUE(v_DrawingOnDisplay());
    EXPECT_EQ(Address, pf_vram);
}

TEST_F(Video, WithoutFrameBufferEverythingGoesToTheDisplay)
{
    // No frame buffer exists here, so freeing must be harmless when there is nothing to free;
    // TearDown relies on the same.
    v_FreeScreenBuffer();
    pf_vram[10] = 4;
    v_FlushScreenBuffer(); // nothing to copy
    EXPECT_EQ(pf_vram[10], 4);
    v_PutPoint(11, 0, 5);
    EXPECT_EQ(pf_vram[11], 5);
    v_ClearScreen();
    for (int i = 0; i < 64000; i++)
    {
        ASSERT_EQ(pf_vram[i], 0);
    }
}

namespace
{
// A backend that keeps pixel 5 of every picture it is asked to show.
std::vector<int> shown5;
// Plain function pointers cannot capture, so the pictures are recorded in shown5 above. The other
// function returns 'x' at once, so key reads do not wait.
const pf_Backend keeper = {nullptr, [] { shown5.push_back(pf_GetPicture().pixels[5]); },
                           [] { return int{'x'}; }, nullptr};
} // namespace

// The display looks at its memory only when something may have written it:
// these are the cases, drawing into the frame buffer and straight onto the
// display, each with the presents it must give (one per new picture).
TEST_F(Video, OnePresentPerPictureWhereverTheSystemDraws)
{
    pf_SetBackend(&keeper);
    pf_SetMode(PF_MODE_13H);
    // Drops whatever setting the backend and mode may have presented, so the history starts with
    // the first step.
    shown5.clear();
    // The steps form one sequence: each starts from the buffer, display and blank state left by
    // the one before, so they cannot be reordered or run alone.
    struct Step
    {
        const char* what;
        void (*act)();
        std::vector<int> shown; // pixel 5 of each present so far
    } steps[] = {
        {"first flush after a mode set",
         []
         {
             // The new buffer is all zero, and this black picture still counts as new after the
             // mode set.
             v_InitScreenBuffer();
             v_FlushScreenBuffer();
         },
         {0}},
        {"drawing in the frame buffer is not shown by key reads",
         []
         {
             v_PutPoint(5, 0, 1);
             for (int i = 0; i < 50; i++)
             {
                 pf_ReadKey();
             }
         },
         {0}},
        {"... but by the flush", [] { v_FlushScreenBuffer(); }, {0, 1}},
        {"the same frame again", [] { v_FlushScreenBuffer(); }, {0, 1}},
        {"changed and changed back",
         []
         {
             // The pixel goes 1, 2, 1 before the flush, so the picture equals the one shown:
             // contents count, not writes.
             v_PutPoint(5, 0, 2);
             v_PutPoint(5, 0, 1);
             v_FlushScreenBuffer();
         },
         {0, 1}},
        {"a new frame after a key read",
         []
         {
             // Only the flush adds a present; the key reads before and after it find nothing new.
             pf_ReadKey();
             v_PutPoint(5, 0, 3);
             v_FlushScreenBuffer();
             pf_ReadKey();
         },
         {0, 1, 3}},
        {"a palette entry changed, shown by a key read",
         []
         {
             // Entry 3 is the colour pixel 5 has now. The pixel value stays 3, but the picture
             // looks different, so 3 is recorded again.
             v_SetPalette(3, 1, 2, 3);
             pf_ReadKey();
         },
         {0, 1, 3, 3}},
        {"display memory written by another hand, said so",
         []
         {
             // A write through the bare pointer goes unnoticed by itself, hence the call that
             // announces it.
             pf_vram[5] = 4;
             pf_DisplayWritten();
             pf_ReadKey();
         },
         {0, 1, 3, 3, 4}},
        {"the frame buffer flushed over it",
         []
         {
             // The buffer still holds 3 from the earlier step, so flushing it replaces the 4 on
             // the display.
             v_FlushScreenBuffer();
             pf_ReadKey();
         },
         {0, 1, 3, 3, 4, 3}},
        {"drawing straight onto the display is seen at a key read",
         []
         {
             // Without the buffer, points land in display memory. The first key read shows the 6,
             // the second has nothing to add.
             v_FreeScreenBuffer();
             v_PutPoint(5, 0, 6);
             pf_ReadKey();
             pf_ReadKey();
         },
         {0, 1, 3, 3, 4, 3, 6}},
        {"... and drawing what it shows is not shown again",
         []
         {
             v_PutPoint(5, 0, 6);
             pf_ReadKey();
         },
         {0, 1, 3, 3, 4, 3, 6}},
        {"a frame buffer again: its first flush shows its picture",
         []
         {
             // A fresh buffer is cleared, so its first flush replaces the 6 with 0.
             v_InitScreenBuffer();
             v_FlushScreenBuffer();
         },
         {0, 1, 3, 3, 4, 3, 6, 0}},
        {"a frame flushed while blanked shows when unblanked",
         []
         {
             // Going blank gives one present, with pixel 5 still 0. The flush of 7 and the key
             // read after it give none while blanked; the 7 appears at the first key read after
             // unblanking.
             pf_SetBlank(true);
             pf_ReadKey();
             v_PutPoint(5, 0, 7);
             v_FlushScreenBuffer();
             pf_ReadKey();
             pf_SetBlank(false);
             pf_ReadKey();
         },
         {0, 1, 3, 3, 4, 3, 6, 0, 0, 7}},
    };
    for (const Step& st : steps)
    {
        st.act();
        // Compares the whole history, so a surplus or missing present also fails every later step;
        // look at the first failure.
        EXPECT_EQ(shown5, st.shown) << st.what;
    }
    // Takes the recording backend out again, so later tests do not run with it.
    pf_SetBackend(nullptr);
}

TEST_F(Video, PutPointClipsAndKeepsTheLowByte)
{
    v_InitScreenBuffer();
    // One point just past each edge, then the 16-bit extremes. Unclipped, (320, 0) would land on
    // column 0 of row 1, and (0, 200) on offset 64000, one past the end.
    const std::pair<int, int> outside[] = {{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-32768, 32767}};
    for (auto [x, y] : outside)
    {
        v_PutPoint(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1);
    }
    for (int i = 0; i < 64000; i++)
    {
        ASSERT_EQ(Address[i], 0);
    }
    v_PutPoint(319, 199, 7);
    EXPECT_EQ(Address[63999], 7);
    // 511 is 0x1FF; the low byte 0xFF is stored.
    v_PutPoint(0, 0, 511);
    EXPECT_EQ(Address[0], 255);
}

TEST_F(Video, InScreen)
{
    // Each xs or ys value pairs with the result at the same index: -1 before the screen, 0 on it,
    // 1 past it.
    const int xs[] = {-1, 0, 319, 320}, xr[] = {-1, 0, 0, 1};
    const int ys[] = {-1, 0, 199, 200}, yr[] = {-1, 0, 0, 1};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(InScreenXP(static_cast<std::int16_t>(xs[i])), xr[i]);
        EXPECT_EQ(InScreenYP(static_cast<std::int16_t>(ys[i])), yr[i]);
    }
}

TEST_F(Video, PaletteEntriesTakeTheLowBitsOfEachComponent)
{
    v_SetPalette(300, 63, 0x141, 20); // index 300 is 44; 0x141 keeps 0x41, the DAC keeps 6 bits
    // The DAC holds three bytes per entry, so entry 44 starts at byte 132.
    const std::uint8_t* d = pf_GetDac();
    EXPECT_EQ(d[44 * 3], 63);
    EXPECT_EQ(d[44 * 3 + 1], 0x01);
    EXPECT_EQ(d[44 * 3 + 2], 20);
}

TEST_F(Video, Lines)
{
    struct Case
    {
        int x1, y1, x2, y2;
        Pixels want;
    };
    // Shallow and diagonal lines include both ends, but steep ones leave out the first: (0, 0) to
    // (1, 10) starts at (0, 1) and has ten pixels. The two long slanted lines that draw nothing
    // pass outside a screen corner: on the second x + y is 570, while the corner (319, 199)
    // reaches only 518.
    const Case cases[] = {
        {0, 0, 10, 1, join(run(0, 0, 4, 0), run(5, 1, 10, 1))},
        {0, 0, 1, 10, join(run(0, 1, 0, 5), run(1, 6, 1, 10))},
        {5, 5, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {0,
         10,
         4,
         0,
         {{0, 9}, {0, 8}, {1, 7}, {1, 6}, {2, 5}, {2, 4}, {3, 3}, {3, 2}, {4, 1}, {4, 0}}},
        {3, 50, 3, 40, run(3, 40, 3, 50)},
        {-100, 150, 50, 300, {}},
        {270, 300, 420, 150, {}},
        {-5, -5, -1, 100, {}},
        {0, 0, 0, 0, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        Pixels got = drawn(
            [&](int col)
            {
                v_Line(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                       static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2),
                       static_cast<std::int16_t>(col));
            });
        EXPECT_EQ(got, c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(Video, LinesCrossingTheScreenEndOnItsEdges)
{
    // A long shallow line across the whole screen: one pixel in every column.
    Pixels got = drawn([](int c) { v_Line(-1000, 50, 2000, 150, static_cast<std::int16_t>(c)); });
    // The slope is 100 / 3000, so the visible part runs from about row 83 to row 94. Distinct
    // columns are counted, and 320 of them means no gap.
    std::set<int> columns;
    for (auto [x, y] : got)
    {
        columns.insert(x);
        EXPECT_GE(y, 0);
        EXPECT_LT(y, 200);
    }
    EXPECT_EQ(columns.size(), 320u);
    // Extreme end points stay inside the surface.
    drawn([](int c) { v_Line(-32768, -32768, 32767, 32767, static_cast<std::int16_t>(c)); });
    // Each axis spans 65535, more than 16 bits can hold as a signed difference. The pixel sets are
    // dropped; what is tested is that drawing finishes and that drawn finds no foreign colour.
    drawn([](int c) { v_Line(-32768, 32767, 32767, -32768, static_cast<std::int16_t>(c)); });
}

TEST_F(Video, HorizontalVerticalAndBoxes)
{
    struct Case
    {
        const char* what;
        void (*draw)(int);
        Pixels want;
    };
    // Lines take their two ends along the run first and the fixed row last for LineH, but the
    // fixed column first for LineV. Boxes are filled: corners (5, 6) and (2, 3) give 4 x 4 pixels,
    // and the one at (318, 198) is cut to 2 x 2.
    const Case cases[] = {
        {"LineH clipped", [](int c) { v_LineH(1, 500, 50, static_cast<std::int16_t>(c)); },
         run(1, 50, 319, 50)},
        {"LineH reversed", [](int c) { v_LineH(9, 3, 0, static_cast<std::int16_t>(c)); },
         run(3, 0, 9, 0)},
        {"LineH off rows", [](int c) { v_LineH(0, 319, 200, static_cast<std::int16_t>(c)); }, {}},
        {"LineH off columns", [](int c) { v_LineH(-9, -1, 5, static_cast<std::int16_t>(c)); }, {}},
        {"LineV clipped", [](int c) { v_LineV(319, -5, 300, static_cast<std::int16_t>(c)); },
         run(319, 0, 319, 199)},
        {"LineV off", [](int c) { v_LineV(320, 0, 10, static_cast<std::int16_t>(c)); }, {}},
        {"LineV below", [](int c) { v_LineV(3, 250, 200, static_cast<std::int16_t>(c)); }, {}},
        {"Rect right",
         [](int c) { v_Rectangle(330, 10, 400, 20, static_cast<std::int16_t>(c)); },
         {}},
        {"Rect above",
         [](int c) { v_Rectangle(10, -5, 20, -1, static_cast<std::int16_t>(c)); },
         {}},
        {"Rect corner",
         [](int c) { v_Rectangle(318, 198, 330, 210, static_cast<std::int16_t>(c)); },
         run(318, 198, 319, 199)},
        {"Rect reversed", [](int c) { v_Rectangle(5, 6, 2, 3, static_cast<std::int16_t>(c)); },
         run(2, 3, 5, 6)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(drawn(c.draw), c.want) << c.what;
    }
    // Colours keep their low byte.
    v_InitScreenBuffer();
    // These bypass drawn, which would compare the stored byte with the full colour and fail. 0x1FF
    // and -1 both store 0xFF, 0x102 stores 0x02.
    v_Rectangle(0, 0, 0, 0, 0x1FF);
    v_LineH(1, 1, 0, 0x102);
    v_LineV(2, 0, 0, -1);
    EXPECT_EQ(Address[0], 0xFF);
    EXPECT_EQ(Address[1], 0x02);
    EXPECT_EQ(Address[2], 0xFF);
}

TEST_F(Video, TestDriverDrawsTheClippedLineAndWaitsForAKey)
{
    v_FreeScreenBuffer();
    pf_headless_KeepFrames(true);
    // The key is queued before v_main, which waits for one; frame keeping must also be on by then.
    pf_headless_QueueKey('x');
    v_main();
    // Asserted because the next line indexes the first frame.
    ASSERT_EQ(pf_headless_Frames().size(), 1u);
    const auto& f = pf_headless_Frames()[0].pixels;
    EXPECT_EQ(f[50 * 320 + 0], 0);
    // The line starts at column 1, so column 0 stays black while 1 and 319 are lit.
    EXPECT_EQ(f[50 * 320 + 1], 15);
    EXPECT_EQ(f[50 * 320 + 319], 15);
    EXPECT_EQ(pf_GetMode(), PF_MODE_TEXT);
    // Nothing pending means the queued key was really read.
    EXPECT_EQ(pf_headless_Pending(), 0u);
}
