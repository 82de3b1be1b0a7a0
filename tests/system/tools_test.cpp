// The user commands tilecast-pcx and tilecast-world as a user runs them:
// pictures in the palette's own colours come back as exactly those indices,
// the key colour only where asked, bad input is one line and a failure that
// leaves the old output alone, and a plan's own pictures and sector map land
// in the world it compiles.

#include "tc_files.h"
#include "tc_fixture.h"
#include "tc_png.h"

#include "assets/mi_files.h"
#include "host/pf_png.h"
#include "platform/pf_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string pcxTool = std::string(TC_BINARY_DIR) + "/tilecast-pcx";
const std::string worldTool = std::string(TC_BINARY_DIR) + "/tilecast-world";
const char* const convert = "/usr/bin/convert";

struct Outcome
{
    int status;
    std::string err;
    std::string out;
};

class Tools : public ::testing::Test
{
  protected:
    const tc_Scratch scratch{"tc_tools"};
    const fs::path dir = scratch.path();
    // Runs `cmd` in the test's folder; standard error and output are kept.
    Outcome run(const std::string& cmd)
    {
        std::string full = "cd '" + dir.string() + "' && " + cmd + " >'" +
                           (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
        const int status = tc_Run(full);
        return {status, tc_ReadText(dir / "err.txt"), tc_ReadText(dir / "out.txt")};
    }
    // ImageMagick's convert with `args`, in the test's folder: its status.
    int magick(const std::string& args)
    {
        return run(std::string(convert) + " " + args).status;
    }
    // A command that waits on a file it should refuse fails by the timeout.
    Outcome pcx(const std::string& args)
    {
        return run("timeout 60 '" + pcxTool + "' " + args);
    }
    // A texture's indices, read the way the program reads them.
    std::vector<std::uint8_t> texels(const std::string& name)
    {
        std::string path = (dir / name).string();
        unsigned char* img = m_LoadSmallPcx(reinterpret_cast<const unsigned char*>(path.c_str()));
        if (!img)
        {
            return {};
        }
        std::vector<std::uint8_t> v(img, img + TEXTURE_BYTES);
        std::free(img);
        return v;
    }
    // No temporary file is left behind in the folder.
    void expectNoTemporaries()
    {
        for (const auto& e : fs::directory_iterator(dir))
        {
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
        }
    }
};

// The default world's palette, as the program shows it (6-bit DAC values).
std::vector<std::uint8_t> dac6()
{
    auto pal = tc_ReadBytes(fs::path(TC_DATA_DIR) / "pal.pcx");
    std::vector<std::uint8_t> d(pal.end() - 768, pal.end());
    for (std::uint8_t& c : d)
    {
        c = static_cast<std::uint8_t>(c / 4);
    }
    return d;
}

// A 32x32 picture (which is resized on the way to a texture).
void writeSmallPicture(const fs::path& path)
{
    std::vector<std::uint8_t> d = dac6(), px(32 * 32);
    for (std::size_t k = 0; k < px.size(); k++)
    {
        px[k] = static_cast<std::uint8_t>(32 + k % 16);
    }
    std::string error;
    ASSERT_TRUE(pf_WritePng8(path.string(), px.data(), 32, 32, d.data(), false, error)) << error;
}

bool haveConvert()
{
    return ::access(convert, X_OK) == 0;
}

// --- tilecast-pcx

TEST_F(Tools, PictureInThePalettesColoursGivesThoseIndicesBack)
{
    // Every colour of the palette but the key colour; where two entries show
    // the same colour, the first of them.
    std::vector<std::uint8_t> d = dac6();
    std::vector<std::uint8_t> colours;
    std::set<std::vector<std::uint8_t>> seen;
    for (int i = 0; i < 256; i++)
    {
        std::vector<std::uint8_t> rgb(d.begin() + 3 * i, d.begin() + 3 * i + 3);
        if (i != 15 && seen.insert(rgb).second)
        {
            colours.push_back(static_cast<std::uint8_t>(i));
        }
    }
    ASSERT_GT(colours.size(), 200u);
    std::vector<std::uint8_t> picture(TEXTURE_BYTES);
    for (std::size_t k = 0; k < picture.size(); k++)
    {
        // A scatter, so that no run or row lines up with the palette's order.
        picture[k] = colours[(k * 37 + k / 64) % colours.size()];
    }
    std::string error;
    ASSERT_TRUE(
        pf_WritePng8((dir / "in.png").string(), picture.data(), 64, 64, d.data(), false, error))
        << error;
    for (const char* dither : {"none", "fs"})
    {
        SCOPED_TRACE(dither);
        Outcome r = pcx(std::string("in.png out.pcx --dither ") + dither);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << "a 64x64 picture is not resized";
        EXPECT_EQ(texels("out.pcx"), picture);
    }
    // And back: the PNG of the texture shows the same indices in the same colours.
    ASSERT_EQ(pcx("--to-png out.pcx back.png").status, 0);
    std::vector<std::uint8_t> px, pal8;
    int w = 0, h = 0;
    ASSERT_TRUE(tc_ReadPng8((dir / "back.png").string(), px, w, h, pal8, error)) << error;
    EXPECT_EQ(px, picture);
    for (std::size_t i = 0; i < 768; i++)
    {
        ASSERT_EQ(pal8[i], pf_Widen6(d[i])) << "palette entry " << i / 3;
    }
    expectNoTemporaries();
}

TEST_F(Tools, AnotherPaletteIsMatchedAndStoredAtTheEnd)
{
    // The default world's palette back to front, in a file of its own with
    // something before it: only its last 768 bytes count.
    auto def = tc_ReadBytes(fs::path(TC_DATA_DIR) / "pal.pcx");
    std::vector<std::uint8_t> block(768), d6(768);
    for (std::size_t i = 0; i < 256; i++)
    {
        for (std::size_t k = 0; k < 3; k++)
        {
            block[3 * i + k] = def[def.size() - 768 + 3 * (255 - i) + k];
            d6[3 * i + k] = static_cast<std::uint8_t>(block[3 * i + k] / 4);
        }
    }
    {
        std::ofstream f(dir / "mine.pal", std::ios::binary);
        f << "a header of some kind";
        f.write(reinterpret_cast<const char*>(block.data()), 768);
    }
    // Its colours but the key colour, the first of any that show alike, scattered.
    std::vector<std::uint8_t> colours;
    std::set<std::vector<std::uint8_t>> seen;
    for (std::size_t i = 0; i < 256; i++)
    {
        if (i != 15 && seen.insert({d6[3 * i], d6[3 * i + 1], d6[3 * i + 2]}).second)
        {
            colours.push_back(static_cast<std::uint8_t>(i));
        }
    }
    std::vector<std::uint8_t> picture(TEXTURE_BYTES);
    for (std::size_t k = 0; k < picture.size(); k++)
    {
        picture[k] = colours[(k * 53 + k / 64) % colours.size()];
    }
    std::string error;
    ASSERT_TRUE(
        pf_WritePng8((dir / "in.png").string(), picture.data(), 64, 64, d6.data(), false, error));
    Outcome r = pcx("in.png out.pcx --palette mine.pal");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(texels("out.pcx"), picture);
    auto out = tc_ReadBytes(dir / "out.pcx");
    ASSERT_GT(out.size(), 128u + 769u);
    EXPECT_EQ(out[out.size() - 769], 0x0C) << "the palette marker";
    EXPECT_EQ(std::vector<std::uint8_t>(out.end() - 768, out.end()), block);
    // Shown through the same palette, the picture comes back as it was drawn.
    ASSERT_EQ(pcx("--to-png out.pcx back.png --palette mine.pal").status, 0);
    std::vector<std::uint8_t> px, pal8;
    int w = 0, h = 0;
    ASSERT_TRUE(tc_ReadPng8((dir / "back.png").string(), px, w, h, pal8, error)) << error;
    EXPECT_EQ(px, picture);
    EXPECT_EQ(pal8[3 * 17], pf_Widen6(d6[3 * 17]));
}

TEST_F(Tools, KeyColourOnlyForTransparentPixelsWithKeyFromAlpha)
{
    if (!haveConvert())
    {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    // White is colour 15's own colour; the right half is transparent, and the
    // picture is 96x96, so it is resized on the way.
    ASSERT_EQ(magick("-size 96x96 xc:none -fill white -draw 'rectangle 0,0 47,95' half.png"), 0);
    Outcome keyed = pcx("half.png keyed.pcx --key-from-alpha");
    ASSERT_EQ(keyed.status, 0) << keyed.err;
    EXPECT_NE(keyed.err.find("resized from 96x96 to 64x64"), std::string::npos) << keyed.err;
    Outcome plain = pcx("half.png plain.pcx --dither ordered");
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::vector<std::uint8_t> k = texels("keyed.pcx"), p = texels("plain.pcx");
    ASSERT_EQ(k.size(), 4096u);
    ASSERT_EQ(p.size(), 4096u);
    for (int y = 0; y < 64; y++)
    {
        for (int x = 0; x < 64; x++)
        {
            std::size_t i = static_cast<std::size_t>(y * 64 + x);
            EXPECT_NE(p[i], 15) << x << "," << y;
            if (x < 31)
            {
                EXPECT_NE(k[i], 15) << x << "," << y;
            }
            else if (x > 32)
            {
                EXPECT_EQ(k[i], 15) << x << "," << y;
            }
        }
    }
}

TEST_F(Tools, ReadsEachPictureFormatAndSaysWhenItResizes)
{
    if (!haveConvert())
    {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    // ImageMagick's built-in rose is 70x46.
    for (const char* ext : {"png", "jpg", "bmp", "gif", "tga"})
    {
        SCOPED_TRACE(ext);
        std::string in = std::string("rose.") + ext;
        ASSERT_EQ(magick("rose: " + in), 0);
        Outcome r = pcx(in + " rose.pcx");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "tilecast-pcx: " + in +
                             ": cropped from 70x46 to its centred 46x46 square, resized to "
                             "64x64 with a Lanczos-3 filter\n");
        EXPECT_EQ(texels("rose.pcx").size(), 4096u);
    }
}

// A large picture costs memory in proportion to its own bytes, not 32 bytes
// a pixel: 4096x2048 is 8 MB of pixels, and held whole in linear light it
// took 300 MB.
// The peak resident memory, in kB, of tilecast-pcx IN OUT (its standard error
// dropped), and its exit status; -1 when it could not be run.
long peakResidentKb(const std::string& in, const std::string& out, int& status)
{
    const char* argv[] = {pcxTool.c_str(), in.c_str(), out.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, pcxTool.c_str(), &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int raw = 0;
    struct rusage use
    {
    };
    if (spawned != 0 || ::wait4(pid, &raw, 0, &use) != pid)
    {
        status = -1;
        return -1;
    }
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return use.ru_maxrss;
}

TEST_F(Tools, LargePictureIsResizedWithoutHoldingItWhole)
{
    constexpr int w = 4096, h = 2048;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h, 16 * 5 + 9);
    std::string error;
    ASSERT_TRUE(
        pf_WritePng8((dir / "large.png").string(), px.data(), w, h, dac6().data(), false, error))
        << error;
    int status = -1;
    EXPECT_LT(peakResidentKb((dir / "large.png").string(), (dir / "large.pcx").string(), status),
              160L * 1024);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(texels("large.pcx"), std::vector<std::uint8_t>(TEXTURE_BYTES, 16 * 5 + 9));
}

TEST_F(Tools, BadInputIsOneLineAndLeavesTheOldFile)
{
    std::ofstream(dir / "old.pcx") << "the old file";
    std::ofstream(dir / "text.png") << "not a picture at all";
    std::ofstream(dir / "short.pal") << "rgb";
    // A FIFO nobody writes to would hold the command up for ever if it were opened.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string good = std::string("'") + TC_DATA_DIR + "/wall10.pcx'";
    std::string png = "good.png";
    ASSERT_EQ(pcx("--to-png " + good + " " + png).status, 0);
    writeSmallPicture(dir / "small.png");
    fs::copy_file(dir / png, dir / "good.img");
    fs::copy_file(fs::path(TC_DATA_DIR) / "wall10.pcx", dir / "tex.pcx");
    // A BMP whose pixels are run-length coded (compression 1), which the
    // reader lacks, and a GIF whose screen is 64 wide and 0 high.
    std::ofstream(dir / "rle.bmp", std::ios::binary)
        << std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x08\0"
                       "\x01\0\0\0",
                       34)
        << std::string(20, '\0');
    std::ofstream(dir / "flat.gif", std::ios::binary) << std::string("GIF89a\x40\0\0\0\0\0\0", 13);
    // A PNG header claiming 100000x100000 (0x186a0) RGB pixels, and no pixels.
    std::ofstream(dir / "huge.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0"
                       "\0\0\0\0\0\0\0\0IEND\xae\x42\x60\x82",
                       45);
    // Pictures whose headers give more pixels than the files hold: a 64x64
    // 24-bit BMP with half its rows, a 16384x4096 24-bit TGA (type 2) with
    // none, told by its size before any pixel is made, and a 64x64 run-length
    // TGA (type 10) whose first packet of 128 pixels ends after 50.
    std::ofstream(dir / "cut.bmp", std::ios::binary)
        << std::string("BM\x36\x30\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x40\0\0\0\x40\0\0\0\x01\0\x18\0"
                       "\0\0\0\0\0\x30\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                       54)
        << std::string(32 * 64 * 3, '\x60');
    std::ofstream(dir / "cut.tga", std::ios::binary)
        << std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\0\x40\0\x10\x18\0", 18);
    std::ofstream(dir / "cut-rle.tga", std::ios::binary)
        << std::string("\0\0\x0a\0\0\0\0\0\0\0\0\0\x40\0\x40\0\x18\0\x7f", 19)
        << std::string(50 * 3, '\x60');
    const auto picture = tc_ReadBytes(dir / png), texture = tc_ReadBytes(dir / "tex.pcx");
    const struct
    {
        std::string args;
        const char* error; // part of the line on standard error
    } cases[] = {
        {"missing.png old.pcx", "missing.png: cannot open: No such file or directory"},
        {"text.png old.pcx", "text.png: not a picture"},
        {"huge.png old.pcx", "huge.png: 100000x100000 is too large"},
        {"rle.bmp old.pcx", "rle.bmp: a BMP file, but not one that can be read"},
        {"flat.gif old.pcx", "flat.gif: 64x0 has no pixels"},
        {"cut.bmp old.pcx", "cut.bmp: cut short: the file ends before the 64x64 pixels"},
        {"cut.tga old.pcx", "cut.tga: cut short: the file ends before the 16384x4096 pixels"},
        {"cut-rle.tga old.pcx", "cut-rle.tga: cut short: the file ends before the 64x64 pixels"},
        {". old.pcx", ".: cannot open: Is a directory"},
        {"fifo old.pcx", "fifo: not a regular file"},
        // Resized, but not written: the failure alone.
        {"small.png nodir/old.pcx", "nodir/old.pcx: cannot write"},
        {"text.png old.pcx --palette short.pal", "short.pal: no palette"},
        {png + " old.pcx --palette fifo", "fifo: not a regular file"},
        {png + " old.pcx --palette .", ".: cannot open: Is a directory"},
        {"--to-png text.png old.pcx", "text.png: not a PCX file"},
        {"--to-png missing.pcx old.pcx", "missing.pcx"},
        {"--to-png fifo old.pcx", "fifo: not a regular file"},
        // The output is never the input, however it is spelt, nor a folder.
        // (A picture under a name that is not .png, which would be a usage
        // error as an output name.)
        {"good.img good.img", "good.img: is the input file"},
        {"good.img ./good.img", "./good.img: is the input file"},
        {"--to-png tex.pcx tex.pcx", "tex.pcx: is the input file"},
        {png + " .", ".: is a folder"},
        {"--to-png tex.pcx ..", "..: is a folder"},
        {png + " fifo", "fifo: not a regular file"},
        {"--to-png tex.pcx fifo", "fifo: not a regular file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args);
        Outcome r = pcx(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("tilecast-pcx: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(tc_ReadText(dir / "old.pcx"), "the old file");
    }
    // A header alone costs no more memory than a small picture.
    int status = -1;
    EXPECT_LT(peakResidentKb((dir / "cut.tga").string(), (dir / "old.pcx").string(), status),
              32L * 1024);
    EXPECT_EQ(status, 1);
    for (const char* args :
         {"", "one.png", "a b c", "a b --dither sharp", "a b --bogus", "a b --palette ''"})
    {
        EXPECT_EQ(pcx(args).status, 2) << args;
    }
    EXPECT_EQ(tc_ReadBytes(dir / png), picture);
    EXPECT_EQ(tc_ReadBytes(dir / "good.img"), picture);
    EXPECT_EQ(tc_ReadBytes(dir / "tex.pcx"), texture);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo")) << "a FIFO is never replaced by a file";
    // A folder that cannot be written: nothing there, and the status says so.
    EXPECT_EQ(pcx("--to-png '" TC_DATA_DIR "/wall10.pcx' /nonexistent/out.png").status, 1);
    expectNoTemporaries();
}

TEST_F(Tools, UsageErrorsSayWhatIsWrongAndWriteNothing)
{
    writeSmallPicture(dir / "in.png");
    const struct
    {
        const char* args;
        const char* error;
    } cases[] = {
        // A PCX texture under a PNG name would be read by nothing as named.
        {"in.png out.png",
         "out.png: writes a PCX file; for a PNG picture of a texture use --to-png"},
        {"in.png OUT.PNG", "OUT.PNG: writes a PCX file"},
        {"--palette-from in.png out.png", "out.png: writes a PCX file"},
        {"in.png out.pcx --fit square", "--fit takes crop, pad or stretch, not square"},
        {"in.png out.pcx --fit pad --pad-colour 12", "--pad-colour takes a colour #RRGGBB"},
        {"in.png out.pcx --pad-colour '#102030'", "--pad-colour is the colour of --fit pad"},
        {"in.png out.pcx --fit", "missing argument for --fit"},
        {"--to-png in.pcx out.png --fit pad", "--to-png takes no"},
        {"--palette-from out.pcx", "needs pictures and an output file"},
        {"--palette-from --to-png in.png out.pcx",
         "--to-png and --palette-from cannot go together"},
        {"--palette-from in.png out.pcx --dither fs", "--palette-from takes no"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args);
        Outcome r = pcx(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind(std::string("tilecast-pcx: ") + c.error, 0), 0u) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    EXPECT_FALSE(fs::exists(dir / "OUT.PNG"));
    EXPECT_FALSE(fs::exists(dir / "out.pcx"));
}

// A circle in a 70x46 and a 480x640 picture stays a circle with --fit crop
// and pad (as wide as high, within a texel, and as large as the fit makes
// it); stretch makes it an ellipse. Pad puts the border in the pad colour,
// or in colour 15 with --key-from-alpha.
TEST_F(Tools, FitKeepsTheShapeOfAPicture)
{
    if (!haveConvert())
    {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    // White circles on grey, centred, 40 and 400 across.
    ASSERT_EQ(magick("-size 70x46 xc:'#808080' -fill white -draw 'circle 35,23 35,3' wide.png"), 0);
    ASSERT_EQ(
        magick("-size 480x640 xc:'#808080' -fill white -draw 'circle 240,320 240,120' tall.png"),
        0);
    const std::vector<std::uint8_t> d = dac6();
    // The texels brighter than the grey: the circle.
    auto circle = [&](const std::vector<std::uint8_t>& t, int& w, int& h)
    {
        std::vector<int> rows(64), cols(64);
        for (int y = 0; y < 64; y++)
        {
            for (int x = 0; x < 64; x++)
            {
                const std::size_t c = t[static_cast<std::size_t>(y * 64 + x)];
                if (c != 15 && d[3 * c] + d[3 * c + 1] + d[3 * c + 2] > 3 * 48)
                {
                    rows[static_cast<std::size_t>(y)]++;
                    cols[static_cast<std::size_t>(x)]++;
                }
            }
        }
        w = *std::max_element(rows.begin(), rows.end());
        h = *std::max_element(cols.begin(), cols.end());
    };
    const struct
    {
        const char* args;
        double across; // the circle's width in texels, as the fit scales it
        bool round;
    } cases[] = {
        {"wide.png out.pcx", 41.0 * 64 / 46, true},
        {"wide.png out.pcx --fit pad", 41.0 * 64 / 70, true},
        {"wide.png out.pcx --fit stretch", 41.0 * 64 / 70, false},
        {"tall.png out.pcx --fit crop", 401.0 * 64 / 480, true},
        {"tall.png out.pcx --fit pad --pad-colour '#2040C0'", 401.0 * 64 / 640, true},
        {"tall.png out.pcx --fit pad --key-from-alpha", 401.0 * 64 / 640, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args);
        Outcome r = pcx(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::uint8_t> t = texels("out.pcx");
        ASSERT_EQ(t.size(), 4096u);
        int w = 0, h = 0;
        circle(t, w, h);
        EXPECT_NEAR(w, c.across, 1.5);
        if (c.round)
        {
            EXPECT_LE(std::abs(w - h), 1) << w << "x" << h;
        }
        else
        {
            EXPECT_GT(h, w + 10) << w << "x" << h;
        }
    }
    // The borders of the padded pictures: the pad colour's own texture, and
    // the key colour.
    ASSERT_EQ(magick("-size 8x8 xc:'#2040C0' blue.png"), 0);
    ASSERT_EQ(pcx("blue.png blue.pcx").status, 0);
    const std::uint8_t blue = texels("blue.pcx")[0];
    ASSERT_EQ(pcx("tall.png out.pcx --fit pad --pad-colour '#2040C0'").status, 0);
    std::vector<std::uint8_t> t = texels("out.pcx");
    EXPECT_EQ(t[0], blue);
    EXPECT_EQ(t[63], blue);
    EXPECT_NE(t[2 * 64 + 32], blue) << "the picture itself, grey";
    Outcome keyed = pcx("tall.png out.pcx --fit pad --key-from-alpha");
    EXPECT_EQ(keyed.err, "tilecast-pcx: tall.png: resized from 480x640 to 48x64 with a Lanczos-3 "
                         "filter, padded to 64x64 with the key colour\n");
    t = texels("out.pcx");
    for (int y = 0; y < 64; y++)
    {
        for (int x = 0; x < 64; x++)
        {
            EXPECT_EQ(t[static_cast<std::size_t>(y * 64 + x)] == 15, x < 8 || x >= 56)
                << x << "," << y;
        }
    }
}

TEST_F(Tools, TruncatedTextureIsRefusedByToPng)
{
    auto good = tc_ReadBytes(fs::path(TC_DATA_DIR) / "wall10.pcx");
    std::ofstream(dir / "cut.pcx", std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), 600);
    Outcome r = pcx("--to-png cut.pcx out.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cut.pcx: image data end after"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
}

// --- tilecast-world

// The example plan written as `name` into `dir`, without its sectors line
// (so that a test can name sectors of its own), as lines.
std::vector<std::string> examplePlan(const fs::path& dir, const std::string& name)
{
    std::string cmd = "'" + worldTool + "' --example '" + (dir / name).string() + "' >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::string> lines;
    std::istringstream in(tc_ReadText(dir / name));
    for (std::string l; std::getline(in, l);)
    {
        if (l.rfind("sectors ", 0) != 0)
        {
            lines.push_back(l);
        }
    }
    return lines;
}

// The plan file `path`: `lines`, then `extra`.
void savePlan(const fs::path& path, const std::vector<std::string>& lines, const std::string& extra)
{
    std::ofstream out(path);
    for (const std::string& l : lines)
    {
        out << l << "\n";
    }
    out << extra;
}

// A copy of the example plan with `extra` lines added at its end.
void writePlan(const fs::path& dir, const std::string& extra)
{
    savePlan(dir / "plan.txt", examplePlan(dir, "plan.txt"), extra);
}

TEST_F(Tools, WorldTakesThePlansPicturesAndSectors)
{
    // A picture for slot 3 in the palette's own colours, beside the plan.
    std::vector<std::uint8_t> d = dac6();
    std::vector<std::uint8_t> picture(TEXTURE_BYTES);
    for (std::size_t k = 0; k < picture.size(); k++)
    {
        picture[k] = static_cast<std::uint8_t>(16 * (2 + k % 7) + 4 + (k / 64) % 8);
    }
    std::string error;
    ASSERT_TRUE(pf_WritePng8((dir / "my wood.png").string(), picture.data(), 64, 64, d.data(),
                             false, error));
    fs::copy_file(fs::path(TC_SOURCE_DIR) / "data" / "quarvel.txt", dir / "rooms.txt");
    writePlan(dir, "texture 3 \"my wood.png\"\nsectors rooms.txt\n");
    // Run from elsewhere: the plan's files are found beside the plan.
    Outcome r = run("cd / && '" + worldTool + "' '" + (dir / "plan.txt").string() + "' '" +
                    (dir / "out").string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(texels("out/wall15.pcx"), picture) << "slot 3 is wall15.pcx";
    EXPECT_EQ(tc_ReadBytes(dir / "out" / "wall10.pcx"),
              tc_ReadBytes(fs::path(TC_DATA_DIR) / "wall10.pcx"))
        << "a slot without a picture keeps the default world's";
    EXPECT_EQ(tc_ReadBytes(dir / "out" / "QUARVEL.MAP"),
              tc_ReadBytes(fs::path(TC_DATA_DIR) / "QUARVEL.MAP"));
    EXPECT_EQ(tc_ReadBytes(dir / "out" / "pal.pcx"),
              tc_ReadBytes(fs::path(TC_DATA_DIR) / "pal.pcx"));
    // The command the last line suggests works as pasted, blanks and all.
    Outcome blank = run("'" + worldTool + "' plan.txt \"it's mine\"");
    ASSERT_EQ(blank.status, 0) << blank.err;
    EXPECT_NE(blank.out.find("walk it with: tilecast --data 'it'\\''s mine'\n"), std::string::npos)
        << blank.out;
}

TEST_F(Tools, BrokenPlanNamesLineAndCellAndWritesNothing)
{
    // Each case adds lines to the end of the example plan (whose grid ends on
    // line `last`), or changes the grid row of plan row `row` at `col`.
    std::vector<std::string> lines = examplePlan(dir, "base.txt");
    std::size_t planAt = std::find(lines.begin(), lines.end(), "plan") - lines.begin();
    ASSERT_LT(planAt, lines.size());
    const int last = static_cast<int>(lines.size());
    auto rowLine = [&](int row) { return static_cast<int>(planAt) + 1 + (63 - row) + 1; };
    std::ofstream(dir / "text.png") << "not a picture";
    // A version-7 MAP file that ends after its version.
    std::ofstream(dir / "short.map", std::ios::binary) << std::string("\x07\0\0\0", 4);
    std::ofstream(dir / "big.txt") << std::string(std::size_t{17} << 20, ';');
    std::ofstream(dir / "bogus.txt") << "# a sector plan with a stray line\nbogus\n";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    writeSmallPicture(dir / "small.png");
    const struct
    {
        const char* what;
        int row, col; // -1: no change to the grid
        char ch;
        std::string extra;
        std::string error;
    } cases[] = {
        {"missing picture", -1, 0, 0, "texture 1 nothere.png\n",
         "plan.txt:" + std::to_string(last + 1) + ": "},
        {"not a picture", -1, 0, 0, "texture 2 text.png\n", "text.png: not a picture"},
        {"slot out of range", -1, 0, 0, "texture 11 text.png\n", "slot 0..10"},
        {"slot twice", -1, 0, 0, "texture 1 a.png\ntexture 1 b.png\n", "already has a picture"},
        {"bad dithering", -1, 0, 0, "texture 1 a.png sharp\n", "none, ordered or fs"},
        {"bad pad colour", -1, 0, 0, "texture 1 small.png pad:#12\n",
         "pad:COLOUR takes a colour #RRGGBB, not '#12'"},
        {"two fits", -1, 0, 0, "texture 1 small.png crop pad\n", "not 'pad'"},
        {"palette twice", -1, 0, 0, "palette auto\npalette auto\n",
         "the plan already names its palette (line " + std::to_string(last + 1) + ")"},
        {"missing palette", -1, 0, 0, "palette nothere.pcx\n",
         "plan.txt:" + std::to_string(last + 1) + ": nothere.pcx: cannot open"},
        {"blanks without quotes", -1, 0, 0, "texture 1 my wall.png\n",
         "not 'wall.png' (a file name with blanks goes in double quotes)"},
        {"missing sector plan", -1, 0, 0, "sectors none.txt\n", "none.txt"},
        {"broken sector plan", -1, 0, 0, "sectors text.png\n", "text.png"},
        {"sector plan's own line", -1, 0, 0, "sectors bogus.txt\n",
         "plan.txt:" + std::to_string(last + 1) + ": bogus.txt:2: "},
        {"picture a FIFO", -1, 0, 0, "texture 1 fifo\n", "fifo: not a regular file"},
        {"sector plan a FIFO", -1, 0, 0, "sectors fifo\n", "fifo: not a regular file"},
        {"picture a folder", -1, 0, 0, "texture 1 .\n", ".: cannot open: Is a directory"},
        {"unclosed quote", -1, 0, 0, "texture 1 \"my wall.png\n",
         "plan.txt:" + std::to_string(last + 1) + ": a file name in quotes needs its closing"},
        // A file far larger than any plan is not read whole, and a long or
        // unprintable word is quoted short.
        {"plan too large", -1, 0, 0, "; " + std::string(std::size_t{17} << 20, 'x') + "\n",
         "plan.txt: larger than 16 MiB"},
        {"sector plan too large", -1, 0, 0, "sectors big.txt\n", "big.txt: larger than 16 MiB"},
        {"long word", -1, 0, 0, "texture 1 a.png " + std::string(100000, 'x') + "\n",
         "not '" + std::string(32, 'x') + "...' ("},
        {"tab in the grid", 40, 5, '\t', "",
         "cell (5, 40), column 5: '\\x09' is not in the legend"},
        {"sector map the viewer refuses", -1, 0, 0, "sectors short.map\n",
         "plan.txt:" + std::to_string(last + 1) + ": short.map: the file ends after 4 bytes"},
        {"a good picture, then a bad one", -1, 0, 0, "texture 1 small.png\ntexture 2 text.png\n",
         "text.png: not a picture"},
        {"legend after the grid", -1, 0, 0, "room Q 0 0\n", "only remarks"},
        {"walled start", 56, 10, 'S', "",
         "plan.txt:" + std::to_string(rowLine(56)) + ": cell (10, 56)"},
        {"open border", 20, 63, '.', "",
         "plan.txt:" + std::to_string(rowLine(20)) + ": the outer border"},
        {"unknown character", 40, 5, 'Z', "",
         "plan.txt:" + std::to_string(rowLine(40)) + ": cell (5, 40)"},
    };
    // The example never goes over a plan that is there.
    Outcome again = run("'" + worldTool + "' --example base.txt");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("base.txt: already exists"), std::string::npos) << again.err;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> l = lines;
        if (c.row >= 0)
        {
            l[planAt + 1 + static_cast<std::size_t>(63 - c.row)][static_cast<std::size_t>(c.col)] =
                c.ch;
        }
        savePlan(dir / "plan.txt", l, c.extra);
        Outcome r = run("timeout 60 '" + worldTool + "' plan.txt out");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_LT(r.err.size(), 200u);
        EXPECT_FALSE(fs::exists(dir / "out")) << "nothing is written for a broken plan";
    }
}

// The words after a texture line's picture do what tilecast-pcx's options of
// the same names do (with --key-from-alpha, as a plan's pictures have it).
TEST_F(Tools, PlanTextureWordsAreTilecastPcxOptions)
{
    std::vector<std::uint8_t> d = dac6(), px(48 * 32);
    for (std::size_t k = 0; k < px.size(); k++)
    {
        px[k] = static_cast<std::uint8_t>(16 * (1 + k % 5) + 3 + (k / 48) % 12);
    }
    std::string error;
    ASSERT_TRUE(
        pf_WritePng8((dir / "wide.png").string(), px.data(), 48, 32, d.data(), false, error))
        << error;
    const std::vector<std::string> lines = examplePlan(dir, "base.txt");
    const struct
    {
        const char* words;
        const char* options;
    } cases[] = {
        {"", ""},
        {"stretch", "--fit stretch"},
        {"fs pad", "--dither fs --fit pad"},
        {"pad:#336699 ordered", "--fit pad --pad-colour '#336699' --dither ordered"},
        {"crop none", "--fit crop"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words);
        savePlan(dir / "plan.txt", lines, "texture 1 wide.png " + std::string(c.words) + "\n");
        fs::remove_all(dir / "out");
        Outcome world = run("'" + worldTool + "' plan.txt out");
        ASSERT_EQ(world.status, 0) << world.err;
        Outcome conv = pcx(std::string("wide.png one.pcx --key-from-alpha ") + c.options);
        ASSERT_EQ(conv.status, 0) << conv.err;
        EXPECT_EQ(texels("out/wall10.pcx"), texels("one.pcx"));
        // The same note, with the plan's line before it.
        EXPECT_NE(world.err.find(conv.err.substr(std::string("tilecast-pcx: ").size())),
                  std::string::npos)
            << world.err << conv.err;
    }
}

// A plan whose grid is short of lines says how many it found and needs,
// wherever the grid ends: at a line of the plan's own words, at a blank line
// or at the end of the file.
TEST_F(Tools, PlanWithTooFewGridLinesSaysHowMany)
{
    std::vector<std::string> lines = examplePlan(dir, "base.txt");
    const std::size_t planAt = std::find(lines.begin(), lines.end(), "plan") - lines.begin();
    ASSERT_LT(planAt + 64, lines.size());
    const int planLine = static_cast<int>(planAt) + 1;
    // The grid's first 60 lines, then `after`.
    auto shortPlan = [&](const std::string& after)
    {
        std::ofstream out(dir / "plan.txt");
        for (std::size_t k = 0; k <= planAt + 60; k++)
        {
            out << lines[k] << "\n";
        }
        out << after;
    };
    const std::string says = "the plan has 60 grid lines after 'plan' (line " +
                             std::to_string(planLine) + ") and needs 64";
    const int next = planLine + 61;
    const struct
    {
        const char* what;
        std::string after, error;
    } cases[] = {
        {"a texture line", "texture 1 a.png\n", "plan.txt:" + std::to_string(next) + ": " + says},
        {"a blank line", "\n" + lines[planAt + 61] + "\n",
         "plan.txt:" + std::to_string(next) + ": " + says},
        {"a remark", "; the rest\n", "plan.txt:" + std::to_string(next) + ": " + says},
        {"the end of the file", "", "plan.txt: " + says},
        // A line that is neither is a grid line of the wrong width.
        {"a short grid line", "S....S\n", "a plan line must hold exactly 64 cells (found 6)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        shortPlan(c.after);
        Outcome r = run("'" + worldTool + "' plan.txt out");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

// The sectors line: a sector plan's faults in the user's words, and a map of
// more than 1024 walls only with the line's max-walls.
TEST_F(Tools, SectorPlansAndBigMapsOnTheSectorsLine)
{
    // A convex sector of n corners on a large circle.
    auto ring = [](int n)
    {
        std::string t = "view 0 0 0 0\nsector ring\n";
        for (int k = 0; k < n; k++)
        {
            const double a = 2 * 3.14159265358979 * k / n;
            t += std::to_string(static_cast<long>(std::lround(2e8 * std::cos(a)))) + " " +
                 std::to_string(static_cast<long>(std::lround(2e8 * std::sin(a)))) + " 7\n";
        }
        return t;
    };
    std::ofstream(dir / "ring.txt") << ring(1100);
    std::ofstream(dir / "small.txt") << ring(16);
    std::ofstream(dir / "clockwise.txt")
        << "view 50 50 0 0\nsector box\n0 0 1\n0 100 1\n100 100 1\n100 0 1\n";
    std::ofstream(dir / "line.txt") << "view 50 50 0 0\nsector flat\n0 0 1\n50 0 1\n100 0 1\n";
    std::ofstream(dir / "concave.txt")
        << "view 10 10 0 0\nsector notch\n0 0 1\n100 0 1\n100 100 1\n50 20 1\n0 100 1\n";
    fs::copy_file(tc_Fixture("nsnoal.map"), dir / "big.map");
    const std::vector<std::string> lines = examplePlan(dir, "base.txt");
    const struct
    {
        const char* line;
        const char* error; // empty: compiles
    } cases[] = {
        {"sectors clockwise.txt",
         "clockwise.txt: sector box (line 2): wound clockwise; list the points counter-clockwise, "
         "as seen from above"},
        {"sectors line.txt", "sector flat (line 2): has no area: its points lie on one line"},
        {"sectors concave.txt", "sector notch (line 2): not convex at point 3"},
        {"sectors ring.txt", "ring.txt: 1100 walls, more than 1024 (the sectors line's max-walls"},
        {"sectors ring.txt max-walls 2048", ""},
        {"sectors ring.txt max-walls 1099", "1100 walls, more than 1099"},
        {"sectors big.map",
         "big.map: 7092 walls, more than the 1024 this viewer holds by default; with 'max-walls "
         "8192' after the file name up to 8192, for tilecast --max-walls 8192"},
        {"sectors big.map max-walls 8192", ""},
        {"sectors big.map max-walls 9000",
         "max-walls takes a number from 1024 to 8192, not '9000'"},
        {"sectors big.map max-walls", "max-walls takes a number from 1024 to 8192, not ''"},
        {"sectors small.txt max-walls 1024", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        savePlan(dir / "plan.txt", lines, std::string(c.line) + "\n");
        fs::remove_all(dir / "out");
        Outcome r = run("'" + worldTool + "' plan.txt out");
        if (*c.error)
        {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const bool big = std::string(c.line).find("big.map") != std::string::npos;
        const bool many = big || std::string(c.line).find("ring.txt") != std::string::npos;
        // The last line's command has the option the map needs.
        EXPECT_EQ(r.out.find(" --max-walls ") != std::string::npos, many) << r.out;
        if (big)
        {
            EXPECT_EQ(tc_ReadBytes(dir / "out" / "QUARVEL.MAP"), tc_ReadBytes(dir / "big.map"));
            EXPECT_NE(r.out.find("tilecast --data out --max-walls 8192\n"), std::string::npos)
                << r.out;
        }
    }
}

// A world that cannot be written whole is not written at all: with a folder
// or a FIFO where one of its files goes, the files already there stay as
// they were, none half old and half new.
TEST_F(Tools, WorldThatCannotBeWrittenWholeLeavesTheOldOne)
{
    writePlan(dir, "");
    writeSmallPicture(dir / "small.png");
    enum class In
    {
        folder,
        fifo,
        sectorplan // the sector plan that the new plan names, kept under that name
    };
    const struct
    {
        const char* what;
        In in;
        std::string error;
    } cases[] = {
        {"a folder", In::folder, "out/wall15.pcx: is a folder, not a file"},
        {"a FIFO", In::fifo, "out/wall15.pcx: not a regular file"},
        {"a file the plan reads", In::sectorplan,
         "out/wall15.pcx: is a file the plan is made from; write the world to another folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "out");
        ASSERT_EQ(run("'" + worldTool + "' plan.txt out").status, 0);
        fs::remove(dir / "out" / "wall15.pcx");
        if (c.in == In::fifo)
        {
            ASSERT_EQ(::mkfifo((dir / "out" / "wall15.pcx").c_str(), 0600), 0);
        }
        else if (c.in == In::folder)
        {
            fs::create_directory(dir / "out" / "wall15.pcx");
        }
        else
        {
            fs::copy_file(fs::path(TC_SOURCE_DIR) / "data" / "quarvel.txt",
                          dir / "out" / "wall15.pcx");
        }
        std::map<std::string, std::vector<std::uint8_t>> before;
        for (const auto& e : fs::directory_iterator(dir / "out"))
        {
            if (e.is_regular_file())
            {
                before[e.path().filename().string()] = tc_ReadBytes(e.path());
            }
        }
        // Another picture for slot 1 and another wall texture for the border.
        std::string plan = tc_ReadText(dir / "plan.txt");
        plan.replace(plan.find("solid S 2"), 9, "solid S 4");
        std::ofstream(dir / "other.txt")
            << plan << "texture 1 small.png\n"
            << (c.in == In::sectorplan ? "sectors out/wall15.pcx\n" : "");
        Outcome r = run("timeout 60 '" + worldTool + "' other.txt out");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(dir / "out"))
        {
            std::string name = e.path().filename().string();
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
            if (e.is_regular_file())
            {
                EXPECT_EQ(tc_ReadBytes(e.path()), before[name]) << name;
                files++;
            }
        }
        EXPECT_EQ(files, before.size());
    }
}

// A plan saved by another editor: line ends CR LF, a byte order mark, tabs
// between the words. Each compiles to the very files the plain plan gives.
TEST_F(Tools, PlanFromAnotherEditorCompilesAlike)
{
    std::string cmd =
        "'" + worldTool + "' --example '" + (dir / "plain.txt").string() + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string plain =
        tc_ReadText(dir / "plain.txt") + "texture 3 \"my wood.png\" ; planks\n";
    writeSmallPicture(dir / "my wood.png");
    std::ofstream(dir / "plain.txt") << plain;
    ASSERT_EQ(run("'" + worldTool + "' plain.txt want").status, 0);
    auto crlf = [](std::string t)
    {
        for (std::size_t at = 0; (at = t.find('\n', at)) != std::string::npos; at += 2)
        {
            t.insert(at, 1, '\r');
        }
        return t;
    };
    auto tabs = [](std::string t)
    {
        for (const char* word : {"solid ", "room  ", "see   ", "texture "})
        {
            std::string w = word;
            std::string tabbed = w.substr(0, w.find(' ')) + "\t";
            for (std::size_t at = 0; (at = t.find("\n" + w, at)) != std::string::npos;)
            {
                t.replace(at + 1, w.size(), tabbed);
            }
        }
        return t;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"CR LF", crlf(plain)},
        {"byte order mark", bom + plain},
        {"tabs", tabs(plain)},
        {"all three", bom + crlf(tabs(plain))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text, plain);
        std::ofstream(dir / "plan.txt", std::ios::binary) << c.text;
        fs::remove_all(dir / "got");
        Outcome r = run("'" + worldTool + "' plan.txt got");
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& e : fs::directory_iterator(dir / "want"))
        {
            EXPECT_EQ(tc_ReadBytes(e.path()), tc_ReadBytes(dir / "got" / e.path().filename()))
                << e.path().filename();
        }
    }
}
} // namespace
