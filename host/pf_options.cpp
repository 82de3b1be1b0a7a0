// The option tables' parser and help layout (see the header).

#include "host/pf_options.h"

#include "host/pf_file.h"
#include "host/pf_say.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace
{
// The help text fits an 80-column terminal (79 columns, so that no line ends
// on the last column): each option's text is filled, a
// word at a time, into the columns right of the option names.
constexpr std::size_t HELP_WIDTH = 79;

std::string wrap(std::string_view doc, std::size_t used, std::size_t column,
                 std::size_t width = HELP_WIDTH)
{
    std::string out;
    std::size_t col = used;
    bool linestart = true;
    std::size_t at = 0;
    while (at < doc.size())
    {
        std::size_t start = doc.find_first_not_of(" \n", at);
        if (start == std::string_view::npos)
        {
            break;
        }
        std::size_t end = doc.find_first_of(" \n", start);
        std::string_view w =
            doc.substr(start, end == std::string_view::npos ? doc.npos : end - start);
        at = start + w.size();
        if (!linestart && col + 1 + w.size() > width)
        {
            out += '\n';
            col = 0;
            linestart = true;
        }
        if (linestart)
        {
            std::size_t pad = col < column ? column - col : 1;
            out += std::string(pad, ' ');
            col += pad;
            linestart = false;
        }
        else
        {
            out += ' ';
            col++;
        }
        out += w;
        col += w.size();
    }
    return out + '\n';
}

// The row the option word `a` names (first its "--name" before any '=', then
// `eq` where that '=' stands), or null; only an option that takes an
// argument takes the "--name=value" form.
const pf_Option* findoption(std::span<const pf_Option> table, const std::string& a, std::size_t& eq)
{
    eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string name = a.substr(0, eq);
    for (const pf_Option& o : table)
    {
        if (name == o.name || (o.shortname && name == o.shortname))
        {
            return eq != std::string::npos && !o.arg ? nullptr : &o;
        }
    }
    return nullptr;
}

bool isoption(const std::string& a)
{
    return a.size() >= 2 && a[0] == '-';
}

// The rows marked PF_OPTION_FIRST, wherever they stand. Every other word is
// only stepped over (an option with its argument) and whatever is wrong with
// one is left for the second pass to say.
int firstpass(const pf_OptionParser& p, int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
    {
        const std::string a = argv[i];
        std::size_t eq = std::string::npos;
        const pf_Option* o = isoption(a) ? findoption(p.table, a, eq) : nullptr;
        if (!o)
        {
            continue;
        }
        std::string value;
        if (eq != std::string::npos)
        {
            value = a.substr(eq + 1);
        }
        else if (o->arg)
        {
            if (i + 1 >= argc)
            {
                break;
            }
            value = argv[++i];
        }
        if (o->flags & PF_OPTION_FIRST)
        {
            const int status = p.option(o->id, value);
            if (status != PF_GO_ON)
            {
                return status;
            }
        }
    }
    return p.firstdone ? p.firstdone() : PF_GO_ON;
}
} // namespace

std::string pf_OptionName(const pf_Option& o)
{
    return (o.shortname ? std::string(o.shortname) + ", " : "") + o.name +
           (o.arg ? std::string(" ") + o.arg : "");
}

std::string pf_OptionTableHelp(std::span<const pf_Option> table, std::size_t column,
                               std::size_t width, bool lineup)
{
    // When some option has a short form, the long names of the others line
    // up with theirs.
    bool shortforms = false;
    for (const pf_Option& o : table)
    {
        shortforms = shortforms || (lineup && o.shortname);
    }
    std::string text;
    for (const pf_Option& o : table)
    {
        const std::string head =
            std::string(shortforms && !o.shortname ? "      " : "  ") + pf_OptionName(o);
        text += head + wrap(o.doc, head.size(), column, width);
    }
    return text;
}

int pf_ParseOptions(const pf_OptionParser& p, int argc, char** argv)
{
    for (const pf_Option& o : p.table)
    {
        if (o.flags & PF_OPTION_FIRST)
        {
            const int status = firstpass(p, argc, argv);
            if (status != PF_GO_ON)
            {
                return status;
            }
            break;
        }
    }
    for (int i = 1; i < argc; i++)
    {
        const std::string a = argv[i];
        if (!isoption(a))
        {
            int status = p.word(a);
            if (status != PF_GO_ON)
            {
                return status;
            }
            continue;
        }
        std::size_t eq = std::string::npos;
        const pf_Option* found = findoption(p.table, a, eq);
        if (!found)
        {
            return pf_UsageError(p.program, "unknown option %s", a.c_str());
        }
        if (found->id == PF_OPTION_HELP || found->id == PF_OPTION_VERSION)
        {
            if (found->id == PF_OPTION_HELP)
            {
                std::fputs(p.help().c_str(), stdout);
            }
            else
            {
                std::printf("%s %s\n", p.program, p.version);
            }
            return pf_FinishOutput(p.program);
        }
        std::string value;
        if (eq != std::string::npos)
        {
            value = a.substr(eq + 1);
        }
        else if (found->arg)
        {
            if (i + 1 >= argc)
            {
                return pf_UsageError(p.program, "missing argument for %s", found->name);
            }
            value = argv[++i];
        }
        // An empty name would quietly leave the option out.
        const bool file = found->arg && std::strcmp(found->arg, "FILE") == 0;
        if (value.empty() && (file || (found->arg && std::strcmp(found->arg, "DIR") == 0)))
        {
            return pf_UsageError(p.program, "%s needs a %s name, not an empty one", found->name,
                                 file ? "file" : "folder");
        }
        if (found->flags & PF_OPTION_FIRST)
        {
            continue; // taken in the first pass
        }
        int status = p.option(found->id, value);
        if (status != PF_GO_ON)
        {
            return status;
        }
    }
    return PF_GO_ON;
}

bool pf_WholeNumber(std::string_view text, int lo, int hi, int& out)
{
    int x = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    if (ec != std::errc() || p != text.data() + text.size() || x < lo || x > hi)
    {
        return false;
    }
    out = x;
    return true;
}
