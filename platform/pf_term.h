// Terminal backend: the picture drawn in a 24-bit colour terminal with
// half-block characters (two pixel rows to a character cell), keys read raw
// from the terminal. Meant for play over SSH where no window can open.
#pragma once

#include <string>

// True when standard input and standard output are both a terminal.
bool pf_term_Available();

// Makes the terminal backend the current one: raw keys from now on, the
// picture on the alternate screen while mode 13h is on. The terminal is put
// back as it was by pf_term_Close, at exit, on Ctrl+C and on a crash. On
// failure returns false with a one-line reason.
bool pf_term_Open(std::string& error);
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
