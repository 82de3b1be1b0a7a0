// Terminal backend: the picture drawn in a colour terminal with half-block
// characters (two pixel rows to a character cell), keys read raw from the
// terminal. Meant for play over SSH where no window can open.
#pragma once

#include <string>

// How cells take their colours. `truecolour`: 24-bit colour sequences, which
// any colour terminal of today shows. `palette`: the world's palette loaded
// into the terminal's 256 colour entries (OSC 4, put back with OSC 104 when
// the program leaves the picture) and cells given entry numbers, which is
// about half the bytes; only for a terminal that takes OSC 4, or its colours
// are wrong. `automatic`: `palette` where the environment shows a terminal
// known to take it (pf_term_TakesPalette), else `truecolour`.
enum class pf_TermColours
{
    automatic,
    truecolour,
    palette
};

// What the environment tells of the terminal: TERM, TMUX, TERM_PROGRAM,
// TERM_PROGRAM_VERSION and STY (null: unset).
struct pf_TermEnvironment
{
    const char* term;
    const char* tmux;
    const char* program;
    const char* version;
    const char* sty;
};
pf_TermEnvironment pf_term_Environment();

// True only for a terminal known to take OSC 4 and OSC 104: tmux 3.3 or
// later with the program in one of its panes directly (TMUX set, tmux's
// TERM_PROGRAM and version, a TERM of tmux's own, and no GNU screen in
// between). Anything else, however likely, is false: a terminal that drops
// OSC 4 would show every colour wrong.
bool pf_term_TakesPalette(const pf_TermEnvironment& env);

// True when standard input and standard output are both a terminal.
bool pf_term_Available();

// Makes the terminal backend the current one: raw keys from now on, the
// picture on the alternate screen while mode 13h is on. The terminal is put
// back as it was by pf_term_Close, at exit, on Ctrl+C and on a crash. On
// failure returns false with a one-line reason. `colours` is decided here,
// once.
bool pf_term_Open(std::string& error, pf_TermColours colours = pf_TermColours::automatic);
void pf_term_Close();

// The picture's placement for a terminal of `cols` x `rows` character cells:
// `width` columns and `height` character rows (2 * height pixel rows), at
// column `left`, row `top` (0-based). Exposed for tests.
struct pf_TermGeometry
{
    int width;
    int height;
    int left;
    int top;
};
pf_TermGeometry pf_term_Fit(int cols, int rows);
