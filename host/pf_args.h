// Command-line options, parsed by the platform layer: which backend stands in
// for the PC, where keys come from, where frames and recordings go, the data
// folder, the first task and the map view's rays. The help text is made from
// the same table that parses.
#pragma once

#include <string>
#include <vector>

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
    bool overwrite = false;  // --overwrite
    // Files the run reads besides the key script (the world's files, a
    // sector map), which no output may write over: filled by the program
    // before pf_Open, not by an option.
    std::vector<std::string> inputs;
    std::string map;     // --map FILE or FILE.map: the sector viewer's map (absolute)
    std::string present; // config "present": the window's path ("" : chosen here)
    int maxwalls = 1024; // --max-walls N
    // --term-colours MODE or config "term_colours": "24bit" or
    // "palette" ("": auto, decided by the terminal backend)
    std::string termcolours;
};

// Reads the config file (host/pf_config.h) unless --no-config, then
// parses argv into `opt`, so that the command line overrides the file. Returns -1 when the program
// should run, otherwise the exit status to end with at once (0 after --help or --version, 2 after a
// usage error, which has been written to standard error).
int pf_ParseArgs(int argc, char** argv, pf_Options& opt);

// The --help text, and its parts as the manual page takes them too.
std::string pf_HelpText();
struct pf_OptionHelp
{
    std::string name; // as --help writes it: "--scale N"
    std::string doc;
};
std::vector<pf_OptionHelp> pf_OptionsHelp();
std::string pf_KeyScriptHelp(); // the key script notation, laid out as the options
std::string pf_WindowHelp();    // the window, the terminal and the settings
