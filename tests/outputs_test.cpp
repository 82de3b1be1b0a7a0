// The files a run writes never write over the files it reads, nor over each
// other, and a recording or GIF onto a file that exists keeps that file:
// refusals come before anything is made, in one line, with status 1.

#include "tc_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace
{
namespace fs = std::filesystem;

struct Outcome
{
    int status;
    std::string err;
};

// Each test gets a new fixture object, and so a scratch folder of its own. The usual path is to
// prepare files in it, run the program there with tilecast(), then judge its status, its standard
// error and what the folder holds.
class Outputs : public ::testing::Test
{
  protected:
    // Must stay declared before `dir`: members are initialised in this order, and `dir` takes its
    // path from it.
    const tc_Scratch scratch{"tc_outputs"};
    const fs::path dir = scratch.path();

    void SetUp() override
    {
        // A world of the test's own, so that links to its files harm nothing.
        fs::create_directory(dir / "world");
        for (const auto& e : fs::directory_iterator(TC_DATA_DIR))
        {
            // These are copies, not links, so a case that hard-links or overwrites a world file
            // touches only the scratch folder. copy_file takes regular files only; a subfolder in
            // the data folder would make it throw and fail the set-up.
            fs::copy_file(e.path(), dir / "world" / e.path().filename());
        }
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a run starts. One case points a symbolic link at this file.
        std::ofstream(dir / "mine.txt") << "mine\n";
    }

    // tilecast --data world ARGS in the test's folder, without a display.
    Outcome tilecast(const std::string& args)
    {
        // `args` goes to the shell as it stands, so callers quote what the shell would expand, as
        // in '{left}x'. A run that hangs is ended by timeout after 60 seconds, which gives status
        // 124 rather than a stuck test.
        const std::string cmd = "cd '" + dir.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                                "timeout 60 '" TC_BINARY_DIR "/tilecast' --data world " +
                                args + " >/dev/null 2>'" + (dir / "err.txt").string() + "'";
        const int status = tc_Run(cmd);
        const std::string err = tc_ReadText(dir / "err.txt");
        // The error file lies in the folder that everything() lists; left there, it would show up
        // as a change made by the run.
        fs::remove(dir / "err.txt");
        return {status, err};
    }

    // Every file and link under the test's folder, with its bytes.
    std::map<std::string, std::string> everything()
    {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir))
        {
            const std::string name = fs::relative(e.path(), dir).string();
            // The link test comes first because is_directory() and tc_ReadText() both follow
            // links. A link is recorded by its target, such as "-> ../mine.txt", so replacing the
            // link with a plain file shows, while a write through it shows in the entry of
            // mine.txt.
            all[name] = e.is_symlink()     ? "-> " + fs::read_symlink(e.path()).string()
                        : e.is_directory() ? "/"
                                           : tc_ReadText(e.path());
        }
        return all;
    }
};
} // namespace

