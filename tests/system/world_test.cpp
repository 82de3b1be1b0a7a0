// The default world built by tilecast-world: the grid files say what the plan
// data/world.txt says, the world is closed, the fixed places are open, every
// texture is used, and the PCX files are real PCX files that other readers
// (Pillow, ImageMagick) decode to the indices and palette the tool drew.

#include "tc_files.h"

#include "app/mi_iface.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

constexpr int N = 64;
using Table = std::array<int, N * N>; // [row * 64 + col], row 0 the smallest y

const std::string dataDir = TC_DATA_DIR;
const std::string tool = std::string(TC_BINARY_DIR) + "/tilecast-world";
const std::string planFile = std::string(TC_SOURCE_DIR) + "/data/world.txt";

// A grid file, held to the layout the tool promises: "64 64", then 64 lines
// of 64 integers, the first line being row 63.
Table readGrid(const std::string& name)
{
    Table t{};
    std::istringstream in(tc_ReadText(dataDir + "/" + name));
    std::string line;
    EXPECT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "64 64") << name;
    for (int i = 0; i < N; ++i)
    {
        EXPECT_TRUE(std::getline(in, line)) << name << " line " << i + 2;
        std::istringstream row(line);
        for (int c = 0; c < N; ++c)
        {
            EXPECT_TRUE(row >> t[static_cast<std::size_t>((N - 1 - i) * N + c)])
                << name << " line " << i + 2;
        }
        std::string extra;
        EXPECT_FALSE(row >> extra) << name << " line " << i + 2;
    }
    EXPECT_FALSE(std::getline(in, line)) << name << ": text after the 64 rows";
    return t;
}

struct World
{
    Table u, d, l, r, floor, ceiling;
    int at(const Table& t, int col, int row) const
    {
        return t[static_cast<std::size_t>(row * N + col)];
    }
    bool open(int col, int row) const
    {
        return !at(u, col, row) && !at(d, col, row) && !at(l, col, row) && !at(r, col, row);
    }
};

const World& world()
{
    // m_gridfiles lists them as the program loads them: U, D, R, L, floor, ceiling.
    static World w{readGrid(m_gridfiles[0]), readGrid(m_gridfiles[1]), readGrid(m_gridfiles[3]),
                   readGrid(m_gridfiles[2]), readGrid(m_gridfiles[4]), readGrid(m_gridfiles[5])};
    return w;
}

// The plan read back on its own terms: legend lines and 64 plan lines.
struct Entry
{
    std::string kind;
    int a = 0, b = 0;
};
struct PlanText
{
    std::map<char, Entry> legend;
    std::array<std::string, N> rows; // rows[r] = table row r
};

PlanText readPlan()
{
    PlanText p;
    std::istringstream in(tc_ReadText(planFile));
    std::string line;
    int grid = -1;
    while (std::getline(in, line))
    {
        if (grid >= 0 && grid < N)
        {
            p.rows[static_cast<std::size_t>(N - 1 - grid)] = line.substr(0, N);
            ++grid;
            continue;
        }
        std::istringstream w(line);
        std::string word, ch;
        if (!(w >> word) || word[0] == ';')
        {
            continue;
        }
        if (word == "plan")
        {
            grid = 0;
            continue;
        }
        Entry e;
        e.kind = word;
        w >> ch >> e.a;
        if (word == "room")
        {
            w >> e.b;
        }
        p.legend[ch[0]] = e;
    }
    EXPECT_EQ(grid, N);
    return p;
}

struct Place
{
    int col, row;
};
const Place sprites[] = {{1, 62}, {2, 62}, {10, 58}, {1, 2}, {2, 2}, {6, 16}};
const Place start = {10, 56};

