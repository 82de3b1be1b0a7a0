// When the terminal backend loads the palette into the terminal's colour
// entries by itself: only where the environment shows tmux 3.3 or later
// with the program straight in its pane. Everywhere else the colours would
// be wrong if the terminal dropped OSC 4, so every doubt gives false.

#include "platform/pf_term.h"

#include <gtest/gtest.h>

TEST(Term, LoadsThePaletteOnlyStraightInTmuxThreeThreeOrLater)
{
    const char* tmux = "/tmp/tmux-1000/default,1234,0";
    const struct
    {
        const char* what;
        pf_TermEnvironment env; // TERM, TMUX, TERM_PROGRAM, TERM_PROGRAM_VERSION, STY
        bool takes;
    } cases[] = {
        {"tmux 3.3a", {"tmux-256color", tmux, "tmux", "3.3a", nullptr}, true},
        {"tmux 3.4, TERM screen", {"screen", tmux, "tmux", "3.4", nullptr}, true},
        {"TERM screen-256color", {"screen-256color", tmux, "tmux", "3.3", nullptr}, true},
        {"TERM screen.xterm-256color",
         {"screen.xterm-256color", tmux, "tmux", "3.5a", nullptr},
         true},
        {"TERM tmux", {"tmux", tmux, "tmux", "3.3a", nullptr}, true},
        {"tmux 3.10", {"tmux-256color", tmux, "tmux", "3.10", nullptr}, true},
        {"tmux 4.0", {"tmux-256color", tmux, "tmux", "4.0", nullptr}, true},
        {"tmux 3.2a", {"tmux-256color", tmux, "tmux", "3.2a", nullptr}, false},
        {"tmux 2.9", {"screen", tmux, "tmux", "2.9", nullptr}, false},
        {"a development tmux", {"tmux-256color", tmux, "tmux", "next-3.4", nullptr}, false},
        {"a packager's version", {"tmux-256color", tmux, "tmux", "openbsd-7.4", nullptr}, false},
        {"version with more after", {"tmux-256color", tmux, "tmux", "3.3ab", nullptr}, false},
        {"version without minor", {"tmux-256color", tmux, "tmux", "3.", nullptr}, false},
        {"empty version", {"tmux-256color", tmux, "tmux", "", nullptr}, false},
        {"no version", {"tmux-256color", tmux, "tmux", nullptr, nullptr}, false},
        {"not in tmux", {"xterm-256color", nullptr, nullptr, nullptr, nullptr}, false},
        {"TMUX empty", {"tmux-256color", "", "tmux", "3.3a", nullptr}, false},
        {"TMUX left, another program", {"tmux-256color", tmux, "vscode", "1.85.0", nullptr}, false},
        {"GNU screen in the pane", {"screen", tmux, "tmux", "3.3a", "1234.pts-0.host"}, false},
        {"an editor's terminal in the pane", {"eterm-color", tmux, "tmux", "3.3a", nullptr}, false},
        {"TERM xterm-256color set in tmux",
         {"xterm-256color", tmux, "tmux", "3.3a", nullptr},
         false},
        {"TERM only begins as tmux's", {"tmuxlike", tmux, "tmux", "3.3a", nullptr}, false},
        {"no TERM", {nullptr, tmux, "tmux", "3.3a", nullptr}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(pf_term_TakesPalette(c.env), c.takes) << c.what;
    }
}
