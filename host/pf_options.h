// The help text of an option table, laid out the same way for the program
// and the tools: "  -h, --name ARG" and the option's text filled, a word at
// a time, into the columns right of the names, so that help2man makes each
// entry a tagged paragraph of the manual page.
#pragma once

#include <string>

// One entry: `arg` null for an option that takes no argument, `shortname`
// ("-h") null for one without a short form. Ends with a line end.
std::string pf_OptionEntry(const char* name, const char* arg, const char* doc,
                           const char* shortname);
