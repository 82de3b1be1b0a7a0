// mkman: the manual pages' sections that --help cannot give, made at build
// time from the program's own tables, so that the manual, --help and the F1
// overlay say the same.
//   mkman tilecast VERSION OUT.6     the whole tilecast(6) page: its options,
//                                    the key scripts, the keys of every view,
//                                    files, environment, exit status, see also
//   mkman TOOL OUT.h2m               for tilecast-world and tilecast-pcx: an
//                                    include file for help2man with their
//                                    FILES, ENVIRONMENT, EXIT STATUS, SEE ALSO

#include "app/mi_iface.h"
#include "host/pf_args.h"
#include "host/pf_config.h"
#include "host/pf_keys.h"
#include "host/pf_options.h"
#include "sectorview/quarvel.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace
{
// Text for roff: a backslash doubled, a leading dot or quote kept from
// being read as a request, a minus sign where an option's dash is.
std::string roff(std::string_view s)
{
    // Works a character at a time, so "--map" becomes "\-\-map". Only the start of the result gets
    // the guard against requests, so the input is taken as one line of text.
    std::string out;
    for (char c : s)
    {
        if (c == '\\')
        {
            // A bare backslash would start an escape sequence with whatever character follows it;
            // "\e" prints one.
            out += "\\e";
        }
        else if (c == '-')
        {
            out += "\\-";
        }
        else
        {
            out += c;
        }
    }
    // The test comes after escaping, which is enough: a leading backslash or dash has become an
    // escape by now and cannot be a request. "\&" has no width, so ".map" still prints as ".map".
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
    {
        out = "\\&" + out;
    }
    return out;
}

struct Entry
{
    const char* name;
    const char* what;
};

// What the program reads from the environment.
const Entry environment[] = {
    {"DISPLAY", "the X display the window opens on; without it (and without WAYLAND_DISPLAY and "
                "SDL_VIDEODRIVER) the program plays in the terminal when it runs in one"},
    {"WAYLAND_DISPLAY", "the Wayland display the window opens on"},
    {"SDL_VIDEODRIVER", "SDL's video driver, when it should not be the one DISPLAY or "
                        "WAYLAND_DISPLAY names"},
    {"TILECAST_PRESENT", "how the window puts the picture on the screen: accelerated, software "
                         "or surface (default: accelerated when SDL has a GPU renderer, else "
                         "surface); overrides the config's present"},
    {"XDG_CONFIG_HOME", "the folder of the config file, tilecast/tilecast.conf in it (default "
                        "~/.config)"},
    {"HOME", "where ~/.config is, when XDG_CONFIG_HOME is not set"},
};

// Already escaped for roff, unlike the table texts: it is appended as it is, and a pass through
// roff() would turn each "\-" into "\e\-".
const char* const seealso = "tilecast(6), tilecast\\-world(6), tilecast\\-pcx(6), "
                            "tilecast\\-world(5)";

std::string section(const char* name)
{
    // A name with a blank is quoted to stay one argument: EXIT STATUS gives .SH "EXIT STATUS",
    // FILES gives .SH FILES. The closing newline lets the next request start at the beginning of a
    // line, where roff needs it.
    return std::strchr(name, ' ') ? std::string(".SH \"") + name + "\"\n"
                                  : std::string(".SH ") + name + "\n";
}

// A tagged paragraph, the tag in bold unless `plain`.
std::string tagged(std::string_view tag, std::string_view text, bool plain = false)
{
    // Escaped before the font codes go round it; the other way about, roff() would double the
    // backslashes of \fB and \fR and they would print as text.
    const std::string t = roff(tag);
    // .TP takes the next line as the tag and what follows as its indented text, so the tag must be
    // a single line of its own.
    return ".TP\n" + (plain ? t : "\\fB" + t + "\\fR") + "\n" + roff(text) + "\n";
}

// The lines of a text laid out as --help lays out a table (a name, blanks,
// its text, continued further right) as tagged paragraphs; other lines as
// they are.
std::string helptable(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    // At most one thing is open at a time: an entry (tag and body) or a paragraph (para). Each
    // branch below flushes before it switches from one to the other.
    std::string tag, body, para;
    // Writes whatever is open and clears it. With nothing open it writes nothing, so extra calls
    // do no harm.
    auto flush = [&]
    {
        if (!tag.empty())
        {
            out += tagged(tag, body, true);
        }
        if (!para.empty())
        {
            out += ".PP\n" + roff(para) + "\n";
        }
        tag.clear();
        body.clear();
        para.clear();
    };
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text; at then lands past the end
        // and stops the loop.
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // An entry starts with at least two blanks and has its first other character before column
        // 22; anything further right is left for the continuation test below. "  left    turn
        // left" has start 2 and gap 6, giving the tag "left" and the body "turn left".
        if (line.rfind("  ", 0) == 0 && line.find_first_not_of(' ') < 22)
        {
            flush();
            const std::size_t start = line.find_first_not_of(' ');
            // Two blanks end the name, so single ones stay inside it: "  --map FILE  open it" has
            // the tag "--map FILE".
            const std::size_t gap = line.find("  ", start);
            tag = line.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
            // Without a gap the whole line is the name, and the text comes from the continuation
            // lines.
            body = gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap));
        }
        else if (line.rfind("      ", 0) == 0 && !tag.empty())
        {
            // The indent is cut and one blank joins the pieces, so that roff can fill the lines
            // anew.
            body += " " + line.substr(line.find_first_not_of(' '));
        }
        else if (line.empty())
        {
            flush();
        }
        else
        {
            // Lines of one paragraph go together.
            if (!tag.empty())
            {
                flush();
            }
            para += (para.empty() ? "" : " ") + line;
        }
    }
    // The last entry or paragraph has no later line to close it.
    flush();
    return out;
}

