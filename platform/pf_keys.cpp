// The table of keys and the texts made from it.

#include "platform/pf_keys.h"

#include "platform/pf_bind.h"

#include <cstring>
#include <string_view>

// Holds the key tables and turns them into the --help text, the JSON and the overlay lines. These
// texts are built by walking a table in order up to the row whose `keys` is null, so a table
// without that end row would be read past its end. The number of the running view is the one piece
// of state: pf_keys_SetView stores it and pf_keys_View gives it back, while the text makers take a
// view as argument or go through them in turn. The overlay also takes in the lines of
// pf_bind_Summary, cut to the same width as its own.
const pf_KeyDoc pf_keytable[] = {
    {PF_VIEW_FIRSTPERSON, "Up", "{up}", "step forward 10 units"},
    {PF_VIEW_FIRSTPERSON, "Down", "{down}", "step back 5 units"},
    {PF_VIEW_FIRSTPERSON, "Left", "{left}", "turn 15 degrees left"},
    {PF_VIEW_FIRSTPERSON, "Right", "{right}", "turn 15 degrees right"},
    {PF_VIEW_FIRSTPERSON, "W or w", "w", "walls on/off"},
    {PF_VIEW_FIRSTPERSON, "S or s", "s", "sprites on/off"},
    {PF_VIEW_FIRSTPERSON, "F or f", "f", "floor and ceiling on/off"},
    {PF_VIEW_FIRSTPERSON, "L", "L", "darker everywhere"},
    {PF_VIEW_FIRSTPERSON, "l", "l", "lighter everywhere"},
    {PF_VIEW_FIRSTPERSON, "k", "k", "darker with distance"},
    {PF_VIEW_FIRSTPERSON, "K", "K", "lighter with distance"},
    {PF_VIEW_FIRSTPERSON, "2", "2", "the map view"},
    {PF_VIEW_FIRSTPERSON, "Esc", "{esc}", "quit"},
    {PF_VIEW_MAP, "Up", "{up}", "step forward (panning: map down)"},
    {PF_VIEW_MAP, "Down", "{down}", "step back (panning: map up)"},
    {PF_VIEW_MAP, "Left", "{left}", "turn left (panning: map right)"},
    {PF_VIEW_MAP, "Right", "{right}", "turn right (panning: map left)"},
    {PF_VIEW_MAP, "F or f", "f", "walking or panning mode"},
    {PF_VIEW_MAP, "+", "+", "zoom in"},
    {PF_VIEW_MAP, "-", "-", "zoom out"},
    {PF_VIEW_MAP, "G", "G", "floor textures on/off"},
    {PF_VIEW_MAP, "g", "g", "grid lines, wall fill"},
    {PF_VIEW_MAP, "R or r", "r", "redraw"},
    {PF_VIEW_MAP, "1", "1", "back to the first-person view"},
    {PF_VIEW_MAP, "3", "3", "sprites to their second places"},
    {PF_VIEW_MAP, "Esc", "{esc}", "quit"},
    {PF_VIEW_SECTOR, "8 or Up", "8", "step forward 64 units"},
    {PF_VIEW_SECTOR, "2 or Down", "2", "step back 64 units"},
    {PF_VIEW_SECTOR, "4 or Left", "4", "turn left"},
    {PF_VIEW_SECTOR, "6 or Right", "6", "turn right"},
    {PF_VIEW_SECTOR, "Esc", "{esc}", "quit"},
    {0, nullptr, nullptr, nullptr},
};

// Keys the window or the terminal answers itself; the system never sees them.
const pf_KeyDoc pf_windowkeys[] = {
    {0, "F1", "", "these keys; any key closes them"},
    {0, "F12", "", "screenshot (window)"},
    {0, "Alt+Enter", "", "fullscreen on/off (window)"},
    {0, "Ctrl+C", "", "end the program"},
    {0, nullptr, nullptr, nullptr},
};

namespace
{
int view = PF_VIEW_FIRSTPERSON;

// Column of the key's text in --help, as the options' text.
constexpr std::size_t HELP_COLUMN = 22;

// At least one space always follows `s`, so a long label pushes its text to the right instead of
// running into it. With `to` at 22, "  Up" (4 characters) gets 18 spaces, and a label of 22 gets
// one.
std::string pad(std::string s, std::size_t to)
{
    if (s.size() < to)
    {
        s.append(to - s.size(), ' ');
    }
    else
    {
        s += ' ';
    }
    return s;
}

// Only the quote and the backslash are escaped. Control characters pass through as they are, which
// JSON does not allow inside a string, so the table texts must not contain them.
std::string jsonstring(std::string_view s)
{
    std::string out = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
        }
        out += c;
    }
    return out + '"';
}

