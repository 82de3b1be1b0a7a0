// Key, gamepad and mouse bindings. A keyboard keystroke goes through one
// table of every keystroke a keyboard can give (a code 0..255, or
// PF_EXTENDED + a scan code), made from the keymap and the `bind` lines.

#include "platform/pf_bind.h"

#include "platform/pf_keys.h"
#include "platform/pf_keyscript.h"
#include "platform/pf_pc.h"

#include <utility>
#include <vector>

// Turns a keyboard keystroke or a gamepad button into the code the program reads, by one look-up
// in an array. Behind each array stands a list of bindings, kept with the words they were written
// in. A setter parses and checks its input, changes the list or the keymap, then builds the array
// anew from the defaults up, so nothing of an earlier setting lingers. A refused setting returns
// false with the reason and leaves the state as it was. The mouse and gamepad switches are only
// held here for callers to ask.
const char* const pf_padbuttons[PF_PAD_BUTTONS] = {"a",
                                                   "b",
                                                   "x",
                                                   "y",
                                                   "back",
                                                   "guide",
                                                   "start",
                                                   "leftstick",
                                                   "rightstick",
                                                   "leftshoulder",
                                                   "rightshoulder",
                                                   "dpup",
                                                   "dpdown",
                                                   "dpleft",
                                                   "dpright",
                                                   "misc1",
                                                   "paddle1",
                                                   "paddle2",
                                                   "paddle3",
                                                   "paddle4",
                                                   "touchpad"};

