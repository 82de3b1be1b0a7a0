// The layout of an option's help entry (see the header).

#include "host/pf_options.h"

#include "host/pf_file.h"
#include "host/pf_say.h"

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
} // namespace

std::string pf_OptionEntry(const char* name, const char* arg, const char* doc,
                           const char* shortname, std::size_t column)
{
    std::string head = std::string("  ") + (shortname ? std::string(shortname) + ", " : "") + name +
                       (arg ? std::string(" ") + arg : "");
    return head + wrap(doc, head.size(), column);
}

std::string pf_OptionTableHelp(std::span<const pf_Option> table, std::size_t column,
                               std::size_t width)
{
    // When some option has a short form, the long names of the others line
    // up with theirs.
    bool shortforms = false;
    for (const pf_Option& o : table)
    {
        shortforms = shortforms || o.shortname;
    }
    std::string text;
    for (const pf_Option& o : table)
    {
        const std::string head = std::string(shortforms && !o.shortname ? "      " : "  ") +
                                 (o.shortname ? std::string(o.shortname) + ", " : "") + o.name +
                                 (o.arg ? std::string(" ") + o.arg : "");
        text += head + wrap(o.doc, head.size(), column, width);
    }
    return text;
}

int pf_ParseOptions(const pf_OptionParser& p, int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
    {
        const std::string a = argv[i];
        if (a.size() < 2 || a[0] != '-')
        {
            int status = p.word(a);
            if (status != PF_GO_ON)
            {
                return status;
            }
            continue;
        }
        // "--name=value" names the option before the '='; only an option
        // that takes an argument takes that form.
        const std::size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, eq);
        const pf_Option* found = nullptr;
        for (const pf_Option& o : p.table)
        {
            if (name == o.name || (o.shortname && name == o.shortname))
            {
                found = &o;
            }
        }
        if (!found || (eq != std::string::npos && !found->arg))
        {
            return pf_UsageError(p.program, "unknown option %s", a.c_str());
        }
        if (found->id == PF_OPTION_HELP || found->id == PF_OPTION_VERSION)
        {
            if (found->id == PF_OPTION_HELP)
            {
                std::fputs(p.help.c_str(), stdout);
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
        int status = p.option(found->id, value);
        if (status != PF_GO_ON)
        {
            return status;
        }
    }
    return PF_GO_ON;
}
