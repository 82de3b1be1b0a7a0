// Golden frames: fixed key scripts through all four tasks, and fixed walks of
// the views' drawing functions, each reduced to one FNV-1a hash over every
// frame's pixels and palette. Any change to a drawn pixel shows here; a speed
// change must leave every row of these tables as it is.
// After a deliberate change of the pictures, run with TC_GOLDEN_PRINT=1 to
// get the new rows printed.

#include "tc_files.h"
#include "tc_fixture.h"
#include "tc_table.h"
#include "tc_world.h"

#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "host/pf_keyscript.h"
#include "mapview/db_map.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "render/re_txmap.h"
#include "sectorview/quarvel.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr std::uint64_t FNV_BASIS = 14695981039346656037ull;
constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

void fnv(std::uint64_t& h, const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; i++)
    {
        h = (h ^ p[i]) * FNV_PRIME;
    }
}

bool printing()
{
    return std::getenv("TC_GOLDEN_PRINT") != nullptr;
}

// Every setting a key can change, back to its value at program start, so that
// each row starts from the same state whatever ran before it.
void resetstate()
{
    gl_ResetSettings();
    m_firsttask = 1;
    q_ResetGuard();
    r_InitSprite();
}

struct World
{
    World()
    {
        pf_headless_Open();
        pf_SetMode(PF_MODE_13H);
        ok = tc_LoadWorld(TC_DATA_DIR);
    }
    bool ok;
};

const World& world()
{
    static World w;
    return w;
}

// --- key scripts through the tasks

struct ScriptCase
{
    const char* name;
    int task;
    const char* dir; // "" the default data set; "kensig" a folder with kensig.map
    const char* keys;
    std::size_t frames;
    std::uint64_t hash;
};

TC_PRINT_BY_NAME(ScriptCase)

// The sector viewer's rows run in a scratch folder of their own (rows may
// run in parallel processes) holding the palette and kensig.map as the
// viewer's QUARVEL.MAP; the others in the default data set.
struct CaseDir
{
    std::optional<tc_Scratch> scratch;
    fs::path dir;
    explicit CaseDir(const std::string& which)
    {
        if (which.empty())
        {
            dir = TC_DATA_DIR;
            return;
        }
        scratch.emplace("golden_" + which);
        dir = scratch->path();
        fs::copy_file(fs::path(TC_DATA_DIR) / m_palettefile, dir / m_palettefile);
        fs::copy_file(tc_Fixture("kensig.map"), dir / q_mapfile);
    }
};

const ScriptCase scripts[] = {
    {"fp_still", 1, "", "", 1, 0x55cd0023739ff057ull},
    {"fp_turn15", 1, "", "{left*24}", 25, 0xcf5b3d98e11a20a5ull},
    {"fp_walk", 1, "", "{up*40}{left*3}{up*30}{right*9}{up*60}{down*20}", 163,
     0x586b46f787bbef98ull},
    {"fp_toggles", 1, "", "{left*2}f{left}w{left}s{left}fws{right*3}FWS", 18,
     0x51ebb4964ab6c60full},
    {"fp_light", 1, "", "LLL{left*2}kkkkkkkkkkkkkkkkkkkk{left*2}lllKKKKK{right*3}", 39,
     0x66500f6096f5eceaull},
    {"fp_farwalk", 1, "", "{down*100}{left*6}{up*200}{right*3}{up*150}", 460,
     0xeddcb4726d36a215ull},
    {"map_still", 2, "", "", 1, 0x2653df01ed548e54ull},
    {"map_zoom", 2, "", "+++---------------{up*5}{left*3}", 27, 0xf6c8359f70cc8716ull},
    {"map_modes", 2, "", "GggGgggf{left*4}{up*4}f++{right*3}", 23, 0x78eff334f99e19ecull},
    {"map_fromfp", 1, "", "{up*20}2{left*2}+1{left}", 27, 0xf7af95fa70179cbaull},
    {"sprite_task", 3, "", "{up*3}1{left*4}{up*10}", 19, 0xed7588f7a95c5708ull},
    {"sector_turn", 4, "", "{4*69}", 70, 0xff029c319c380581ull},
    {"sector_walk", 4, "", "88886666888844448888{2*6}{6*10}8888", 41, 0xcdcefefb420ae5dfull},
    {"kensig_turn", 4, "kensig", "{4*69}", 70, 0x4bb73dd4f6c4343dull},
    {"kensig_walk", 4, "kensig", "8888{6*6}8888{4*20}88", 37, 0x85ec1d3ce820c5d7ull},
};

