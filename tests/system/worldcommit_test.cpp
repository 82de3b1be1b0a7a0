// tilecast-world replaces a world folder whole or not at all: two runs into
// one folder, a run killed at each step of its commit, a swap that fails, a
// folder of the user's inside: the folder is always one plan's whole world,
// the user's own files survive, and nothing stray is left beside it.

#include "tc_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string worldTool = std::string(TC_BINARY_DIR) + "/tilecast-world";

// A folder's regular files and symbolic links by name, with their bytes (a
// link's: its target).
using Tree = std::map<std::string, std::string>;

Tree tree(const fs::path& dir)
{
    Tree t;
    for (const auto& e : fs::directory_iterator(dir))
    {
        const std::string name = e.path().filename().string();
        t[name] =
            e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : tc_ReadText(e.path());
    }
    return t;
}

class WorldCommit : public ::testing::Test
{
  protected:
    const tc_Scratch scratch{"tc_commit"};
    const fs::path dir = scratch.path();
    const fs::path out = dir / "out";
    Tree one, two; // the two plans' worlds, made apart

    void SetUp() override
    {
        ASSERT_EQ(
            tc_Run("cd '" + dir.string() + "' && '" + worldTool + "' --example one.txt >/dev/null"),
            0);
        // The example without its sector plan, so that the folder holds
        // the plans alone. The second plan: another wall for the border, so
        // most files differ.
        std::string plan = tc_ReadText(dir / "one.txt");
        plan.erase(plan.find("sectors one-sectors.txt\n"), 24);
        fs::remove(dir / "one-sectors.txt");
        std::ofstream(dir / "one.txt") << plan;
        plan.replace(plan.find("solid S 2"), 9, "solid S 4");
        std::ofstream(dir / "two.txt") << plan;
        ASSERT_EQ(compile("one.txt", "ref-one").status, 0);
        ASSERT_EQ(compile("two.txt", "ref-two").status, 0);
        one = tree(dir / "ref-one");
        two = tree(dir / "ref-two");
        fs::remove_all(dir / "ref-one");
        fs::remove_all(dir / "ref-two");
        ASSERT_NE(one, two);
    }

    struct Outcome
    {
        int status; // exit status (the shell's 128 + N for a signal N), -1 if none
        std::string err;
    };
    // tilecast-world PLAN TARGET in the test's folder, with `env` before it.
    Outcome compile(const std::string& plan, const std::string& target = "out",
                    const std::string& env = "")
    {
        const std::string cmd = "cd '" + dir.string() + "' && " + env + " '" + worldTool + "' " +
                                plan + " " + target + " >/dev/null 2>err.txt";
        const int raw = std::system(cmd.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return {status, tc_ReadText(dir / "err.txt")};
    }

    // The user's own things in the world's folder: a file and a link.
    void addUsersFiles()
    {
        std::ofstream(out / "notes.txt") << "my notes\n";
        fs::create_symlink("notes.txt", out / "link");
    }
    Tree withUsersFiles(Tree t)
    {
        t["notes.txt"] = "my notes\n";
        t["link"] = "-> notes.txt";
        return t;
    }
    // What lies beside the world's folder other than the plans and err.txt.
    std::set<std::string> beside()
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
        {
            const std::string n = e.path().filename().string();
            if (n != "out" && n != "one.txt" && n != "two.txt" && n != "err.txt")
            {
                names.insert(n);
            }
        }
        return names;
    }
};

