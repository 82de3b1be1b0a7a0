// The config file's settings in one table: the name, what it does, how a
// value is applied and how the value in force is written back. Reading and
// --print-config both go through it.

#include "host/pf_config.h"

#include "host/pf_bind.h"
#include "host/pf_file.h"
#include "host/pf_say.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
using Apply = bool (*)(std::string_view value, pf_Options& opt, std::string& error);
using Show = std::string (*)(const pf_Options& opt);

// Reads the config file into pf_Options and pf_bind's state, and writes the settings in force back
// in the same form. Both directions share one table, whose rows pair a name with a function that
// applies a value and one that shows it. pf_config_Load reads the file; pf_config_Apply cuts it
// into lines, strips comments, finds the row and calls its apply function. A bad line is reported
// and the rest still takes effect. A shown value has to be one that apply accepts, or printed
// settings could not be loaded again.
struct Setting
{
    const char* name;
    const char* doc; // the comment --print-config writes beside it
    Apply apply;
    Show show; // null: a line that may come many times, written by pf_bind
};

// Knows lower-case words only, so 'On' is refused; out is left alone on failure.
bool onoff(std::string_view v, bool& out, std::string& error)
{
    if (v == "on" || v == "yes" || v == "true" || v == "1")
    {
        out = true;
        return true;
    }
    if (v == "off" || v == "no" || v == "false" || v == "0")
    {
        out = false;
        return true;
    }
    error = "needs on or off, not '" + std::string(v) + "'";
    return false;
}

// All of v has to be a number from lo to hi: for scale, '17' gives "needs a whole number from 0 to
// 16, not '17'". out is written only on success, so a bad line keeps the earlier value.
bool number(std::string_view v, int lo, int hi, int& out, std::string& error)
{
    int x = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
    if (v.empty() || ec != std::errc() || p != v.data() + v.size() || x < lo || x > hi)
    {
        error = "needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                ", not '" + std::string(v) + "'";
        return false;
    }
    out = x;
    return true;
}

const char* said(bool b)
{
    return b ? "on" : "off";
}

// KEY CODE: two words.
bool twowords(std::string_view v, std::string_view& a, std::string_view& b, std::string& error)
{
    // For 'q {esc}' space is 1 and next is 2. v must come trimmed, since a leading blank would
    // make the first word empty.
    const std::size_t space = v.find_first_of(" \t");
    const std::size_t next = space == v.npos ? v.npos : v.find_first_not_of(" \t", space);
    // One word leaves next at npos, and a third word shows as a blank after next. A blank as the
    // key therefore has to be written {space}.
    if (next == v.npos || v.find_first_of(" \t", next) != v.npos)
    {
        error = "needs two words, the key and the code it gives, not '" + std::string(v) + "'";
        return false;
    }
    a = v.substr(0, space);
    b = v.substr(next);
    return true;
}

