// The program's option table and what each option does; every option is
// documented where it is listed, and the table parses, makes --help and the
// manual page's options.

#include "host/pf_args.h"

#include "host/pf_bind.h"
#include "host/pf_config.h"
#include "host/pf_file.h"
#include "host/pf_keys.h"
#include "host/pf_options.h"
#include "host/pf_say.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace
{
enum Opt
{
    HEADLESS,
    TERMINAL,
    TERM_COLOURS,
    KEYS,
    KEYS_FILE,
    FRAMES,
    DATA,
    TASK,
    FULLSCREEN,
    SCALE,
    RAYS,
    GIF,
    GIF_DELAY,
    RECORD,
    TIMEDEMO,
    OVERWRITE,
    CONFIG,
    NO_CONFIG,
    PRINT_CONFIG,
    KEYMAP,
    MOUSE,
    MAP,
    MAX_WALLS
};

const pf_Option options[] = {
    PF_HELP_ROW,
    PF_VERSION_ROW,
    {"--headless", nullptr, nullptr,
     "run without a window: keys come from --keys or --keys-file, pictures go "
     "to --frames (each of these three options implies --headless)",
     HEADLESS},
    {"--terminal", nullptr, nullptr,
     "play in this terminal: the picture in half-block characters in colour "
     "(--term-colours), keys read from the terminal, Ctrl+C ends; the default when there "
     "is no display but standard input and output are a terminal",
     TERMINAL},
    {"--term-colours", nullptr, "MODE",
     "the terminal's colours: 24bit (24-bit colour sequences), palette (the world's "
     "palette loaded into the terminal's 256 colours with OSC 4 and put back at the end: "
     "about half the bytes, for a terminal that takes OSC 4), or auto (the default): "
     "palette in tmux 3.3 or later, else 24bit",
     TERM_COLOURS},
    {"--keys", nullptr, "SCRIPT",
     "keys for a headless run, in the key script notation below; when they "
     "are used up every further key read gives ESC, so the program always ends",
     KEYS},
    {"--keys-file", nullptr, "FILE", "read the key script from FILE", KEYS_FILE},
    {"--frames", nullptr, "DIR",
     "write what the display shows at every key read as DIR/frame-NNNNN.png "
     "(8-bit indexed PNG with the current palette; at the read of the scan code "
     "after a 0 only when the picture changed since that 0); DIR and its missing "
     "parents are made",
     FRAMES},
    {"--data", nullptr, "DIR",
     "change into DIR first; the world's files are read from the working directory "
     "(without --data, a folder that holds none of them means the default world "
     "installed with the program)",
     DATA},
    {"--task", nullptr, "N",
     "first task: 1 first-person view (default), 2 map view, 3 sprite reset, 4 sector viewer",
     TASK},
    {"--fullscreen", nullptr, nullptr, "start the window in fullscreen (Alt+Enter toggles)",
     FULLSCREEN},
    {"--scale", nullptr, "N", "window size: N times 320x240 (default: as large as fits)", SCALE},
    {"--rays", nullptr, nullptr,
     "map view: draw the first-person rays over the map, every "
     "eighth column's ray up to its solid wall, with a dot on "
     "each see-through wall it passes",
     RAYS},
    {"--record", nullptr, "FILE",
     "write every key the program reads to FILE, as a key script "
     "(--keys-file FILE plays the session again); each key is "
     "written as it is read",
     RECORD},
    {"--timedemo", nullptr, "FILE",
     "play the key script in FILE as fast as the pictures can be "
     "shown (in the window, or headless with --headless), then "
     "write one line to stderr: frames, seconds, frames per "
     "second, backend and picture size",
     TIMEDEMO},
    {"--gif", nullptr, "FILE",
     "write the pictures of a headless run (those --frames "
     "writes) as one looping animated GIF; implies --headless",
     GIF},
    {"--gif-delay", nullptr, "MS",
     "how long each GIF frame shows, 20 to 655350 ms (default "
     "100), kept in hundredths of a second",
     GIF_DELAY},
    {"--overwrite", nullptr, nullptr,
     "let --record and --gif replace a file that exists; without it they keep "
     "the file and write to the next free name FILE-00001.EXT (and on), saying so",
     OVERWRITE},
    {"--map", nullptr, "FILE",
     "open the version-7 MAP file FILE in the sector viewer (as the sector viewer's "
     "QUARVEL.MAP); 'tilecast FILE.map' does the same",
     MAP},
    {"--keymap", nullptr, "NAME",
     "default, or wasd: w a s d give the arrow keys' codes, Shift+W and Shift+S still "
     "switch walls and sprites",
     KEYMAP},
    {"--mouse", nullptr, nullptr,
     "the mouse in the window: a click grabs it, sideways motion turns, the wheel steps "
     "forward and back; F1 (or leaving the window) frees it, Esc still quits",
     MOUSE},
    {"--config", nullptr, "FILE",
     "read the settings from FILE instead of the config file named below", CONFIG, PF_OPTION_FIRST},
    {"--no-config", nullptr, nullptr, "read no config file", NO_CONFIG, PF_OPTION_FIRST},
    {"--print-config", nullptr, nullptr,
     "print the settings in force (the defaults when there is no config file) as a "
     "config file, every line commented, and exit",
     PRINT_CONFIG},
    {"--max-walls", nullptr, "N",
     "sector viewer: hold maps of up to N walls, 1024 to 8192 (default 1024; most "
     "real version-7 maps have more than 1024); sectors stay at most 1024",
     MAX_WALLS},
};

// A file name ending in .map, in any case.
bool ismapfile(std::string_view a)
{
    if (a.size() < 5)
    {
        return false;
    }
    std::string_view end = a.substr(a.size() - 4);
    const char* want = ".map";
    for (std::size_t i = 0; i < 4; i++)
    {
        if (std::tolower(static_cast<unsigned char>(end[i])) != want[i])
        {
            return false;
        }
    }
    return true;
}

// --- reading the command line

// What the command line says besides the options' own fields.
struct Command
{
    pf_Options& opt;
    std::string configfile = pf_config_DefaultPath();
    bool configrequired = false;
    bool printconfig = false;
    bool taskgiven = false;
};

// The value of `name`, a whole number from `lo` to `hi`, into `out`.
int number(const char* name, const std::string& value, int lo, int hi, int& out)
{
    if (!pf_WholeNumber(value, lo, hi, out))
    {
        return pf_UsageError("tilecast", "%s needs a whole number from %d to %d, not %s", name, lo,
                             hi, value.c_str());
    }
    return PF_GO_ON;
}

int takeoption(Command& c, int id, const std::string& value)
{
    pf_Options& opt = c.opt;
    std::string error;
    switch (id)
    {
    case CONFIG: // both in the first pass
        c.configfile = value;
        c.configrequired = true;
        break;
    case NO_CONFIG:
        c.configfile.clear();
        break;
    case HEADLESS:
        opt.headless = true;
        break;
    case TERMINAL:
        opt.terminal = true;
        break;
    case TERM_COLOURS:
        if (!pf_config_TermColours(value, opt, error))
        {
            return pf_UsageError("tilecast", "--term-colours needs auto, 24bit or palette, not %s",
                                 value.c_str());
        }
        break;
    case KEYS:
        opt.keys = value;
        opt.keysfile.clear();
        opt.haskeys = true;
        break;
    case KEYS_FILE:
        opt.keysfile = value;
        opt.keys.clear();
        opt.haskeys = true;
        break;
    case FRAMES:
        opt.frames = value;
        break;
    case DATA:
        opt.data = value;
        break;
    case TASK:
        if (!pf_WholeNumber(value, -32768, 32767, opt.task))
        {
            return pf_UsageError("tilecast", "--task needs a whole number, not %s", value.c_str());
        }
        c.taskgiven = true;
        break;
    case PRINT_CONFIG:
        c.printconfig = true;
        break;
    case KEYMAP:
        if (!pf_bind_Keymap(value, error))
        {
            return pf_UsageError("tilecast", "--keymap needs default or wasd, not %s",
                                 value.c_str());
        }
        break;
    case MOUSE:
        pf_bind_SetMouse(true);
        break;
    case MAP:
        opt.map = value;
        break;
    case FULLSCREEN:
        opt.fullscreen = true;
        break;
    case RAYS:
        opt.rays = true;
        break;
    case GIF:
        opt.gif = value;
        break;
    case RECORD:
        opt.record = value;
        break;
    case TIMEDEMO:
        opt.timedemo = value;
        break;
    case OVERWRITE:
        opt.overwrite = true;
        break;
    case GIF_DELAY:
        return number("--gif-delay", value, 20, 655350, opt.gifdelay);
    case MAX_WALLS:
        return number("--max-walls", value, 1024, 8192, opt.maxwalls);
    case SCALE:
        return number("--scale", value, 1, 16, opt.scale);
    }
    return PF_GO_ON;
}

// A word that is no option: tilecast FILE.map is the same as --map FILE.
int takeword(Command& c, const std::string& word)
{
    if (word == "-")
    {
        return pf_UsageError("tilecast", "unknown option -");
    }
    if (!ismapfile(word))
    {
        return pf_UsageError("tilecast", "unknown argument (not a .map file) %s", word.c_str());
    }
    c.opt.map = word;
    return PF_GO_ON;
}

// The config file, read once the first pass has found --config or
// --no-config, so that every option given overrides it.
int loadconfig(Command& c)
{
    std::string error;
    if (!c.configfile.empty() && !pf_config_Load(c.configfile, c.configrequired, c.opt, error))
    {
        return pf_UsageError("tilecast", "--config: %s", error.c_str());
    }
    return PF_GO_ON;
}

// The options that cannot go together, and what --map and --print-config do
// once every option is read.
int finish(Command& c)
{
    pf_Options& opt = c.opt;
    if (opt.terminal && (opt.headless || opt.haskeys || !opt.frames.empty() || !opt.gif.empty()))
    {
        return pf_UsageError("tilecast",
                             "--terminal cannot be combined with --headless, --keys, --keys-file, "
                             "--frames or --gif");
    }
    if (!opt.map.empty())
    {
        if (c.taskgiven && opt.task != 4)
        {
            return pf_UsageError("tilecast",
                                 "--map opens the sector viewer (task 4); it cannot be combined "
                                 "with --task %d",
                                 opt.task);
        }
        // Named from where the program was started, whatever folder it
        // changes into later.
        std::error_code ec;
        const std::filesystem::path whole = std::filesystem::absolute(opt.map, ec);
        opt.map = ec ? opt.map : whole.lexically_normal().string();
        opt.task = 4;
    }
    if (c.printconfig)
    {
        std::fputs(pf_config_Text(opt).c_str(), stdout);
        return pf_FinishOutput("tilecast");
    }
    if (!opt.timedemo.empty() && opt.haskeys)
    {
        return pf_UsageError("tilecast",
                             "--timedemo plays its own keys: it cannot be combined with --keys or "
                             "--keys-file");
    }
    return PF_GO_ON;
}
} // namespace

