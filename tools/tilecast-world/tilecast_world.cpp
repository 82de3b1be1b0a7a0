// tilecast-world: the world compiler. It reads a plan (a legend, 64 lines of
// ASCII art, first line = row 63, and optionally the pictures for texture
// slots and a sector plan), checks that the world is closed and that the
// player's and the sprites' cells are open, and writes the six grid files,
// the eleven PCX textures, "pal.pcx" and, when asked, "QUARVEL.MAP" into a
// folder: all of them, or nothing when any part of the plan fails.
//
//   tilecast-world PLAN DIR [--raw RAWDIR]
//   tilecast-world --example PLAN
//
// --raw also writes, for the tests, every picture as 4096 raw indices
// (NAME.idx) and the palette as 768 raw bytes (pal.rgb) into RAWDIR.

#include "app/mi_iface.h"
#include "host/pf_file.h"
#include "host/pf_options.h"
#include "host/pf_say.h"
#include "sectorview/quarvel.h"
#include "tools/generators/mkdata_art.h"
#include "tools/worldkit/autopal.h"
#include "tools/worldkit/mkquarvel.h"
#include "tools/worldkit/texconv.h"
#include "tools/worldkit/worldcommit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// --- the plan

struct Legend
{
    Kind kind;
    int slot;    // wall texture (solid, see-through)
    int floor;   // room: floor slot
    int ceiling; // room: ceiling slot
};

// A picture the plan gives for a texture slot.
struct SlotImage
{
    std::string file; // as resolved against the plan's folder
    texconv::Options opt;
    int line;
};

// What the plan's palette line asks for.
enum class PaletteFrom
{
    DEFAULT, // no palette line: the default world's
    AUTO,    // made for the world's pictures
    FILE     // the last 768 bytes of a file
};

struct Plan
{
    std::map<char, Legend> legend;
    std::array<std::string, N> rows; // rows[r] is table row r (row 0 = smallest y)
    std::array<int, N> rowLine{};    // the plan file's line of each row
    std::map<int, SlotImage> images; // texture slot -> picture
    std::string sectors;             // sector plan or MAP file, resolved; empty: none
    int sectorsLine = 0;
    int maxWalls = MAXWALLS; // the sectors line's max-walls
    PaletteFrom palette = PaletteFrom::DEFAULT;
    std::string paletteFile; // resolved
    int paletteLine = 0;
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

// --- messages

bool fail(const std::string& msg)
{
    pf_SayAs("tilecast-world", "%s", msg.c_str());
    return false;
}

int failed(const std::string& msg)
{
    fail(msg);
    return 1;
}

std::string at(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

// A word of the plan as an error message quotes it.
std::string shown(const std::string& word)
{
    return mkquarvel_Shown(word);
}

// The words a plan line may start with.
bool isPlanWord(const std::string& word)
{
    for (const char* w : {"solid", "see", "room", "texture", "palette", "sectors", "plan"})
    {
        if (word == w)
        {
            return true;
        }
    }
    return false;
}

// --- reading the plan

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
        return fail(at(file, lineNo) + "unexpected '" + shown(rest) + "'");
    }
    plan.legend[ch[0]] = e;
    return true;
}

// A file named in the plan: relative names are taken from the plan's folder.
std::string besidePlan(const std::string& planFile, const std::string& name)
{
    std::filesystem::path p(name);
    if (p.is_absolute())
    {
        return name;
    }
    return (std::filesystem::path(planFile).parent_path() / p).string();
}

// One file name: a word, or "a name with blanks" in double quotes. False
// when there is none; `unclosed` tells a quote that is never closed.
bool readName(std::istringstream& in, std::string& name, bool& unclosed)
{
    unclosed = false;
    in >> std::ws;
    if (in.peek() == '"')
    {
        in.get();
        // getline sets eof only when the line ends before the closing quote.
        if (!std::getline(in, name, '"') || in.eof())
        {
            unclosed = true;
            return false;
        }
        return !name.empty();
    }
    return static_cast<bool>(in >> name);
}

// A file name is taken apart (its folders, against the plan's folder) only
// once it is known to be no longer than a path can be: a name of millions
// of folders would cost far more memory than its bytes.
bool nameFits(const std::string& file, int lineNo, const std::string& name)
{
    constexpr std::size_t MAX_NAME = 4096;
    if (name.size() <= MAX_NAME)
    {
        return true;
    }
    return fail(at(file, lineNo) + "the file name '" + shown(name) + "' is " +
                std::to_string(name.size()) + " bytes long, longer than the " +
                std::to_string(MAX_NAME) + " a path may be");
}

std::string unclosedQuote(const std::string& file, int lineNo)
{
    return at(file, lineNo) + "a file name in quotes needs its closing '\"'";
}

