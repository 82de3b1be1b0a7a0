// The GIF writer against giflib's decoder: every frame, composed as a viewer
// composes it (each image laid over the ones before, which stay), equals the
// picture given, in palette indices and in colours; each shows for the delay,
// the animation loops for ever, and each image is the changed rectangle.
// The pictures include rectangles whose every pixel pair is new, so that the
// coder's code count since a clear, and with it the width the decoder reads
// the next clear or the end at, is known: the run boundaries and the end land
// exactly where the width grows, and a run long enough to fill its table
// clears it within.

#include "tc_files.h"

#include "host/pf_gif.h"
#include "platform/pf_pc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <vector>

namespace
{
struct Picture
{
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(PF_SCREENSIZE);
    std::array<std::uint8_t, 768> dac{};
};

struct Box
{
    int left, top, width, height;
};

// Pixel i of a sequence whose consecutive pairs are all different: 256
// pixels stepping by 1, then by 3, by 5, ... (pairs of one step differ in
// their first pixel, pairs of two steps in their difference), plus `bias`.
std::uint8_t newpairs(int i, int bias)
{
    const int step = 2 * (i / 256) + 1;
    return static_cast<std::uint8_t>((i % 256) * step + bias);
}

// The picture before with the box filled row after row with new pairs;
// corners differ from the zeros around, so the changed rectangle is the box.
Picture withpairs(const Picture& before, const Box& b)
{
    Picture p = before;
    for (int y = 0; y < b.height; y++)
    {
        for (int x = 0; x < b.width; x++)
        {
            p.pixels[static_cast<std::size_t>((b.top + y) * PF_SCREENWIDTH + b.left + x)] =
                newpairs(y * b.width + x, 1);
        }
    }
    return p;
}

class GifFile : public ::testing::Test
{
  protected:
    tc_Scratch scratch{"tilecast-gif"};
    std::string path = (scratch / "a.gif").string();
    std::vector<Picture> pictures;
    std::vector<Box> boxes; // where known, each picture's rectangle; width 0 where not

    void add(const Picture& p, Box b = Box{0, 0, 0, 0})
    {
        pictures.push_back(p);
        boxes.push_back(b);
    }

