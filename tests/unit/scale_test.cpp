// The window's pixel work (platform/pf_scale): at any window size the
// picture fills the largest centred 4:3 rectangle, every window pixel in it
// shows the source pixel under its centre, and nothing outside it (the bars,
// the padding at the end of each row) is written.

#include "platform/pf_pc.h"
#include "platform/pf_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// Checks the scaler against a pattern of palette indices, working pixel by pixel. The first test
// places the picture for a window size, draws through a colour table and compares every window
// pixel, padding included, with a value worked out from the placement. The second converts a whole
// screen without scaling and checks the alpha byte as well as the colour.
TEST(Scale, EveryWindowPixelShowsTheSourcePixelUnderItsCentre)
{
    struct Size
    {
        int w, h;
        pf_Rect place;
    } sizes[] = {
        {320, 240, {0, 0, 320, 240}},
        {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}}, // wide: bars left and right
        {300, 900, {0, 337, 300, 225}},     // tall: bars above and below
        {321, 241, {0, 0, 321, 240}},
        {100, 75, {0, 0, 100, 75}},
        {4, 3, {0, 0, 4, 3}},
        {1, 1, {0, 0, 1, 0}},
    };
    std::vector<std::uint8_t> pixels(PF_SCREENSIZE);
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        // The row term keeps rows apart: one row down adds 2241, which is 193 modulo 256. Without
        // it the step would be 192 and the pattern would repeat every four rows.
        pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + i / 320) & 255);
    }
    std::uint32_t lut[256];
    for (int c = 0; c < 256; c++)
    {
        // The index sits in the top byte, so no two entries are equal, and the fixed low bytes
        // keep them all different from UNTOUCHED.
        lut[c] = 0x01000000u * static_cast<std::uint32_t>(c) + 0x10101u;
    }
    constexpr std::uint32_t UNTOUCHED = 0xDEADBEEFu;
    // One scaler serves all the sizes, so each placement must fully replace the one before.
    auto scaler = std::make_unique<pf_Scaler>();
    for (const Size& s : sizes)
    {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        pf_scale_Place(*scaler, s.w, s.h);
        const pf_Rect& p = scaler->place;
        EXPECT_EQ(p.x, s.place.x);
        EXPECT_EQ(p.y, s.place.y);
        EXPECT_EQ(p.w, s.place.w);
        EXPECT_EQ(p.h, s.place.h);

        const int stride = s.w + 3; // rows with padding after them
        std::vector<std::uint32_t> window(static_cast<std::size_t>(stride) * s.h, UNTOUCHED);
        pf_scale_Draw(*scaler, pixels.data(), lut, reinterpret_cast<std::uint8_t*>(window.data()),
                      static_cast<std::ptrdiff_t>(stride) * 4);
        // Mismatches are counted to give one failure per size instead of up to two million.
        int wrong = 0;
        for (int y = 0; y < s.h; y++)
        {
            for (int x = 0; x < stride; x++)
            {
                const bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
                std::uint32_t want = UNTOUCHED;
                if (inside)
                {
                    const int sx = pf_scale_Sample(x - p.x, PF_SCREENWIDTH, p.w);
                    const int sy = pf_scale_Sample(y - p.y, PF_SCREENHEIGHT, p.h);
                    want = lut[pixels[static_cast<std::size_t>(sy * PF_SCREENWIDTH + sx)]];
                }
                wrong += window[static_cast<std::size_t>(y * stride + x)] != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Scale, ConvertGivesOpaqueArgbOfTheColours)
{
    std::vector<std::uint8_t> pixels(PF_SCREENSIZE);
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 31);
    }
    std::uint32_t rgb[256];
    for (int c = 0; c < 256; c++)
    {
        // Only c = 255 outgrows 24 bits: 0x10100FD is masked to 0x0100FD, leaving the top byte for
        // the alpha.
        rgb[c] = static_cast<std::uint32_t>(c) * 0x010203u & 0xFFFFFFu;
    }
    std::vector<std::uint32_t> out(PF_SCREENSIZE);
    pf_scale_Convert(pixels.data(), rgb, out.data());
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        ASSERT_EQ(out[static_cast<std::size_t>(i)],
                  0xFF000000u | rgb[pixels[static_cast<std::size_t>(i)]])
            << i;
    }
}