bool nothingMore(const std::string& file, int lineNo, std::istringstream& in)
{
    std::string rest;
    if (in >> rest && rest[0] != ';')
    {
        return fail(at(file, lineNo) + "unexpected '" + shown(rest) + "'");
    }
    return true;
}

// texture SLOT FILE [none|ordered|fs] [crop|pad|pad:#RRGGBB|stretch]
bool parseTexture(const std::string& file, int lineNo, std::istringstream& in, Plan& plan)
{
    int slot = -1;
    std::string name;
    if (!(in >> slot) || slot < 0 || slot > mkdata::SPRITE_SLOT)
    {
        return fail(at(file, lineNo) + "texture needs a slot 0.." +
                    std::to_string(mkdata::SPRITE_SLOT) + " and a picture file");
    }
    bool unclosed = false;
    if (!readName(in, name, unclosed))
    {
        return fail(unclosed ? unclosedQuote(file, lineNo)
                             : at(file, lineNo) + "texture " + std::to_string(slot) +
                                   " needs a picture file");
    }
    if (!nameFits(file, lineNo, name))
    {
        return false;
    }
    if (plan.images.count(slot))
    {
        return fail(at(file, lineNo) + "slot " + std::to_string(slot) +
                    " already has a picture (line " + std::to_string(plan.images[slot].line) + ")");
    }
    // Transparent pixels are the key colour: holes in see-through walls and
    // around sprites.
    SlotImage img{besidePlan(file, name), {}, lineNo};
    img.opt.keyFromAlpha = true;
    bool dither = false, fit = false;
    for (int words = 0; words < 2; words++)
    {
        std::string mode;
        std::streampos back = in.tellg();
        if (!(in >> mode) || mode[0] == ';')
        {
            in.clear();
            in.seekg(back);
            break;
        }
        if (!dither && (mode == "none" || mode == "ordered" || mode == "fs"))
        {
            img.opt.dither = mode == "ordered" ? texconv::Dither::ORDERED
                             : mode == "fs"    ? texconv::Dither::FS
                                               : texconv::Dither::NONE;
            dither = true;
        }
        else if (!fit && mode.rfind("pad:", 0) == 0)
        {
            if (!texconv::ParseColour(mode.substr(4), img.opt.pad))
            {
                return fail(at(file, lineNo) + "pad:COLOUR takes a colour #RRGGBB, not '" +
                            shown(mode.substr(4)) + "'");
            }
            img.opt.fit = texconv::Fit::PAD;
            img.opt.hasPad = true;
            fit = true;
        }
        else if (!fit && texconv::ParseFit(mode, img.opt.fit))
        {
            fit = true;
        }
        else
        {
            // Most often the rest of a file name with blanks in it.
            return fail(
                at(file, lineNo) +
                "expected none, ordered or fs, or crop, pad, pad:#RRGGBB or stretch, not '" +
                shown(mode) + "' (a file name with blanks goes in double quotes)");
        }
    }
    if (!nothingMore(file, lineNo, in))
    {
        return false;
    }
    plan.images[slot] = img;
    return true;
}

// The whole of a file the plan needs. Only a regular file is read: a FIFO
// would hold the command up for ever. A plan is a few kilobytes and a MAP
// file under 80; a file far larger is none of them (a film named by mistake)
// and is not read whole.
bool slurp(const std::string& path, std::string& bytes, std::string& error)
{
    constexpr std::size_t MAX_BYTES = std::size_t{16} << 20;
    std::FILE* f = pf_OpenFile(path.c_str(), "rb");
    if (!f)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    {
        bytes.append(buf, n);
        if (bytes.size() > MAX_BYTES)
        {
            std::fclose(f);
            error = path + ": larger than 16 MiB, more than any plan or MAP file";
            return false;
        }
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok)
    {
        error = path + ": cannot read";
    }
    return ok;
}

// True when writing `bytes` to `target` would change a file the plan is made
// from (the plan itself, its sector plan, a picture): a plan kept in the
// world's folder under one of the world's names. The same bytes again (a MAP
// file copied onto itself) change nothing.
bool changesAnInput(const std::string& target, const std::vector<std::uint8_t>& bytes,
                    const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs)
    {
        if (pf_SameFile(input.c_str(), target.c_str()))
        {
            std::string now, error;
            return !slurp(input, now, error) || now.size() != bytes.size() ||
                   !std::equal(bytes.begin(), bytes.end(), now.begin(),
                               [](std::uint8_t b, char c)
                               { return b == static_cast<std::uint8_t>(c); });
        }
    }
    return false;
}

