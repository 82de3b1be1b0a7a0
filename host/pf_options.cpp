// The layout of an option's help entry (see the header).

#include "host/pf_options.h"

#include <string_view>

namespace
{
// The help text fits an 80-column terminal (79 columns, so that no line ends
// on the last column): each option's text is filled, a
// word at a time, into the columns right of the option names.
constexpr std::size_t HELP_WIDTH = 79;
constexpr std::size_t DOC_COLUMN = 22;

std::string wrap(std::string_view doc, std::size_t used)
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
        if (!linestart && col + 1 + w.size() > HELP_WIDTH)
        {
            out += '\n';
            col = 0;
            linestart = true;
        }
        if (linestart)
        {
            std::size_t pad = col < DOC_COLUMN ? DOC_COLUMN - col : 1;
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
                           const char* shortname)
{
    std::string head = std::string("  ") + (shortname ? std::string(shortname) + ", " : "") + name +
                       (arg ? std::string(" ") + arg : "");
    return head + wrap(doc, head.size());
}
