// Option table and parser; every option is documented where it is listed.

#include "host/pf_args.h"

#include "host/pf_bind.h"
#include "host/pf_config.h"
#include "host/pf_file.h"
#include "host/pf_keys.h"
#include "host/pf_options.h"
#include "host/pf_say.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Turns the command line into a pf_Options and builds the --help text, both from one table of
// options. Each row ties a spelling and its help words to an Opt value, and the parser's switch
// acts on that value, so a new option needs an enumerator, a row and a case. The config file is
// loaded first; then the arguments are handled from left to right, going into the caller's
// pf_Options or, for keymap and mouse, into pf_bind. Conflicts between options are checked once
// all have been read.
enum class Opt
{
    help,
    version,
    headless,
    terminal,
    termcolours,
    keys,
    keysfile,
    frames,
    data,
    task,
    fullscreen,
    scale,
    rays,
    gif,
    gifdelay,
    record,
    timedemo,
    overwrite,
    config,
    noconfig,
    printconfig,
    keymap,
    mouse,
    map,
    maxwalls
};

struct OptionDoc
{
    const char* name;
    // The parser reads this word too: a value for FILE or DIR may not be empty, so renaming the
    // placeholder switches that check off for the row.
    const char* arg; // null: takes no argument
    Opt id;
    const char* doc;
};

// The help lists the rows in this order. Limits quoted in the words, such as 20 to 655350 for
// --gif-delay, are separate numbers in pf_ParseArgs, and both have to change together.
const OptionDoc options[] = {
    {"--help", nullptr, Opt::help, "show this text and exit"},
    {"--version", nullptr, Opt::version, "show the version and exit"},
    {"--headless", nullptr, Opt::headless,
     "run without a window: keys come from --keys or --keys-file, pictures go "
     "to --frames (each of these three options implies --headless)"},
    {"--terminal", nullptr, Opt::terminal,
     "play in this terminal: the picture in half-block characters in colour "
     "(--term-colours), keys read from the terminal, Ctrl+C ends; the default when there "
     "is no display but standard input and output are a terminal"},
    {"--term-colours", "MODE", Opt::termcolours,
     "the terminal's colours: 24bit (24-bit colour sequences), palette (the world's "
     "palette loaded into the terminal's 256 colours with OSC 4 and put back at the end: "
     "about half the bytes, for a terminal that takes OSC 4), or auto (the default): "
     "palette in tmux 3.3 or later, else 24bit"},
    {"--keys", "SCRIPT", Opt::keys,
     "keys for a headless run, in the key script notation below; when they "
     "are used up every further key read gives ESC, so the program always ends"},
    {"--keys-file", "FILE", Opt::keysfile, "read the key script from FILE"},
    {"--frames", "DIR", Opt::frames,
     "write what the display shows at every key read as DIR/frame-NNNNN.png "
     "(8-bit indexed PNG with the current palette; at the read of the scan code "
     "after a 0 only when the picture changed since that 0); DIR and its missing "
     "parents are made"},
    {"--data", "DIR", Opt::data,
     "change into DIR first; the world's files are read from the working directory "
     "(without --data, a folder that holds none of them means the default world "
     "installed with the program)"},
    {"--task", "N", Opt::task,
     "first task: 1 first-person view (default), 2 map view, 3 sprite reset, 4 sector viewer"},
    {"--fullscreen", nullptr, Opt::fullscreen,
     "start the window in fullscreen (Alt+Enter toggles)"},
    {"--scale", "N", Opt::scale, "window size: N times 320x240 (default: as large as fits)"},
    {"--rays", nullptr, Opt::rays,
     "map view: draw the first-person rays over the map, every "
     "eighth column's ray up to its solid wall, with a dot on "
     "each see-through wall it passes"},
    {"--record", "FILE", Opt::record,
     "write every key the program reads to FILE, as a key script "
     "(--keys-file FILE plays the session again); each key is "
     "written as it is read"},
    {"--timedemo", "FILE", Opt::timedemo,
     "play the key script in FILE as fast as the pictures can be "
     "shown (in the window, or headless with --headless), then "
     "write one line to stderr: frames, seconds, frames per "
     "second, backend and picture size"},
    {"--gif", "FILE", Opt::gif,
     "write the pictures of a headless run (those --frames "
     "writes) as one looping animated GIF; implies --headless"},
    {"--gif-delay", "MS", Opt::gifdelay,
     "how long each GIF frame shows, 20 to 655350 ms (default "
     "100), kept in hundredths of a second"},
    {"--overwrite", nullptr, Opt::overwrite,
     "let --record and --gif replace a file that exists; without it they keep "
     "the file and write to the next free name FILE-00001.EXT (and on), saying so"},
    {"--map", "FILE", Opt::map,
     "open the version-7 MAP file FILE in the sector viewer (as the sector viewer's "
     "QUARVEL.MAP); 'tilecast FILE.map' does the same"},
    {"--keymap", "NAME", Opt::keymap,
     "default, or wasd: w a s d give the arrow keys' codes, Shift+W and Shift+S still "
     "switch walls and sprites"},
    {"--mouse", nullptr, Opt::mouse,
     "the mouse in the window: a click grabs it, sideways motion turns, the wheel steps "
     "forward and back; F1 (or leaving the window) frees it, Esc still quits"},
    {"--config", "FILE", Opt::config,
     "read the settings from FILE instead of the config file named below"},
    {"--no-config", nullptr, Opt::noconfig, "read no config file"},
    {"--print-config", nullptr, Opt::printconfig,
     "print the settings in force (the defaults when there is no config file) as a "
     "config file, every line commented, and exit"},
    {"--max-walls", "N", Opt::maxwalls,
     "sector viewer: hold maps of up to N walls, 1024 to 8192 (default 1024; most "
     "real version-7 maps have more than 1024); sectors stay at most 1024"},
};