bool readPlan(const std::string& file, Plan& plan)
{
    std::string contents, error;
    if (!slurp(file, contents, error))
    {
        return fail(error);
    }
    // A UTF-8 byte order mark, which some editors put at the start of a text
    // file, is not part of the first line.
    if (contents.rfind("\xEF\xBB\xBF", 0) == 0)
    {
        contents.erase(0, 3);
    }
    std::istringstream in(contents);
    std::string line;
    int lineNo = 0;
    int gridLines = -1; // -1: before "plan"
    int planLine = 0;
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
                // A blank line, a remark or a line of the plan's own words
                // where a grid line should be: the grid is short of lines.
                std::istringstream words(line);
                std::string word;
                if (!(words >> word) || word[0] == ';' || isPlanWord(word))
                {
                    return fail(at(file, lineNo) + "the plan has " + std::to_string(gridLines) +
                                " grid lines after 'plan' (line " + std::to_string(planLine) +
                                ") and needs 64");
                }
                return fail(at(file, lineNo) + "a plan line must hold exactly 64 cells (found " +
                            std::to_string(line.find(';') == std::string::npos ? line.size()
                                                                               : line.find(';')) +
                            ")");
            }
            for (int c = 0; c < N; ++c)
            {
                if (!plan.legend.count(cells[c]))
                {
                    return fail(at(file, lineNo) + "cell (" + std::to_string(c) + ", " +
                                std::to_string(N - 1 - gridLines) + "), column " +
                                std::to_string(c) + ": '" + shown(std::string(1, cells[c])) +
                                "' is not in the legend");
                }
            }
            plan.rows[static_cast<std::size_t>(N - 1 - gridLines)] = cells;
            plan.rowLine[static_cast<std::size_t>(N - 1 - gridLines)] = lineNo;
            ++gridLines;
            continue;
        }
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == ';')
        {
            continue; // blank or remark
        }
        if (word == "texture")
        {
            if (!parseTexture(file, lineNo, words, plan))
            {
                return false;
            }
        }
        else if (word == "sectors")
        {
            std::string name;
            bool unclosed = false;
            if (!readName(words, name, unclosed))
            {
                return fail(unclosed
                                ? unclosedQuote(file, lineNo)
                                : at(file, lineNo) + "sectors needs a sector plan or MAP file");
            }
            if (!nameFits(file, lineNo, name))
            {
                return false;
            }
            if (!plan.sectors.empty())
            {
                return fail(at(file, lineNo) + "the plan already names its sectors (line " +
                            std::to_string(plan.sectorsLine) + ")");
            }
            // sectors FILE max-walls N: a map of more walls than the viewer
            // holds by default, for tilecast --max-walls N.
            std::string more;
            std::streampos back = words.tellg();
            if (words >> more && more == "max-walls")
            {
                std::string n;
                words >> n;
                if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != n.npos ||
                    std::stoi(n) < MAXWALLS || std::stoi(n) > QMAP_MAXWALLS)
                {
                    return fail(at(file, lineNo) + "max-walls takes a number from " +
                                std::to_string(MAXWALLS) + " to " + std::to_string(QMAP_MAXWALLS) +
                                ", not '" + shown(n) + "'");
                }
                plan.maxWalls = std::stoi(n);
            }
            else
            {
                words.clear();
                words.seekg(back);
            }
            if (!nothingMore(file, lineNo, words))
            {
                return false;
            }
            plan.sectors = besidePlan(file, name);
            plan.sectorsLine = lineNo;
        }
        else if (word == "palette")
        {
            std::string name;
            bool unclosed = false;
            if (!readName(words, name, unclosed))
            {
                return fail(unclosed ? unclosedQuote(file, lineNo)
                                     : at(file, lineNo) + "palette needs 'auto' or a palette file");
            }
            if (plan.paletteLine)
            {
                return fail(at(file, lineNo) + "the plan already names its palette (line " +
                            std::to_string(plan.paletteLine) + ")");
            }
            if (!nothingMore(file, lineNo, words))
            {
                return false;
            }
            plan.palette = name == "auto" ? PaletteFrom::AUTO : PaletteFrom::FILE;
            plan.paletteFile = name == "auto" ? "" : besidePlan(file, name);
            plan.paletteLine = lineNo;
        }
        else if (gridLines == N)
        {
            return fail(at(file, lineNo) + "only remarks, texture, palette and sectors lines may "
                                           "follow the 64 plan lines");
        }
        else if (word == "plan")
        {
            gridLines = 0;
            planLine = lineNo;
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
            return fail(at(file, lineNo) + "unknown word '" + shown(word) +
                        "' (expected solid, see, room, texture, palette, sectors or plan)");
        }
    }
    if (gridLines < 0)
    {
        return fail(file + ": the plan has no line 'plan' and its 64 grid lines");
    }
    if (gridLines < N)
    {
        return fail(file + ": the plan has " + std::to_string(gridLines) +
                    " grid lines after 'plan' (line " + std::to_string(planLine) +
                    ") and needs 64");
    }
    return true;
}