// pid of `argv` started in `cwd` with `env` added, standard error to `err`.
pid_t start(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& err,
            const std::string& env)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        if (::chdir(cwd.c_str()) != 0)
        {
            ::_exit(126);
        }
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(fd, 2);
        ::dup2(null, 1);
        if (!env.empty())
        {
            ::putenv(const_cast<char*>(env.c_str()));
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
        {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits up to 30 s for `file` to hold `text`.
bool waitFor(const fs::path& file, const std::string& text)
{
    for (int i = 0; i < 3000; i++)
    {
        if (tc_ReadText(file).find(text) != std::string::npos)
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

TEST_F(WorldCommit, ReplacesTheWorldWholeAndKeepsTheUsersFiles)
{
    ASSERT_EQ(compile("one.txt").status, 0);
    addUsersFiles();
    Outcome r = compile("two.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(tree(out), withUsersFiles(two));
    EXPECT_EQ(beside(), std::set<std::string>{}) << "no lock, no temporary folder left";
    // The folder keeps its permissions.
    fs::permissions(out, fs::perms(0750));
    ASSERT_EQ(compile("one.txt").status, 0);
    EXPECT_EQ(fs::status(out).permissions(), fs::perms(0750));
    EXPECT_EQ(tree(out), withUsersFiles(one));
}

TEST_F(WorldCommit, SecondRunWaitsForTheFirst)
{
    ASSERT_EQ(compile("one.txt").status, 0);
    addUsersFiles();
    // The first run stops as soon as it holds the lock; the second, started
    // then, says it waits, and does, until the first has gone on and ended.
    const pid_t first = start({worldTool, "two.txt", "out"}, dir, dir / "first.err",
                              "TILECAST_WORLD_HOOK=stop:locked");
    int raw = 0;
    ASSERT_EQ(::waitpid(first, &raw, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(raw));
    const pid_t second = start({worldTool, "one.txt", "out"}, dir, dir / "second.err", "");
    EXPECT_TRUE(waitFor(dir / "second.err", "out: another tilecast-world is writing this world; "
                                            "waiting for it to finish"))
        << tc_ReadText(dir / "second.err");
    int secondRaw = 0;
    EXPECT_EQ(::waitpid(second, &secondRaw, WNOHANG), 0) << "the second run did not wait";
    EXPECT_EQ(tree(out), withUsersFiles(one)) << "nothing changed while the first run held";
    ::kill(first, SIGCONT);
    ASSERT_EQ(::waitpid(first, &raw, 0), first);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << tc_ReadText(dir / "first.err");
    ASSERT_EQ(::waitpid(second, &secondRaw, 0), second);
    EXPECT_TRUE(WIFEXITED(secondRaw) && WEXITSTATUS(secondRaw) == 0);
    // The second ran after the first: its world, whole.
    EXPECT_EQ(tree(out), withUsersFiles(one));
    fs::remove(dir / "first.err");
    fs::remove(dir / "second.err");
    EXPECT_EQ(beside(), std::set<std::string>{});
}

TEST_F(WorldCommit, RunKilledAtAnyStepLeavesOneWholeWorld)
{
    const struct
    {
        const char* point;
        bool replaced; // the new world is in place when the run dies
    } cases[] = {
        {"locked", false}, {"writing", false}, {"carried", false},
        {"swapped", true}, {"clearing", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.point);
        fs::remove_all(out);
        ASSERT_EQ(compile("one.txt").status, 0);
        addUsersFiles();
        Outcome killed =
            compile("two.txt", "out", std::string("TILECAST_WORLD_HOOK=kill:") + c.point);
        EXPECT_TRUE(killed.status == 128 + SIGKILL || killed.status == -1)
            << "the run was to die by SIGKILL: " << killed.status;
        EXPECT_EQ(tree(out), withUsersFiles(c.replaced ? two : one));
        // At most a temporary folder beside it, clearly named.
        for (const std::string& n : beside())
        {
            EXPECT_EQ(n.rfind(".out.tilecast-", 0), 0u) << n;
        }
        // The next run clears it away.
        Outcome next = compile("one.txt");
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(tree(out), withUsersFiles(one));
        EXPECT_EQ(beside(), std::set<std::string>{});
    }
}

TEST_F(WorldCommit, FailedSwapOrUncarriableFileLeavesTheOldWorld)
{
    ASSERT_EQ(compile("one.txt").status, 0);
    addUsersFiles();
    Outcome r = compile("two.txt", "out", "TILECAST_WORLD_HOOK=fail:swap");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tilecast-world: out: cannot put the new world in place: Device or resource "
                     "busy; the folder is as it was\n");
    EXPECT_EQ(tree(out), withUsersFiles(one));
    EXPECT_EQ(beside(), std::set<std::string>{});

    // A folder of the user's cannot be linked into the new world: refused.
    fs::create_directory(out / "photos");
    r = compile("two.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/out/photos: a folder in the world's folder, which is replaced whole: "
                         "move it out of "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    fs::remove(out / "photos");
    EXPECT_EQ(tree(out), withUsersFiles(one));
    EXPECT_EQ(beside(), std::set<std::string>{});
}

TEST_F(WorldCommit, LeftoversOfAnUnfinishedRunAreClearedAndTheUsersFileKept)
{
    ASSERT_EQ(compile("one.txt").status, 0);
    // A temporary folder as a killed run leaves it: some of a world, a link
    // to a file the folder still has, and a file made meanwhile that only
    // it holds; and a half-written file of an older writer in the folder.
    const fs::path temp = dir / ".out.tilecast-new-AbC123";
    fs::create_directory(temp);
    std::ofstream(temp / "wall00.pcx") << "half a texture";
    std::ofstream(out / "kept.txt") << "kept\n";
    fs::create_hard_link(out / "kept.txt", temp / "kept.txt");
    std::ofstream(temp / "late.txt") << "only here\n";
    std::ofstream(out / "wall11.pcx.tmp-Xy9Z8w") << "half";
    Outcome r = compile("two.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("out/late.txt: put back from "), std::string::npos) << r.err;
    Tree want = two;
    want["kept.txt"] = "kept\n";
    want["late.txt"] = "only here\n";
    EXPECT_EQ(tree(out), want);
    EXPECT_EQ(beside(), std::set<std::string>{});
}

TEST_F(WorldCommit, ClosingLineThatCannotBeWrittenFails)
{
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + worldTool + "' one.txt out >/dev/full 2>err.txt";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    EXPECT_EQ(tc_ReadText(dir / "err.txt"),
              "tilecast-world: cannot write to standard output: No space left on device\n");
    EXPECT_EQ(tree(out), one) << "the world itself was written";
}
