// Frame census of the sector viewer: every frame a real map can show, and
// what each one costs the caster (walls walked, columns and pixels of solid
// walls drawn, sector visits, nesting). The positions are those reachable
// from the map's start by walking: every point of the 64-unit lattice
// through the start (the viewer's step) over the map's extent and 2048 units
// around it, at every heading of the 30-unit turn from the start's. The
// largest figures are what the caster's frame budget must sit well above.
//   frame_census [--hash] [MAP...]   default: our QUARVEL.MAP and the real fixtures
//   frame_census --at X Y HEADING MAP   one frame (for callgrind: --toggle-collect='q_DrawFrame*')
//   frame_census --crafted [SHAPE...]   the costliest maps, every wall count 1..32767
//   frame_census --digest FILE [MAP...]   also one line per position into FILE
//   frame_census --slice K N ...   only every Nth column of the lattice, from the Kth
//   frame_census --headings X Y MAP   every heading at one position, one line each
//   frame_census --check [--out FILE] [--list] [--slice K N] [MAP|oneroom...]   frames against
//   exact rays frame_census --compare BEFORE AFTER   two --check record files, frame by frame
// --hash adds one hash of all the pictures of each map: a change to the
// caster that must not change a picture must leave it as it was.
// The figures are given for every frame and again for the frames that end
// by themselves, before the budget is spent: those are the real pictures.
// --digest writes, for every lattice position of every map, the line
// "MAP X Y HASH ENDED WALLS COLUMNS WARNINGS USED": a hash of the pictures
// of its headings, how many of them end by themselves, and the most walls
// walked, columns drawn, warnings and budget units used by any of those.
// Two builds' digests side by side name the positions whose pictures differ
// (a few MB for all the maps); --headings then gives each frame's own hash
// and cost there ("HEADING HASH WALLS COLUMNS USED NESTING WARNINGS").
// --slice splits a long census (kensig.map: two million frames) over
// several processes.
// --crafted draws the start frame of each map of tests/support/tc_sectormaps.h
// (SHAPE loop2, loop3, loop4: one sector going round a loop of 2, 3 or 4
// walls; row19: 19 sectors through portals) at every wall count, and gives
// the largest figures against the frame's budget.
// --check draws every frame from inside the start sector at every heading,
// each wall its own colour, and judges it against an exact ray cast
// (tests/support/tc_raycheck.h): black frames, columns missing a wall the ray meets,
// half-heights more than 4 rows off; --out keeps one record a frame (hash
// and verdict), which --compare sets against another build's; --list names
// each wrong frame on standard output.
// --records writes a record a frame (its picture's hash, whether it ended by
// itself, its key reads); --unlimited draws without a budget, and --same
// checks that every frame that ends by itself there (a frame that walks
// 2^22 walls, or --cap N, does not) draws the same picture and reads the
// same keys with the viewer's budget.
// Each warning of deep nesting is answered with a key other than ESC, so the
// frames after it are drawn as well. The figures go to standard error; the
// warnings themselves to standard output.

#include "tc_fixture.h"
#include "tc_raycheck.h"
#include "tc_sectormaps.h"
#include "tools/worldkit/mkquarvel.h"

#include "app/gl_var.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "sectorview/quarvel.h"
#include "video/vd_video.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Warnings answered (key reads) since the count was set to zero.
long warnings = 0;

bool answer(int& code)
{
    warnings++;
    code = 'x';
    return true;
}

struct Worst
{
    long value = -1;
    std::int32_t x = 0, y = 0;
    int ang = 0;
};

void note(Worst& w, long v, std::int32_t x, std::int32_t y, int ang)
{
    if (v > w.value)
    {
        w = Worst{v, x, y, ang};
    }
}

bool hashing = false;
bool listbad = false;
std::FILE* records = nullptr;
std::FILE* digest = nullptr;
int slice = 0, slices = 1;

// FNV-1a over the picture's 64-bit words, folded into the running hash.
std::uint64_t fold(std::uint64_t h)
{
    const auto* words = reinterpret_cast<const std::uint64_t*>(Address);
    for (int k = 0; k < 64000 / 8; k++)
    {
        h = (h ^ words[k]) * 0x100000001b3ull;
    }
    return h;
}

