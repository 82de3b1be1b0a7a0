// Command-line options, parsed by the platform layer: which backend stands in
// for the PC, where keys come from, where frames and recordings go, the data
// folder, the first task and the map view's rays. The help text is made from
// the same table that parses.
#pragma once

#include <string>

struct pf_Options
{
    bool headless = false;   // --headless
    bool terminal = false;   // --terminal
    bool fullscreen = false; // --fullscreen
    int scale = 0;           // --scale N (0: fit the screen)
    int task = 1;            // --task N
    std::string keys;        // --keys SCRIPT
    std::string keysfile;    // --keys-file FILE
    bool haskeys = false;    // --keys or --keys-file given
    std::string frames;      // --frames DIR
    std::string data;        // --data DIR
    bool rays = false;       // --rays
    std::string gif;         // --gif FILE
    int gifdelay = 100;      // --gif-delay MS
    std::string record;      // --record FILE
    std::string timedemo;    // --timedemo FILE
    int maxwalls = 1024;     // --max-walls N
};

// Parses argv into `opt`. Returns -1 when the program should run, otherwise
// the exit status to end with at once (0 after --help or --version, 2 after a
// usage error, which has been written to standard error).
int pf_ParseArgs(int argc, char** argv, pf_Options& opt);

// The --help text.
std::string pf_HelpText();