// The longest key label of a view, so that the texts line up.
std::size_t labelwidth(int v)
{
    std::size_t w = 0;
    for (const pf_KeyDoc* k = pf_keytable; k->keys; k++)
    {
        if (k->view == v && std::strlen(k->keys) > w)
        {
            w = std::strlen(k->keys);
        }
    }
    // The window keys count for every view, since the overlay lists them below the view's own.
    // "Alt+Enter" makes the width at least 9; the sector viewer's "6 or Right" makes it 10.
    for (const pf_KeyDoc* k = pf_windowkeys; k->keys; k++)
    {
        w = std::strlen(k->keys) > w ? std::strlen(k->keys) : w;
    }
    return w;
}

// Adds `line` cut to `width` characters.
void addline(std::string& out, const std::string& line, int width)
{
    // A negative width must become 0 before the cast: as an unsigned size it would be huge and cut
    // nothing. The line end is added after the cut and is not counted in the width.
    out += line.substr(0, static_cast<std::size_t>(width > 0 ? width : 0));
    out += '\n';
}
} // namespace

void pf_keys_SetView(int task)
{
    // Codes other than 3 are stored unchecked.
    view = task == 3 ? PF_VIEW_MAP : task;
}

int pf_keys_View()
{
    return view;
}

const char* pf_keys_ViewName(int v)
{
    switch (v)
    {
    case PF_VIEW_FIRSTPERSON:
        return "first-person view";
    case PF_VIEW_MAP:
        return "map view";
    case PF_VIEW_SECTOR:
        return "sector viewer";
    default:
        return "this view";
    }
}

std::string pf_keys_HelpText()
{
    std::string t;
    // A new view must be added to this list to appear in --help; pf_keys_Json takes every row
    // whatever its view.
    for (int v : {PF_VIEW_FIRSTPERSON, PF_VIEW_MAP, PF_VIEW_SECTOR})
    {
        t += std::string("\nKeys of the ") + pf_keys_ViewName(v) + ":\n";
        for (const pf_KeyDoc* k = pf_keytable; k->keys; k++)
        {
            if (k->view == v)
            {
                t += pad(std::string("  ") + k->keys, HELP_COLUMN) + k->what + '\n';
            }
        }
    }
    t += "\nKeys of the window and the terminal, in every view:\n";
    for (const pf_KeyDoc* k = pf_windowkeys; k->keys; k++)
    {
        t += pad(std::string("  ") + k->keys, HELP_COLUMN) + k->what + '\n';
    }
    return t;
}

std::string pf_keys_Json()
{
    std::string j = "[";
    for (const pf_KeyDoc* k = pf_keytable; k->keys; k++)
    {
        // The comma goes before each row but the first, so none is left after the last.
        if (k != pf_keytable)
        {
            j += ',';
        }
        j += "{\"view\":" + std::to_string(k->view) + ",\"keys\":" + jsonstring(k->keys) +
             ",\"code\":" + jsonstring(k->code) + ",\"what\":" + jsonstring(k->what) + "}";
    }
    return j + "]";
}

std::string pf_keys_OverlayText(int v, int width)
{
    std::string t;
    addline(t, std::string("Keys of the ") + pf_keys_ViewName(v), width);
    // One more than the longest label, so pad always fills to the same column: the texts start
    // after 11 characters in the sector viewer and after 10 in the other two.
    const std::size_t w = labelwidth(v) + 1;
    for (const pf_KeyDoc* k = pf_keytable; k->keys; k++)
    {
        if (k->view == v)
        {
            addline(t, pad(k->keys, w) + k->what, width);
        }
    }
    // No test of the view here: these rows carry view 0 and hold in all of them.
    for (const pf_KeyDoc* k = pf_windowkeys; k->keys; k++)
    {
        addline(t, pad(k->keys, w) + k->what, width);
    }
    const std::string bound = pf_bind_Summary();
    std::size_t at = 0;
    // Each line of the summary is cut on its own. A line end at the very end adds no empty line:
    // for "a\nb\n" `at` reaches 4, the size, after the second line. Without it `end` is the size
    // and `at` goes one past it, which also ends the loop.
    while (at < bound.size())
    {
        std::size_t end = bound.find('\n', at);
        end = end == std::string::npos ? bound.size() : end;
        addline(t, bound.substr(at, end - at), width);
        at = end + 1;
    }
    return t;
}