std::string keys()
{
    // The prose in this function is written as roff by hand, hence its "\\-"; the table texts are
    // escaped by tagged().
    std::string t = section("KEYS");
    t += ".PP\nIn the window and the terminal. F1 shows the keys of the view over the "
         "picture; the key after it only closes them. Key bindings and the keymap of the "
         "config file (or \\-\\-keymap) change which key gives which code; key scripts and "
         "recordings hold the codes.\n";
    // The table is scanned once per view, so rows of one view need not stand together; they keep
    // their table order. A view not listed here gets no section.
    for (int v : {PF_VIEW_FIRSTPERSON, PF_VIEW_MAP, PF_VIEW_SECTOR})
    {
        t += std::string(".SS \"") + "The " + pf_keys_ViewName(v) + "\"\n";
        // The table ends at a row whose keys is null.
        for (const pf_KeyDoc* k = pf_keytable; k->keys; k++)
        {
            if (k->view == v)
            {
                t += tagged(k->keys, std::string(k->what) + " (key script " + k->code + ")");
            }
        }
    }
    t += ".SS \"In every view\"\n";
    for (const pf_KeyDoc* k = pf_windowkeys; k->keys; k++)
    {
        t += tagged(k->keys, k->what);
    }
    // The numbers are fixed text: 240 pixels at 40 a turn are 6 turns, so 15 degrees each. A
    // change of the default step or of the turn must be made here too.
    t += ".SS \"Mouse and gamepad\"\n"
         ".PP\nWith \\-\\-mouse (or mouse = on), a click into the window grabs the mouse: "
         "sideways motion gives a turn left or right per mouse_step pixels (default 40, so "
         "some 240 pixels turn 90 degrees in the first\\-person view), the wheel steps forward "
         "and back. F1, or leaving the window, frees the mouse; Esc quits as always.\n"
         ".PP\nA gamepad (any SDL knows as a game controller, plugged in at any time): the "
         "d\\-pad and the left stick give the arrows, Start gives Esc, Back gives 2; "
         "pad_bind lines bind other buttons.\n";
    return t;
}

std::string files()
{
    std::string t = section("FILES");
    t += tagged("$XDG_CONFIG_HOME/tilecast/tilecast.conf, ~/.config/tilecast/tilecast.conf",
                "the config file: name = value lines, # comments; never written by the "
                "program. tilecast --print-config prints every setting with its meaning.");
    std::string world;
    for (const char* f : m_gridfiles)
    {
        world += std::string(world.empty() ? "" : ", ") + f;
    }
    // Each name here brings its comma in front, which relies on the grid files having put at least
    // one name in world.
    for (const char* f : m_texturefiles)
    {
        world += std::string(", ") + f;
    }
    world += std::string(", ") + m_palettefile + ", " + q_mapfile;
    // The names come from the tables, but the counts six and eleven are plain words and must
    // follow any change of them.
    t += tagged(world, "the world, read from the working directory (or --data DIR): the "
                       "six grid tables, the eleven textures, the palette and the sector "
                       "viewer's map");
    t += tagged("PREFIX/share/tilecast/", "the default world installed with the program, used "
                                          "when the working directory holds none of those "
                                          "files");
    t += tagged("tilecast-NNNN.png", "F12 screenshots, in the folder the program was started "
                                     "in; an existing file is never replaced");
    return t;
}

