// The sector viewer with room for more walls (tilecast --max-walls N): the
// real maps of more than 1024 walls load and draw within the frame's budget
// once it is given, are refused as ever without it, and the option takes only
// 1024..8192.

#include "tc_files.h"
#include "tc_fixture.h"

#include "app/gl_var.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "sectorview/mapfile.h"
#include "sectorview/quarvel.h"
#include "video/vd_video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct BigMap
{
    const char* file;
    int walls;
    bool shows; // walls facing the viewer in a turn at its start
};
// From ascboard.map's start every wall the walk reaches faces away, until a
// deep nesting's warning empties the rest of the turn.
const BigMap bigMaps[] = {
    {"nukeland.map", 1213, true}, {"ascboard.map", 1600, false}, {"nsnoal.map", 7092, true}};

// q_maxwalls for the length of a test, put back after.
class MaxWalls
{
  public:
    explicit MaxWalls(int n)
    {
        q_maxwalls = static_cast<std::int16_t>(n);
    }
    ~MaxWalls()
    {
        q_maxwalls = MAXWALLS;
    }
};

bool anycolour(int lo, int hi)
{
    for (int i = 0; i < 64000; i++)
    {
        if (Address[i] >= lo && Address[i] <= hi)
        {
            return true;
        }
    }
    return false;
}

const std::string tilecast = std::string(TC_BINARY_DIR) + "/tilecast";
} // namespace

TEST(MaxWalls, BigRealMapsLoadAndDrawAFullTurnAndAWalkWithinTheBudget)
{
    MaxWalls room(QMAP_MAXWALLS);
    std::vector<int> keys(69, '4');   // a full turn
    keys.insert(keys.end(), 30, '8'); // a walk ahead
    keys.insert(keys.end(), 20, '6');
    keys.insert(keys.end(), 30, '2'); // and back
    for (const BigMap& m : bigMaps)
    {
        SCOPED_TRACE(m.file);
        const tc_Scratch dir("tc_maxwalls");
        fs::copy_file(tc_Fixture(m.file), dir.path() / "QUARVEL.MAP");
        const fs::path here = fs::current_path();
        fs::current_path(dir.path());
        q_ResetGuard();
        pf_headless_Open();
        pf_headless_KeepFrames(true);
        pf_headless_QueueKeys(keys);
        testing::internal::CaptureStdout();
        const int status = quarvel_main();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::size_t frames = pf_headless_Frames().size();
        pf_headless_ClearFrames();
        fs::current_path(here);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.substr(0, out.find('\n') + 1),
                  "Duzedide.Map tem " + std::to_string(numsectors) + " sectors e " +
                      std::to_string(m.walls) + " walls\n");
        EXPECT_EQ(numwalls, m.walls);
        EXPECT_GT(frames, keys.size());
        EXPECT_EQ(pf_GetMode(), 0x03);

        // Each stretch between key reads of a full turn from the start stays
        // within the budget, and with colours given (most walls of real maps
        // have pal 0, black on black) the turn shows walls.
        // From the file's own start, inside the start sector (the viewer's
        // fixed start adjustment can leave it, as in ascboard.map).
        ASSERT_TRUE(q_LoadMap(tc_Fixture(m.file).c_str()));
        Posx += QMAP_STARTBACKX;
        Posy += QMAP_STARTBACKY;
        for (int w = 0; w < numwalls; w++)
        {
            wall[w].pal = static_cast<std::uint8_t>(10 + w % 5);
        }
        int seen = 0;
        for (int k = 0; k < 69; k++)
        {
            q_SetHeading(static_cast<std::int16_t>(k * 30));
            q_census = {};
            q_DrawFrame();
            EXPECT_LE(q_census.stretchmax, Q_STRETCHWORK) << "heading " << k * 30;
            seen += anycolour(10, 14);
        }
        EXPECT_EQ(seen > 0, m.shows);
    }
}

TEST(MaxWalls, TheLimitIsWhatTheOptionSays)
{
    // One wall more than the limit is refused with the limit named; the
    // limit itself loads.
    const BigMap& m = bigMaps[1];
    const std::string path = tc_Fixture(m.file).string();
    struct Case
    {
        int limit;
        bool loads;
    } cases[] = {{MAXWALLS, false}, {m.walls - 1, false}, {m.walls, true}, {QMAP_MAXWALLS, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        MaxWalls room(c.limit);
        EXPECT_EQ(q_LoadMap(path.c_str()), c.loads);
        if (!c.loads)
        {
            EXPECT_EQ(std::string(q_LoadError()),
                      path + ": " + std::to_string(m.walls) + " walls, more than the " +
                          std::to_string(c.limit) + " this viewer holds");
        }
    }
}

TEST(MaxWalls, TheProgramTakesTheOption)
{
    if (!fs::exists(tilecast))
    {
        GTEST_SKIP() << "tilecast is not built";
    }
    // The default world with the big map in it.
    const tc_Scratch dir("tc_maxwalls");
    fs::copy(TC_DATA_DIR, dir.path());
    fs::copy_file(tc_Fixture("nsnoal.map"), dir.path() / "QUARVEL.MAP",
                  fs::copy_options::overwrite_existing);
    auto run = [&](const std::string& args)
    {
        const int status = tc_Run("cd '" + dir.path().string() + "' && '" + tilecast +
                                  "' --headless --task 4 " + args + " >out.txt 2>err.txt");
        return std::make_pair(status, tc_ReadText(dir.path() / "out.txt") +
                                          tc_ReadText(dir.path() / "err.txt"));
    };
    // Without the option: refused as ever.
    auto [refused, why] = run("--keys '{esc}'");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(why, "r_SliceInit().\ntilecast: QUARVEL.MAP: 7092 walls, more than the 1024 this "
                   "viewer holds\n");
    auto [status, said] = run("--max-walls 8192 --keys '{4*69}{8*30}{esc}'");
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find(" e 7092 walls\n"), std::string::npos) << said;
    for (const char* bad : {"1023", "8193", "0", "many", ""})
    {
        SCOPED_TRACE(bad);
        auto [usage, text] = run(std::string("--max-walls '") + bad + "' --keys '{esc}'");
        EXPECT_EQ(usage, 2);
        EXPECT_NE(text.find("--max-walls needs a whole number from 1024 to 8192"),
                  std::string::npos)
            << text;
    }
}
