// Instruction-count driver: renders a fixed sequence of frames of one view,
// for bench/icount to run under callgrind. Only the frames themselves are
// counted: callgrind collects inside frames() alone (--toggle-collect), after
// the world is loaded and one frame has been drawn to warm up.
//   icount_driver VIEW [N]   N frames (default 360, the 1 degree full turn)
//   icount_driver list       the views
// HEADING=D in the environment draws frame D (D degrees into the turn) N times;
// WALLS=W gives the crafted sector maps W walls per sector instead of 32767.
// It prints the view, the frame count and, for the sector viewer, the sector
// visits and walls walked per frame.

#include "bench_frames.h"
#include "tc_sectormaps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
using namespace tcb;

struct ViewDef
{
    const char* name;
    const char* what;
    bool (*setup)();
    void (*frame)(long i);
};

bool none()
{
    return true;
}

bool allon()
{
    adj_drawceilfloor = adj_drawwall = adj_drawsprite = 1;
    return true;
}

bool nofloor()
{
    allon();
    adj_drawceilfloor = 0;
    return true;
}

bool sectordefault()
{
    return loadsector(std::string(TC_DATA_DIR) + "/QUARVEL.MAP");
}

bool sectorkensig()
{
    return loadsector(tc_Fixture("kensig.map").string());
}

// The costliest frames a map can make (tests/support/tc_sectormaps.h), each drawn
// from its own start; the frame budget bounds them.
bool crafted(const tc_SectorMap& m)
{
    if (!tc_LoadSectorMap(m))
    {
        std::fprintf(stderr, "%s\n", q_LoadError());
        return false;
    }
    sectorstart = q_Heading();
    return true;
}

// The wall count of the crafted maps: 32767 unless WALLS says otherwise.
int craftedwalls()
{
    const char* w = std::getenv("WALLS");
    return w ? static_cast<int>(std::strtol(w, nullptr, 10)) : 32767;
}

// The laps of the ring and the nested rooms: `standard` unless LAPS says.
int laps(int standard)
{
    const char* l = std::getenv("LAPS");
    return l ? static_cast<int>(std::strtol(l, nullptr, 10)) : standard;
}

bool portalmaze()
{
    // Sectors full of portals into each other, found by the fuzzer.
    return loadsector(std::string(TC_SOURCE_DIR) +
                      "/tests/fuzz/corpus/fuzz_quarvel/regress-cast2-portal-explosion.map");
}

// The portal maze nests past the warning level: answer its warnings with a
// key other than ESC, as a user going on with the frame would, and with ESC
// after 4096 of them in one frame (each key read starts a new stretch of the
// budget, so the maze's frame would go on for as long as keys come).
long answered = 0;
bool answer(int& code)
{
    code = ++answered <= 4096 ? 'x' : PF_KEY_ESC;
    return true;
}