// One frame drawn and measured.
struct Frame
{
    q_Census c;
    int nest;
    long warnings;
    long ns;
    bool stopped; // on the budget or the census's cap: it does not end by itself
};

Frame drawone()
{
    q_ResetGuard();
    q_census = {};
    warnings = 0;
    const auto t0 = std::chrono::steady_clock::now();
    q_DrawFrame();
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    return Frame{q_census, q_DeepestNesting(), warnings, static_cast<long>(ns), q_FrameStopped()};
}

// The frame seen from (x, y) at heading `ang`.
Frame drawat(std::int32_t x, std::int32_t y, int ang)
{
    Posx = x;
    Posy = y;
    q_SetHeading(static_cast<std::int16_t>(ang));
    return drawone();
}

// The counts --crafted draws each shape at: 1..64, each power of two and its
// neighbours, and the most it takes.
std::vector<int> craftedcounts(int most)
{
    std::vector<int> n;
    for (int k = 1; k <= std::min(64, most); k++)
    {
        n.push_back(k);
    }
    for (int p = 128; p <= most; p *= 2)
    {
        for (int k : {p - 1, p, p + 1})
        {
            if (k <= most)
            {
                n.push_back(k);
            }
        }
    }
    if (n.back() != most)
    {
        n.push_back(most);
    }
    return n;
}

int crafted(const tc_Shape& shape)
{
    Worst walls, columns, pixels, used, stretch, warned, slow;
    for (int n : craftedcounts(shape.most))
    {
        if (!tc_LoadSectorMap(shape.make(n)))
        {
            std::fprintf(stderr, "%s at %d: not viewed: %s\n", shape.name, n, q_LoadError());
            return 1;
        }
        const Frame f = drawone();
        note(walls, f.c.walls, n, 0, 0);
        note(columns, f.c.columns, n, 0, 0);
        note(pixels, f.c.pixels, n, 0, 0);
        note(used, f.c.units, n, 0, 0);
        note(stretch, f.c.stretchmax, n, 0, 0);
        note(warned, f.warnings, n, 0, 0);
        note(slow, f.ns, n, 0, 0);
    }
    std::fprintf(stderr, "%s: counts 1..%d (a stretch's budget %d units)\n", shape.name, shape.most,
                 Q_STRETCHWORK);
    const struct
    {
        const char* what;
        const Worst& w;
    } rows[] = {{"walls walked", walls}, {"columns drawn", columns},   {"pixels drawn", pixels},
                {"units in all", used},  {"longest stretch", stretch}, {"warnings", warned},
                {"slowest (ns)", slow}};
    for (const auto& r : rows)
    {
        std::fprintf(stderr, "  %-16s %10ld  at %d\n", r.what, r.w.value, r.w.x);
    }
    return stretch.value <= Q_STRETCHWORK ? 0 : 1;
}

// The maps --check and --compare take by default: the one-room plan of the
// tests (compiled here), our QUARVEL.MAP and the real maps the viewer holds.
std::vector<std::string> checkmaps()
{
    return {"oneroom", std::string(TC_DATA_DIR) + "/QUARVEL.MAP", tc_Fixture("test.map").string(),
            tc_Fixture("sdksample.map").string(), tc_Fixture("kensig.map").string()};
}

// Loads a map by path, or "oneroom": the tests' plan of one room.
bool loadnamed(const std::string& name)
{
    if (name != "oneroom")
    {
        return q_LoadMap(name.c_str());
    }
    std::vector<std::uint8_t> bytes;
    std::string summary, error;
    return mkquarvel_Compile(tc_Fixture("oneroom.txt").string(), bytes, summary, error) &&
           tc_LoadMapBytes(bytes);
}

// The box round the map's walls, widened from what it holds (the start).
void wallbounds(std::int32_t& x0, std::int32_t& x1, std::int32_t& y0, std::int32_t& y1)
{
    for (int w = 0; w < numwalls; w++)
    {
        x0 = std::min(x0, wall[w].x);
        x1 = std::max(x1, wall[w].x);
        y0 = std::min(y0, wall[w].y);
        y1 = std::max(y1, wall[w].y);
    }
}