namespace
{
// Plain codes index the half below PF_EXTENDED and extended keys the half from there up, so a scan
// code must be less than PF_EXTENDED to have a slot.
constexpr int KEYSTROKES = 2 * PF_EXTENDED;
// Indices into pf_padbuttons, counted from 0 ("back" is 4, "dpup" 11); they must move with the
// names.
constexpr int PAD_BACK = 4, PAD_START = 6, PAD_DPUP = 11, PAD_DPDOWN = 12, PAD_DPLEFT = 13,
              PAD_DPRIGHT = 14;

// In a gamepad binding `from` is an index into pf_padbuttons, not a keystroke; `to` is a keystroke
// in both lists.
struct Binding
{
    std::string key, code; // as written, for the config lines
    int from, to;          // keystrokes
};

enum class Keymap
{
    standard,
    wasd
};
Keymap keymap = Keymap::standard;
// Holds at most one entry per `from`, which keep() sees to, so the order of the list does not
// change what a key gives.
std::vector<Binding> binds;
int table[KEYSTROKES];

std::vector<Binding> padbinds;
int padtable[PF_PAD_BUTTONS];

bool mouse = false;
int mousestep = PF_MOUSE_STEP;
bool gamepad = true;

// The keys a keyboard gives in the window and the terminal: the printable
// characters, Esc, Enter, Backspace, Tab, and the extended keys of the
// notation except F1, which shows the keys.
bool physical(int k)
{
    if (k >= 32 && k < 127)
    {
        return true;
    }
    if (k == PF_KEY_ESC || k == 13 || k == 8 || k == 9)
    {
        return true;
    }
    // A plain character gives a negative number here, matches no case and fails the range test of
    // the default.
    const int scan = k - PF_EXTENDED;
    switch (scan)
    {
    case PF_SC_UP:
    case PF_SC_DOWN:
    case PF_SC_LEFT:
    case PF_SC_RIGHT:
    case PF_SC_HOME:
    case PF_SC_END:
    case PF_SC_PGUP:
    case PF_SC_PGDN:
    case PF_SC_INS:
    case PF_SC_DEL:
        return true;
    default:
        // F2 to F10: their scan codes follow that of F1, which is itself left out.
        return scan > PF_SC_F1 && scan <= PF_SC_F1 + 9;
    }
}

// One key of the notation as a keystroke, or -1 with the reason.
int keystroke(std::string_view text, const char* what, std::string& error)
{
    std::vector<int> codes;
    std::string why;
    if (!pf_ParseKeyScript(text, codes, why))
    {
        error = std::string(what) + " " + std::string(text) + ": " + why;
        return -1;
    }
    if (codes.size() == 1 && codes[0] != 0)
    {
        return codes[0];
    }
    // The notation yields an extended key as two codes: {up} is 0, then PF_SC_UP, and becomes
    // PF_EXTENDED + PF_SC_UP. Two ordinary characters have no leading 0 and fall through to the
    // error.
    if (codes.size() == 2 && codes[0] == 0)
    {
        return PF_EXTENDED + codes[1];
    }
    // A single code gets here only when it is 0; no code at all, or several keys, takes the other
    // message.
    error = std::string(what) + " " + std::string(text) +
            (codes.size() == 1 ? ": a lone 0 is half an extended key"
                               : ": is not one key (write one key, e.g. w, {up} or {#9})");
    return -1;
}

// Lays three layers over each other, the later one winning: each key's own code, the keymap, the
// user's bindings. Call it after any change to `keymap` or `binds`.
void rebuild()
{
    for (int k = 0; k < KEYSTROKES; k++)
    {
        table[k] = k;
    }
    if (keymap == Keymap::wasd)
    {
        // Only the small letters: Shift+W and Shift+S still switch walls and sprites.
        const int wasd[4][2] = {{'w', PF_EXTENDED + PF_SC_UP},
                                {'a', PF_EXTENDED + PF_SC_LEFT},
                                {'s', PF_EXTENDED + PF_SC_DOWN},
                                {'d', PF_EXTENDED + PF_SC_RIGHT}};
        for (const auto& m : wasd)
        {
            table[m[0]] = m[1];
        }
    }
    // A binding's code is final and not looked up again: under wasd, binding q to w makes q give
    // the letter w, not the up arrow.
    for (const Binding& b : binds)
    {
        table[b.from] = b.to;
    }
}

// Counts only keys a person can press on a keyboard; a gamepad button that gives ESC does not
// help.
bool escreachable()
{
    for (int k = 0; k < KEYSTROKES; k++)
    {
        if (physical(k) && table[k] == PF_KEY_ESC)
        {
            return true;
        }
    }
    return false;
}

// -1 marks a button without a binding, which no binding can produce, since keystroke() hands back
// -1 only for a failure.
void rebuildpad()
{
    for (int& b : padtable)
    {
        b = -1;
    }
    for (const Binding& b : padbinds)
    {
        padtable[b.from] = b.to;
    }
}

// The default gamepad: the d-pad gives the arrows, Start ESC, Back the 2
// that switches the first-person and map views.
void defaultpad()
{
    // The defaults are ordinary entries, words included, so pf_bind_PadLines writes them out and
    // pf_bind_Pad replaces them like any other.
    padbinds = {{"dpup", "{up}", PAD_DPUP, PF_EXTENDED + PF_SC_UP},
                {"dpdown", "{down}", PAD_DPDOWN, PF_EXTENDED + PF_SC_DOWN},
                {"dpleft", "{left}", PAD_DPLEFT, PF_EXTENDED + PF_SC_LEFT},
                {"dpright", "{right}", PAD_DPRIGHT, PF_EXTENDED + PF_SC_RIGHT},
                {"start", "{esc}", PAD_START, PF_KEY_ESC},
                {"back", "2", PAD_BACK, '2'}};
    rebuildpad();
}

// Replaces the binding of the same key, or adds one at the end.
void keep(std::vector<Binding>& list, Binding b)
{
    for (Binding& old : list)
    {
        // Compares the parsed key, not its spelling. A replaced binding keeps its old place in the
        // list.
        if (old.from == b.from)
        {
            old = std::move(b);
            return;
        }
    }
    list.push_back(std::move(b));
}

// Must stay below the variables above: objects of one source file are constructed in order, and
// the reset needs the lists to exist. Until it runs, the tables hold zeros.
struct Init
{
    Init()
    {
        pf_bind_Reset();
    }
} init;
} // namespace

void pf_bind_Reset()
{
    keymap = Keymap::standard;
    binds.clear();
    rebuild();
    defaultpad();
    mouse = false;
    mousestep = PF_MOUSE_STEP;
    gamepad = true;
}

bool pf_bind_Keymap(std::string_view name, std::string& error)
{
    if (name == "default")
    {
        keymap = Keymap::standard;
    }
    else if (name == "wasd")
    {
        keymap = Keymap::wasd;
    }
    else
    {
        error = "keymap " + std::string(name) + ": is neither default nor wasd";
        return false;
    }
    // No check for ESC is needed: a keymap changes only w, a, s and d, none of which gives ESC
    // unless bound, and bindings lie over the keymap.
    rebuild();
    return true;
}

const char* pf_bind_KeymapName()
{
    return keymap == Keymap::wasd ? "wasd" : "default";
}