TEST(WorldGrid, TablesAreWhatThePlanSays)
{
    const World& w = world();
    PlanText p = readPlan();
    auto kind = [&](int col, int row) -> std::string
    {
        if (col < 0 || col >= N || row < 0 || row >= N)
        {
            return "";
        }
        return p.legend.at(p.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)])
            .kind;
    };
    for (int row = 0; row < N; ++row)
    {
        for (int col = 0; col < N; ++col)
        {
            const Entry& e =
                p.legend.at(p.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]);
            SCOPED_TRACE(
                "cell (" + std::to_string(col) + ", " + std::to_string(row) + ") '" +
                std::string(1,
                            p.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]) +
                "'");
            if (e.kind == "solid")
            {
                EXPECT_EQ(w.at(w.u, col, row), e.a);
                EXPECT_EQ(w.at(w.d, col, row), e.a);
                EXPECT_EQ(w.at(w.l, col, row), e.a);
                EXPECT_EQ(w.at(w.r, col, row), e.a);
                EXPECT_EQ(w.at(w.floor, col, row), e.a);
                EXPECT_EQ(w.at(w.ceiling, col, row), e.a);
            }
            else if (e.kind == "room")
            {
                EXPECT_TRUE(w.open(col, row));
                EXPECT_EQ(w.at(w.floor, col, row), e.a);
                EXPECT_EQ(w.at(w.ceiling, col, row), e.b);
            }
            else
            {
                ASSERT_EQ(e.kind, "see");
                // A pane on every side whose neighbour is not see-through.
                EXPECT_EQ(w.at(w.u, col, row), kind(col, row + 1) == "see" ? 0 : -e.a);
                EXPECT_EQ(w.at(w.d, col, row), kind(col, row - 1) == "see" ? 0 : -e.a);
                EXPECT_EQ(w.at(w.l, col, row), kind(col - 1, row) == "see" ? 0 : -e.a);
                EXPECT_EQ(w.at(w.r, col, row), kind(col + 1, row) == "see" ? 0 : -e.a);
            }
        }
    }
}

TEST(WorldGrid, WindowsAndGratesAreSeenFromBothSides)
{
    const World& w = world();
    // The hall's end wall: windows at (7, 46) and (13, 46) between the hall
    // (row 47) and the courtyard (row 45); the grate beside the doorway.
    for (int col : {7, 13})
    {
        EXPECT_EQ(w.at(w.u, col, 46), -6) << col; // from the hall, moving -y
        EXPECT_EQ(w.at(w.d, col, 46), -6) << col; // from the courtyard, moving +y
    }
    EXPECT_EQ(w.at(w.u, 9, 46), -5);
    EXPECT_EQ(w.at(w.d, 9, 46), -5);
    EXPECT_TRUE(w.open(10, 46)); // the doorway itself
    // The guards' cage: a run of grate cells (4, 59..62) shows panes left and
    // right, none between its own cells.
    EXPECT_EQ(w.at(w.l, 4, 61), -5);
    EXPECT_EQ(w.at(w.r, 4, 61), -5);
    EXPECT_EQ(w.at(w.u, 4, 61), 0);
    EXPECT_EQ(w.at(w.d, 4, 61), 0);
    // A see-through cell's floor is its room neighbour's, never slot 5 or 6.
    EXPECT_EQ(w.at(w.floor, 4, 61), 0);
}

TEST(WorldGrid, BorderIsClosedOnEveryFace)
{
    const World& w = world();
    for (int i = 0; i < N; ++i)
    {
        // The faces a ray from inside meets on its way out of the grid.
        EXPECT_GT(w.at(w.d, i, N - 1), 0) << "top row, column " << i;
        EXPECT_GT(w.at(w.u, i, 0), 0) << "bottom row, column " << i;
        EXPECT_GT(w.at(w.r, 0, i), 0) << "left column, row " << i;
        EXPECT_GT(w.at(w.l, N - 1, i), 0) << "right column, row " << i;
        // And the border cells are solid all round.
        for (const Place& b : {Place{i, 0}, Place{i, N - 1}, Place{0, i}, Place{N - 1, i}})
        {
            EXPECT_GT(w.at(w.u, b.col, b.row), 0);
            EXPECT_GT(w.at(w.d, b.col, b.row), 0);
            EXPECT_GT(w.at(w.l, b.col, b.row), 0);
            EXPECT_GT(w.at(w.r, b.col, b.row), 0);
        }
    }
}

