// Frame census of the sector viewer: every frame a real map can show, and
// what each one costs the caster (walls walked, columns and pixels of solid
// walls drawn, sector visits, nesting). The positions are those reachable
// from the map's start by walking: every point of the 64-unit lattice
// through the start (the viewer's step) over the map's extent and 2048 units
// around it, at every heading of the 30-unit turn from the start's. The
// largest figures are what the caster's frame budget must sit well above.
//   frame_census [--hash] [MAP...]   default: our QUARVEL.MAP and the real fixtures
// --hash adds one hash of all the pictures of each map: a change to the
// caster that must not change a picture must leave it as it was.
// Each warning of deep nesting is answered with a key other than ESC, so the
// frames after it are drawn as well. The figures go to standard error; the
// warnings themselves to standard output.

#include "tc_fixture.h"

#include "app/gl_var.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "sectorview/quarvel.h"
#include "video/vd_video.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool answer(int& code)
{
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

void census(const std::string& path)
{
    if (!q_LoadMap(path.c_str()))
    {
        std::fprintf(stderr, "%s: not viewed: %s", path.c_str(), q_LoadError());
        return;
    }
    const std::int32_t sx = Posx, sy = Posy;
    const int sang = q_Heading();
    std::int32_t x0 = sx, x1 = sx, y0 = sy, y1 = sy;
    for (int w = 0; w < numwalls; w++)
    {
        x0 = std::min(x0, wall[w].x);
        x1 = std::max(x1, wall[w].x);
        y0 = std::min(y0, wall[w].y);
        y1 = std::max(y1, wall[w].y);
    }
    constexpr std::int32_t margin = 2048, step = 64;
    Worst walls, columns, pixels, sectors, nest, slow;
    long frames = 0;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const std::int32_t ix0 = -((sx - (x0 - margin)) / step), ix1 = (x1 + margin - sx) / step;
    const std::int32_t iy0 = -((sy - (y0 - margin)) / step), iy1 = (y1 + margin - sy) / step;
    for (std::int32_t i = ix0; i <= ix1; i++)
    {
        for (std::int32_t j = iy0; j <= iy1; j++)
        {
            for (int t = 0; t < 69; t++)
            {
                const std::int32_t x = sx + i * step, y = sy + j * step;
                const int ang = (sang + 30 * t) % 2048;
                Posx = x;
                Posy = y;
                q_SetHeading(static_cast<std::int16_t>(ang));
                q_ResetGuard();
                q_census = {};
                const auto t0 = std::chrono::steady_clock::now();
                q_DrawFrame();
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - t0)
                                    .count();
                frames++;
                if (hashing)
                {
                    hash = fold(hash);
                }
                note(walls, q_census.walls, x, y, ang);
                note(columns, q_census.columns, x, y, ang);
                note(pixels, q_census.pixels, x, y, ang);
                note(sectors, q_census.sectors, x, y, ang);
                note(nest, q_DeepestNesting(), x, y, ang);
                note(slow, static_cast<long>(ns), x, y, ang);
            }
        }
    }
    std::fprintf(stderr, "%s: %ld frames (%d sectors, %d walls)\n", path.c_str(), frames,
                 numsectors, numwalls);
    if (hashing)
    {
        std::fprintf(stderr, "  pictures hash    %016llx\n", static_cast<unsigned long long>(hash));
    }
    const struct
    {
        const char* what;
        const Worst& w;
    } rows[] = {{"walls walked", walls},    {"columns drawn", columns}, {"pixels drawn", pixels},
                {"sector visits", sectors}, {"deepest nesting", nest},  {"slowest (ns)", slow}};
    for (const auto& r : rows)
    {
        std::fprintf(stderr, "  %-16s %10ld  at (%d, %d) heading %d\n", r.what, r.w.value, r.w.x,
                     r.w.y, r.w.ang);
    }
}
} // namespace

int main(int argc, char** argv)
{
    pf_headless_Open();
    pf_headless_StreamKeys(answer);
    pf_SetMode(PF_MODE_13H);
    v_InitScreenBuffer();
    std::vector<std::string> maps;
    for (int k = 1; k < argc; k++)
    {
        if (std::string(argv[k]) == "--hash")
        {
            hashing = true;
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
    return 0;
}