// Writes out only if all of s is a decimal number from lo to hi; after a failure out keeps its old
// value. std::from_chars takes a minus sign but neither a plus sign nor leading blanks. s must not
// be null.
bool toint(const char* s, int lo, int hi, int& out)
{
    std::string_view v(s);
    int x = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
    // No digits or an overflow sets ec; trailing text leaves p short of the end, as '12x' does by
    // stopping at the x; the last two tests apply the range, both ends included.
    if (ec != std::errc() || p != v.data() + v.size() || x < lo || x > hi)
    {
        return false;
    }
    out = x;
    return true;
}

// Hands back pf_UsageError's result, so that a caller reports and ends parsing in one return.
int usage(const char* what, const char* arg)
{
    return pf_UsageError("tilecast", "%s%s%s", what, arg ? " " : "", arg ? arg : "");
}
// The option `a` names ("--name" or "--name=value", then `value` points
// at the value), or null.
const OptionDoc* findoption(const char* a, const char*& value)
{
    // Cleared first, so that null after a match tells the caller to fetch the argument, if the
    // option takes one, from the next argv entry.
    value = nullptr;
    for (const OptionDoc& o : options)
    {
        std::size_t n = std::strlen(o.name);
        if (std::strcmp(a, o.name) == 0)
        {
            return &o;
        }
        // The '=' test keeps a name from matching a longer one: '--keys-file=a' agrees with --keys
        // in 6 characters, but a[6] is '-', so the search goes on. Reading a[n] stays inside the
        // string because n characters matched before it. Options without an argument are passed
        // over, which makes '--rays=1' an unknown option.
        if (o.arg && std::strncmp(a, o.name, n) == 0 && a[n] == '=')
        {
            value = a + n + 1;
            return &o;
        }
    }
    return nullptr;
}

// A file name ending in .map, in any case.
bool ismapfile(std::string_view a)
{
    // A bare '.map' is refused: at least one character has to come before the ending.
    if (a.size() < 5)
    {
        return false;
    }
    std::string_view end = a.substr(a.size() - 4);
    const char* want = ".map";
    for (std::size_t i = 0; i < 4; i++)
    {
        // std::tolower is undefined for most negative values, which a plain char may hold, hence
        // the cast. Only the name is lowered, so want must stay in lower case.
        if (std::tolower(static_cast<unsigned char>(end[i])) != want[i])
        {
            return false;
        }
    }
    return true;
}
} // namespace