std::span<const pf_Option> pf_ArgsOptions()
{
    return options;
}

std::string pf_KeyScriptHelp()
{
    // Laid out as the options are, so that each entry reads as one of a table.
    return "Key scripts (--keys, --keys-file): plain characters stand for themselves and\n"
           "line ends are ignored ('wW2' is w, W, 2); in braces:\n"
           "  {name}              a named key: esc enter backspace tab space up down left\n"
           "                      right home end pgup pgdn ins del f1 ... f10 lbrace rbrace\n"
           "  {c}                 the character c\n"
           "  {#N}                the raw key code N (0..255)\n"
           "  {key*N}             the key N times: {up*10}, {a*3}, {#0*2}\n"
           "  {{ }}               literal braces\n"
           "Example: --keys '{up*20}{left*6}2{esc}'\n";
}

std::string pf_HelpText()
{
    std::string t = "Usage: tilecast [OPTION]... [FILE.map]\n"
                    "A first-person walk through a 64x64 tile world, its map from above, and a\n"
                    "viewer for sector maps. Reads its world from the working directory, or the\n"
                    "default world installed with it.\n\nOptions:\n";
    // The long names stand where they start, beside --help's short one.
    t += pf_OptionTableHelp(options, 22, 79, false);
    t += "\n" + pf_KeyScriptHelp();
    t += pf_keys_HelpText();
    t += "\n" + pf_WindowHelp();
    return t;
}

