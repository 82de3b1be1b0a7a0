// The asset loaders: grid tables from their text files, PCX textures and the
// palette, what they print (standard output carries only "Fim do arquivo"),
// the one-line diagnostics on standard error, and PCX files written by
// ImageMagick and Pillow.

#include "tc_files.h"

#include "assets/mi_files.h"
#include "assets/mi_map.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Runs the grid, PCX and palette loaders on small files written on the spot and compares both the
// data they leave behind and the exact text they print. A test writes a file under a bare name,
// calls the loader inside capture(), which holds both standard streams, and then checks the
// result. The names are relative, so they rely on the fixture having moved into the test's own
// folder. The palette tests switch the headless platform to mode 13h first, because their results
// are read back from its DAC. The last test has Python and ImageMagick make and decode files, so
// that the loaders are compared with independent readers.
const unsigned char* N(const std::string& s)
{
    // The pointer belongs to `s`. With a literal argument the string is a temporary that lives
    // until the end of the full expression, which covers a loader call but not a pointer kept for
    // later.
    return reinterpret_cast<const unsigned char*>(s.c_str());
}

// The two streams are kept apart so that a test can demand silence on one while it checks the text
// on the other.
struct Output
{
    std::string out;
    std::string err;
};

// GoogleTest allows one capture per stream at a time, so `f` must not call capture() itself.
// Results leave `f` through variables its lambda holds by reference.
Output capture(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Output o;
    // Fetching the text also ends the capture and restores the stream, so both fetches are needed
    // before the next capture can start.
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// Replaces any earlier file of that name, which lets the case loops reuse one name. The stream
// closes on return, so the bytes are on file before a loader opens it.
void write(const std::string& name, const std::string& bytes)
{
    // Binary mode and the explicit length keep zero bytes and line ends exactly as given; the PCX
    // headers are full of zeros.
    std::ofstream f(name, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A count of 0 or less gives an empty string.
std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
    {
        out += s;
    }
    return out;
}

// A PCX header as a 64x64 8-bit single-plane run-length file has it, or with
// other figures for the header checks.
std::string pcxheader(int w = 64, int h = 64, int bits = 8, int planes = 1, int line = 64)
{
    // Fields not set below stay 0, among them the minimum coordinates, so the width and height
    // depend on the maximum ones alone.
    std::string hd(128, '\0');
    auto put = [&](int at, int v)
    {
        // Words are stored low byte first: a line length of 64 becomes 40 00.
        hd[at] = static_cast<char>(v & 0xFF);
        hd[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    hd[0] = 10;
    hd[1] = 5;
    hd[2] = 1;
    hd[3] = static_cast<char>(bits);
    // The maximum coordinates are inclusive, so a width of 64 is stored as 63.
    put(8, w - 1);
    put(10, h - 1);
    hd[65] = static_cast<char>(planes);
    put(66, line);
    return hd;
}

// Takes ints so that values such as 0xFF can be listed without a cast; each is cut to its low 8
// bits.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
    {
        s += static_cast<char>(b);
    }
    return s;
}

// Every test runs in a folder of its own, as the program runs in its data
// folder, so the files are named as the program names them.
class Assets : public testing::Test
{
  protected:
    void SetUp() override
    {
        fs::current_path(dir.path());
    }
    void TearDown() override
    {
        fs::current_path(old);
    }
    // Read while the fixture is constructed, before SetUp changes the working directory, so that
    // TearDown has the right folder to return to.
    const fs::path old = fs::current_path();
    const tc_Scratch dir{"tilecast-assets"};
};

// Fills a table before a load. No case stores this value, and it is not 0 either, so a stray write
// shows even when it only clears an entry.
constexpr std::int16_t UNTOUCHED = 0x5A5A;
} // namespace

// ---------------------------------------------------------------- grid tables

TEST_F(Assets, GridFiles)
{
    struct Case
    {
        const char* what;
        // The padding puts the cut where the case says. A 4-byte header line and 4090 spaces place
        // 12345 at offset 4094, so "12" ends the first block of 4096 and "345" opens the next.
        // With 4091 spaces the minus sign is byte 4095 and its digits start the second block.
        std::string file;
        // 0 also covers files that were read only in part or hold no values; 2 means no usable
        // header, 3 a side above 64.
        int result;
        // A file value lands at (63 - row) * 64 + column, so file row 0 starts at 4032, row 1 at
        // 3968 and row 2 at 3904.
        std::vector<std::pair<int, int>> entries; // written entries; all others untouched
        // The end-of-file text comes once for each missing value: 7 of 9 values print it twice.
        // Stopping at something that is not a number prints none.
        std::string out;
        // At most one line per file. In the case with three values beyond 16 bits, only the first
        // is reported.
        std::string err; // after "tilecast: g.map: "
    } cases[] = {
        {"2x1", "2 1\n5 7\n", 0, {{4032, 5}, {4033, 7}}, "", ""},
        {"2x1, no line end at the end", "2 1\n5 7", 0, {{4032, 5}, {4033, 7}}, "", ""},
        {"values past the grid are not read, and said",
         "2 1\n5 7 9 9\n",
         0,
         {{4032, 5}, {4033, 7}},
         "",
         "values follow the 2 x 1 that the header gives (is the header line missing?)\n"},
        {"bare values: the first two taken as the size",
         "2 1 5 7\n1 3 0 2\n",
         0,
         {{4032, 5}, {4033, 7}},
         "",
         "values follow the 2 x 1 that the header gives (is the header line missing?)\n"},
        {"rows go from 63 down",
         "2 3\n1 2\n3 4\n5 6\n",
         0,
         {{4032, 1}, {4033, 2}, {3968, 3}, {3969, 4}, {3904, 5}, {3905, 6}},
         "",
         ""},
        {"lines wrapped otherwise",
         "  3\t2 1 2\n3\n\n4\r\n5 6",
         0,
         {{4032, 1}, {4033, 2}, {4034, 3}, {3968, 4}, {3969, 5}, {3970, 6}},
         "",
         ""},
        {"negatives and the 16-bit ends",
         "4 1\n-5 -32768 32767 +3\n",
         0,
         {{4032, -5}, {4033, -32768}, {4034, 32767}, {4035, 3}},
         "",
         ""},
        {"width 65",
         "65 10\n" + repeat("1 ", 650),
         3,
         {},
         "",
         "grid of 65 x 10 is larger than 64 x 64\n"},
        {"height 65",
         "1 65\n" + repeat("1\n", 65),
         3,
         {},
         "",
         "grid of 1 x 65 is larger than 64 x 64\n"},
        {"3x3 with 7 values",
         "3 3\n1 2 3\n4 5 6\n7\n",
         0,
         {{4032, 1}, {4033, 2}, {4034, 3}, {3968, 4}, {3969, 5}, {3970, 6}, {3904, 7}},
         "Fim do arquivoFim do arquivo",
         "only 7 of 9 values\n"},
        {"header only", "2 1\n", 0, {}, "Fim do arquivoFim do arquivo", "only 0 of 2 values\n"},
        // The reader takes the file 4096 bytes at a time: numbers, signs and
        // white space cut by the edge of a block read as any others.
        {"a number across a block's edge, then a long one",
         "3 1\n" + std::string(4090, ' ') + "12345 +0001234 -7",
         0,
         {{4032, 12345}, {4033, 1234}, {4034, -7}},
         "",
         ""},
        {"a sign at a block's end, its digits in the next",
         "2 1\n" + std::string(4091, ' ') + "-32768 9\n",
         0,
         {{4032, -32768}, {4033, 9}},
         "",
         ""},
        {"white space across a block's edge, the file ending in it",
         "2 1\n" + std::string(4092, '\n') + "5" + std::string(4100, '\t'),
         0,
         {{4032, 5}},
         "Fim do arquivo",
         "only 1 of 2 values\n"},
        {"a block ending in the white space after a value, the file ending there",
         "3 1\n1 2" + std::string(4089, ' '),
         0,
         {{4032, 1}, {4033, 2}},
         "Fim do arquivo",
         "only 2 of 3 values\n"},
        {"a value that is not a number at a block's start",
         "2 1\n" + std::string(4090, ' ') + "7 x",
         0,
         {{4032, 7}},
         "",
         "value 2 of 2 is not a number\n"},
        {"a value that is not a number stops the rest",
         "4 1\n1 x 3 4\n",
         0,
         {{4032, 1}},
         "",
         "value 2 of 4 is not a number\n"},
        {"a sign alone is not a number",
         "3 1\n1 - 3\n",
         0,
         {{4032, 1}},
         "",
         "value 2 of 3 is not a number\n"},
        {"values beyond 16 bits are left out",
         "4 1\n40000 -32769 99999999999999999999999 9\n",
         0,
         {{4035, 9}},
         "",
         "value 1 of 4 is outside -32768..32767\n"},
        {"width 0",
         "0 5\n1 2 3\n",
         0,
         {},
         "",
         "grid of 0 x 5 holds no values (each side 1 to 64)\n"},
        {"negative height",
         "3 -2\n1 2 3\n",
         0,
         {},
         "",
         "grid of 3 x -2 holds no values (each side 1 to 64)\n"},
        {"both sides 0", "0 0\n", 0, {}, "", "grid of 0 x 0 holds no values (each side 1 to 64)\n"},
        {"a size too large to hold, quoted as written",
         "99999999999 1\n5\n",
         3,
         {},
         "",
         "grid of 99999999999 x 1 is larger than 64 x 64\n"},
        {"a size past 40 characters",
         "+" + repeat("9", 50) + " -0007\n",
         3,
         {},
         "",
         "grid of +" + repeat("9", 39) + "... x -0007 is larger than 64 x 64\n"},
        {"a size of exactly 40 characters, nothing cut",
         "+" + repeat("9", 39) + " 1\n",
         3,
         {},
         "",
         "grid of +" + repeat("9", 39) + " x 1 is larger than 64 x 64\n"},
        {"header not two integers",
         "wall\n1 2\n",
         2,
         {},
         "",
         "header is not two integers (width height)\n"},
        {"header of one integer", "5", 2, {}, "", "header is not two integers (width height)\n"},
        {"empty file", "", 2, {}, "", "header is not two integers (width height)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write("g.map", c.file);
        // A fresh table for each case, so that entries from the one before cannot pass for written
        // ones.
        std::vector<std::int16_t> map(MAP_CELLS, UNTOUCHED);
        std::int16_t result = -1;
        Output o = capture([&] { result = m_LoadMap(N("g.map"), map.data()); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(o.out, c.out);
        // The prefix is added only when a message is expected; an empty `err` therefore demands
        // that nothing at all is printed.
        EXPECT_EQ(o.err, c.err.empty() ? "" : "tilecast: g.map: " + c.err);
        std::vector<std::int16_t> expect(MAP_CELLS, UNTOUCHED);
        for (auto [at, v] : c.entries)
        {
            expect[at] = static_cast<std::int16_t>(v);
        }
        for (int i = 0; i < MAP_CELLS; i++)
        {
            // Compared entry by entry so that the first wrong index is named; the assertion then
            // ends the test instead of reporting thousands of entries.
            ASSERT_EQ(map[i], expect[i]) << "entry " << i;
        }
    }
}

// 64 x 64 is the largest grid accepted, and here it goes through m_InitMap, which supplies the
// table itself.
TEST_F(Assets, FullGridFirstAndLastEntries)
{
    // File value k (k = 0..4095, row by row) is k - 2048, so every value is
    // distinct and some are negative.
    std::string file = "64 64\n";
    for (int i = 0; i < 64; i++)
    {
        for (int j = 0; j < 64; j++)
        {
            file += std::to_string(i * 64 + j - 2048) + " ";
        }
        file += "\n";
    }
    write("wall_u.map", file);
    std::int16_t* map = nullptr;
    Output o = capture([&] { map = m_InitMap(N("wall_u.map")); });
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(map[4032], -2048); // first value: column 0 of row 63
    EXPECT_EQ(map[63], 2047);    // last value: column 63 of row 0
    for (int i = 0; i < 64; i++)
    {
        for (int j = 0; j < 64; j++)
        {
            // File row i must be table row 63 - i with its columns in order. Since the values are
            // all distinct, a swapped or mirrored axis cannot go unnoticed.
            ASSERT_EQ(map[(63 - i) * 64 + j], i * 64 + j - 2048) << i << "," << j;
        }
    }
    m_CloseMap(map);
}

// m_LoadMap leaves entries without a value as they were, so the zeros expected here come from
// m_InitMap clearing the table beforehand.
TEST_F(Assets, ShortGridIsClearedBeyondItsValues)
{
    std::string file = "64 64\n";
    for (int k = 0; k < 4000; k++)
    {
        file += "9 ";
    }
    write("wall_u.map", file);
    std::int16_t* map = nullptr;
    Output o = capture([&] { map = m_InitMap(N("wall_u.map")); });
    ASSERT_NE(map, nullptr);
    // One text for each missing value: 4096 - 4000 = 96.
    EXPECT_EQ(o.out, repeat("Fim do arquivo", 96));
    EXPECT_EQ(o.err, "tilecast: wall_u.map: only 4000 of 4096 values\n");
    // Value 4000 (counting from 0) would be column 32 of file row 62, which is
    // table row 1: column 31 there is the last one written.
    EXPECT_EQ(map[1 * 64 + 31], 9);
    EXPECT_EQ(map[1 * 64 + 32], 0);
    // Entry 0 belongs to the last file row, which the values never reach.
    EXPECT_EQ(map[0], 0);
    m_CloseMap(map);
}

TEST_F(Assets, MissingGridFile)
{
    std::vector<std::int16_t> map(MAP_CELLS, UNTOUCHED);
    std::int16_t result = -1;
    Output o = capture([&] { result = m_LoadMap(N("wall_u.map"), map.data()); });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tilecast: wall_u.map: cannot open: No such file or directory\n");
    // A failed open must not write to the caller's table.
    EXPECT_EQ(map, std::vector<std::int16_t>(MAP_CELLS, UNTOUCHED));

    // m_InitMap still hands back a table, all 0: no walls, floor slot 0.
    std::int16_t* table = nullptr;
    o = capture([&] { table = m_InitMap(N("floor.map")); });
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(o.err, "tilecast: floor.map: cannot open: No such file or directory\n");
    EXPECT_EQ(std::vector<std::int16_t>(table, table + MAP_CELLS),
              std::vector<std::int16_t>(MAP_CELLS, 0));
    m_CloseMap(table);
    // Closing a null table has to be accepted as well.
    m_CloseMap(nullptr);
}

TEST_F(Assets, TooLargeGridLeavesTheClearedTable)
{
    // 65 * 10 = 650 values, so the count matches the header and the width is the only reason for
    // refusal. A 3 in the table would show that values were stored before the size was checked.
    write("cell.map", "65 10\n" + repeat("3 ", 650));
    std::int16_t* table = nullptr;
    Output o = capture([&] { table = m_InitMap(N("cell.map")); });
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tilecast: cell.map: grid of 65 x 10 is larger than 64 x 64\n");
    EXPECT_EQ(std::vector<std::int16_t>(table, table + MAP_CELLS),
              std::vector<std::int16_t>(MAP_CELLS, 0));
    m_CloseMap(table);
}

// ---------------------------------------------------------------- PCX textures

namespace
{
// A decoded texture copied into a vector, together with what the loader printed, so that tests
// need not free anything.
struct Loaded
{
    std::vector<unsigned char> image; // empty when the loader gave null
    Output o;
};

Loaded loadpcx(const std::string& name)
{
    Loaded l;
    unsigned char* p = nullptr;
    l.o = capture([&] { p = m_LoadSmallPcx(N(name)); });
    if (p)
    {
        // The loader must hand back TEXTURE_BYTES bytes from the C heap: that many are copied,
        // then the block is released with free.
        l.image.assign(p, p + TEXTURE_BYTES);
        std::free(p);
    }
    return l;
}

// Runs of (count, colour) laid end to end as the expected image.
std::vector<unsigned char> runs(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<unsigned char> out;
    for (auto [n, c] : list)
    {
        out.insert(out.end(), static_cast<std::size_t>(n), static_cast<unsigned char>(c));
    }
    return out;
}
} // namespace

TEST_F(Assets, PcxDecoding)
{
    // A byte of 0xC0 or more is a run whose low 6 bits are the count and whose colour is the next
    // byte; smaller bytes are texels themselves. FF 07 C1 07 gives 63 + 1 texels of 7, and 64 runs
    // of 63 fill the other 4032. Colour 200 needs a run of one, C1 C8, because it is above 0xBF.
    struct Case
    {
        const char* what;
        std::string data; // after the header
        // Must come to 4096 texels. Those the data never reaches are 255: 1200 read leave 2896. In
        // the cut run, 65 * 63 = 4095 texels precede a run of five, of which one fits.
        std::vector<unsigned char> image;
        std::string err; // after "tilecast: t.pcx: "
    } cases[] = {
        {"FF 07 C1 07 is 64 texels of 7", bytes({0xFF, 7, 0xC1, 7}) + repeat(bytes({0xFF, 3}), 64),
         runs({{64, 7}, {4032, 3}}), ""},
        {"C0 stores nothing and swallows the next byte",
         bytes({0xC0, 9, 5, 0xC1, 200}) + repeat(bytes({0xFF, 3}), 65),
         runs({{1, 5}, {1, 200}, {4094, 3}}), ""},
        {"a run past texel 4096 is cut there",
         repeat(bytes({0xFF, 1}), 65) + bytes({0xC5, 2, 0xFF, 0xFF}), runs({{4095, 1}, {1, 2}}),
         ""},
        {"data end after 1200 texels", std::string(1200, '\x05'), runs({{1200, 5}, {2896, 255}}),
         "image data ends after 1200 of 4096 texels\n"},
        {"data end inside a run", std::string(10, '\x05') + bytes({0xC3}),
         runs({{10, 5}, {4086, 255}}), "image data ends after 10 of 4096 texels\n"},
        {"a 128-byte file is all 255", "", runs({{4096, 255}}),
         "image data ends after 0 of 4096 texels\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The header is correct in each case, so a message can only be about the image data.
        write("t.pcx", pcxheader() + c.data);
        Loaded l = loadpcx("t.pcx");
        // loadpcx copies a full texture whenever the pointer is not null, so this tells a null
        // result from a loaded one, not how much was decoded.
        ASSERT_EQ(l.image.size(), std::size_t(TEXTURE_BYTES));
        EXPECT_EQ(l.image, c.image);
        EXPECT_EQ(l.o.out, "");
        EXPECT_EQ(l.o.err, c.err.empty() ? "" : "tilecast: t.pcx: " + c.err);
    }
}

TEST_F(Assets, PcxHeaderIsOnlyWarnedAbout)
{
    // 66 runs of 63 are 4158 texels, enough to fill the texture whatever size the header states.
    const std::string data = repeat(bytes({0xFF, 4}), 66);
    const std::vector<unsigned char> image = runs({{4096, 4}});
    struct Case
    {
        const char* what;
        std::string file;
        std::vector<unsigned char> image;
        std::string err;
    } cases[] = {
        {"32x32", pcxheader(32, 32, 8, 1, 32) + data, image,
         "not a 64x64 8-bit single-plane run-length PCX (header: 32x32, 8 bits, 1 planes, 32 bytes "
         "a line, "
         "encoding 1)\n"},
        {"three planes", pcxheader(64, 64, 8, 3, 64) + data, image,
         "not a 64x64 8-bit single-plane run-length PCX (header: 64x64, 8 bits, 3 planes, 64 bytes "
         "a line, "
         "encoding 1)\n"},
        {"not a PCX", std::string(128, 'x') + data, image,
         "not a PCX file (first byte 120, not 10)\n"},
        // One line per file: the header is the first thing wrong.
        {"shorter than a header", bytes({10, 5, 1, 8}), runs({{4096, 255}}),
         "shorter than the 128-byte PCX header\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write("t.pcx", c.file);
        Loaded l = loadpcx("t.pcx");
        // The same image is expected for 32x32, for three planes and for a wrong first byte: the
        // header figures are reported but do not steer the decoding.
        EXPECT_EQ(l.image, c.image);
        EXPECT_EQ(l.o.out, "");
        EXPECT_EQ(l.o.err, "tilecast: t.pcx: " + c.err);
    }
}

TEST_F(Assets, MissingPcxIsNull)
{
    Loaded l = loadpcx("enemy00.pcx");
    EXPECT_TRUE(l.image.empty());
    EXPECT_EQ(l.o.out, "");
    EXPECT_EQ(l.o.err, "tilecast: enemy00.pcx: cannot open: No such file or directory\n");
}

// ---------------------------------------------------------------- palette

namespace
{
// Returns a copy, so a palette taken before a load can still be compared after it.
std::array<std::uint8_t, 768> dac()
{
    std::array<std::uint8_t, 768> out;
    const std::uint8_t* d = pf_GetDac();
    std::copy(d, d + 768, out.begin());
    return out;
}

void graphics()
{
    pf_headless_Open();
    pf_SetMode(PF_MODE_13H);
}
} // namespace

TEST_F(Assets, PaletteFromTheLast768Bytes)
{
    graphics();
    std::string pal(768, '\0');
    for (int i = 0; i < 768; i++)
    {
        // 37 is odd, so any 256 consecutive components take each byte value once, which tries
        // every remainder of the division by 4.
        pal[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    }
    pal[0] = 0; // red of colour 0: the first of the last 768 bytes
    pal[1] = 3;
    pal[2] = 4;
    pal[3] = static_cast<char>(255);
    pal[767] = static_cast<char>(200); // blue of colour 255: the last byte of the file
    // The file is 128 + 500 + 1 + 768 = 1397 bytes, so the palette starts at 629. The filler is
    // not a complete image, which means the palette must be found from the end of the file and not
    // by decoding.
    write("pal.pcx", pcxheader() + std::string(500, '\x77') + '\x0C' + pal);
    std::int16_t result = -1;
    Output o = capture([&] { result = m_SetPaletteFile(N("pal.pcx")); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    auto d = dac();
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 0);
    // Components go from 8 to 6 bits by whole division by 4: 3 gives 0, 4 gives 1, 255 gives 63
    // and 200 gives 50.
    EXPECT_EQ(d[2], 1);
    EXPECT_EQ(d[3], 63);
    EXPECT_EQ(d[767], 50);
    for (int i = 0; i < 768; i++)
    {
        // The cast matters where char is signed: 200 would otherwise be -56 and give -14.
        ASSERT_EQ(d[i], static_cast<unsigned char>(pal[i]) / 4) << i;
    }
}

TEST_F(Assets, ShortPaletteFileReadsFromItsStart)
{
    graphics();
    // With only seven bytes there is no "last 768", so the first byte counts as the red of colour
    // 0.
    write("pal.pcx", bytes({0, 3, 4, 255, 8, 12, 255}));
    std::int16_t result = -1;
    Output o = capture([&] { result = m_SetPaletteFile(N("pal.pcx")); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tilecast: pal.pcx: shorter than 768 bytes\n");
    // Starts as zeros because components the file does not supply are expected to be 0.
    std::array<std::uint8_t, 768> expect{};
    const int given[] = {0, 0, 1, 63, 2, 3, 63};
    std::copy(std::begin(given), std::end(given), expect.begin());
    EXPECT_EQ(dac(), expect);

    // Exactly 768 bytes is a whole palette.
    std::string pal(768, '\x80');
    write("pal.pcx", pal);
    o = capture([&] { result = m_SetPaletteFile(N("pal.pcx")); });
    EXPECT_EQ(result, 0);
    // 768 is the boundary: no message, and 0x80 becomes 128 / 4 = 32 throughout.
    EXPECT_EQ(o.err, "");
    std::array<std::uint8_t, 768> all32;
    all32.fill(32);
    EXPECT_EQ(dac(), all32);
}

TEST_F(Assets, MissingPaletteLeavesTheDac)
{
    graphics();
    // Taken after the mode is set, so that the load is the only step between the two palettes
    // compared.
    std::array<std::uint8_t, 768> before = dac();
    std::int16_t result = -1;
    Output o = capture([&] { result = m_SetPaletteFile(N("pal.pcx")); });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tilecast: pal.pcx: cannot open: No such file or directory\n");
    EXPECT_EQ(dac(), before);
}

// ---------------------------------------------------------------- test driver

TEST_F(Assets, TestDriverShowsWall01)
{
    std::string data;
    for (int k = 0; k < TEXTURE_BYTES; k++)
    {
        // The remainder keeps each value below 192, the first byte that would be read as a run.
        data += static_cast<char>((k * 7) % 192); // all literal texels
    }
    write("wall01.pcx", pcxheader() + data);
    pf_headless_Open();
    pf_headless_KeepFrames(true);
    // The key is queued beforehand because the test gets no control back until mi_files_main
    // returns.
    pf_headless_QueueKey(' ');
    mi_files_main();
    ASSERT_EQ(pf_headless_Frames().size(), 1u);
    // Refers into the kept frames, so keeping is switched off only after the last pixel is read.
    const auto& px = pf_headless_Frames()[0].pixels;
    for (int r = 0; r < 64; r++)
    {
        for (int c = 0; c < 64; c++)
        {
            // The texture's top left corner is at column 100, row 70. Texel (1, 2) is number 66,
            // with value 462 % 192 = 78, and belongs at 71 * 320 + 102 = 22822.
            ASSERT_EQ(px[(70 + r) * 320 + 100 + c], ((r * 64 + c) * 7) % 192) << r << "," << c;
        }
    }
    // The pixel just above that corner must still be background.
    EXPECT_EQ(px[69 * 320 + 100], 0);
    EXPECT_EQ(pf_GetMode(), PF_MODE_TEXT);
    pf_headless_KeepFrames(false);
}

// ---------------------------------------------------------------- files from other tools

namespace
{
bool run(const std::string& command)
{
    // The raw status is 0 only when the shell ran and the command exited with 0, so a missing
    // program counts as failure too.
    return std::system(command.c_str()) == 0;
}
} // namespace

// Pillow writes a "P"-mode PCX directly; ImageMagick converts a PNG with
// -type Palette. Both files are read back by Pillow (indices and palette) and
// by ImageMagick (the colour of every pixel); the loaders must agree with both.
TEST_F(Assets, PcxFilesFromImageMagickAndPillow)
{
    ASSERT_TRUE(fs::exists("/usr/bin/convert")) << "ImageMagick (/usr/bin/convert) is needed";
    // The one-colour rows are 64 texels long, one more than a single run can hold, so they need at
    // least two runs.
    write("make.py", R"(
from PIL import Image
im = Image.new('P', (64, 64))
pal = []
for i in range(256):
    pal += [(i * 7) % 256, (i * 13 + 5) % 256, 255 - i]
im.putpalette(pal)
# Runs of four, whole rows of one colour, indices of 192 and above.
im.putdata([r if r % 8 == 0 else (r * 5 + (c // 4) * 3) % 256 for r in range(64) for c in range(64)])
im.save('pillow.pcx')
im.convert('RGB').save('source.png')
)");
    // Writes the indices and the palette as raw bytes. The palette is padded with zeros to 768
    // bytes, because Pillow may return fewer colours than 256.
    write("dump.py", R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
assert im.mode == 'P' and im.size == (64, 64), (im.mode, im.size)
open(sys.argv[1] + '.idx', 'wb').write(bytes(im.getdata()))
open(sys.argv[1] + '.pal', 'wb').write(bytes(im.getpalette()[:768]).ljust(768, b'\0'))
)");
    ASSERT_TRUE(run("/usr/bin/python3 make.py"))
        << "Pillow (python3-pil for /usr/bin/python3) is needed";
    // The exclamation mark forces exactly 64x64 whatever the aspect ratio.
    ASSERT_TRUE(run("/usr/bin/convert source.png -resize 64x64! -colors 256 -depth 8 -type Palette "
                    "magick.pcx"));
    for (const char* name : {"pillow.pcx", "magick.pcx"})
    {
        SCOPED_TRACE(name);
        const std::string n = name;
        ASSERT_TRUE(run("/usr/bin/python3 dump.py " + n));
        // The rgb: output is headerless, three bytes a pixel, hence the 3 * 4096 bytes expected
        // below.
        ASSERT_TRUE(run("/usr/bin/convert " + n + " -depth 8 rgb:" + n + ".rgb"));
        const std::string idx = tc_ReadText(n + ".idx");
        const std::string pal = tc_ReadText(n + ".pal");
        const std::string rgb = tc_ReadText(n + ".rgb");
        ASSERT_EQ(idx.size(), 4096u);
        ASSERT_EQ(pal.size(), 768u);
        ASSERT_EQ(rgb.size(), 3u * 4096u);

        Loaded l = loadpcx(n);
        ASSERT_EQ(l.image.size(), std::size_t(TEXTURE_BYTES));
        EXPECT_EQ(l.o.out, "");
        EXPECT_EQ(l.o.err, "");
        for (int k = 0; k < TEXTURE_BYTES; k++)
        {
            ASSERT_EQ(l.image[k], static_cast<unsigned char>(idx[k])) << "texel " << k;
        }

        graphics();
        Output o = capture([&] { EXPECT_EQ(m_SetPaletteFile(N(n)), 0); });
        EXPECT_EQ(o.err, "");
        auto d = dac();
        for (int i = 0; i < 768; i++)
        {
            ASSERT_EQ(d[i], static_cast<unsigned char>(pal[i]) / 4) << "component " << i;
        }
        for (int k = 0; k < TEXTURE_BYTES; k++)
        {
            for (int ch = 0; ch < 3; ch++)
            {
                // Joins both loaders: the texel picks a colour, whose three DAC entries must equal
                // ImageMagick's pixel divided by 4. Index 10, for example, uses entries 30 to 32.
                // This would catch indices and palette that are each plausible but do not belong
                // together.
                ASSERT_EQ(d[3 * l.image[k] + ch], static_cast<unsigned char>(rgb[3 * k + ch]) / 4)
                    << "pixel " << k << " channel " << ch;
            }
        }
    }

    // Without -type Palette ImageMagick writes three planes: the loader says so.
    ASSERT_TRUE(run("/usr/bin/convert source.png -resize 64x64! truecolour.pcx"));
    Loaded l = loadpcx("truecolour.pcx");
    // A texture is still returned; a header of the wrong kind brings a message, not a null
    // pointer.
    EXPECT_EQ(l.image.size(), std::size_t(TEXTURE_BYTES));
    // rfind with position 0 tests for a prefix. The figures that follow come from ImageMagick's
    // choices, so they are not compared.
    EXPECT_EQ(
        l.o.err.rfind("tilecast: truecolour.pcx: not a 64x64 8-bit single-plane run-length PCX", 0),
        0u)
        << l.o.err;
}
