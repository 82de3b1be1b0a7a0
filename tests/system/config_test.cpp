// The config file, the bindings and the options around them: --print-config
// read back changes nothing, each bad line is one message naming file and
// line while the others apply, the command line beats the file, the
// keymaps and bindings give the codes they say, and a MAP file named on the
// command line is the one the sector viewer views.

#include "host/pf_args.h"
#include "host/pf_bind.h"
#include "host/pf_config.h"
#include "host/pf_keys.h"
#include "platform/pf_pc.h"
#include "tc_files.h"
#include "tc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int UP = PF_EXTENDED + PF_SC_UP, DOWN = PF_EXTENDED + PF_SC_DOWN,
              LEFT = PF_EXTENDED + PF_SC_LEFT, RIGHT = PF_EXTENDED + PF_SC_RIGHT;

struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

// Runs tilecast with `args` in `dir`, without a display, with no config
// file but the ones the test writes into XDG_CONFIG_HOME=`dir`/config.
Outcome tilecast(const std::string& args, const fs::path& dir)
{
    std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                      "-u SDL_VIDEODRIVER XDG_CONFIG_HOME='" + (dir / "config").string() +
                      "' timeout 60 '" TC_BINARY_DIR "/tilecast' " + args + " >'" +
                      (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = tc_Run(cmd);
    return {status, tc_ReadText(dir / "out"), tc_ReadText(dir / "err")};
}

void write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

class Config : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        pf_bind_Reset();
        pf_keys_SetView(PF_VIEW_FIRSTPERSON);
    }
    void TearDown() override
    {
        pf_bind_Reset();
        pf_keys_SetView(PF_VIEW_FIRSTPERSON);
    }
};
} // namespace

TEST_F(Config, PrintedSettingsReadBackChangeNothing)
{
    // The defaults, and settings that are not.
    for (const char* changes : {"", "scale = 3\nfullscreen = on\ndata = /some/world\n"
                                    "present = surface\nkeymap = wasd\nbind = q {esc}\n"
                                    "bind = {f5} {#200}\nmouse = on\nmouse_step = 7\n"
                                    "gamepad = off\npad_bind = a w\npad_bind = start {f2}\n"
                                    "term_colours = palette\n"})
    {
        SCOPED_TRACE(changes);
        pf_bind_Reset();
        pf_Options set;
        std::vector<std::string> errors;
        pf_config_Apply(changes, "changes", set, errors);
        ASSERT_TRUE(errors.empty()) << errors[0];
        const std::string printed = pf_config_Text(set);
        // Every line is a comment or carries one.
        std::size_t at = 0;
        while (at < printed.size())
        {
            const std::size_t end = printed.find('\n', at);
            EXPECT_NE(printed.substr(at, end - at).find("# "), std::string::npos)
                << printed.substr(at, end - at);
            at = end + 1;
        }
        pf_bind_Reset();
        pf_Options again;
        pf_config_Apply(printed, "printed", again, errors);
        EXPECT_TRUE(errors.empty()) << errors[0];
        EXPECT_EQ(pf_config_Text(again), printed);
        EXPECT_EQ(again.scale, set.scale);
        EXPECT_EQ(again.data, set.data);
    }
}

// The program's own --print-config, saved as the config file: printed again
// it is the same, and a run with it is the run without it.
TEST_F(Config, PrintConfigSavedAsTheFileChangesNothing)
{
    const tc_Scratch dir("tilecast_config_saved");
    const Outcome defaults = tilecast("--print-config", dir.path());
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    write(dir / "config/tilecast/tilecast.conf", defaults.out);
    const Outcome again = tilecast("--print-config", dir.path());
    EXPECT_EQ(again.out, defaults.out);
    EXPECT_TRUE(again.err.empty()) << again.err;
    // Each run has a frames folder of its own: a folder that already holds
    // frames is said on stderr, which would tell the runs apart.
    const std::string run = "--headless --data '" TC_DATA_DIR "' --keys '{up*3}{left}2{up}{esc}'";
    const Outcome with = tilecast(run + " --frames frames", dir.path());
    const Outcome without = tilecast("--no-config " + run + " --frames frames-without", dir.path());
    const std::vector<std::uint8_t> last = tc_ReadBytes(dir / "frames/frame-00005.png");
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    EXPECT_FALSE(last.empty());
    EXPECT_EQ(tc_ReadBytes(dir / "frames-without/frame-00005.png"), last);
}