    // Writes the pictures with `delayms` and checks the file giflib reads.
    void check(int delayms)
    {
        std::string error;
        ASSERT_TRUE(pf_gif_Open(path, delayms, error)) << error;
        for (const Picture& p : pictures)
        {
            pf_gif_Frame(p.pixels.data(), p.dac.data());
        }
        pf_gif_Close();
        ASSERT_FALSE(pf_gif_Failed());

        int code = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
        ASSERT_NE(gif, nullptr) << GifErrorString(code);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
        EXPECT_EQ(gif->SWidth, PF_SCREENWIDTH);
        EXPECT_EQ(gif->SHeight, PF_SCREENHEIGHT);
        ASSERT_EQ(gif->ImageCount, static_cast<int>(pictures.size()));
        ASSERT_NE(gif->SColorMap, nullptr);
        ASSERT_EQ(gif->SColorMap->ColorCount, 256);

        bool loops = false;
        const SavedImage& first = gif->SavedImages[0];
        for (int e = 0; e + 1 < first.ExtensionBlockCount; e++)
        {
            const ExtensionBlock& app = first.ExtensionBlocks[e];
            const ExtensionBlock& sub = first.ExtensionBlocks[e + 1];
            loops =
                loops || (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                          std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && sub.ByteCount == 3 &&
                          sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0);
        }
        EXPECT_TRUE(loops) << "no NETSCAPE2.0 loop for ever";

        std::vector<std::uint8_t> indices(PF_SCREENSIZE);
        std::vector<GifColorType> colours(PF_SCREENSIZE);
        for (int n = 0; n < gif->ImageCount; n++)
        {
            SCOPED_TRACE("frame " + std::to_string(n));
            const SavedImage& image = gif->SavedImages[n];
            const GifImageDesc& d = image.ImageDesc;
            GraphicsControlBlock gcb;
            ASSERT_EQ(DGifSavedExtensionToGCB(gif, n, &gcb), GIF_OK);
            EXPECT_EQ(gcb.DelayTime, (delayms + 5) / 10);
            EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
            EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
            EXPECT_FALSE(d.Interlace);
            const Box& want = boxes[static_cast<std::size_t>(n)];
            if (want.width > 0)
            {
                EXPECT_EQ(d.Left, want.left);
                EXPECT_EQ(d.Top, want.top);
                EXPECT_EQ(d.Width, want.width);
                EXPECT_EQ(d.Height, want.height);
            }
            ASSERT_TRUE(d.Left >= 0 && d.Top >= 0 && d.Width >= 1 && d.Height >= 1 &&
                        d.Left + d.Width <= PF_SCREENWIDTH && d.Top + d.Height <= PF_SCREENHEIGHT);
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            ASSERT_EQ(map->ColorCount, 256);
            for (int y = 0; y < d.Height; y++)
            {
                for (int x = 0; x < d.Width; x++)
                {
                    const std::uint8_t v = image.RasterBits[y * d.Width + x];
                    const auto at =
                        static_cast<std::size_t>((d.Top + y) * PF_SCREENWIDTH + d.Left + x);
                    indices[at] = v;
                    colours[at] = map->Colors[v];
                }
            }
            const Picture& p = pictures[static_cast<std::size_t>(n)];
            int wrongindex = 0, wrongcolour = 0;
            for (std::size_t i = 0; i < PF_SCREENSIZE; i++)
            {
                const std::uint8_t* rgb = &p.dac[p.pixels[i] * 3u];
                wrongindex += indices[i] != p.pixels[i];
                wrongcolour += colours[i].Red != pf_Widen6(rgb[0]) ||
                               colours[i].Green != pf_Widen6(rgb[1]) ||
                               colours[i].Blue != pf_Widen6(rgb[2]);
            }
            EXPECT_EQ(wrongindex, 0) << "pixels of another index";
            EXPECT_EQ(wrongcolour, 0) << "pixels of another colour";
        }
        DGifCloseFile(gif, &code);
    }
};

Picture greys()
{
    Picture p;
    for (int i = 0; i < 256; i++)
    {
        p.dac[static_cast<std::size_t>(i * 3)] = static_cast<std::uint8_t>(i / 4);
        p.dac[static_cast<std::size_t>(i * 3 + 1)] = static_cast<std::uint8_t>(63 - i / 4);
        p.dac[static_cast<std::size_t>(i * 3 + 2)] = static_cast<std::uint8_t>(i % 64);
    }
    return p;
}

TEST_F(GifFile, EveryFrameDecodesToItsPicture)
{
    const Picture zero = greys();
    add(zero, Box{0, 0, PF_SCREENWIDTH, PF_SCREENHEIGHT});
    // Boxes of new pairs: every pixel ends a string, so a run of N pixels
    // puts out N codes. Two runs of 255 (the clear between them and the end
    // read at 10 bits), of 767 (11 bits) and of 1791 (12 bits); one box too
    // small to split; an odd count, the last run one pixel longer; runs of
    // 4000 pixels, which fill their tables (a clear at 3838 codes) and go on;
    // and the whole screen.
    const Box edges[] = {{10, 20, 255, 2}, {100, 50, 59, 26}, {3, 4, 199, 18}, {300, 199, 20, 1},
                         {5, 5, 13, 11},   {0, 60, 320, 25},  {0, 0, 320, 200}};
    for (const Box& b : edges)
    {
        add(withpairs(zero, b), b);
        add(zero, b);
    }
    // Nothing changed: one pixel, at the top left corner.
    add(zero, Box{0, 0, 1, 1});
    // One colour over the whole screen: strings as long as the table allows.
    Picture flat = zero;
    std::memset(flat.pixels.data(), 77, PF_SCREENSIZE);
    add(flat, Box{0, 0, PF_SCREENWIDTH, PF_SCREENHEIGHT});
    // One pixel of a new index, then its palette entry changed: its box
    // alone both times, though the second changes no index.
    Picture tinted = flat;
    tinted.pixels[5 * PF_SCREENWIDTH + 7] = 200;
    add(tinted, Box{7, 5, 1, 1});
    Picture entry = tinted;
    entry.dac[200 * 3] = 1;
    add(entry, Box{7, 5, 1, 1});
    // A palette of its own, then the file's palette again, and noise.
    Picture own = entry;
    for (std::size_t i = 0; i < own.dac.size(); i++)
    {
        own.dac[i] = static_cast<std::uint8_t>(63 - own.dac[i]);
    }
    add(own, Box{0, 0, PF_SCREENWIDTH, PF_SCREENHEIGHT});
    add(entry, Box{0, 0, PF_SCREENWIDTH, PF_SCREENHEIGHT});
    Picture noise = entry;
    std::uint32_t seed = 12345;
    for (std::uint8_t& v : noise.pixels)
    {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(seed >> 24);
    }
    add(noise);
    check(70);
}

// A run that shows no picture still makes a GIF of one black frame.
TEST_F(GifFile, NoPictureIsOneBlackFrame)
{
    std::string error;
    ASSERT_TRUE(pf_gif_Open(path, 100, error)) << error;
    pf_gif_Close();
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    ASSERT_NE(gif, nullptr) << GifErrorString(code);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    ASSERT_EQ(gif->ImageCount, 1);
    const SavedImage& image = gif->SavedImages[0];
    EXPECT_EQ(image.ImageDesc.Width * image.ImageDesc.Height, PF_SCREENSIZE);
    int nonzero = 0;
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        nonzero += image.RasterBits[i] != 0;
    }
    EXPECT_EQ(nonzero, 0);
    DGifCloseFile(gif, &code);
}
} // namespace
