// tc_mkdata: builds the default grid world from a readable plan. It reads the
// plan (a legend and 64 lines of ASCII art, first line = row 63), checks that
// the world is closed and that the player's and the sprites' cells are open,
// and writes the six grid files, the eleven PCX textures and "pal.pcx".
//
//   tc_mkdata PLAN OUTDIR [--raw RAWDIR]
//
// --raw also writes, for the tests, every picture as 4096 raw indices
// (NAME.idx) and the palette as 768 raw bytes (pal.rgb) into RAWDIR.

#include "tools/mkdata_art.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int N = 64;
constexpr int MAX_WALL_SLOT = 9;  // slot 10 is the sprite picture, never a wall
constexpr int MAX_FLOOR_SLOT = 9; // nor a floor: its background is the key colour

enum class Kind
{
    SOLID,
    SEE,
    ROOM
};

struct Legend
{
    Kind kind;
    int slot;    // wall texture (solid, see-through)
    int floor;   // room: floor slot
    int ceiling; // room: ceiling slot
};

struct Plan
{
    std::map<char, Legend> legend;
    std::array<std::string, N> rows; // rows[r] is table row r (row 0 = smallest y)
};

// The cells the program relies on being open: where the player starts and
// where the sprites stand (both sets of sprite places).
struct Place
{
    int col, row;
    const char* what;
};
const Place places[] = {
    {10, 56, "the player's start (672, 3616)"},
    {1, 62, "sprite (96, 4000)"},
    {2, 62, "sprite (160, 4000)"},
    {10, 58, "sprite (672, 3744)"},
    {1, 2, "sprite (96, 160)"},
    {2, 2, "sprite (160, 160)"},
    {6, 16, "sprite (416, 1056)"},
};

struct Tables
{
    // Indexed [row * 64 + col], row 0 the smallest y.
    std::array<std::int16_t, N * N> u{}, d{}, l{}, r{}, floor{}, ceiling{};
};

bool fail(const std::string& msg)
{
    std::fprintf(stderr, "tc_mkdata: %s\n", msg.c_str());
    return false;
}

std::string at(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

// Legend lines:  solid C SLOT | see C SLOT | room C FLOOR CEILING
bool parseLegend(const std::string& file, int lineNo, std::istringstream& in,
                 const std::string& word, Plan& plan)
{
    std::string ch;
    if (!(in >> ch) || ch.size() != 1 || ch[0] == ';' || static_cast<unsigned char>(ch[0]) <= ' ' ||
        static_cast<unsigned char>(ch[0]) > '~')
    {
        return fail(at(file, lineNo) + "expected one printable character (not ';') after '" + word +
                    "'");
    }
    if (plan.legend.count(ch[0]))
    {
        return fail(at(file, lineNo) + "character '" + ch + "' is already in the legend");
    }
    Legend e{};
    if (word == "solid" || word == "see")
    {
        e.kind = word == "solid" ? Kind::SOLID : Kind::SEE;
        if (!(in >> e.slot) || e.slot < 1 || e.slot > MAX_WALL_SLOT)
        {
            return fail(at(file, lineNo) + "a wall needs a texture slot 1.." +
                        std::to_string(MAX_WALL_SLOT));
        }
    }
    else
    {
        e.kind = Kind::ROOM;
        if (!(in >> e.floor >> e.ceiling) || e.floor < 0 || e.floor > MAX_FLOOR_SLOT ||
            e.ceiling < 0 || e.ceiling > MAX_FLOOR_SLOT)
        {
            return fail(at(file, lineNo) + "a room needs a floor and a ceiling slot 0.." +
                        std::to_string(MAX_FLOOR_SLOT));
        }
    }
    std::string rest;
    if (in >> rest && rest[0] != ';')
    {
        return fail(at(file, lineNo) + "unexpected '" + rest + "'");
    }
    plan.legend[ch[0]] = e;
    return true;
}

bool readPlan(const std::string& file, Plan& plan)
{
    std::ifstream in(file);
    if (!in)
    {
        return fail("cannot open " + file);
    }
    std::string line;
    int lineNo = 0;
    int gridLines = -1; // -1: before "plan"
    while (std::getline(in, line))
    {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (gridLines >= 0 && gridLines < N)
        {
            // A plan line: 64 legend characters, then optionally blanks and a ';' remark.
            std::string cells = line.substr(0, std::min<std::size_t>(line.size(), N));
            std::string tail = line.size() > N ? line.substr(N) : "";
            std::size_t text = tail.find_first_not_of(" \t");
            if (cells.size() != N || (text != std::string::npos && tail[text] != ';'))
            {
                return fail(at(file, lineNo) + "a plan line must hold exactly 64 cells (found " +
                            std::to_string(line.find(';') == std::string::npos ? line.size()
                                                                               : line.find(';')) +
                            ")");
            }
            for (int c = 0; c < N; ++c)
            {
                if (!plan.legend.count(cells[c]))
                {
                    return fail(at(file, lineNo) + "column " + std::to_string(c) + ": '" +
                                std::string(1, cells[c]) + "' is not in the legend");
                }
            }
            plan.rows[static_cast<std::size_t>(N - 1 - gridLines)] = cells;
            ++gridLines;
            continue;
        }
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == ';')
        {
            continue; // blank or remark
        }
        if (gridLines == N)
        {
            return fail(at(file, lineNo) + "nothing but remarks may follow the 64 plan lines");
        }
        if (word == "plan")
        {
            gridLines = 0;
        }
        else if (word == "solid" || word == "see" || word == "room")
        {
            if (!parseLegend(file, lineNo, words, word, plan))
            {
                return false;
            }
        }
        else
        {
            return fail(at(file, lineNo) + "unknown word '" + word +
                        "' (expected solid, see, room or plan)");
        }
    }
    if (gridLines < N)
    {
        return fail(file + ": the plan needs 64 lines after 'plan' (found " +
                    std::to_string(gridLines < 0 ? 0 : gridLines) + ")");
    }
    return true;
}