// --print-config follows this order. The lambdas capture nothing, as plain function pointers
// require, so a row reaches its state through opt or pf_bind.
const Setting settings[] = {
    {"data", "world folder (empty: here, or the default world)",
     [](std::string_view v, pf_Options& o, std::string&)
     {
         o.data = v;
         return true;
     },
     [](const pf_Options& o) { return o.data; }},
    {"scale", "window: N x 320x240, 1 to 16 (0: as large as fits)",
     [](std::string_view v, pf_Options& o, std::string& e) { return number(v, 0, 16, o.scale, e); },
     [](const pf_Options& o) { return std::to_string(o.scale); }},
    {"fullscreen", "on: start in fullscreen (Alt+Enter toggles)",
     [](std::string_view v, pf_Options& o, std::string& e) { return onoff(v, o.fullscreen, e); },
     [](const pf_Options& o) { return std::string(said(o.fullscreen)); }},
    {"present", "auto, accelerated, software or surface",
     [](std::string_view v, pf_Options& o, std::string& e)
     {
         if (v != "auto" && v != "accelerated" && v != "software" && v != "surface")
         {
             e = "needs auto, accelerated, software or surface, not '" + std::string(v) + "'";
             return false;
         }
         // auto is stored as an empty string, the same as never set; the show function turns it
         // back into the word.
         o.present = v == "auto" ? "" : std::string(v);
         return true;
     },
     [](const pf_Options& o) { return o.present.empty() ? std::string("auto") : o.present; }},
    {"term_colours", "auto, 24bit or palette (OSC 4)", pf_config_TermColours,
     [](const pf_Options& o)
     { return o.termcolours.empty() ? std::string("auto") : o.termcolours; }},
    {"keymap", "default, or wasd: w a s d give the arrows",
     [](std::string_view v, pf_Options&, std::string& e) { return pf_bind_Keymap(v, e); },
     [](const pf_Options&) { return std::string(pf_bind_KeymapName()); }},
    {"bind", "KEY CODE, key script notation: bind = q {esc}",
     [](std::string_view v, pf_Options&, std::string& e)
     {
         std::string_view key, code;
         return twowords(v, key, code, e) && pf_bind_Key(key, code, e);
     },
     nullptr},
    {"mouse", "on: a click grabs it, motion turns, wheel steps",
     [](std::string_view v, pf_Options&, std::string& e)
     {
         bool on = false;
         if (!onoff(v, on, e))
         {
             return false;
         }
         pf_bind_SetMouse(on);
         return true;
     },
     [](const pf_Options&) { return std::string(said(pf_bind_Mouse())); }},
    {"mouse_step", "pixels of motion a turn (15 degrees first-person)",
     [](std::string_view v, pf_Options&, std::string& e)
     {
         int step = 0;
         return number(v, 1, 10000, step, e) && pf_bind_SetMouseStep(step, e);
     },
     [](const pf_Options&) { return std::to_string(pf_bind_MouseStep()); }},
    {"gamepad", "off: gamepads are ignored",
     [](std::string_view v, pf_Options&, std::string& e)
     {
         bool on = true;
         if (!onoff(v, on, e))
         {
             return false;
         }
         pf_bind_SetGamepad(on);
         return true;
     },
     [](const pf_Options&) { return std::string(said(pf_bind_Gamepad())); }},
    {"pad_bind", "gamepad BUTTON gives CODE (left stick: arrows)",
     [](std::string_view v, pf_Options&, std::string& e)
     {
         std::string_view button, code;
         return twowords(v, button, code, e) && pf_bind_Pad(button, code, e);
     },
     nullptr},
};

std::string_view trim(std::string_view s)
{
    // The carriage return is included because lines are cut at the newline, which leaves one at
    // the end of each CRLF line.
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == s.npos)
    {
        return {};
    }
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A comment starts at a # that begins the line or follows a blank, so that
// a key written {#35} stays a key.
std::string_view uncomment(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); i++)
    {
        // In 'bind = q {#35} # note' the first # follows '{' and stays, while the second follows a
        // blank and cuts the line there.
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
        {
            return line.substr(0, i);
        }
    }
    return line;
}

// One written line: the setting, padded, then its comment.
std::string line(const std::string& setting, const char* doc)
{
    std::string s = setting;
    constexpr std::size_t COMMENT_COLUMN = 24;
    // 'mouse = on' has 10 characters and gets 14 blanks. A setting of 24 or more still gets one,
    // without which uncomment would not see the comment.
    s.append(s.size() < COMMENT_COLUMN ? COMMENT_COLUMN - s.size() : 1, ' ');
    return s + "# " + doc + "\n";
}
} // namespace

// Serves --term-colours as well as the config line. Storing auto as an empty string lets
// '--term-colours auto' undo a palette set in the file.
bool pf_config_TermColours(std::string_view v, pf_Options& opt, std::string& error)
{
    if (v != "auto" && v != "24bit" && v != "palette")
    {
        error = "needs auto, 24bit or palette, not '" + std::string(v) + "'";
        return false;
    }
    opt.termcolours = v == "auto" ? "" : std::string(v);
    return true;
}

std::string pf_config_DefaultPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset, here and for HOME.
    if (xdg && *xdg)
    {
        return std::string(xdg) + "/tilecast/tilecast.conf";
    }
    const char* home = std::getenv("HOME");
    if (home && *home)
    {
        return std::string(home) + "/.config/tilecast/tilecast.conf";
    }
    // With neither variable there is no default file, and pf_ParseArgs skips loading on an empty
    // path.
    return "";
}