// --- checking the plan

const Legend& cell(const Plan& plan, int col, int row)
{
    return plan.legend.at(plan.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]);
}

std::string where(int col, int row)
{
    return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

bool checkPlan(const std::string& file, const Plan& plan)
{
    auto line = [&](int row) { return at(file, plan.rowLine[static_cast<std::size_t>(row)]); };
    for (int i = 0; i < N; ++i)
    {
        const int border[4][2] = {{i, 0}, {i, N - 1}, {0, i}, {N - 1, i}};
        for (const auto& b : border)
        {
            if (cell(plan, b[0], b[1]).kind != Kind::SOLID)
            {
                return fail(line(b[1]) + "the outer border must be solid all round: " +
                            where(b[0], b[1]) + " is not");
            }
        }
    }
    for (const Place& p : places)
    {
        if (cell(plan, p.col, p.row).kind != Kind::ROOM)
        {
            return fail(line(p.row) + where(p.col, p.row) + ", " + p.what +
                        ", must be an open room cell");
        }
    }
    return true;
}

// --- the grid tables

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

// --- the files

// The grid text format: "64 64", then one line per table row from row 63
// down to row 0, each from column 0 up, so the file reads like the map seen
// from above.
std::vector<std::uint8_t> gridBytes(const std::array<std::int16_t, N * N>& table)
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
    return std::vector<std::uint8_t>(text.begin(), text.end());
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
// --- --example

// The plan --example writes: one stone hall around the fixed places, a brick
// pillar right in front of the start, a timber room with a window, and
// remarks that say how to go on.
std::string examplePlan(const std::string& sectorsName)
{
    std::string t =
        "; A world for tilecast-world. Lines starting with ';' are remarks.\n"
        ";\n"
        "; Legend: a character, what it is, and its texture slots.\n"
        ";   solid C SLOT          a solid block; its four faces show slot 1..9\n"
        ";   see   C SLOT          a see-through wall: colour 15 of the texture is a hole\n"
        ";   room  C FLOOR CEILING an open cell with these floor and ceiling slots 0..9\n"
        "solid S 2   ; grey stone: the outer wall\n"
        "solid X 1   ; the pillar in front of you (slot 1, brick)\n"
        "solid W 3   ; wooden walls\n"
        "see   = 6   ; windows\n"
        "room  . 0 3 ; flagstone floor, timber ceiling\n"
        "room  , 3 2 ; floorboards, stone vault\n"
        ";\n"
        "; You start in cell (10, 56), the @ below (a room cell), facing down the page.\n"
        "; The sprites stand in cells (1, 62) (2, 62) (10, 58) (1, 2) (2, 2) (6, 16),\n"
        "; which must be room cells too, and the outer border must be solid.\n"
        ";\n"
        "; Your own pictures: 'texture SLOT FILE' (PNG, JPEG, BMP, GIF or TGA, the file\n"
        "; beside this plan); slots without one keep the default world's picture.\n"
        ";   texture 1 mywall.png\n"
        "; After the file may come 'crop' (the default: the largest centred square),\n"
        "; 'pad' (all of the picture, on the see-through colour; 'pad:#RRGGBB' on a\n"
        "; colour) or 'stretch', and dithering 'ordered' or 'fs'.\n"
        "; 'palette auto' makes the world's palette for its pictures (the default\n"
        "; world's palette is muted); 'palette FILE' takes the one at the end of FILE.\n"
        ";\n"
        "; The sector viewer's map (tilecast --data WORLD --task 4), a sector plan:\n"
        "sectors " +
        sectorsName +
        "\n"
        "room  @ 0 3 ; the start: a room like '.'\n"
        "plan\n";
    for (int row = N - 1; row >= 0; --row)
    {
        std::string line(N, '.');
        for (int col = 0; col < N; ++col)
        {
            bool border = row == 0 || row == N - 1 || col == 0 || col == N - 1;
            if (border)
            {
                line[static_cast<std::size_t>(col)] = 'S';
            }
            else if (row >= 30 && row <= 40 && col >= 30 && col <= 44 &&
                     (row == 30 || row == 40 || col == 30 || col == 44))
            {
                // A timber room with windows on its long sides and a door.
                bool window = (row == 30 || row == 40) && col >= 35 && col <= 39;
                bool door = col == 30 && row == 35;
                line[static_cast<std::size_t>(col)] = door ? '.' : window ? '=' : 'W';
            }
            else if (row > 30 && row < 40 && col > 30 && col < 44)
            {
                line[static_cast<std::size_t>(col)] = ',';
            }
        }
        if (row == 54)
        {
            line[10] = 'X';
        }
        if (row == 56)
        {
            line[10] = '@';
        }
        t += line + " ; " + std::to_string(row) + "\n";
    }
    return t;
}

// The sector plan --example writes beside the plan (the README shows the
// same one): two rooms joined by a doorway, seen through it at the start.
const char* const exampleSectors =
    "# A sector plan: the sector viewer's map (tilecast --task 4), compiled by\n"
    "# tilecast-world into QUARVEL.MAP. '#' starts a remark.\n"
    "#\n"
    "# x grows to the right, y up the page; at heading 0 the viewer looks along +y.\n"
    "# A sector is a convex room: 'sector NAME', then its corners, one per line,\n"
    "# counter-clockwise as seen from above. A corner line is 'X Y COLOUR': the\n"
    "# wall from this corner to the next has that colour (a palette index).\n"
    "# An edge that another sector runs the other way is a portal, a doorway\n"
    "# into it; its colour is not used.\n"
    "\n"
    "# Where the first frame is seen from: view X Y HEADING(0..2047) SECTOR(0 = first)\n"
    "view 0 256 0 0\n"
    "\n"
    "sector hall        # 1024 square, a doorway in its far wall\n"
    "  -512    0 43\n"
    "   512    0 75     # right wall\n"
    "   512 1024 43\n"
    "   256 1024 0      # the doorway, shared with 'garden'\n"
    "  -256 1024 43\n"
    "  -512 1024 77     # left wall\n"
    "\n"
    "sector garden      # a wider room beyond the doorway\n"
    "  -256 1024 92\n"
    "   256 1024 0      # the doorway, run the other way\n"
    "   768 1536 92\n"
    "   768 2560 46\n"
    "  -768 2560 92\n"
    "  -768 1536 92\n";

// `word` as a shell takes it whole, so that the command the last line
// suggests can be pasted as it stands: quoted when it holds anything but
// letters, digits and . _ / - +.
std::string shellWord(const std::string& word)
{
    bool plain = !word.empty();
    for (char c : word)
    {
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._/-+", c));
    }
    if (plain)
    {
        return word;
    }
    std::string q = "'";
    for (char c : word)
    {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Every name a world folder may hold: the six grids, the textures, the
// palette and the sector map.
std::vector<std::string> worldNames()
{
    std::vector<std::string> names(m_gridfiles, m_gridfiles + M_GRIDFILES);
    names.insert(names.end(), m_texturefiles, m_texturefiles + M_TEXTUREFILES);
    names.push_back(m_palettefile);
    names.push_back("QUARVEL.MAP");
    return names;
}

void tell(const std::string& line)
{
    pf_SayAs("tilecast-world", "%s", line.c_str());
}

// --- the command line

int usage(const std::string& what)
{
    return pf_UsageError("tilecast-world", "%s", what.c_str());
}

// What the command does, before its options.
const char* const helpHead =
    "Usage: tilecast-world [OPTION]... PLAN DIR\n"
    "  or:  tilecast-world --example PLAN\n"
    "Compiles the world plan PLAN into the folder DIR, which tilecast then\n"
    "walks (tilecast --data DIR): the six grid files, pal.pcx, the eleven\n"
    "textures (each slot the picture the plan names, converted as tilecast-pcx\n"
    "does, or the default world's) and QUARVEL.MAP when the plan has a\n"
    "'sectors' line. The palette is the default world's, or with 'palette auto'\n"
    "one made for the world's textures, or with 'palette FILE' the one at the\n"
    "end of FILE. Nothing is written into DIR unless the whole plan compiles;\n"
    "DIR is made if missing. Errors name the plan line and the cell.\n"
    "DIR is replaced whole, by a new folder made beside it that also gets the\n"
    "files of yours DIR holds; a second run into DIR waits for the first.\n"
    "The plan and sector plan formats: tilecast-world(5).\n"
    "\n"
    "Options:\n";

enum Opt
{
    EXAMPLE,
    PALETTE,
    RAW
};

const pf_Option options[] = {
    PF_HELP_ROW,
    PF_VERSION_ROW,
    {"--example", nullptr, nullptr,
     "write a small plan to start from into PLAN, and its sector plan beside it as PLAN's name "
     "with -sectors.txt (both new files)",
     EXAMPLE},
    {"--palette", nullptr, "auto",
     "a palette made for the world's textures, in place of the plan's palette line; --palette "
     "FILE the palette at the end of FILE",
     PALETTE},
    {"--raw", nullptr, "RAWDIR",
     "also write each texture's 4096 indices as NAME.idx and the palette's 768 bytes as pal.rgb "
     "into RAWDIR",
     RAW},
};

// What the command line asks for.
struct Command
{
    std::string planFile, outDir, rawDir, paletteArg;
    bool example = false;
};

int takeOption(Command& c, int id, const std::string& v)
{
    switch (id)
    {
    case RAW:
        c.rawDir = v;
        break;
    case PALETTE:
        c.paletteArg = v;
        if (v.empty())
        {
            return usage("--palette needs 'auto' or a file name, not an empty one");
        }
        break;
    case EXAMPLE:
        c.example = true;
        break;
    }
    return PF_GO_ON;
}

int takeWord(Command& c, const std::string& w)
{
    if (c.planFile.empty())
    {
        c.planFile = w;
    }
    else if (c.outDir.empty() && !c.example)
    {
        c.outDir = w;
    }
    else
    {
        return usage("too many arguments: " + w);
    }
    return PF_GO_ON;
}

// --- the example plan

int writeExample(const std::string& planFile)
{
    std::string error;
    if (planFile.empty())
    {
        return usage("--example needs the plan file to write");
    }
    // Plans are what a user edits by hand: never written over. The
    // sector plan goes beside the plan, named after it.
    const std::filesystem::path planPath(planFile);
    const std::string sectorsName = planPath.stem().string() + "-sectors.txt";
    const std::string sectorsFile = (planPath.parent_path() / sectorsName).string();
    for (const std::string& f : {planFile, sectorsFile})
    {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(f, ec)))
        {
            return failed(f + ": already exists; the example goes only into a new file");
        }
    }
    const std::string text = examplePlan(
        shellWord(sectorsName) == sectorsName ? sectorsName : "\"" + sectorsName + "\"");
    const std::string sectors = exampleSectors;
    if (!texconv::WriteFileAtomic(sectorsFile,
                                  std::vector<std::uint8_t>(sectors.begin(), sectors.end()), error))
    {
        return failed(error);
    }
    if (!texconv::WriteFileAtomic(planFile, std::vector<std::uint8_t>(text.begin(), text.end()),
                                  error))
    {
        std::remove(sectorsFile.c_str());
        return failed(error);
    }
    std::printf("tilecast-world: wrote the example plan %s and its sector plan %s\n",
                planFile.c_str(), sectorsFile.c_str());
    return pf_FinishOutput("tilecast-world");
}
// --- the world's steps, each returning PF_GO_ON or the exit status

// The six grid files of the plan.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> gridFiles(const Plan& plan)
{
    Tables t = build(plan);
    // In the program's order of the grid files: up, down, right, left, floor, ceiling.
    const std::array<std::int16_t, N * N>* grids[M_GRIDFILES] = {&t.u, &t.d,     &t.r,
                                                                 &t.l, &t.floor, &t.ceiling};
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (int i = 0; i < M_GRIDFILES; i++)
    {
        files.push_back({m_gridfiles[i], gridBytes(*grids[i])});
    }
    return files;
}

// The textures and the palette they are in, as the plan (or --palette) says,
// with the notes to tell once the world is written.
int makeTextures(Plan& plan, const std::string& planFile, const std::string& paletteArg,
                 std::vector<mkdata::TextureFile>& textures, texconv::Palette& convPal,
                 std::vector<std::string>& notes)
{
    std::string error;
    // The command line's --palette stands for the plan's palette line.
    if (!paletteArg.empty())
    {
        plan.palette = paletteArg == "auto" ? PaletteFrom::AUTO : PaletteFrom::FILE;
        plan.paletteFile = paletteArg == "auto" ? "" : paletteArg;
        plan.paletteLine = 0;
    }
    const std::string palAt = plan.paletteLine ? at(planFile, plan.paletteLine) : "";
    const texconv::Palette defaultPal = texconv::DefaultPalette();
    convPal = defaultPal;
    if (plan.palette == PaletteFrom::FILE &&
        !texconv::ReadPalette(plan.paletteFile, convPal, error))
    {
        return failed(palAt + error);
    }
    if (plan.palette == PaletteFrom::DEFAULT && !paletteIsRamps(convPal.block))
    {
        return 1;
    }
    textures = mkdata::MakeTextures();
    if (plan.palette == PaletteFrom::FILE)
    {
        // Taken as it is, but a ramp that does not brighten shade by shade
        // is worth a word: the distance shading steps down every ramp.
        for (std::size_t r = 0, told = 0; r < 16 && !told; r++)
        {
            for (std::size_t s = 1; s < 16 && !told; s++)
            {
                if (convPal.lab[r * 16 + s][0] <= convPal.lab[r * 16 + s - 1][0])
                {
                    notes.push_back(palAt + plan.paletteFile + ": ramp " + std::to_string(r) +
                                    " does not brighten at shade " + std::to_string(s) +
                                    ", so the distance shading will not darken it evenly");
                    told = 1;
                }
            }
        }
    }
    // Every picture at 64x64 first, for a palette made from them all.
    std::map<int, texconv::Pixels> pixels;
    for (const auto& [slot, img] : plan.images)
    {
        std::string note;
        if (!texconv::ImageToPixels(img.file, img.opt, pixels[slot], note, error))
        {
            return failed(at(planFile, img.line) + error);
        }
        if (!note.empty())
        {
            notes.push_back(at(planFile, img.line) + note);
        }
    }
    if (plan.palette == PaletteFrom::AUTO)
    {
        std::vector<autopal::Sample> samples;
        for (const mkdata::TextureFile& tex : textures)
        {
            auto px = pixels.find(tex.slot);
            if (px == pixels.end())
            {
                autopal::AddTexture(tex.image, defaultPal, samples);
            }
            else
            {
                autopal::AddPixels(px->second, plan.images[tex.slot].opt.keyFromAlpha, samples);
            }
        }
        autopal::Fit fit{};
        convPal = texconv::PaletteOf(autopal::Build(samples, fit));
        char line[160];
        std::snprintf(line, sizeof line,
                      "%spalette auto: made for the 11 textures, mean CIELAB distance %.1f at "
                      "full light, %.1f over the 16 light levels",
                      palAt.c_str(), fit.full, fit.shaded);
        notes.push_back(line);
    }
    for (mkdata::TextureFile& tex : textures)
    {
        auto px = pixels.find(tex.slot);
        if (px != pixels.end())
        {
            texconv::PixelsToTexture(px->second, convPal, plan.images[tex.slot].opt, tex.image);
        }
        else if (plan.palette != PaletteFrom::DEFAULT)
        {
            // A default picture in another palette: its colours matched into
            // it, its holes kept.
            texconv::Pixels shown(tex.image.size());
            for (std::size_t i = 0; i < shown.size(); i++)
            {
                const auto& c = defaultPal.lin[tex.image[i]];
                shown[i] = {c[0], c[1], c[2], tex.image[i] == TEXTURE_KEY ? 0.0 : 1.0};
            }
            texconv::Options opt;
            opt.keyFromAlpha = true;
            texconv::PixelsToTexture(shown, convPal, opt, tex.image);
        }
    }
    textures.push_back({m_palettefile, -1, mkdata::MakeSwatch()});
    return PF_GO_ON;
}

// QUARVEL.MAP, when the plan has a sectors line: a MAP file as it is, or the
// sector plan compiled.
int addSectorMap(const Plan& plan, const std::string& planFile,
                 std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files,
                 std::string& summary, int& walls)
{
    std::string error;
    if (!plan.sectors.empty())
    {
        std::vector<std::uint8_t> map;
        // A version-7 MAP file is taken as it is, anything else as a sector plan.
        std::string bytes;
        if (!slurp(plan.sectors, bytes, error))
        {
            return failed(at(planFile, plan.sectorsLine) + error);
        }
        if (bytes.compare(0, 4, std::string("\x07\0\0\0", 4)) == 0)
        {
            // Checked by the viewer's own loader, holding as many walls as
            // the plan says, so that a map it would refuse is refused here.
            q_maxwalls = static_cast<std::int16_t>(plan.maxWalls);
            if (!q_LoadMap(plan.sectors.c_str()))
            {
                std::string why = q_LoadError();
                if (why.find(" walls, more than the ") != std::string::npos)
                {
                    why += " by default; with 'max-walls 8192' after the file name up to 8192, "
                           "for tilecast --max-walls 8192";
                }
                return failed(at(planFile, plan.sectorsLine) + why);
            }
            map.assign(bytes.begin(), bytes.end());
            walls = numwalls;
        }
        else if (!mkquarvel_Compile(plan.sectors, map, summary, error, plan.maxWalls, &walls))
        {
            // Most of the compiler's errors name their file and line already.
            bool named = error.rfind(plan.sectors + ":", 0) == 0;
            return failed(at(planFile, plan.sectorsLine) + (named ? "" : plan.sectors + ": ") +
                          error);
        }
        files.push_back({"QUARVEL.MAP", map});
    }

    return PF_GO_ON;
}

int checkTargets(const Plan& plan, const std::string& planFile, const std::string& outDir,
                 const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files)
{
    std::string error;
    // Every file is checked before any is written: none may take the place
    // of a folder or device, nor change a file the world is made from.
    std::vector<std::string> inputs = {planFile};
    if (!plan.sectors.empty())
    {
        inputs.push_back(plan.sectors);
    }
    if (plan.palette == PaletteFrom::FILE)
    {
        inputs.push_back(plan.paletteFile);
    }
    for (const auto& img : plan.images)
    {
        inputs.push_back(img.second.file);
    }
    for (const auto& f : files)
    {
        const std::string target = outDir + "/" + f.first;
        if (!texconv::CheckTarget(target, error))
        {
            return failed(error);
        }
        if (changesAnInput(target, f.second, inputs))
        {
            return failed(target + ": is a file the plan is made from; write the world to "
                                   "another folder");
        }
    }
    return PF_GO_ON;
}

// --raw: each texture's indices and the palette's bytes, for other tools.
int writeRaw(const std::string& rawDir, const std::vector<mkdata::TextureFile>& textures,
             const mkdata::Palette& pal)
{
    std::string error;
    std::error_code ec;
    if (!rawDir.empty())
    {
        std::filesystem::create_directories(rawDir, ec);
        for (const mkdata::TextureFile& tex : textures)
        {
            std::string base = tex.name.substr(0, tex.name.find('.'));
            if (!texconv::WriteFileAtomic(
                    rawDir + "/" + base + ".idx",
                    std::vector<std::uint8_t>(tex.image.begin(), tex.image.end()), error))
            {
                return failed(error);
            }
        }
        if (!texconv::WriteFileAtomic(rawDir + "/pal.rgb",
                                      std::vector<std::uint8_t>(pal.begin(), pal.end()), error))
        {
            return failed(error);
        }
    }
    return PF_GO_ON;
}
} // namespace