TEST_F(Outputs, AnOutputOverAnInputOrAnotherOutputIsRefusedBeforeAnythingIsMade)
{
    const struct
    {
        const char* what;
        const char* prepare; // "&& COMMANDS" run first in the test's folder
        const char* args;
        const char* error; // the whole line after "tilecast: "
    } cases[] = {
        {"the key script inside the frames folder",
         "&& mkdir fr && echo '{left}' > fr/frame-00001.png",
         "--keys-file fr/frame-00001.png --frames fr",
         "fr/frame-00001.png: a file this run reads has a frame's name in fr; write the frames to "
         "another folder"},
        {"the GIF under a frame's name", "", "--keys x --frames fr --gif fr/frame-00000.png",
         "fr/frame-00000.png: is a name the frames in fr are written under; write the GIF to "
         "another file"},
        {"the recording under a frame's name", "&& mkdir fr",
         "--keys x --frames fr --record fr/frame-00002.png",
         "fr/frame-00002.png: is a name the frames in fr are written under; write the recording "
         "to another file"},
        {"a frame that is a world file", "&& mkdir fr && ln world/wall10.pcx fr/frame-00000.png",
         "--keys x --frames fr",
         "fr/frame-00000.png: is world/wall10.pcx, a file this run reads; write the frames to "
         "another folder"},
        {"a frame that is a link to a file of the user's",
         "&& mkdir fr && ln -s ../mine.txt fr/frame-00001.png", "--keys x --frames fr",
         "fr/frame-00001.png: is a link to another file, which a frame would write over; remove "
         "it or write the frames to another folder"},
        {"the recording onto a world file", "", "--keys x --record world/wall00.pcx",
         "world/wall00.pcx: is a file this run reads; write the recording to another file"},
        {"the GIF onto the sector map through a link", "&& ln -s world/QUARVEL.MAP map.gif",
         "--keys x --gif map.gif",
         "map.gif: is world/QUARVEL.MAP, a file this run reads; write the GIF to another file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so what the last one prepared goes first. Removing a link
        // takes away only the link, so the world files and mine.txt stay for later cases.
        fs::remove_all(dir / "fr");
        fs::remove(dir / "map.gif");
        // The "true" lets `prepare` be empty: the command then ends in "&& true " instead of a
        // dangling "&&".
        ASSERT_EQ(tc_Run("cd '" + dir.string() + "' && true " + c.prepare), 0);
        // Taken after the preparation, so that only what the run itself does can make a
        // difference.
        const auto before = everything();
        const Outcome r = tilecast(c.args);
        EXPECT_EQ(r.status, 1);
        // The whole of standard error is compared, so a second line fails the case too.
        EXPECT_EQ(r.err, std::string("tilecast: ") + c.error + "\n");
        EXPECT_EQ(everything(), before) << "nothing made, nothing changed";
    }
}

TEST_F(Outputs, RecordingOrGifOntoAnExistingFileKeepsItAndNamesTheNewOne)
{
    std::ofstream(dir / "old.keys") << "mine\n";
    std::ofstream(dir / "old.gif") << "mine\n";
    Outcome r = tilecast("--keys '{left}x' --record old.keys --gif old.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    // Searched for rather than compared whole, since this run reports on the GIF as well.
    EXPECT_NE(r.err.find("tilecast: old.keys exists; the recording goes to old-00001.keys "
                         "(--overwrite replaces it)\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tilecast: old.gif exists; the GIF goes to old-00001.gif (--overwrite "
                         "replaces it)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(tc_ReadText(dir / "old.keys"), "mine\n");
    EXPECT_EQ(tc_ReadText(dir / "old.gif"), "mine\n");
    const std::string recorded = tc_ReadText(dir / "old-00001.keys");
    EXPECT_NE(recorded.find("{left}"), std::string::npos) << recorded;
    // The first six bytes are the GIF signature, so a GIF was really begun under the new name.
    EXPECT_EQ(tc_ReadText(dir / "old-00001.gif").substr(0, 6), "GIF89a");
    // The next free name after those.
    r = tilecast("--keys x --record old.keys");
    EXPECT_NE(r.err.find("the recording goes to old-00002.keys"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "old-00002.keys"));
    // --overwrite replaces the file, and says nothing of it.
    r = tilecast("--keys x --record old.keys --overwrite");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("exists"), std::string::npos) << r.err;
    EXPECT_NE(tc_ReadText(dir / "old.keys"), "mine\n");
    // With old.keys, old-00001.keys and old-00002.keys present, 00003 is the next free number; its
    // absence shows that no numbered file was made this time.
    EXPECT_FALSE(fs::exists(dir / "old-00003.keys"));
}

TEST_F(Outputs, FramesFolderWithOlderFramesIsSaidOnce)
{
    // The folder does not exist before this run, so there is nothing older to report. Its frames
    // are the 3 that the next run must count.
    ASSERT_EQ(tilecast("--keys '{left}{left}' --frames fr").err.find("earlier run"),
              std::string::npos);
    const Outcome r = tilecast("--keys '{left}' --frames fr");
    EXPECT_EQ(r.status, 0);
    const std::string line =
        "tilecast: fr holds 3 frames of an earlier run; this run's frames replace those of the "
        "same numbers\n";
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    // The first and last places found are the same only if the words occur once. Both would also
    // be equal if the words were absent, which the check above rules out.
    EXPECT_EQ(r.err.find("earlier run"), r.err.rfind("earlier run")) << "said once";
}
