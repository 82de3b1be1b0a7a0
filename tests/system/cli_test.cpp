// The program as a user runs it: options, messages, exit status, the
// standard output contract of a headless run.

#include "tc_files.h"
#include "tc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

// Runs tilecast with `args` (a shell-quoted string) in `dir`, without a display.
Outcome tilecast(const std::string& args, const fs::path& dir = TC_DATA_DIR)
{
    const tc_Scratch tmp("tilecast_cli");
    std::string cmd =
        "cd '" + dir.string() +
        "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 '" TC_BINARY_DIR
        "/tilecast' " +
        args + " >'" + (tmp / "out").string() + "' 2>'" + (tmp / "err").string() + "'";
    const int status = tc_Run(cmd);
    return {status, tc_ReadText(tmp / "out"), tc_ReadText(tmp / "err")};
}
} // namespace

TEST(Cli, HelpAndVersion)
{
    Outcome h = tilecast("--help");
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("Usage: tilecast"), std::string::npos);
    EXPECT_NE(h.out.find("--keys-file FILE"), std::string::npos);
    EXPECT_TRUE(h.err.empty());
    // It fits an 80-column terminal.
    std::istringstream lines(h.out);
    for (std::string line; std::getline(lines, line);)
    {
        EXPECT_LT(line.size(), 80u) << line;
    }
    Outcome shorthand = tilecast("-h");
    EXPECT_EQ(shorthand.status, 0);
    EXPECT_EQ(shorthand.out, h.out);
    Outcome v = tilecast("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "tilecast " TC_VERSION "\n"); // the project's version
}

// A text that cannot be written is a failure, said once: each command's
// --help and --version, and a run's messages, into a full disk.
TEST(Cli, OutputThatCannotBeWrittenFails)
{
    if (::access("/dev/full", W_OK) != 0)
    {
        GTEST_SKIP() << "no /dev/full to write to";
    }
    const std::string run = "--headless --keys '{esc}' --data '" TC_DATA_DIR "'";
    const struct
    {
        const char* program;
        std::string args;
    } cases[] = {{"tilecast", "--help"},
                 {"tilecast", "--version"},
                 {"tilecast-world", "--help"},
                 {"tilecast-world", "--version"},
                 {"tilecast-pcx", "--help"},
                 {"tilecast-pcx", "--version"},
                 {"tilecast", run}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        const tc_Scratch tmp("tilecast_cli_full");
        std::string cmd = "timeout 60 '" TC_BINARY_DIR "/" + std::string(c.program) + "' " +
                          c.args + " >/dev/full 2>'" + (tmp / "err").string() + "'";
        const int status = tc_Run(cmd);
        std::string said = tc_ReadText(tmp / "err");
        EXPECT_EQ(status, 1) << said;
        EXPECT_EQ(said, std::string(c.program) +
                            ": cannot write to standard output: No space left on device\n");
    }
}

TEST(Cli, ReadmeShowsTheHelpAsItIs)
{
    // The block under the README's "## Options" heading is --help word for word.
    std::istringstream readme(tc_ReadText(fs::path(TC_SOURCE_DIR) / "README.md"));
    std::string line, block;
    bool heading = false, inblock = false;
    while (std::getline(readme, line))
    {
        if (!heading)
        {
            heading = line == "## Options";
        }
        else if (!inblock && line == "```")
        {
            inblock = true;
        }
        else if (inblock && line == "```")
        {
            break;
        }
        else if (inblock)
        {
            block += line + "\n";
        }
    }
    EXPECT_EQ(block, tilecast("--help").out);
}

TEST(Cli, UsageErrorsExitWithStatusTwo)
{
    for (const char* args :
         {"--bogus", "--task", "--task five", "--scale 99", "extra", "--term-colours 256"})
    {
        Outcome r = tilecast(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_NE(r.err.find("tilecast: "), std::string::npos) << args;
    }
}

TEST(Cli, NoDisplayIsOneClearLine)
{
    Outcome r = tilecast("");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(Cli, BadKeyScriptAndMissingKeyFile)
{
    Outcome r = tilecast("--headless --keys '{nosuch}'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown key name"), std::string::npos) << r.err;
    Outcome f = tilecast("--headless --keys-file /nonexistent/keys.txt");
    EXPECT_EQ(f.status, 1);
    EXPECT_NE(f.err.find("/nonexistent/keys.txt"), std::string::npos) << f.err;
    Outcome d = tilecast("--headless --data /nonexistent/world");
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.err.find("/nonexistent/world"), std::string::npos) << d.err;
}

