// The help text of an option table, laid out the same way for the program
// and the tools: "  -h, --name ARG" and the option's text filled, a word at
// a time, into the columns right of the names, so that help2man makes each
// entry a tagged paragraph of the manual page. A tool's options are a table
// of pf_Option rows: its help is laid out from it and its command line read
// against it.
#pragma once

#include <functional>
#include <span>
#include <string>

// One entry: `arg` null for an option that takes no argument, `shortname`
// ("-h") null for one without a short form. Ends with a line end.
// `column` is where the texts start.
std::string pf_OptionEntry(const char* name, const char* arg, const char* doc,
                           const char* shortname, std::size_t column = 22);

// --- a command's option table

// The ids of the two options every command has; the parser answers them.
constexpr int PF_OPTION_HELP = -1;
constexpr int PF_OPTION_VERSION = -2;
// What a handler returns to have the parser go on to the next word.
constexpr int PF_GO_ON = -1;

// One option of a command: `name` "--fit", `shortname` "-h" or null, `arg`
// the argument's name in the help ("MODE") or null for an option that takes
// none, `doc` its help text, `id` what the handler is told.
struct pf_Option
{
    const char* name;
    const char* shortname;
    const char* arg;
    const char* doc;
    int id;
};

// The entries of every row, in order, texts at `column`, lines at most
// `width` columns; when some row has a
// short form, the others' long names line up with the long names beside it.
std::string pf_OptionTableHelp(std::span<const pf_Option> table, std::size_t column,
                               std::size_t width = 79);

// Reads argv[1..] against `table`: "--name value" and "--name=value" for an
// option with an argument, "-" and words not starting with '-' go to `word`.
// --help writes `help` and --version "PROGRAM VERSION" to standard output and
// end the run; an unknown option or a missing argument is a usage error of
// `program` ("unknown option --x", "missing argument for --fit"). Returns
// PF_GO_ON when every word was taken, else the exit status to end with (a
// handler's own, when it returns one).
struct pf_OptionParser
{
    const char* program;
    const char* version;
    std::span<const pf_Option> table;
    std::string help;
    std::function<int(int id, const std::string& value)> option;
    std::function<int(const std::string& word)> word;
};
int pf_ParseOptions(const pf_OptionParser& parser, int argc, char** argv);
