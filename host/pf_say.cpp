// The diagnostic lines (see the header). Each line is formatted whole and
// written with one call, so that lines of two processes sharing standard
// error (a test and the program it runs) never interleave within a line.

#include "host/pf_say.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
std::string formatted(const char* format, std::va_list args)
{
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::string text;
    if (n > 0)
    {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), static_cast<std::size_t>(n) + 1, format, args);
        text.resize(static_cast<std::size_t>(n));
    }
    return text;
}

void say(const char* program, const char* format, std::va_list args, const char* after)
{
    const std::string line = std::string(program) + ": " + formatted(format, args) + '\n' + after;
    std::fputs(line.c_str(), stderr);
}
} // namespace

void pf_Say(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    say("tilecast", format, args, "");
    va_end(args);
}

void pf_SayAs(const char* program, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    say(program, format, args, "");
    va_end(args);
}

std::string pf_Format(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    return text;
}

int pf_UsageError(const char* program, const char* format, ...)
{
    const std::string hint = std::string("Try '") + program + " --help' for more information.\n";
    std::va_list args;
    va_start(args, format);
    say(program, format, args, hint.c_str());
    va_end(args);
    return 2;
}