class GoldenScript : public testing::TestWithParam<ScriptCase>
{
};

TEST_P(GoldenScript, FramesUnchanged)
{
    const ScriptCase& c = GetParam();
    ASSERT_TRUE(world().ok);
    std::vector<int> keys;
    std::string error;
    ASSERT_TRUE(pf_ParseKeyScript(c.keys, keys, error)) << error;

    fs::path back = fs::current_path();
    const CaseDir dir(c.dir);
    fs::current_path(dir.dir);
    resetstate();
    m_firsttask = static_cast<std::int16_t>(c.task);
    pf_headless_Open();
    pf_headless_KeepFrames(true);
    pf_headless_QueueKeys(keys);
    testing::internal::CaptureStdout();
    m_Interface();
    testing::internal::GetCapturedStdout();
    fs::current_path(back);

    std::uint64_t h = FNV_BASIS;
    const auto& frames = pf_headless_Frames();
    for (const pf_Frame& f : frames)
    {
        fnv(h, f.pixels.data(), f.pixels.size());
        fnv(h, f.dac.data(), f.dac.size());
    }
    const std::size_t n = frames.size();
    pf_headless_ClearFrames();
    pf_headless_KeepFrames(false);
    resetstate();
    v_InitScreenBuffer();
    if (printing())
    {
        std::printf("    {\"%s\", ..., %zu, 0x%016llxull},\n", c.name, n,
                    static_cast<unsigned long long>(h));
        return;
    }
    EXPECT_EQ(n, c.frames) << c.name;
    EXPECT_EQ(h, c.hash) << c.name << std::hex << " got 0x" << h;
}

INSTANTIATE_TEST_SUITE_P(Tasks, GoldenScript, testing::ValuesIn(scripts), tc_ByName<ScriptCase>);

// --- the drawing functions over fixed walks (the benchmarks' frames)

enum class View
{
    FirstPerson, // floor and ceiling (or a clear) then the composition
    Floor,       // the floor and ceiling pass alone
    Map,         // map frame at the window around the player
};

struct WalkCase
{
    const char* name;
    View view;
    std::int16_t x, y;
    int steps;   // frames of one full turn
    int flags;   // bit 0 floor, 1 walls, 2 sprites
    int ambient; // adj_ambientlight
    int falloff; // adj_lightfactordist
    int zoom;    // map: steps in (+) or out (-)
    std::uint64_t hash;
};

TC_PRINT_BY_NAME(WalkCase)

std::uint64_t walk(const WalkCase& c)
{
    resetstate();
    adj_drawceilfloor = (c.flags & 1) ? 1 : 0;
    adj_drawwall = (c.flags & 2) ? 1 : 0;
    adj_drawsprite = (c.flags & 4) ? 1 : 0;
    adj_ambientlight = static_cast<std::int16_t>(c.ambient);
    adj_lightfactordist = static_cast<std::int16_t>(c.falloff);
    v_InitScreenBuffer();
    std::uint64_t h = FNV_BASIS;
    for (int i = 0; i < c.steps; i++)
    {
        auto angle = static_cast<std::int16_t>((i * 7680) / c.steps);
        switch (c.view)
        {
        case View::FirstPerson:
            if (adj_drawceilfloor)
            {
                re_txmap_floortest(c.x, c.y, angle);
            }
            else
            {
                v_ClearScreen();
            }
            r_rcast(c.x, c.y, angle);
            break;
        case View::Floor:
            re_txmap_floortest(c.x, c.y, angle);
            break;
        case View::Map:
            tc_MapWindow(c.x, c.y, c.zoom);
            adj_mapgridmode = (c.flags & 1) ? 1 : 0;
            adj_mapcellfillmode = (c.flags & 2) ? 1 : 0;
            adj_mapwallfillmode = (c.flags & 4) ? 1 : 0;
            d_DrawEaglesView(xmap, ymap, cxmap, cymap);
            d_DrawPlayerEaglesView(c.x, c.y, angle);
            break;
        }
        fnv(h, Address, 64000);
    }
    resetstate();
    return h;
}