const Legend& cell(const Plan& plan, int col, int row)
{
    return plan.legend.at(plan.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]);
}

std::string where(int col, int row)
{
    return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

bool checkPlan(const Plan& plan)
{
    for (int i = 0; i < N; ++i)
    {
        const int border[4][2] = {{i, 0}, {i, N - 1}, {0, i}, {N - 1, i}};
        for (const auto& b : border)
        {
            if (cell(plan, b[0], b[1]).kind != Kind::SOLID)
            {
                return fail("the outer border must be solid all round: " + where(b[0], b[1]) +
                            " is not");
            }
        }
    }
    for (const Place& p : places)
    {
        if (cell(plan, p.col, p.row).kind != Kind::ROOM)
        {
            return fail(where(p.col, p.row) + ", " + p.what + ", must be an open room cell");
        }
    }
    return true;
}

// Wall faces are one-sided: U of cell c is what a ray sees entering c from
// above (moving -y), D entering from below (+y), L from the left (+x), R from
// the right (-x).
//  - A solid cell shows its texture on all four faces.
//  - A see-through cell shows its (negative) texture on each face towards a
//    neighbour that is not see-through, so a run of grate or window cells
//    reads as one pane from either side and shows no panes inside the run.
//  - A room cell has no faces: its walls belong to the cells around it.
// Floor and ceiling: a room's own; a solid cell takes its wall texture, so the
// map view (which shows floors) draws walls in their own texture; a
// see-through cell takes the floor and ceiling of its first room neighbour
// (above, below, left, right), whose floor shows through the pane.
Tables build(const Plan& plan)
{
    Tables t;
    auto neighbour = [&](int col, int row) -> const Legend*
    {
        if (col < 0 || col >= N || row < 0 || row >= N)
        {
            return nullptr;
        }
        return &cell(plan, col, row);
    };
    for (int row = 0; row < N; ++row)
    {
        for (int col = 0; col < N; ++col)
        {
            std::size_t i = static_cast<std::size_t>(row * N + col);
            const Legend& e = cell(plan, col, row);
            if (e.kind == Kind::SOLID)
            {
                auto v = static_cast<std::int16_t>(e.slot);
                t.u[i] = t.d[i] = t.l[i] = t.r[i] = v;
                t.floor[i] = t.ceiling[i] = v;
            }
            else if (e.kind == Kind::SEE)
            {
                auto v = static_cast<std::int16_t>(-e.slot);
                const Legend* up = neighbour(col, row + 1);
                const Legend* down = neighbour(col, row - 1);
                const Legend* left = neighbour(col - 1, row);
                const Legend* right = neighbour(col + 1, row);
                auto face = [&](const Legend* n) -> std::int16_t
                { return (n && n->kind != Kind::SEE) ? v : std::int16_t{0}; };
                t.u[i] = face(up);
                t.d[i] = face(down);
                t.l[i] = face(left);
                t.r[i] = face(right);
                t.floor[i] = t.ceiling[i] = 0;
                for (const Legend* n : {up, down, left, right})
                {
                    if (n && n->kind == Kind::ROOM)
                    {
                        t.floor[i] = static_cast<std::int16_t>(n->floor);
                        t.ceiling[i] = static_cast<std::int16_t>(n->ceiling);
                        break;
                    }
                }
            }
            else
            {
                t.floor[i] = static_cast<std::int16_t>(e.floor);
                t.ceiling[i] = static_cast<std::int16_t>(e.ceiling);
            }
        }
    }
    return t;
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
    {
        return fail("cannot write " + path);
    }
    return true;
}

// The grid text format: "64 64", then one line per table row from row 63
// down to row 0, each from column 0 up, so the file reads like the map seen
// from above.
bool writeGrid(const std::string& path, const std::array<std::int16_t, N * N>& table)
{
    std::string text = "64 64\n";
    for (int row = N - 1; row >= 0; --row)
    {
        for (int col = 0; col < N; ++col)
        {
            if (col)
            {
                text += ' ';
            }
            text += std::to_string(table[static_cast<std::size_t>(row * N + col)]);
        }
        text += '\n';
    }
    return writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool paletteIsRamps(const mkdata::Palette& p)
{
    if (p[0] || p[1] || p[2])
    {
        return fail("palette: colour 0 must be black");
    }
    for (int r = 0; r < 16; ++r)
    {
        for (int s = 1; s < 16; ++s)
        {
            for (int k = 0; k < 3; ++k)
            {
                if (p[static_cast<std::size_t>((r * 16 + s) * 3 + k)] <
                    p[static_cast<std::size_t>((r * 16 + s - 1) * 3 + k)])
                {
                    return fail("palette: ramp " + std::to_string(r) + " darkens at shade " +
                                std::to_string(s));
                }
            }
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string planFile, outDir, rawDir;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        if (a == "--raw" && i + 1 < argc)
        {
            rawDir = argv[++i];
        }
        else if (planFile.empty())
        {
            planFile = a;
        }
        else if (outDir.empty())
        {
            outDir = a;
        }
        else
        {
            outDir.clear();
            break;
        }
    }
    if (planFile.empty() || outDir.empty())
    {
        std::fprintf(stderr, "usage: tc_mkdata PLAN OUTDIR [--raw RAWDIR]\n");
        return 2;
    }

    Plan plan;
    if (!readPlan(planFile, plan) || !checkPlan(plan))
    {
        return 1;
    }
    Tables t = build(plan);
    const std::pair<const char*, const std::array<std::int16_t, N * N>*> grids[] = {
        {"wall_u.map", &t.u}, {"wall_d.map", &t.d},    {"wall_r.map", &t.r},
        {"wall_l.map", &t.l}, {"floor.map", &t.floor}, {"cell.map", &t.ceiling},
    };
    for (const auto& g : grids)
    {
        if (!writeGrid(outDir + "/" + g.first, *g.second))
        {
            return 1;
        }
    }

    mkdata::Palette pal = mkdata::MakePalette();
    if (!paletteIsRamps(pal))
    {
        return 1;
    }
    std::vector<mkdata::TextureFile> textures = mkdata::MakeTextures();
    textures.push_back({"pal.pcx", -1, mkdata::MakeSwatch()});
    for (const mkdata::TextureFile& tex : textures)
    {
        if (!writeBytes(outDir + "/" + tex.name,
                        mkdata::EncodePcx(tex.image.data(), mkdata::SIDE, mkdata::SIDE, pal)))
        {
            return 1;
        }
        if (!rawDir.empty())
        {
            std::string base = tex.name.substr(0, tex.name.find('.'));
            if (!writeBytes(rawDir + "/" + base + ".idx",
                            std::vector<std::uint8_t>(tex.image.begin(), tex.image.end())))
            {
                return 1;
            }
        }
    }
    if (!rawDir.empty() &&
        !writeBytes(rawDir + "/pal.rgb", std::vector<std::uint8_t>(pal.begin(), pal.end())))
    {
        return 1;
    }
    return 0;
}