TEST(WorldGrid, StartAndSpriteCellsAreOpenWithRoomAround)
{
    const World& w = world();
    std::vector<Place> places(std::begin(sprites), std::end(sprites));
    places.push_back(start);
    for (const Place& p : places)
    {
        SCOPED_TRACE("cell (" + std::to_string(p.col) + ", " + std::to_string(p.row) + ")");
        EXPECT_TRUE(w.open(p.col, p.row));
        int openNeighbours = 0;
        for (const Place& d : {Place{1, 0}, Place{-1, 0}, Place{0, 1}, Place{0, -1}})
        {
            openNeighbours += w.open(p.col + d.col, p.row + d.row) ? 1 : 0;
        }
        EXPECT_GE(openNeighbours, 2);
    }
    // The player's first view, down the hall (-y): open floor for a few cells.
    for (int row = 55; row >= 47; --row)
    {
        EXPECT_TRUE(w.open(10, row)) << row;
    }
}

TEST(WorldGrid, EveryTextureIsUsedAndNoneOutOfRange)
{
    const World& w = world();
    std::set<int> walls, floors;
    for (const Table* t : {&w.u, &w.d, &w.l, &w.r})
    {
        for (int v : *t)
        {
            EXPECT_LE(std::abs(v), 9); // slot 10 is the sprite picture
            if (v)
            {
                walls.insert(std::abs(v));
            }
        }
    }
    for (const Table* t : {&w.floor, &w.ceiling})
    {
        for (int v : *t)
        {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 9);
            floors.insert(v);
        }
    }
    EXPECT_EQ(walls, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(floors.count(0));
    EXPECT_GE(floors.size(), 6u) << "floors and ceilings should vary";
    // Both kinds of see-through wall appear.
    int panes = 0;
    for (int v : w.u)
    {
        panes += v < 0 ? 1 : 0;
    }
    EXPECT_GE(panes, 10);
}

// --- pictures

// The world's pictures by the names --raw gives them: every texture file
// and the palette file without ".pcx".
const std::vector<std::string> pictures = []
{
    std::vector<std::string> names(std::begin(m_texturefiles), std::end(m_texturefiles));
    names.push_back(m_palettefile);
    for (std::string& n : names)
    {
        n = n.substr(0, n.rfind('.'));
    }
    return names;
}();

