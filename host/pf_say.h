// One way to speak: every diagnostic of the program and of the tools is one
// line on standard error, "PROGRAM: text", where the text is most often
// "FILE: reason". The system's own modules always speak as "tilecast",
// whichever command they run in; a tool speaks as itself with pf_SayAs. The
// formats are checked as printf's are.
#pragma once

#include <string>

#if defined(__GNUC__)
#define PF_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PF_PRINTF(fmt, args)
#endif

// "tilecast: " and the formatted text, as one line.
void pf_Say(const char* format, ...) PF_PRINTF(1, 2);
// The same line for the command `program` ("tilecast-pcx: ...").
void pf_SayAs(const char* program, const char* format, ...) PF_PRINTF(2, 3);
// The text alone, formatted as those lines are, without a program's name or
// the line end: a reason kept for whoever says it later (the sector viewer's
// loader keeps its fault so; the program says it, a tool quotes it in its
// own line).
std::string pf_Format(const char* format, ...) PF_PRINTF(1, 2);
// A usage error of `program`: the line, then "Try 'PROGRAM --help' for more
// information."; returns 2, the exit status of a usage error.
int pf_UsageError(const char* program, const char* format, ...) PF_PRINTF(2, 3);