std::vector<pf_OptionHelp> pf_OptionsHelp()
{
    std::vector<pf_OptionHelp> list;
    for (const OptionDoc& o : options)
    {
        // Gives '--scale N' or '-h, --help'; the short form is added here because the table lacks
        // it.
        list.push_back({std::string(o.id == Opt::help ? "-h, " : "") + o.name +
                            (o.arg ? std::string(" ") + o.arg : ""),
                        o.doc});
    }
    return list;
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
    for (const pf_OptionHelp& o : pf_OptionsHelp())
    {
        t += pf_OptionEntry(o.name.c_str(), nullptr, o.doc.c_str(), nullptr);
    }
    t += "\n" + pf_KeyScriptHelp();
    t += pf_keys_HelpText();
    t += "\n" + pf_WindowHelp();
    return t;
}

// The config paths named here are the ones pf_config_DefaultPath builds, and have to follow it
// when it changes.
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

// Walks argv twice: first for --config and --no-config alone, then for all options, reporting
// mistakes. A later option overwrites an earlier one, so '--scale 2 --scale 3' leaves 3. opt may
// be partly filled when an exit status comes back.
int pf_ParseArgs(int argc, char** argv, pf_Options& opt)
{
    // The config file first, so that every option given overrides it.
    std::string configfile = pf_config_DefaultPath();
    bool configrequired = false;
    for (int i = 1; i < argc; i++)
    {
        const char* value = nullptr;
        const OptionDoc* o = findoption(argv[i], value);
        // Arguments of other options are stepped over too, so that in '--keys --no-config' the
        // second word is a key script and not an option. A missing argument is left for the second
        // walk to report.
        if (o && o->arg && !value && i + 1 < argc)
        {
            value = argv[++i];
        }
        if (o && o->id == Opt::config && value)
        {
            configfile = value;
            configrequired = true;
        }
        else if (o && o->id == Opt::noconfig)
        {
            // The last of --config and --no-config wins, as each overwrites the path; an empty
            // path skips the loading.
            configfile.clear();
        }
    }
    std::string error;
    // Fails only when a file named by --config can't be opened; bad lines inside it don't count.
    // As this comes before the second walk, such a file is reported even when --help is given.
    if (!configfile.empty() && !pf_config_Load(configfile, configrequired, opt, error))
    {
        return usage("--config:", error.c_str());
    }
    bool printconfig = false;
    // Tells '--task 1' from the default, which is also 1; only a task that was given can conflict
    // with --map.
    bool taskgiven = false;
    for (int i = 1; i < argc; i++)
    {
        const char* a = argv[i];
        if (std::strcmp(a, "-h") == 0)
        {
            a = "--help";
        }
        const char* value = nullptr;
        const OptionDoc* found = findoption(a, value);
        // A map whose name starts with '-' has to come as './-a.map' or through --map. Of several
        // map files the last is kept.
        if (!found && a[0] != '-' && ismapfile(a))
        {
            // tilecast FILE.map: the same as --map FILE.
            opt.map = a;
            continue;
        }
        if (!found)
        {
            return usage(a[0] == '-' ? "unknown option" : "unknown argument (not a .map file)", a);
        }
        if (found->arg && !value)
        {
            if (i + 1 >= argc)
            {
                return usage("missing argument for", a);
            }
            // Taken whatever it looks like, so that '--task -1' and key scripts beginning with '-'
            // work.
            value = argv[++i];
        }
        if (!found->arg && value)
        {
            return usage("option takes no argument:", a);
        }
        // An empty name would quietly leave the option out.
        const bool file = found->arg && std::strcmp(found->arg, "FILE") == 0;
        // Both '--frames=' and an empty next argument arrive as a pointer to the terminating zero.
        // An empty --keys script is let through.
        if (value && !*value && (file || (found->arg && std::strcmp(found->arg, "DIR") == 0)))
        {
            const std::string what = std::string(found->name) + " needs a " +
                                     (file ? "file" : "folder") + " name, not an empty one";
            return usage(what.c_str(), nullptr);
        }
        switch (found->id)
        {
        case Opt::help:
            // Ends the walk on the spot: a mistake to the left of --help is reported instead of
            // the text, and one to its right is not looked at.
            std::fputs(pf_HelpText().c_str(), stdout);
            return pf_FinishOutput("tilecast");
        case Opt::version:
            std::printf("tilecast %s\n", TILECAST_VERSION);
            return pf_FinishOutput("tilecast");
        case Opt::headless:
            opt.headless = true;
            break;
        case Opt::terminal:
            opt.terminal = true;
            break;
        case Opt::termcolours:
            if (!pf_config_TermColours(value, opt, error))
            {
                return usage("--term-colours needs auto, 24bit or palette, not", value);
            }
            break;
        case Opt::keys:
            opt.keys = value;
            opt.keysfile.clear();
            // Kept apart from the strings because an empty script still counts as keys given.
            // --keys and --keys-file clear each other's string, so the later one holds.
            opt.haskeys = true;
            break;
        case Opt::keysfile:
            opt.keysfile = value;
            opt.keys.clear();
            opt.haskeys = true;
            break;
        case Opt::frames:
            opt.frames = value;
            break;
        case Opt::data:
            opt.data = value;
            break;
        case Opt::task:
            if (!toint(value, -32768, 32767, opt.task))
            {
                return usage("--task needs a whole number, not", value);
            }
            taskgiven = true;
            break;
        case Opt::config:
        case Opt::noconfig:
            break; // read before the other options
        case Opt::printconfig:
            // Only noted here, since options further right can still change what is printed.
            printconfig = true;
            break;
        case Opt::keymap:
            // The keymap and the mouse switch below live in pf_bind, which is why pf_Options has
            // no field for them.
            if (!pf_bind_Keymap(value, error))
            {
                return usage("--keymap needs default or wasd, not", value);
            }
            break;
        case Opt::mouse:
            pf_bind_SetMouse(true);
            break;
        case Opt::map:
            opt.map = value;
            break;
        case Opt::fullscreen:
            opt.fullscreen = true;
            break;
        case Opt::rays:
            opt.rays = true;
            break;
        case Opt::gif:
            opt.gif = value;
            break;
        case Opt::record:
            opt.record = value;
            break;
        case Opt::timedemo:
            opt.timedemo = value;
            break;
        case Opt::overwrite:
            opt.overwrite = true;
            break;
        case Opt::gifdelay:
            if (!toint(value, 20, 655350, opt.gifdelay))
            {
                return usage("--gif-delay needs a whole number from 20 to 655350, not", value);
            }
            break;
        case Opt::maxwalls:
            if (!toint(value, 1024, 8192, opt.maxwalls))
            {
                return usage("--max-walls needs a whole number from 1024 to 8192, not", value);
            }
            break;
        case Opt::scale:
            // 0, meaning as large as fits, is refused here though the config file takes it;
            // without the option, the file's value or the default stands.
            if (!toint(value, 1, 16, opt.scale))
            {
                return usage("--scale needs a whole number from 1 to 16, not", value);
            }
            break;
        }
    }
    // Tested after the walk, so the order of the options doesn't matter. --keys, --frames and
    // --gif leave opt.headless as it is, so each needs its own test.
    if (opt.terminal && (opt.headless || opt.haskeys || !opt.frames.empty() || !opt.gif.empty()))
    {
        return usage("--terminal cannot be combined with --headless, --keys, --keys-file, "
                     "--frames or --gif",
                     nullptr);
    }
    if (!opt.map.empty())
    {
        // '--map a.map --task 4' says the same thing twice and passes; with '--task 2' it is
        // refused.
        if (taskgiven && opt.task != 4)
        {
            return usage("--map opens the sector viewer (task 4); it cannot be combined with "
                         "--task",
                         std::to_string(opt.task).c_str());
        }
        // Named from where the program was started, whatever folder it
        // changes into later.
        std::error_code ec;
        const std::filesystem::path whole = std::filesystem::absolute(opt.map, ec);
        // Started in /w, 'maps/../a.map' becomes '/w/a.map'. If no absolute path can be made, the
        // name stays as typed.
        opt.map = ec ? opt.map : whole.lexically_normal().string();
        opt.task = 4;
    }
    if (printconfig)
    {
        std::fputs(pf_config_Text(opt).c_str(), stdout);
        return pf_FinishOutput("tilecast");
    }
    // No config setting touches opt.haskeys, so this conflict can come only from the command line.
    if (!opt.timedemo.empty() && opt.haskeys)
    {
        return usage("--timedemo plays its own keys: it cannot be combined with --keys or "
                     "--keys-file",
                     nullptr);
    }
    return -1;
}