// One record a frame of --check: the picture's hash and whether the exact
// ray cast finds it wrong (bit 0: black or 3 columns missing or off; bit 1:
// a column missing at all).
struct CheckRecord
{
    std::uint64_t hash;
    std::uint8_t flags;
};

// Every frame seen from inside the start sector (each point of the 64-unit
// lattice through the start at least 16 units from its walls) at every
// heading 0..2048, with every wall its own colour, judged against an exact
// ray cast; one record a frame into `out` when given.
int check(const std::string& path, std::FILE* out)
{
    if (!loadnamed(path))
    {
        std::fprintf(stderr, "%s: not viewed: %s\n", path.c_str(), q_LoadError());
        return 1;
    }
    tc_ColourEveryWall();
    const std::int32_t sx = Posx, sy = Posy;
    std::int32_t x0 = sx, x1 = sx, y0 = sy, y1 = sy;
    wallbounds(x0, x1, y0, y1);
    constexpr std::int32_t step = 64;
    const int ss = q_StartSector();
    long frames = 0, bad = 0, missing = 0, black = 0, positions = 0;
    long nearquarter = 0, badnearquarter = 0;
    for (std::int32_t i = -((sx - x0) / step) + slice; sx + i * step <= x1; i += slices)
    {
        for (std::int32_t j = -((sy - y0) / step); sy + j * step <= y1; j++)
        {
            const std::int32_t x = sx + i * step, y = sy + j * step;
            if (!tc_InsideStart(ss, x, y, 16.0))
            {
                continue;
            }
            positions++;
            for (int ang = 0; ang <= Q_TURN; ang++)
            {
                drawat(x, y, ang);
                const tc_RayCheck r = tc_CheckFrame(ss);
                frames++;
                const bool quarter = ang % 512 >= 500;
                nearquarter += quarter;
                CheckRecord rec{
                    fold(0xcbf29ce484222325ull),
                    static_cast<std::uint8_t>((r.bad() ? 1 : 0) | (r.missing > 0 ? 2 : 0))};
                if (listbad && r.bad())
                {
                    std::printf("%s %d %d %d: %d of %d columns missing, %d off%s\n", path.c_str(),
                                x, y, ang, r.missing, r.judged, r.off, r.black ? ", black" : "");
                }
                bad += r.bad();
                badnearquarter += quarter && r.bad();
                missing += r.missing > 0;
                black += r.black;
                if (out)
                {
                    std::fwrite(&rec.hash, sizeof rec.hash, 1, out);
                    std::fwrite(&rec.flags, 1, 1, out);
                }
            }
        }
    }
    std::fprintf(stderr,
                 "%s: %ld frames (%ld positions inside the start sector, headings 0..2048)\n"
                 "  bad (black, or 3 columns missing or off)  %ld\n"
                 "  with a column missing                     %ld\n"
                 "  black                                     %ld\n"
                 "  bad at headings 500..511 of each quarter  %ld of %ld\n",
                 path.c_str(), frames, positions, bad, missing, black, badnearquarter, nearquarter);
    return 0;
}

// Opens the two record files of a comparison, or says they cannot be read
// and leaves neither open.
bool openboth(const char* first, const char* second, std::FILE*& a, std::FILE*& b)
{
    a = std::fopen(first, "rb");
    b = std::fopen(second, "rb");
    if (a && b)
    {
        return true;
    }
    for (std::FILE* f : {a, b})
    {
        if (f)
        {
            std::fclose(f);
        }
    }
    std::fprintf(stderr, "cannot read %s or %s\n", first, second);
    return false;
}

// Two --records files of the same census, the first drawn with --unlimited:
// every frame that ends by itself there must draw the same picture and read
// the same keys in the second.
int same(const char* unlimited, const char* bounded)
{
    std::FILE *a = nullptr, *b = nullptr;
    if (!openboth(unlimited, bounded, a, b))
    {
        return 1;
    }
    long frames = 0, ended = 0, differ = 0, endedb = 0;
    std::uint64_t ha = 0, hb = 0;
    std::uint8_t ea = 0, eb = 0;
    std::int32_t ka = 0, kb = 0;
    while (std::fread(&ha, 8, 1, a) == 1 && std::fread(&ea, 1, 1, a) == 1 &&
           std::fread(&ka, 4, 1, a) == 1 && std::fread(&hb, 8, 1, b) == 1 &&
           std::fread(&eb, 1, 1, b) == 1 && std::fread(&kb, 4, 1, b) == 1)
    {
        frames++;
        endedb += eb;
        if (ea)
        {
            ended++;
            differ += ha != hb || ka != kb || !eb;
        }
    }
    std::fclose(a);
    std::fclose(b);
    std::printf("%ld frames; %ld end by themselves without a budget, %ld with it; of those "
                "%ld differ in picture or key reads\n",
                frames, ended, endedb, differ);
    return differ == 0 ? 0 : 1;
}