int main(int argc, char** argv)
{
    Command cmd;
    const pf_OptionParser parser{
        "tilecast-world",
        TILECAST_VERSION,
        options,
        [] { return helpHead + pf_OptionTableHelp(options, 22, 76); },
        [&](int id, const std::string& v) { return takeOption(cmd, id, v); },
        [&](const std::string& w) { return takeWord(cmd, w); },
    };
    int status = pf_ParseOptions(parser, argc, argv);
    if (status != PF_GO_ON)
    {
        return status;
    }
    if (cmd.example)
    {
        return writeExample(cmd.planFile);
    }
    const std::string &planFile = cmd.planFile, &outDir = cmd.outDir, &rawDir = cmd.rawDir,
                      &paletteArg = cmd.paletteArg;
    std::string error;
    if (planFile.empty() || outDir.empty())
    {
        return usage("needs a plan and a folder");
    }

    // Everything is made in memory first; the folder is touched only after.
    Plan plan;
    if (!readPlan(planFile, plan) || !checkPlan(planFile, plan))
    {
        return 1;
    }
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = gridFiles(plan);

    texconv::Palette convPal;
    std::vector<mkdata::TextureFile> textures;
    std::vector<std::string> notes; // told once the world is written, so a failure is one line
    if ((status = makeTextures(plan, planFile, paletteArg, textures, convPal, notes)) != PF_GO_ON)
    {
        return status;
    }
    const mkdata::Palette& pal = convPal.block;
    for (const mkdata::TextureFile& tex : textures)
    {
        files.push_back(
            {tex.name, mkdata::EncodePcx(tex.image.data(), TEXTURE_SIDE, TEXTURE_SIDE, pal)});
    }

    std::string summary;
    int walls = 0; // the sector map's
    if ((status = addSectorMap(plan, planFile, files, summary, walls)) != PF_GO_ON ||
        (status = checkTargets(plan, planFile, outDir, files)) != PF_GO_ON)
    {
        return status;
    }
    if (!worldcommit::Commit(outDir, files, worldNames(), tell, error))
    {
        return failed(error);
    }

    if (!rawDir.empty() && (status = writeRaw(rawDir, textures, pal)) != PF_GO_ON)
    {
        return status;
    }
    for (const std::string& n : notes)
    {
        pf_SayAs("tilecast-world", "%s", n.c_str());
    }
    const std::string compiled = summary.empty() ? "" : " (QUARVEL.MAP: " + summary + ")";
    // A sector map of more walls than the viewer holds by default needs the
    // option that makes room.
    const std::string room =
        walls > MAXWALLS ? " --max-walls " + std::to_string(plan.maxWalls) : "";
    std::printf("tilecast-world: wrote %zu files into %s%s; walk it with: tilecast --data %s%s\n",
                files.size(), outDir.c_str(), compiled.c_str(), shellWord(outDir).c_str(),
                room.c_str());
    return pf_FinishOutput("tilecast-world");
}