const WalkCase walks[] = {
    {"start_all", View::FirstPerson, 672, 3616, 360, 7, 0, 4, 0, 0x97e8ee87a9b0d3dcull},
    {"start_nofloor", View::FirstPerson, 672, 3616, 360, 6, 0, 4, 0, 0xc25375ddc980d08dull},
    {"start_nowalls", View::FirstPerson, 672, 3616, 90, 5, 0, 4, 0, 0x02e75e1533eedcedull},
    {"start_nosprites", View::FirstPerson, 672, 3616, 90, 3, 0, 4, 0, 0xf4b62dd06ac0692aull},
    {"start_dark", View::FirstPerson, 672, 3616, 90, 7, 5, 25, 0, 0x9b1454785bb474e2ull},
    {"start_bright", View::FirstPerson, 672, 3616, 90, 7, 0, 0, 0, 0x968763723c264116ull},
    {"courtyard", View::FirstPerson, 544, 2080, 90, 7, 0, 4, 0, 0x4ae1c0ff30d3eaf7ull},
    {"poolcage", View::FirstPerson, 2080, 608, 90, 7, 0, 4, 0, 0x15b5ef7e37f9e9f9ull},
    {"machines", View::FirstPerson, 2912, 3296, 90, 7, 0, 4, 0, 0x70af8e2a66a51a52ull},
    {"library", View::FirstPerson, 1632, 3488, 90, 7, 0, 4, 0, 0x20c7773f8cda74a5ull},
    {"guardcage", View::FirstPerson, 224, 3872, 90, 7, 0, 4, 0, 0x6353bd75ed00018eull},
    {"gridline", View::FirstPerson, 640, 3584, 90, 7, 0, 4, 0, 0xce9d721a4e00e6baull},
    {"outside", View::FirstPerson, -500, -700, 45, 7, 0, 4, 0, 0x6d609fee8efa51ceull},
    {"floor_start", View::Floor, 672, 3616, 90, 7, 0, 4, 0, 0xbe3ca282c171690full},
    {"floor_far", View::Floor, 4000, 100, 45, 7, 3, 9, 0, 0xfe032640e54eca4dull},
    {"map_start", View::Map, 672, 3616, 36, 6, 0, 4, 0, 0x3387444ee2fa3f72ull},
    {"map_in3", View::Map, 672, 3616, 36, 6, 0, 4, 3, 0x526468d6a276f19eull},
    {"map_out10", View::Map, 672, 3616, 36, 6, 0, 4, -10, 0xfc9e2ec6f2ff7ca8ull},
    {"map_grid", View::Map, 1500, 2000, 36, 5, 0, 4, 1, 0x5d3f69928a95774dull},
};

class GoldenWalk : public testing::TestWithParam<WalkCase>
{
};

TEST_P(GoldenWalk, FramesUnchanged)
{
    const WalkCase& c = GetParam();
    ASSERT_TRUE(world().ok);
    std::uint64_t h = walk(c);
    if (printing())
    {
        std::printf("    {\"%s\", ..., 0x%016llxull},\n", c.name,
                    static_cast<unsigned long long>(h));
        return;
    }
    EXPECT_EQ(h, c.hash) << c.name << std::hex << " got 0x" << h;
}

INSTANTIATE_TEST_SUITE_P(Views, GoldenWalk, testing::ValuesIn(walks), tc_ByName<WalkCase>);
} // namespace