class Pictures : public ::testing::Test
{
  protected:
    static inline std::unique_ptr<tc_Scratch> scratch;
    static inline std::string raw;
    static void SetUpTestSuite()
    {
        scratch = std::make_unique<tc_Scratch>("tc_world_raw");
        raw = scratch->path().string();
        std::string out = raw + "/out";
        fs::create_directories(out);
        std::string cmd = "'" + tool + "' '" + planFile + "' '" + out + "' --raw '" + raw + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    static void TearDownTestSuite()
    {
        scratch.reset();
    }
    static std::vector<unsigned char> indices(const std::string& name)
    {
        return tc_ReadBytes(raw + "/" + name + ".idx");
    }
    static std::vector<unsigned char> palette()
    {
        return tc_ReadBytes(raw + "/pal.rgb");
    }
};

int le16(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

TEST_F(Pictures, PcxFilesHoldTheImagesStrictlyEncoded)
{
    auto pal = palette();
    ASSERT_EQ(pal.size(), 768u);
    for (const std::string& name : pictures)
    {
        SCOPED_TRACE(name);
        auto f = tc_ReadBytes(dataDir + "/" + name + ".pcx");
        auto want = indices(name);
        ASSERT_EQ(want.size(), 4096u);
        ASSERT_GT(f.size(), 128u + 769u);
        EXPECT_EQ(f[0], 10);
        EXPECT_EQ(f[1], 5);
        EXPECT_EQ(f[2], 1);
        EXPECT_EQ(f[3], 8);
        EXPECT_EQ(le16(f, 4), 0);
        EXPECT_EQ(le16(f, 6), 0);
        EXPECT_EQ(le16(f, 8), 63);
        EXPECT_EQ(le16(f, 10), 63);
        EXPECT_EQ(f[65], 1);
        EXPECT_EQ(le16(f, 66), 64);
        EXPECT_EQ(le16(f, 68), 1);
        // The data: runs of 1..63 (count bytes C1..FF), single bytes below C0,
        // no run across a line end, and exactly 4096 texels before 0x0C.
        std::vector<unsigned char> got;
        std::size_t i = 128;
        std::size_t end = f.size() - 769;
        while (i < end)
        {
            unsigned char b = f[i++];
            if (b >= 0xC0)
            {
                ASSERT_GT(b, 0xC0) << "empty run at byte " << i - 1;
                ASSERT_LT(i, end);
                std::size_t n = b - 0xC0u;
                ASSERT_LE(got.size() % 64 + n, 64u) << "run across a line end at byte " << i - 1;
                got.insert(got.end(), n, f[i++]);
            }
            else
            {
                got.push_back(b);
            }
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(f[end], 0x0C);
        EXPECT_EQ(std::vector<unsigned char>(f.end() - 768, f.end()), pal);
    }
}

bool havePillow()
{
    return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

TEST_F(Pictures, PillowReadsOurIndicesAndPalette)
{
    if (!havePillow())
    {
        GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    }
    std::string script = raw + "/read.py";
    std::ofstream(script)
        << "import sys\n"
           "from PIL import Image\n"
           "d, out = sys.argv[1], sys.argv[2]\n"
           "for n in sys.argv[3:]:\n"
           "    im = Image.open(d + '/' + n + '.pcx')\n"
           "    assert im.format == 'PCX' and im.mode == 'P' and im.size == (64, 64), (n, "
           "im.mode)\n"
           "    open(out + '/' + n + '.pil', 'wb').write(bytes(im.getdata()))\n"
           "    open(out + '/' + n + '.pilpal', 'wb').write(bytes(im.getpalette()[:768]))\n";
    std::string cmd = "/usr/bin/python3 '" + script + "' '" + dataDir + "' '" + raw + "'";
    for (const std::string& name : pictures)
    {
        cmd += std::string(" ") + name;
    }
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const std::string& name : pictures)
    {
        EXPECT_EQ(tc_ReadBytes(raw + "/" + name + ".pil"), indices(name)) << name;
        EXPECT_EQ(tc_ReadBytes(raw + "/" + name + ".pilpal"), palette()) << name;
    }
}

TEST_F(Pictures, ImageMagickShowsOurColours)
{
    if (!fs::exists("/usr/bin/identify") || !fs::exists("/usr/bin/convert"))
    {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    auto pal = palette();
    for (const std::string& name : pictures)
    {
        SCOPED_TRACE(name);
        std::string file = dataDir + "/" + name + ".pcx";
        std::string info = raw + "/" + name + ".info";
        std::string cmd = "/usr/bin/identify -format '%m %w %h %r' '" + file + "' > '" + info + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::string text = tc_ReadText(info);
        EXPECT_EQ(text.rfind("PCX 64 64 PseudoClass", 0), 0u) << text;
        std::string rgb = raw + "/" + name + ".rgb";
        cmd = "/usr/bin/convert '" + file + "' -depth 8 'rgb:" + rgb + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        auto got = tc_ReadBytes(rgb);
        auto idx = indices(name);
        ASSERT_EQ(got.size(), 3u * 4096u);
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < 4096; ++k)
        {
            for (std::size_t c = 0; c < 3; ++c)
            {
                wrong += got[k * 3 + c] != pal[idx[k] * 3u + c] ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(Pictures, PaletteIsSixteenRampsOfSixteenShades)
{
    auto pal = tc_ReadBytes(dataDir + "/pal.pcx");
    ASSERT_GE(pal.size(), 768u);
    std::vector<unsigned char> p(pal.end() - 768, pal.end());
    auto luma = [&](int c)
    {
        return 0.299 * p[static_cast<std::size_t>(c * 3)] +
               0.587 * p[static_cast<std::size_t>(c * 3 + 1)] +
               0.114 * p[static_cast<std::size_t>(c * 3 + 2)];
    };
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << "colour 0 is black";
    for (int r = 0; r < 16; ++r)
    {
        for (int s = 1; s < 16; ++s)
        {
            EXPECT_GE(luma(r * 16 + s), luma(r * 16 + s - 1)) << "ramp " << r << " shade " << s;
        }
        EXPECT_GT(luma(r * 16 + 15), luma(r * 16) + 100) << "ramp " << r << " spans dark to bright";
        EXPECT_LT(luma(r * 16), 24) << "ramp " << r << " starts near black";
    }
    EXPECT_EQ(p[45] + p[46] + p[47], 3 * 255) << "colour 15, the key colour, is white";
    EXPECT_LT(luma(3), 64) << "colour 3 is the map view's dark fill";
    EXPECT_GT(luma(142), 180) << "colour 142 is the map view's bright marker";
    // The stored components are 6-bit values widened to 8: dividing by 4 and
    // widening again gives them back, so the display shows these exact colours.
    for (unsigned char v : p)
    {
        int six = v / 4;
        EXPECT_EQ((six << 2) | (six >> 4), v);
    }
}

TEST_F(Pictures, KeyColourOnlyWhereItMeansAHole)
{
    // Opaque pictures never use colour 15; grates, windows and the sprite do.
    const std::set<std::string> holes = {"wall17", "wall18", "enemy00"};
    for (const std::string& name : pictures)
    {
        if (name + ".pcx" == m_palettefile)
        {
            continue;
        }
        const bool see = holes.count(name) != 0;
        auto idx = indices(name);
        std::size_t keys = 0;
        long shades = 0;
        for (unsigned char c : idx)
        {
            keys += c == 15 ? 1 : 0;
            shades += c == 15 ? 0 : (c & 15);
        }
        if (see)
        {
            EXPECT_GT(keys, 400u) << name;
        }
        else
        {
            EXPECT_EQ(keys, 0u) << name;
        }
        // Mostly mid-to-high shades, so distance darkening has room to work.
        EXPECT_GE(shades / static_cast<long>(4096 - keys), 6) << name;
    }
    // The sprite stands on the floor: its bottom row has feet, its corners are background.
    auto guard = indices("enemy00");
    int feet = 0;
    for (int x = 0; x < 64; ++x)
    {
        feet += guard[static_cast<std::size_t>(63 * 64 + x)] != 15 ? 1 : 0;
    }
    EXPECT_GT(feet, 8);
    EXPECT_EQ(guard[0], 15);
    EXPECT_EQ(guard[63], 15);
    EXPECT_EQ(guard[63 * 64], 15);
}

// --- the tool's checks on a broken plan

struct BadPlan
{
    const char* what;
    int line;          // plan line (0 = row 63) to change, or -1 for a legend change
    int col;           // the column to set, or -1 to cut the line short
    char ch;           // the character to put there
    const char* error; // part of the message expected on standard error
};

TEST(WorldTool, RefusesBrokenPlans)
{
    const BadPlan cases[] = {
        {"open border", 0, 20, '.', "outer border must be solid"},
        {"open border, left column", 30, 0, '.', "outer border must be solid"},
        {"walled start", 7, 10, 'S', "player's start"},
        {"walled sprite", 47, 6, 'T', "sprite (416, 1056)"},
        {"see-through sprite cell", 1, 1, '#', "sprite (96, 4000)"},
        {"unknown character", 10, 30, 'Z', "not in the legend"},
        {"short line", 12, -1, 0, "exactly 64 cells"},
        {"wall slot 10", -1, 0, 0, "texture slot 1..9"},
    };
    std::string text = tc_ReadText(planFile);
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l))
        {
            lines.push_back(l);
        }
    }
    std::size_t planAt = 0;
    while (planAt < lines.size() && lines[planAt] != "plan")
    {
        ++planAt;
    }
    ASSERT_LT(planAt, lines.size());
    const tc_Scratch scratch("tc_world_bad");
    const fs::path& dir = scratch.path();
    for (const BadPlan& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> l = lines;
        if (c.line >= 0)
        {
            std::string& row = l[planAt + 1 + static_cast<std::size_t>(c.line)];
            if (c.col < 0)
            {
                row = row.substr(0, 40);
            }
            else
            {
                row[static_cast<std::size_t>(c.col)] = c.ch;
            }
        }
        else
        {
            for (std::string& s : l)
            {
                if (s.rfind("solid B 1", 0) == 0)
                {
                    s = "solid B 10";
                }
            }
        }
        std::ofstream out(dir / "plan.txt");
        for (const std::string& s : l)
        {
            out << s << "\n";
        }
        out.close();
        std::string cmd = "'" + tool + "' '" + (dir / "plan.txt").string() + "' '" + dir.string() +
                          "' 2> '" + (dir / "err.txt").string() + "'";
        EXPECT_NE(std::system(cmd.c_str()), 0);
        std::string err = tc_ReadText((dir / "err.txt").string());
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "wall_u.map")) << "nothing is written for a broken plan";
    }
}
} // namespace