// Two --check record files of the same maps, frame by frame.
int compare(const char* before, const char* after)
{
    std::FILE *a = nullptr, *b = nullptr;
    if (!openboth(before, after, a, b))
    {
        return 1;
    }
    long frames = 0, changed = 0, badbefore = 0, badafter = 0, mended = 0, broken = 0;
    long missbefore = 0, missafter = 0;
    CheckRecord ra{}, rb{};
    while (std::fread(&ra.hash, 8, 1, a) == 1 && std::fread(&ra.flags, 1, 1, a) == 1 &&
           std::fread(&rb.hash, 8, 1, b) == 1 && std::fread(&rb.flags, 1, 1, b) == 1)
    {
        frames++;
        changed += ra.hash != rb.hash;
        badbefore += ra.flags & 1;
        badafter += rb.flags & 1;
        missbefore += (ra.flags >> 1) & 1;
        missafter += (rb.flags >> 1) & 1;
        mended += (ra.flags & 1) && !(rb.flags & 1);
        broken += !(ra.flags & 1) && (rb.flags & 1);
    }
    std::fclose(a);
    std::fclose(b);
    std::printf("%ld frames, %ld changed\n"
                "bad before %ld, after %ld: %ld made right, %ld made bad\n"
                "with a column missing before %ld, after %ld\n",
                frames, changed, badbefore, badafter, mended, broken, missbefore, missafter);
    return 0;
}