TEST_F(Config, EachBadLineIsOneMessageAndTheOthersApply)
{
    const struct
    {
        const char* line;
        const char* said; // after "f.conf:2: "
    } cases[] = {
        {"colour = red", "unknown setting 'colour'"},
        {"scale 3", "not a 'name = value' line"},
        {"scale = big", "scale: needs a whole number from 0 to 16, not 'big'"},
        {"scale = 17", "scale: needs a whole number from 0 to 16, not '17'"},
        {"fullscreen = maybe", "fullscreen: needs on or off, not 'maybe'"},
        {"present = opengl", "present: needs auto, accelerated, software or surface, not 'opengl'"},
        {"keymap = qwerty", "keymap: keymap qwerty: is neither default nor wasd"},
        {"term_colours = 256", "term_colours: needs auto, 24bit or palette, not '256'"},
        {"mouse_step = 0", "mouse_step: needs a whole number from 1 to 10000, not '0'"},
        {"bind = q", "bind: needs two words, the key and the code it gives, not 'q'"},
        {"bind = ab {esc}", "bind: key ab: is not one key (write one key, e.g. w, {up} or {#9})"},
        {"bind = {f1} q", "bind: key {f1}: F1 shows the keys and cannot be bound"},
        {"bind = {#200} q", "bind: key {#200}: no key of the keyboard gives it"},
        {"bind = q {#0}", "bind: code {#0}: a lone 0 is half an extended key"},
        {"bind = {esc} q",
         "bind: bind {esc} q: no key would give ESC any more; bind another key to {esc} first"},
        {"pad_bind = z 2", nullptr}, // names every button: checked by its start
    };
    const tc_Scratch dir("tilecast_config");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        pf_bind_Reset();
        pf_Options opt;
        std::vector<std::string> errors;
        pf_config_Apply(std::string("scale = 2\n") + c.line + "\nmouse = on\n", "f.conf", opt,
                        errors);
        ASSERT_EQ(errors.size(), 1u);
        if (c.said)
        {
            EXPECT_EQ(errors[0], std::string("f.conf:2: ") + c.said);
        }
        else
        {
            EXPECT_EQ(errors[0].rfind("f.conf:2: pad_bind: button z: not a gamepad button", 0), 0u)
                << errors[0];
        }
        EXPECT_EQ(opt.scale, 2);
        EXPECT_TRUE(pf_bind_Mouse());
        EXPECT_EQ(pf_bind_Keyboard(PF_KEY_ESC), PF_KEY_ESC);

        // The program says the same on standard error, naming the file it
        // read, and goes on with its run.
        const fs::path conf = dir / "config/tilecast/tilecast.conf";
        write(conf, std::string("# a comment\n") + c.line + "\n");
        const Outcome run =
            tilecast("--headless --keys '{esc}' --data '" TC_DATA_DIR "'", dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.rfind("tilecast: " + conf.string() + ":2: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.out.find("m_Interface()... Ok!"), std::string::npos);
    }
}

TEST_F(Config, CommentsBlankLinesAndAKeyWrittenAsANumber)
{
    pf_Options opt;
    std::vector<std::string> errors;
    pf_config_Apply("\n   # only a comment\nscale = 4   # a comment after\r\n"
                    "bind = {#35} {esc}\n\ndata =\n",
                    "f", opt, errors);
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(opt.scale, 4);
    EXPECT_EQ(pf_bind_Keyboard('#'), PF_KEY_ESC);
    EXPECT_TRUE(opt.data.empty());
}

TEST_F(Config, TheCommandLineBeatsTheFile)
{
    const tc_Scratch dir("tilecast_config_cli");
    write(
        dir / "config/tilecast/tilecast.conf",
        "keymap = wasd\nscale = 3\ndata = /no/such/folder\nmouse = off\nterm_colours = palette\n");
    const Outcome printed = tilecast("--keymap default --scale 5 --mouse --term-colours 24bit "
                                     "--data '" TC_DATA_DIR "' --print-config",
                                     dir.path());
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("\nkeymap = default "), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("\nscale = 5 "), std::string::npos);
    EXPECT_NE(printed.out.find("\nmouse = on "), std::string::npos);
    EXPECT_NE(printed.out.find("\nterm_colours = 24bit "), std::string::npos);
    EXPECT_NE(printed.out.find("\ndata = " TC_DATA_DIR " "), std::string::npos);
    // The file's folder would fail the run; the option's is taken.
    const Outcome run = tilecast("--headless --keys '{esc}' --data '" TC_DATA_DIR "'", dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Without the option the file's folder holds.
    const Outcome fromfile = tilecast("--headless --keys '{esc}'", dir.path());
    EXPECT_EQ(fromfile.status, 1);
    EXPECT_NE(fromfile.err.find("/no/such/folder"), std::string::npos) << fromfile.err;
    // --no-config leaves it out; --config names another file, which must be there.
    EXPECT_NE(tilecast("--no-config --print-config", dir.path()).out.find("\nkeymap = default "),
              std::string::npos);
    write(dir / "other.conf", "scale = 7\n");
    EXPECT_NE(tilecast("--config other.conf --print-config", dir.path()).out.find("\nscale = 7 "),
              std::string::npos);
    const Outcome missing = tilecast("--config none.conf --print-config", dir.path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.conf: cannot open"), std::string::npos) << missing.err;
}

TEST_F(Config, KeymapsAndBindings)
{
    std::string error;
    ASSERT_TRUE(pf_bind_Keymap("wasd", error));
    const struct
    {
        int key, gives;
    } wasd[] = {{'w', UP},  {'a', LEFT}, {'s', DOWN}, {'d', RIGHT}, {'W', 'W'},
                {'S', 'S'}, {'A', 'A'},  {UP, UP},    {'2', '2'},   {PF_KEY_ESC, PF_KEY_ESC}};
    for (const auto& c : wasd)
    {
        EXPECT_EQ(pf_bind_Keyboard(c.key), c.gives) << c.key;
    }
    // A binding replaces the keymap's for its key and stays over a new keymap.
    ASSERT_TRUE(pf_bind_Key("a", "{f2}", error)) << error;
    ASSERT_TRUE(pf_bind_Keymap("default", error));
    EXPECT_EQ(pf_bind_Keyboard('a'), PF_EXTENDED + PF_SC_F1 + 1);
    EXPECT_EQ(pf_bind_Keyboard('w'), 'w');
    // ESC may move to another key, once that key gives it.
    EXPECT_FALSE(pf_bind_Key("{esc}", "q", error));
    ASSERT_TRUE(pf_bind_Key("q", "{esc}", error)) << error;
    ASSERT_TRUE(pf_bind_Key("{esc}", "x", error)) << error;
    EXPECT_FALSE(pf_bind_Key("q", "w", error));
    EXPECT_EQ(pf_bind_Keyboard('q'), PF_KEY_ESC);
}

TEST_F(Config, TheSectorViewerReadsTheArrowsAsItsDigits)
{
    const struct
    {
        int key, first, sector;
    } cases[] = {{UP, UP, '8'},
                 {DOWN, DOWN, '2'},
                 {LEFT, LEFT, '4'},
                 {RIGHT, RIGHT, '6'},
                 {'8', '8', '8'},
                 {PF_EXTENDED + PF_SC_HOME, PF_EXTENDED + PF_SC_HOME, PF_EXTENDED + PF_SC_HOME},
                 {PF_KEY_ESC, PF_KEY_ESC, PF_KEY_ESC}};
    for (const auto& c : cases)
    {
        pf_keys_SetView(PF_VIEW_FIRSTPERSON);
        EXPECT_EQ(pf_bind_ForView(c.key), c.first) << c.key;
        pf_keys_SetView(PF_VIEW_SECTOR);
        EXPECT_EQ(pf_bind_ForView(c.key), c.sector) << c.key;
    }
}

TEST_F(Config, GamepadButtons)
{
    std::string error;
    // d-pad up (11) and Start (6) by default; a button bound gives its code.
    EXPECT_EQ(pf_bind_PadButton(11), UP);
    EXPECT_EQ(pf_bind_PadButton(6), PF_KEY_ESC);
    EXPECT_EQ(pf_bind_PadButton(4), '2');
    EXPECT_EQ(pf_bind_PadButton(0), -1);
    ASSERT_TRUE(pf_bind_Pad("a", "w", error)) << error;
    EXPECT_EQ(pf_bind_PadButton(0), 'w');
    EXPECT_EQ(pf_bind_PadButton(-1), -1);
    EXPECT_EQ(pf_bind_PadButton(PF_PAD_BUTTONS), -1);
}

// The one table of keys: every code it names is a key script of one key,
// the browser's JSON holds every row, and the help lists every view.
TEST_F(Config, TheKeyTableFeedsHelpAndTheBrowser)
{
    const std::string json = pf_keys_Json();
    const std::string help = pf_HelpText();
    int rows = 0;
    for (const pf_KeyDoc* k = pf_keytable; k->keys; k++, rows++)
    {
        std::string error;
        EXPECT_TRUE(pf_bind_Key("q", k->code, error)) << k->code << ": " << error;
        EXPECT_NE(json.find(std::string("\"what\":\"") + k->what + "\""), std::string::npos);
        EXPECT_NE(help.find(k->what), std::string::npos) << k->what;
        EXPECT_LE(std::strlen(k->keys) + std::strlen(k->what), 48u) << k->what; // overlay width
    }
    int objects = 0;
    for (std::size_t at = json.find("{\"view\":"); at != std::string::npos;
         at = json.find("{\"view\":", at + 1))
    {
        objects++;
    }
    EXPECT_EQ(objects, rows);
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.back(), ']');
    for (int v : {PF_VIEW_FIRSTPERSON, PF_VIEW_MAP, PF_VIEW_SECTOR})
    {
        EXPECT_NE(help.find(std::string("Keys of the ") + pf_keys_ViewName(v) + ":"),
                  std::string::npos);
    }
}

TEST_F(Config, AMapFileNamedOnTheCommandLine)
{
    const tc_Scratch dir("tilecast_config_map");
    fs::copy_file(fs::path(TC_FIXTURES_DIR) / "sdksample.map", dir / "view.map");
    const std::string run = "--headless --keys '8{esc}' --data '" TC_DATA_DIR "' ";
    // By name and with --map, from the folder the program was started in
    // (not --data's): the sector viewer views it.
    for (const char* how : {"view.map", "--map view.map", "--map=view.map"})
    {
        SCOPED_TRACE(how);
        const Outcome o = tilecast(run + how, dir.path());
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("Duzedide.Map tem 4 sectors e 27 walls\n"), std::string::npos)
            << o.out;
    }
    const struct
    {
        const char* args;
        int status;
        const char* said;
    } bad[] = {
        {"--map none.map", 1, "none.map: cannot open: No such file or directory"},
        {"--map view.map --task 2", 2, "it cannot be combined with --task 2"},
        {"view.txt", 2, "unknown argument (not a .map file) view.txt"},
    };
    for (const auto& b : bad)
    {
        SCOPED_TRACE(b.args);
        const Outcome o = tilecast(run + b.args, dir.path());
        EXPECT_EQ(o.status, b.status);
        EXPECT_NE(o.err.find(b.said), std::string::npos) << o.err;
    }
}