TEST(Cli, HeadlessRunPrintsExactlyTheSystemsMessages)
{
    Outcome r = tilecast("--headless --keys '{up*3}{left}w{esc}'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "r_SliceInit().\nm_Interface()... Ok!\n");
    EXPECT_EQ(r.err, "") << "the default world loads without a single diagnostic";
}

TEST(Cli, UnknownTaskCodeEndsWithTheSystemsMessageAndStatusOne)
{
    for (const char* code : {"0", "5", "-2"})
    {
        Outcome r = tilecast(std::string("--headless --task ") + code);
        EXPECT_EQ(r.status, 1) << code;
        EXPECT_EQ(r.out, "r_SliceInit().\nm_Interface(): Task inexistente.\n") << code;
    }
}

TEST(Cli, FolderWithoutAWorldTakesTheDefaultWorldUnlessDataNamesIt)
{
    const tc_Scratch scratch("tilecast_empty_world");
    const fs::path& empty = scratch.path();
    // No --data: the default world built beside the program, said in one line.
    Outcome found = tilecast("--headless --keys '{esc}' --frames f", empty);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, "r_SliceInit().\nm_Interface()... Ok!\n");
    EXPECT_EQ(found.err, "tilecast: no world files here; using the default world in " +
                             fs::canonical(TC_DATA_DIR).string() + "\n");
    Outcome there =
        tilecast("--headless --keys '{esc}' --frames '" + (empty / "f2").string() + "'");
    EXPECT_EQ(there.err, "");
    EXPECT_EQ(tc_ReadText(empty / "f" / "frame-00000.png"),
              tc_ReadText(empty / "f2" / "frame-00000.png"));
    // --data names the empty folder: it is read as it is, and the line says why
    // the world is empty.
    Outcome named = tilecast("--headless --keys '{esc}' --data .", empty);
    EXPECT_EQ(named.out, "r_SliceInit().\nm_Interface()... Ok!\n");
    EXPECT_NE(named.err.find("no world files in"), std::string::npos) << named.err;
    EXPECT_EQ(named.err.find("give --data"), std::string::npos) << "--data was given";
    // One of the world's files is enough for the folder to be read as it is.
    fs::copy_file(fs::path(TC_DATA_DIR) / "pal.pcx", empty / "pal.pcx");
    Outcome partial = tilecast("--headless --keys '{esc}'", empty);
    EXPECT_EQ(partial.err.find("default world"), std::string::npos) << partial.err;
    EXPECT_NE(partial.err.find("wall_u.map"), std::string::npos) << partial.err;
    // So is a sector map alone: the viewer shows that map, not the default one.
    fs::remove(empty / "pal.pcx");
    fs::copy_file(tc_Fixture("kensig.map"), empty / "QUARVEL.MAP");
    Outcome map = tilecast("--headless --task 4 --keys '{esc}'", empty);
    EXPECT_EQ(map.err.find("default world"), std::string::npos) << map.err;
    EXPECT_NE(map.out.find("tem 32 sectors e 218 walls"), std::string::npos) << map.out;
}

TEST(Cli, FramesFolder)
{
    const tc_Scratch top("tilecast_cli_frames");
    fs::path frames = top / "missing" / "parents";
    Outcome r = tilecast("--headless --keys 'ww' --frames '" + frames.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    // One frame per key read: the first frame, then after each 'w'.
    EXPECT_TRUE(fs::exists(frames / "frame-00000.png"));
    EXPECT_TRUE(fs::exists(frames / "frame-00002.png"));
    EXPECT_FALSE(fs::exists(frames / "frame-00003.png"));
}

TEST(Cli, RelativeFramesFolderIsTakenBeforeChangingToTheData)
{
    const tc_Scratch here("tilecast_cli_relative");
    Outcome r =
        tilecast("--headless --keys 'w' --data '" TC_DATA_DIR "' --frames shots", here.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(here / "shots" / "frame-00001.png"));
    EXPECT_FALSE(fs::exists(fs::path(TC_DATA_DIR) / "shots"));
}