// Lines apply in order, so for a setting with one value the last good line wins. Messages are
// added to errors, which is not cleared; name only goes in front of them.
void pf_config_Apply(std::string_view text, const std::string& name, pf_Options& opt,
                     std::vector<std::string>& errors)
{
    long number = 0;
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text; at then becomes size + 1 and
        // the loop ends.
        end = end == text.npos ? text.size() : end;
        const std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        number++;
        const std::string_view l = trim(uncomment(raw));
        if (l.empty())
        {
            continue;
        }
        const std::string where = name + ":" + std::to_string(number) + ": ";
        // Only the first '=' splits, so in 'bind = = {esc}' the key is '='.
        const std::size_t eq = l.find('=');
        if (eq == l.npos)
        {
            errors.push_back(where + "not a 'name = value' line");
            continue;
        }
        const std::string_view key = trim(l.substr(0, eq));
        const std::string_view value = trim(l.substr(eq + 1));
        const Setting* found = nullptr;
        for (const Setting& s : settings)
        {
            if (key == s.name)
            {
                found = &s;
            }
        }
        if (!found)
        {
            errors.push_back(where + "unknown setting '" + std::string(key) + "'");
            continue;
        }
        std::string error;
        if (!found->apply(value, opt, error))
        {
            errors.push_back(where + found->name + ": " + error);
        }
    }
}

// Returns false only for a required file that can't be opened. Bad lines go out through pf_Say, so
// a mistyped setting doesn't keep the program from starting.
bool pf_config_Load(const std::string& path, bool required, pf_Options& opt, std::string& error)
{
    struct stat st;
    // A missing default file is normal and passes in silence; one that exists but can't be opened
    // is mentioned below.
    if (!required && ::stat(path.c_str(), &st) != 0)
    {
        return true; // no config file to be had: the defaults
    }
    std::FILE* f = pf_OpenFile(path.c_str(), "r");
    if (!f)
    {
        error = path + ": " + pf_OpenFailure();
        if (required)
        {
            return false;
        }
        pf_Say("%s (the config file is left out)", error.c_str());
        return true;
    }
    std::string text;
    char buf[4096];
    std::size_t n;
    // The text stops growing at 1048576 bytes, 256 full blocks, so an endless input can't fill the
    // memory; anything beyond is not applied.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20))
    {
        text.append(buf, n);
    }
    std::fclose(f);
    std::vector<std::string> errors;
    pf_config_Apply(text, path, opt, errors);
    for (const std::string& e : errors)
    {
        pf_Say("%s", e.c_str());
    }
    return true;
}

std::string pf_config_Text(const pf_Options& opt)
{
    std::string t =
        "# tilecast's settings, one 'name = value' a line; # starts a comment.\n"
        "# Read from $XDG_CONFIG_HOME/tilecast/tilecast.conf (without XDG_CONFIG_HOME\n"
        "# from ~/.config/tilecast/tilecast.conf) or from --config FILE; options on the\n"
        "# command line override them, TILECAST_PRESENT overrides present.\n";
    for (const Setting& s : settings)
    {
        if (s.show)
        {
            t += line(std::string(s.name) + " = " + s.show(opt), s.doc);
            continue;
        }
        // bind and pad_bind are the rows without a show function; another such row would need its
        // own case here.
        const std::string lines =
            std::strcmp(s.name, "bind") == 0 ? pf_bind_KeyLines() : pf_bind_PadLines();
        if (lines.empty())
        {
            // The leading # makes the whole line a comment, so '...' is not taken for a binding on
            // reading.
            t += line(std::string("# ") + s.name + " = ...", s.doc);
        }
        std::size_t at = 0;
        while (at < lines.size())
        {
            // Each line from pf_bind, the last included, has to end in a newline, because the next
            // one is sought from end + 1.
            const std::size_t end = lines.find('\n', at);
            t += line(lines.substr(at, end - at), s.doc);
            at = end + 1;
        }
    }
    return t;
}