std::string pf_WindowHelp()
{
    return "Without --headless a window opens (SDL2). In the window F12 saves a screenshot\n"
           "and Alt+Enter toggles fullscreen; closing the window ends the program.\n"
           "With no display, on a terminal, the picture is drawn in the terminal instead.\n"
           "F1 in either shows the keys of the view over the picture. A gamepad's d-pad\n"
           "and left stick give the arrows, Start Esc and Back 2.\n"
           "\nSettings (scale, fullscreen, keymap, key and gamepad bindings, mouse, data\n"
           "folder, the terminal's colours) are read from\n"
           "$XDG_CONFIG_HOME/tilecast/tilecast.conf, or\n"
           "~/.config/tilecast/tilecast.conf; tilecast --print-config shows them all.\n";
}

int pf_ParseArgs(int argc, char** argv, pf_Options& opt)
{
    Command c{opt};
    const pf_OptionParser parser{
        "tilecast",
        TILECAST_VERSION,
        options,
        pf_HelpText,
        [&](int id, const std::string& value) { return takeoption(c, id, value); },
        [&](const std::string& word) { return takeword(c, word); },
        [&] { return loadconfig(c); },
    };
    const int status = pf_ParseOptions(parser, argc, argv);
    return status != PF_GO_ON ? status : finish(c);
}
