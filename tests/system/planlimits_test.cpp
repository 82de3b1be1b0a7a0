// Plans at their limits: sector plans whose coordinates, view and heading
// sit at the edges of the 32-bit range compile to the right map or are
// refused in a line naming the plan line, and a plan of 16 MiB made to cost
// much more (a path of millions of folders, millions of sectors, one huge
// word) is refused in one short line without the memory it asks for.

#include "tc_files.h"

#include "sectorview/mapfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string worldTool = std::string(TC_BINARY_DIR) + "/tilecast-world";

// The defaults mark a run that gave no result: if the tool can't be started or waited for, status
// stays -1, err empty and peakKb 0. A peak of 0 passes an upper bound, so check status as well.
struct Ran
{
    int status = -1;
    std::string err;
    long peakKb = 0;
};

// tilecast-world PLAN out in `dir`, its peak resident memory by getrusage.
Ran world(const fs::path& dir, const std::string& plan)
{
    // The child starts in the test's own working directory, so the paths carry `dir`. They are
    // named strings because argv below keeps pointers into them until the spawn.
    const std::string planPath = (dir / plan).string(), outPath = (dir / "out").string(),
                      errPath = (dir / "err.txt").string();
    const char* argv[] = {worldTool.c_str(), planPath.c_str(), outPath.c_str(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    // O_TRUNC empties the file, so a message from an earlier case can't be taken for this run's.
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    Ran r;
    const int spawned =
        ::posix_spawn(&pid, worldTool.c_str(), &files, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    int raw = 0;
    struct rusage use
    {
    };
    // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest peak of the children waited for so far, so an earlier, bigger run would hide this
    // one's.
    if (spawned == 0 && ::wait4(pid, &raw, 0, &use) == pid)
    {
        // A child ended by a signal counts as -1, which keeps a crash apart from the exit status 1
        // of a refusal.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = tc_ReadText(errPath);
        r.peakKb = use.ru_maxrss;
    }
    return r;
}

// Both windings start at (lo, lo) and have (hi, hi) third; they differ in the second and fourth
// corners. square(0, 5) lists 0 0, 5 0, 5 5, 0 5 with colours 1 to 4, and clockwise it lists 0 0,
// 0 5, 5 5, 5 0.
std::string square(long long lo, long long hi, bool clockwise = false)
{
    const std::string a = std::to_string(lo), b = std::to_string(hi);
    return clockwise ? a + " " + a + " 1\n" + a + " " + b + " 2\n" + b + " " + b + " 3\n" + b +
                           " " + a + " 4\n"
                     : a + " " + a + " 1\n" + b + " " + a + " 2\n" + b + " " + b + " 3\n" + a +
                           " " + b + " 4\n";
}

class PlanLimits : public ::testing::Test
{
  protected:
    // Must be declared before dir, which is initialised from it.
    const tc_Scratch scratch{"tc_planlimits"};
    const fs::path dir = scratch.path();
    void SetUp() override
    {
        ASSERT_EQ(tc_Run("cd '" + dir.string() + "' && '" + worldTool +
                         "' --example plan.txt >/dev/null"),
                  0);
        // The example's sectors line names rooms.txt instead of its own.
        std::string plan = tc_ReadText(dir / "plan.txt");
        // 24 is the length of the text searched for. If the example no longer has that line, find
        // gives npos and replace throws, which fails the test instead of running it on the wrong
        // sectors.
        plan.replace(plan.find("sectors plan-sectors.txt"), 24, "sectors rooms.txt");
        std::ofstream(dir / "plan.txt") << plan;
    }
};
} // namespace

TEST_F(PlanLimits, SectorPlansAtTheEdgesOfThe32BitRange)
{
    constexpr long long lo = INT32_MIN, hi = INT32_MAX;
    const std::string full = "sector all\n" + square(lo, hi);
    const struct
    {
        const char* what;
        std::string plan;
        const char* error; // part of the line; null: compiles
        // The view point plus 300 in x and 700 in y: -5 gives 295 and 695. So 2147483347 and
        // 2147482947 are the last that fit, both landing on 2147483647, while a y of 2147483000
        // would give 2147483700. Unused where an error is expected.
        std::int32_t x, y; // the file's start
        // The heading less 1263, modulo 2048: 0 gives 785. -2147483648 is a multiple of 2048 and
        // gives 785 too; 2147483647 leaves 2047 and gives 784.
        std::int16_t ang;
    } cases[] = {
        // Products of coordinate differences here need 65 bits.
        {"the whole range", "view 0 0 0 0\n" + full, nullptr, 300, 700, 2048 - 1263},
        // Every corner of a clockwise loop turns the wrong way.
        {"wound clockwise", "view 0 0 0 0\nsector all\n" + square(lo, hi, true),
         "sector all (line 2): wound clockwise; list the points counter-clockwise", 0, 0, 0},
        {"heading at INT_MIN", "view -5 -5 -2147483648 0\n" + full, nullptr, 295, 695, 2048 - 1263},
        {"heading at INT_MAX", "view -5 -5 2147483647 0\n" + full, nullptr, 295, 695, 2047 - 1263},
        {"view at the far corner", "view 2147483646 2147483646 0 0\n" + full,
         "rooms.txt: line 1: the view point is too near the edge of the 32-bit range", 0, 0, 0},
        {"view near the top", "view 0 2147483000 0 0\n" + full,
         "rooms.txt: line 1: the view point is too near the edge of the 32-bit range", 0, 0, 0},
        {"view at the last start that fits", "view 2147483347 2147482947 0 0\n" + full, nullptr,
         INT32_MAX, INT32_MAX, 2048 - 1263},
        {"two halves sharing x = 0",
         "view 1 1 0 1\nsector left\n" + std::to_string(lo) + " " + std::to_string(lo) + " 1\n0 " +
             std::to_string(lo) + " 2\n0 " + std::to_string(hi) + " 3\n" + std::to_string(lo) +
             " " + std::to_string(hi) + " 4\nsector right\n0 " + std::to_string(lo) + " 1\n" +
             std::to_string(hi) + " " + std::to_string(lo) + " 2\n" + std::to_string(hi) + " " +
             std::to_string(hi) + " 3\n0 " + std::to_string(hi) + " 4\n",
         nullptr, 301, 701, 2048 - 1263},
        {"a dent at the edge",
         "view 0 0 0 0\nsector dent\n" + std::to_string(lo) + " " + std::to_string(lo) + " 1\n" +
             std::to_string(hi) + " " + std::to_string(lo) + " 2\n0 0 3\n" + std::to_string(hi) +
             " " + std::to_string(hi) + " 4\n" + std::to_string(lo) + " " + std::to_string(hi) +
             " 5\n",
         "not convex at point 2", 0, 0, 0},
        {"a half-shared edge",
         "view 1 1 0 0\nsector a\n" + square(0, hi) + "sector b\n0 " + std::to_string(hi) + " 1\n" +
             std::to_string(lo) + " " + std::to_string(hi) + " 2\n" + std::to_string(lo) +
             " 0 3\n0 1 4\n",
         "half-shares an edge", 0, 0, 0},
        {"a coordinate past the range", "view 0 0 0 0\nsector big\n0 0 1\n2147483648 0 2\n0 5 3\n",
         "rooms.txt:4: expected X Y COLOUR", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "rooms.txt") << c.plan;
        // Without this, the output of an earlier case would pass for this one's.
        fs::remove_all(dir / "out");
        const Ran r = world(dir, "plan.txt");
        if (c.error)
        {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(dir / "out"));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::uint8_t> map = tc_ReadBytes(dir / "out" / "QUARVEL.MAP");
        // The header fields below are read at fixed offsets, so the size has to be checked first.
        ASSERT_GT(map.size(), QMAP_HEADERBYTES + QMAP_SECTORBYTES);
        EXPECT_EQ(q_Le32(&map[QMAP_AT_X]), c.x);
        EXPECT_EQ(q_Le32(&map[QMAP_AT_Y]), c.y);
        EXPECT_EQ(q_Le16(&map[QMAP_AT_ANG]), c.ang);
        // The first sector's walls keep the plan's corners exactly.
        const std::size_t sectors = static_cast<std::size_t>(q_Le16(&map[QMAP_AT_NUMSECTORS]));
        // The walls follow the header, the sector records and the wall count.
        const std::size_t walls = QMAP_HEADERBYTES + sectors * QMAP_SECTORBYTES + QMAP_COUNTBYTES;
        ASSERT_GE(map.size(), walls + 4 * QMAP_WALLBYTES);
        walltype w{};
        q_DecodeRecord(&map[walls], w);
        EXPECT_EQ(w.x, INT32_MIN);
        EXPECT_EQ(w.y, INT32_MIN);
        q_DecodeRecord(&map[walls + 2 * QMAP_WALLBYTES], w);
        // Only y is checked here: the third corner is (hi, hi) in the full square but (0, hi) in
        // the left half.
        EXPECT_EQ(w.y, INT32_MAX);
        // The left sector has walls 0 to 3 and the right one 4 to 7. Wall 1 runs up x = 0 from the
        // bottom edge to the top, and wall 7 runs back down it.
        if (sectors == 2)
        {
            // The shared edge is a portal on both sides.
            q_DecodeRecord(&map[walls + QMAP_WALLBYTES], w);
            EXPECT_EQ(w.nextsector, 1);
            q_DecodeRecord(&map[walls + 7 * QMAP_WALLBYTES], w);
            EXPECT_EQ(w.nextsector, 0);
        }
    }
}

TEST_F(PlanLimits, HugePlansAreRefusedInOneShortLineWithoutTheirCost)
{
    // The big files stay just below this size, because a larger one is refused for its size before
    // its contents matter.
    constexpr std::size_t MIB16 = std::size_t{16} << 20;
    std::string path;
    // Stops at 16777150 bytes, which is 8388575 folders; the 64 bytes spared leave room for the
    // words around the path.
    for (std::string part = "a/"; path.size() + part.size() < MIB16 - 64;)
    {
        path += part;
    }
    std::string sectors;
    // Stops at 16777152 bytes, which is 2396736 sector lines, with room left for the view line.
    while (sectors.size() + 64 < MIB16)
    {
        sectors += "sector\n";
    }
    const struct
    {
        const char* what;
        std::string plan;  // written to big.txt, a grid plan
        std::string rooms; // and to rooms.txt, the sector plan it names
        const char* error;
    } cases[] = {
        {"a path of 8 million folders", "texture 1 " + path + "\n", "",
         "big.txt:1: the file name '"},
        {"one word of 16 MiB", std::string(MIB16 - 16, 'x') + "\n", "",
         "big.txt:1: unknown word 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
        {"two million sectors", tc_ReadText(dir / "plan.txt"), "view 0 0 0 0\n" + sectors,
         "a plan needs 1..1024 sectors"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the tool starts. In the last case big.txt is the ordinary plan and the bulk is in
        // rooms.txt.
        std::ofstream(dir / "big.txt") << c.plan;
        std::ofstream(dir / "rooms.txt") << c.rooms;
        const Ran r = world(dir, "big.txt");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err.substr(0, 300);
        EXPECT_LT(r.err.size(), 400u) << "one short line";
        // In kB, so 200 MB. Keeping 2396736 sectors at even 100 bytes each would take about 234000
        // kB and fail.
        EXPECT_LT(r.peakKb, 200L * 1024);
        std::printf("%-28s %4ld MB peak\n", c.what, r.peakKb / 1024);
    }
}