void census(const std::string& path)
{
    if (!q_LoadMap(path.c_str()))
    {
        std::fprintf(stderr, "%s: not viewed: %s\n", path.c_str(), q_LoadError());
        return;
    }
    const std::int32_t sx = Posx, sy = Posy;
    const int sang = q_Heading();
    std::int32_t x0 = sx, x1 = sx, y0 = sy, y1 = sy;
    wallbounds(x0, x1, y0, y1);
    constexpr std::int32_t margin = 2048, step = 64;
    // Every frame, and the frames that end by themselves.
    struct Table
    {
        Worst walls, columns, pixels, used, stretch, sectors, nest, warned, slow;
        long frames = 0;
        void add(const Frame& f, std::int32_t x, std::int32_t y, int ang)
        {
            frames++;
            note(walls, f.c.walls, x, y, ang);
            note(columns, f.c.columns, x, y, ang);
            note(pixels, f.c.pixels, x, y, ang);
            note(used, f.c.units, x, y, ang);
            note(stretch, f.c.stretchmax, x, y, ang);
            note(sectors, f.c.sectors, x, y, ang);
            note(nest, f.nest, x, y, ang);
            note(warned, f.warnings, x, y, ang);
            note(slow, f.ns, x, y, ang);
        }
    } every, own;
    long frames = 0;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const std::int32_t ix0 = -((sx - (x0 - margin)) / step), ix1 = (x1 + margin - sx) / step;
    const std::int32_t iy0 = -((sy - (y0 - margin)) / step), iy1 = (y1 + margin - sy) / step;
    for (std::int32_t i = ix0 + slice; i <= ix1; i += slices)
    {
        for (std::int32_t j = iy0; j <= iy1; j++)
        {
            const std::int32_t x = sx + i * step, y = sy + j * step;
            std::uint64_t here = 0xcbf29ce484222325ull;
            long ended = 0, herewalls = 0, herecolumns = 0, herewarned = 0, hereused = 0;
            for (int t = 0; t < 69; t++)
            {
                const int ang = (sang + 30 * t) % 2048;
                const Frame f = drawat(x, y, ang);
                frames++;
                if (hashing)
                {
                    hash = fold(hash);
                }
                every.add(f, x, y, ang);
                if (records)
                {
                    // The picture, whether the frame ended by itself, its key reads.
                    const std::uint64_t h = fold(0xcbf29ce484222325ull);
                    const std::uint8_t byself = f.stopped ? 0 : 1;
                    const auto keys = static_cast<std::int32_t>(f.warnings);
                    std::fwrite(&h, sizeof h, 1, records);
                    std::fwrite(&byself, 1, 1, records);
                    std::fwrite(&keys, sizeof keys, 1, records);
                }
                const bool byitself = !f.stopped;
                if (byitself)
                {
                    own.add(f, x, y, ang);
                }
                if (digest)
                {
                    here = fold(here);
                    if (byitself)
                    {
                        ended++;
                        herewalls = std::max(herewalls, f.c.walls);
                        herecolumns = std::max(herecolumns, f.c.columns);
                        herewarned = std::max(herewarned, f.warnings);
                        hereused = std::max(hereused, f.c.units);
                    }
                }
            }
            if (digest)
            {
                std::fprintf(digest, "%s %d %d %016llx %ld %ld %ld %ld %ld\n", path.c_str(), x, y,
                             static_cast<unsigned long long>(here), ended, herewalls, herecolumns,
                             herewarned, hereused);
            }
        }
    }
    std::fprintf(stderr, "%s: %ld frames (%d sectors, %d walls)\n", path.c_str(), frames,
                 numsectors, numwalls);
    if (hashing)
    {
        std::fprintf(stderr, "  pictures hash    %016llx\n", static_cast<unsigned long long>(hash));
    }
    for (const Table* t : {&every, &own})
    {
        std::fprintf(
            stderr, t == &every ? "  every frame:\n" : "  the %ld frames that end by themselves:\n",
            own.frames);
        const struct
        {
            const char* what;
            const Worst& w;
        } rows[] = {{"walls walked", t->walls},      {"columns drawn", t->columns},
                    {"pixels drawn", t->pixels},     {"units in all", t->used},
                    {"longest stretch", t->stretch}, {"sector visits", t->sectors},
                    {"deepest nesting", t->nest},    {"warnings", t->warned},
                    {"slowest (ns)", t->slow}};
        for (const auto& r : rows)
        {
            std::fprintf(stderr, "    %-16s %10ld  at (%d, %d) heading %d\n", r.what, r.w.value,
                         r.w.x, r.w.y, r.w.ang);
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    pf_headless_Open();
    pf_headless_StreamKeys(answer);
    pf_SetMode(PF_MODE_13H);
    v_InitScreenBuffer();
    // A frame that walks 2^22 walls in all (--cap N: N) does not end by
    // itself: the census stops it there (the viewer would go on at each key
    // read).
    long cap = 1L << 22;
    for (int k = 1; k + 1 < argc; k++)
    {
        if (std::string(argv[k]) == "--cap")
        {
            cap = std::max(1L, std::atol(argv[k + 1]));
        }
    }
    q_SetBudget(Q_STRETCHWORK, cap);
    if (argc == 6 && std::string(argv[1]) == "--at")
    {
        if (!q_LoadMap(argv[5]))
        {
            std::fprintf(stderr, "%s: not viewed: %s\n", argv[5], q_LoadError());
            return 1;
        }
        Posx = static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10));
        Posy = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
        q_SetHeading(static_cast<std::int16_t>(std::strtol(argv[4], nullptr, 10)));
        const Frame f = drawone();
        std::fprintf(stderr,
                     "%s at (%d, %d) heading %d: %ld walls, %ld columns, %ld pixels, %ld warnings, "
                     "%ld units, at most %ld of a stretch's %d%s\n",
                     argv[5], Posx, Posy, q_Heading(), f.c.walls, f.c.columns, f.c.pixels,
                     f.warnings, f.c.units, f.c.stretchmax, Q_STRETCHWORK,
                     f.stopped ? " (stopped)" : "");
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--headings")
    {
        if (!q_LoadMap(argv[4]))
        {
            std::fprintf(stderr, "%s: not viewed: %s\n", argv[4], q_LoadError());
            return 1;
        }
        const int sang = q_Heading();
        const auto x = static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10));
        const auto y = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
        for (int t = 0; t < 69; t++)
        {
            const int ang = (sang + 30 * t) % 2048;
            const Frame f = drawat(x, y, ang);
            std::fprintf(stderr, "%d %016llx %ld %ld %ld %d %ld\n", ang,
                         static_cast<unsigned long long>(fold(0xcbf29ce484222325ull)), f.c.walls,
                         f.c.columns, f.c.units, f.nest, f.warnings);
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--compare")
    {
        return compare(argv[2], argv[3]);
    }
    if (argc == 5 && std::string(argv[1]) == "--write")
    {
        for (const tc_Shape& shape : tc_Shapes())
        {
            if (shape.name == std::string(argv[2]))
            {
                const std::vector<std::uint8_t> b =
                    shape.make(static_cast<int>(std::strtol(argv[3], nullptr, 10))).bytes();
                std::FILE* f = std::fopen(argv[4], "wb");
                const bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
                return f && std::fclose(f) == 0 && ok ? 0 : 1;
            }
        }
        std::fprintf(stderr, "no shape %s\n", argv[2]);
        return 2;
    }
    if (argc == 4 && std::string(argv[1]) == "--same")
    {
        return same(argv[2], argv[3]);
    }
    if (argc >= 2 && std::string(argv[1]) == "--check")
    {
        std::FILE* out = nullptr;
        std::vector<std::string> maps;
        for (int k = 2; k < argc; k++)
        {
            if (std::string(argv[k]) == "--out" && k + 1 < argc)
            {
                out = std::fopen(argv[++k], "wb");
                if (!out)
                {
                    std::perror(argv[k]);
                    return 1;
                }
            }
            else if (std::string(argv[k]) == "--slice" && k + 2 < argc)
            {
                slice = std::atoi(argv[++k]);
                slices = std::max(1, std::atoi(argv[++k]));
            }
            else if (std::string(argv[k]) == "--list")
            {
                listbad = true;
            }
            else
            {
                maps.push_back(argv[k]);
            }
        }
        if (maps.empty())
        {
            maps = checkmaps();
        }
        int status = 0;
        for (const std::string& m : maps)
        {
            status |= check(m, out);
        }
        if (out)
        {
            std::fclose(out);
        }
        return status;
    }
    if (argc >= 2 && std::string(argv[1]) == "--crafted")
    {
        const std::vector<std::string> names(argv + 2, argv + argc);
        int status = 0;
        for (const tc_Shape& shape : tc_Shapes())
        {
            if (names.empty() || std::find(names.begin(), names.end(), shape.name) != names.end())
            {
                status |= crafted(shape);
            }
        }
        return status;
    }
    std::vector<std::string> maps;
    for (int k = 1; k < argc; k++)
    {
        if (std::string(argv[k]) == "--hash")
        {
            hashing = true;
        }
        else if (std::string(argv[k]) == "--slice" && k + 2 < argc)
        {
            slice = std::atoi(argv[++k]);
            slices = std::max(1, std::atoi(argv[++k]));
        }
        else if (std::string(argv[k]) == "--unlimited")
        {
            q_SetBudget(std::numeric_limits<std::int32_t>::max(), cap);
        }
        else if (std::string(argv[k]) == "--cap" && k + 1 < argc)
        {
            k++; // taken above
        }
        else if (std::string(argv[k]) == "--records" && k + 1 < argc)
        {
            records = std::fopen(argv[++k], "wb");
            if (!records)
            {
                std::perror(argv[k]);
                return 1;
            }
        }
        else if (std::string(argv[k]) == "--digest" && k + 1 < argc)
        {
            digest = std::fopen(argv[++k], "w");
            if (!digest)
            {
                std::perror(argv[k]);
                return 1;
            }
        }
        else
        {
            maps.push_back(argv[k]);
        }
    }
    if (maps.empty())
    {
        maps.push_back(std::string(TC_DATA_DIR) + "/QUARVEL.MAP");
        for (const char* f : {"test.map", "sdksample.map", "kensig.map", "nukeland.map",
                              "ascboard.map", "nsnoal.map"})
        {
            maps.push_back(tc_Fixture(f).string());
        }
    }
    for (const std::string& m : maps)
    {
        census(m);
    }
    if (digest)
    {
        std::fclose(digest);
    }
    if (records)
    {
        std::fclose(records);
    }
    return 0;
}