bool pf_bind_Key(std::string_view key, std::string_view code, std::string& error)
{
    const int from = keystroke(key, "key", error);
    if (from < 0)
    {
        return false;
    }
    // Tested before physical(), which refuses F1 too but would give a misleading reason.
    if (from == PF_EXTENDED + PF_SC_F1)
    {
        error = "key {f1}: F1 shows the keys and cannot be bound";
        return false;
    }
    if (from >= KEYSTROKES || !physical(from))
    {
        error = "key " + std::string(key) + ": no key of the keyboard gives it";
        return false;
    }
    const int to = keystroke(code, "code", error);
    if (to < 0)
    {
        return false;
    }
    // The binding is tried out and taken back if it locks out ESC. The whole list is copied
    // because keep() may overwrite an older entry. With the defaults, binding {esc} to x is
    // refused; after binding q to {esc} it is accepted, and then q cannot be given another code.
    const std::vector<Binding> before = binds;
    keep(binds, {std::string(key), std::string(code), from, to});
    rebuild();
    if (!escreachable())
    {
        binds = before;
        rebuild();
        error = "bind " + std::string(key) + " " + std::string(code) +
                ": no key would give ESC any more; bind another key to {esc} first";
        return false;
    }
    return true;
}

bool pf_bind_Pad(std::string_view button, std::string_view code, std::string& error)
{
    int b = 0;
    while (b < PF_PAD_BUTTONS && button != pf_padbuttons[b])
    {
        b++;
    }
    // The search ran off the end: names must match exactly, in small letters.
    if (b == PF_PAD_BUTTONS)
    {
        error = "button " + std::string(button) +
                ": not a gamepad button (a b x y back guide start leftstick rightstick "
                "leftshoulder rightshoulder dpup dpdown dpleft dpright misc1 paddle1..4 "
                "touchpad)";
        return false;
    }
    const int to = keystroke(code, "code", error);
    if (to < 0)
    {
        return false;
    }
    keep(padbinds, {std::string(button), std::string(code), b, to});
    rebuildpad();
    return true;
}

int pf_bind_Keyboard(int k)
{
    // A number outside the table comes back unchanged, which also keeps the index in range.
    return k >= 0 && k < KEYSTROKES ? table[k] : k;
}

int pf_bind_PadButton(int button)
{
    return button >= 0 && button < PF_PAD_BUTTONS ? padtable[button] : -1;
}

// Looks at the running view on each call and knows nothing of the table. Applied after
// pf_bind_Keyboard, wasd works in the sector viewer too: w becomes the up arrow, then 8. In the
// other order w would end as the arrow.
int pf_bind_ForView(int k)
{
    if (pf_keys_View() != PF_VIEW_SECTOR)
    {
        return k;
    }
    switch (k - PF_EXTENDED)
    {
    case PF_SC_UP:
        return '8';
    case PF_SC_DOWN:
        return '2';
    case PF_SC_LEFT:
        return '4';
    case PF_SC_RIGHT:
        return '6';
    default:
        return k;
    }
}

// F1 cannot be rebound, so it gives the same answer before and after pf_bind_Keyboard; after it, a
// key bound to {f1} counts as well.
bool pf_bind_IsHelp(int k)
{
    return k == PF_EXTENDED + PF_SC_F1;
}

void pf_bind_SetMouse(bool on)
{
    mouse = on;
}

bool pf_bind_Mouse()
{
    return mouse;
}

bool pf_bind_SetMouseStep(int step, std::string& error)
{
    // The lower limit keeps out a zero or negative distance; a refused step leaves the old one in
    // force.
    if (step < 1 || step > 10000)
    {
        error = "mouse_step " + std::to_string(step) + ": must be 1 to 10000 pixels";
        return false;
    }
    mousestep = step;
    return true;
}

int pf_bind_MouseStep()
{
    return mousestep;
}

void pf_bind_SetGamepad(bool on)
{
    gamepad = on;
}

bool pf_bind_Gamepad()
{
    return gamepad;
}

// Shows keys and codes as they were written, not as numbers; the text is empty with the standard
// keymap, no key bindings and the mouse off.
std::string pf_bind_Summary()
{
    std::string s;
    if (keymap == Keymap::wasd)
    {
        s += "keymap wasd: w a s d are the arrows\n";
    }
    for (const Binding& b : binds)
    {
        s += "bound: " + b.key + " gives " + b.code + "\n";
    }
    if (mouse)
    {
        s += "mouse: a click grabs it, F1 frees it\n";
    }
    return s;
}

std::string pf_bind_KeyLines()
{
    std::string s;
    for (const Binding& b : binds)
    {
        s += "bind = " + b.key + " " + b.code + "\n";
    }
    return s;
}

// Unlike the key lines, these are not empty after a reset: the default buttons give six lines, the
// first being "pad_bind = dpup {up}".
std::string pf_bind_PadLines()
{
    std::string s;
    for (const Binding& b : padbinds)
    {
        s += "pad_bind = " + b.key + " " + b.code + "\n";
    }
    return s;
}