const ViewDef views[] = {
    {"fp_start", "first person, everything on, start position", allon,
     [](long) { firstperson(START_ANGLE); }},
    {"fp_turn", "first person, everything on, full turn", allon,
     [](long i) { firstperson(turn(i)); }},
    {"fp_turn_passes", "first person, everything on, full turn, as two whole passes", allon,
     [](long i) { firstpersonpasses(turn(i)); }},
    {"fp_turn_nofloor", "first person, floor and ceiling off, full turn", nofloor,
     [](long i) { firstperson(turn(i)); }},
    {"floor", "floor and ceiling pass alone, full turn", none,
     [](long i) { re_txmap_floortest(START_X, START_Y, turn(i)); }},
    {"caster", "ray caster alone, full turn", none,
     [](long i) { r_rcast_maptype1(START_X, START_Y, turn(i)); }},
    {"composition", "walls and sprites composed (no floor), full turn", allon,
     [](long i) { r_rcast(START_X, START_Y, turn(i)); }},
    {"map_start", "map view at the start window",
     []
     {
         mapwindow(0);
         return true;
     },
     [](long) { mapframe(); }},
    {"map_in3", "map view zoomed in 3 steps",
     []
     {
         mapwindow(3);
         return true;
     },
     [](long) { mapframe(); }},
    {"map_out10", "map view zoomed out 10 steps",
     []
     {
         mapwindow(-10);
         return true;
     },
     [](long) { mapframe(); }},
    {"sector_default", "sector viewer, QUARVEL.MAP, full turn", sectordefault, sectorframe},
    {"sector_kensig", "sector viewer, kensig.map, its own start", sectorkensig,
     [](long) { sectorframe(0); }},
    {"sector_kensig_turn", "sector viewer, kensig.map, full turn", sectorkensig, sectorframe},
    {"sector_loop2", "sector viewer, 32767 walls on a loop of 2, screen-filling",
     [] { return crafted(tc_OverlongLoop(2, craftedwalls())); }, [](long) { sectorframe(0); }},
    {"sector_loop3", "sector viewer, 32767 walls on a loop of 3, screen-filling",
     [] { return crafted(tc_OverlongLoop(3, craftedwalls())); }, [](long) { sectorframe(0); }},
    {"sector_loop4", "sector viewer, 32767 walls on a loop of 4, screen-filling",
     [] { return crafted(tc_OverlongLoop(4, craftedwalls())); }, [](long) { sectorframe(0); }},
    {"sector_portalrow", "sector viewer, 19 sectors in a row, 32767 walls each",
     [] { return crafted(tc_PortalRow(19, craftedwalls())); }, [](long) { sectorframe(0); }},
    {"sector_portalmaze", "sector viewer, the fuzzer's maze of portals", portalmaze,
     [](long) { sectorframe(0); }},
    {"sector_portalloop", "sector viewer, 20 sectors on one line, 32767 walls each, no wall drawn",
     [] { return crafted(tc_PortalLoop(20, craftedwalls())); }, [](long) { sectorframe(0); }},
    {"sector_hidden", "sector viewer, 32767 walls behind the viewer",
     [] { return crafted(tc_HiddenLoop(craftedwalls())); }, [](long) { sectorframe(0); }},
    {"sector_ring", "sector viewer, a ring of 16 portals 20 deep, LAPS laps (default 256)",
     [] { return crafted(tc_PortalRing(16, laps(256))); }, [](long) { sectorframe(0); }},
    {"sector_nested", "sector viewer, rooms inside rooms 20 deep, LAPS laps (default 1024)",
     [] { return crafted(tc_NestedRooms(20, laps(1024))); }, [](long) { sectorframe(0); }},
#ifdef TC_HAVE_WINDOW
    {"convert", "frame to window colours (pf_sdl_Convert)",
     []
     {
         allon();
         firstperson(START_ANGLE);
         return true;
     },
     [](long) { convertframe(); }},
#endif
};

// The counted part. Kept out of line so callgrind can toggle on it.
// With `fixed` >= 0 every frame is frame `fixed` of the sequence (one heading).
[[gnu::noinline]] void frames(const ViewDef& v, long n, long fixed)
{
    for (long i = 0; i < n; i++)
    {
        // Each frame answers its own warnings, with the nesting guard as
        // after a frame that ended without an ESC.
        answered = 0;
        q_ResetGuard();
        v.frame(fixed >= 0 ? fixed : i);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "list") == 0)
    {
        for (const ViewDef& v : views)
        {
            std::printf("%-20s %s\n", v.name, v.what);
        }
        return argc < 2 ? 2 : 0;
    }
    long n = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 360;
    for (const ViewDef& v : views)
    {
        if (std::strcmp(argv[1], v.name) != 0)
        {
            continue;
        }
        if (!setup() || !v.setup())
        {
            return 1;
        }
        pf_headless_StreamKeys(answer);
        // What the frames print (the warnings of deep nesting) is not ours.
        std::fflush(stdout);
        const int report = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            ::dup2(null, STDOUT_FILENO);
        }
        // A frame outside the count: first-use tables and cold pages.
        v.frame(0);
        q_census = {};
        const char* heading = std::getenv("HEADING");
        frames(v, n, heading ? std::strtol(heading, nullptr, 10) : -1);
        std::fflush(stdout);
        if (report >= 0)
        {
            ::dup2(report, STDOUT_FILENO);
        }
        std::printf("view %s frames %ld", v.name, n);
        if (q_census.sectors > 0 && n > 0)
        {
            const double k = static_cast<double>(n);
            std::printf(
                " sectors/frame %.2f walls/frame %.2f columns/frame %.2f clips/frame %.2f "
                "portals/frame %.2f pixels/frame %.2f warnings/frame %.2f units/frame %.2f "
                "stretch %ld",
                static_cast<double>(q_census.sectors) / k, static_cast<double>(q_census.walls) / k,
                static_cast<double>(q_census.columns) / k, static_cast<double>(q_census.clips) / k,
                static_cast<double>(q_census.portals) / k, static_cast<double>(q_census.pixels) / k,
                static_cast<double>(q_census.warnings) / k, static_cast<double>(q_census.units) / k,
                q_census.stretchmax);
        }
        std::printf("\n");
        return 0;
    }
    std::fprintf(stderr, "icount_driver: no view %s (try: icount_driver list)\n", argv[1]);
    return 2;
}