std::string env()
{
    std::string t = section("ENVIRONMENT");
    for (const Entry& e : environment)
    {
        t += tagged(e.name, e.what);
    }
    return t;
}

std::string exitstatus(const char* zero, const char* one)
{
    return section("EXIT STATUS") + tagged("0", zero) + tagged("1", one) +
           tagged("2", "a usage error: an unknown option or a bad value of one");
}

std::string tilecastpage(const char* version)
{
    // .TH must come before the sections. Its date is left empty, so the page depends only on the
    // version and the tables. The version goes in unescaped.
    std::string t = std::string(".TH TILECAST 6 \"\" \"tilecast ") + version + "\" \"Games\"\n";
    // The form "name \- description" on one line is what whatis and apropos index.
    t += section("NAME") +
         "tilecast \\- walk a 64x64 tile world in first person, see its map, view sector "
         "maps\n";
    t += section("SYNOPSIS") + ".B tilecast\n[\\fIOPTION\\fR]... [\\fIFILE.map\\fR]\n";
    t += section("DESCRIPTION") +
         "A first\\-person walk through a 64x64 tile world, its map from above, and a viewer "
         "for sector maps (version\\-7 MAP files). Reads its world from the working "
         "directory, or the default world installed with it. A FILE.map given opens in the "
         "sector viewer, as \\-\\-map FILE does.\n";
    t += section("OPTIONS");
    for (const pf_Option& o : pf_ArgsOptions())
    {
        t += tagged(pf_OptionName(o), o.doc);
    }
    t += section("KEY SCRIPTS") + helptable(pf_KeyScriptHelp());
    t += keys();
    t += section("WINDOW AND TERMINAL") + helptable(pf_WindowHelp());
    t += files() + env();
    t += exitstatus("the run ended with ESC, or --help, --version or --print-config "
                    "printed their text",
                    "the run failed: no display or terminal, a data folder or file that "
                    "cannot be used (a sector map that cannot be viewed among them), a file "
                    "asked for that could not be written whole, or standard output full");
    t += section("SEE ALSO") + std::string(seealso) + "\n";
    return t;
}

std::string toolinclude(const std::string& tool)
{
    // help2man wants its sections as [NAME] lines, so section() and exitstatus() are not used
    // here; the text under them is still roff.
    std::string t;
    if (tool == "tilecast-world")
    {
        t += "[FILES]\n" + tagged("PLAN", "the world plan (tilecast-world(5) describes it)") +
             tagged("DIR/", "the world written: the files tilecast reads (see tilecast(6))");
        t += "[ENVIRONMENT]\n.PP\nNone is read.\n";
        t += "[EXIT STATUS]\n" + tagged("0", "the world was written (or the example plan)") +
             tagged("1", "the plan, a picture or a file written failed; nothing was changed") +
             tagged("2", "a usage error");
    }
    else
    {
        // Any name but tilecast-world ends up here; main lets only tilecast-pcx through besides
        // it.
        t += "[FILES]\n" + tagged("IN, OUT", "the picture read and the texture (or PNG) written");
        t += "[ENVIRONMENT]\n.PP\nNone is read.\n";
        t += "[EXIT STATUS]\n" + tagged("0", "the file was written") +
             tagged("1", "bad input or a failed write") + tagged("2", "a usage error");
    }
    return t + "[SEE ALSO]\n" + seealso + "\n";
}

bool save(const char* path, const std::string& text)
{
    // Binary mode keeps the newlines as they are on every platform.
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closed before the test because buffered text may only reach the disk now, and a full disk
    // shows up here. A failed open or write leaves the stream failed as well, so one test covers
    // all three.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "mkman: cannot write %s\n", path);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "tilecast") == 0)
    {
        return save(argv[3], tilecastpage(argv[2])) ? 0 : 1;
    }
    // The count of arguments is part of the match: "tilecast" with only an output file fits
    // neither form and gets the usage text.
    if (argc == 3 &&
        (std::strcmp(argv[1], "tilecast-world") == 0 || std::strcmp(argv[1], "tilecast-pcx") == 0))
    {
        return save(argv[2], toolinclude(argv[1])) ? 0 : 1;
    }
    std::fputs("usage: mkman tilecast VERSION OUT.6 | mkman tilecast-world|tilecast-pcx OUT.h2m\n",
               stderr);
    return 2;
}
