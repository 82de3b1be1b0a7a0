// The option tables of the program and the tools: one row type, one parser,
// one help layout. The help is "  -h, --name ARG" and the option's text
// filled, a word at a time, into the columns right of the names, so that
// help2man makes each entry a tagged paragraph of the manual page (and
// mkman, which makes the program's page, names them as --help does).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

// --- a command's option table

// The ids of the two options every command has; the parser answers them.
constexpr int PF_OPTION_HELP = -1;
constexpr int PF_OPTION_VERSION = -2;
// What a handler returns to have the parser go on to the next word.
constexpr int PF_GO_ON = -1;
// A row taken in a first pass over the whole command line, before any other
// option is handed on, wherever it stands (the program's --config, whose
// file the other options override).
constexpr unsigned PF_OPTION_FIRST = 1;

// One option of a command: `name` "--fit", `shortname` "-h" or null, `arg`
// the argument's name in the help ("MODE") or null for an option that takes
// none, `doc` its help text, `id` what the handler is told. An argument named
// FILE or DIR names a file or a folder and is never empty.
struct pf_Option
{
    const char* name;
    const char* shortname;
    const char* arg;
    const char* doc;
    int id;
    unsigned flags = 0; // PF_OPTION_FIRST
};

// The rows of --help and --version, first in every command's table.
constexpr pf_Option PF_HELP_ROW = {"--help", "-h", nullptr, "show this text and exit",
                                   PF_OPTION_HELP};
constexpr pf_Option PF_VERSION_ROW = {"--version", nullptr, nullptr, "show the version and exit",
                                      PF_OPTION_VERSION};

// An option as its help entry and its manual page name it: "-h, --help",
// "--scale N".
std::string pf_OptionName(const pf_Option& option);

// The entries of every row, in order, texts at `column`, lines at most
// `width` columns. With `lineup`, when some row has a short form, the others'
// long names line up with the long names beside it.
std::string pf_OptionTableHelp(std::span<const pf_Option> table, std::size_t column,
                               std::size_t width = 79, bool lineup = true);

// Reads argv[1..] against `table`: "--name value" and "--name=value" for an
// option with an argument, "-" and words not starting with '-' go to `word`.
// --help writes `help()` and --version "PROGRAM VERSION" to standard output and
// end the run; an unknown option, a missing argument or an empty FILE or DIR
// is a usage error of `program` ("unknown option --x", "missing argument for
// --fit", "--gif needs a file name, not an empty one"). When rows are marked
// PF_OPTION_FIRST, a first pass hands those to `option` (and those only, and
// only there), then calls `firstdone` when set; the second pass reads
// everything in order. Returns PF_GO_ON when every word was taken, else the
// exit status to end with (a handler's own, when it returns one).
struct pf_OptionParser
{
    const char* program;
    const char* version;
    std::span<const pf_Option> table;
    std::function<std::string()> help;
    std::function<int(int id, const std::string& value)> option;
    std::function<int(const std::string& word)> word;
    std::function<int()> firstdone = nullptr;
};
int pf_ParseOptions(const pf_OptionParser& parser, int argc, char** argv);

// An option's or a setting's number: `text` whole a decimal number from `lo`
// to `hi` ("-5", not "+5", " 5" or "5x"), into `out`; otherwise false and
// `out` as it was.
bool pf_WholeNumber(std::string_view text, int lo, int hi, int& out);
