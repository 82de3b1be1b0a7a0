// Parser of the key script notation described in the header.

#include "platform/pf_keyscript.h"

#include "platform/pf_pc.h"

#include <cctype>
#include <charconv>

namespace
{
// Turns a key script into key codes in one pass from left to right. Plain characters go straight
// to a local list; a braced key first loses its repeat count, then lookup turns the rest into one
// code, or two for an extended key, and that group is added as often as the count says. The first
// fault ends the parse, and the caller's list is touched only after the whole script has been
// read.
struct NamedKey
{
    const char* name;
    int code; // character code, or scan code when extended
    bool extended;
};

// Names must be in lower case here, because lookup folds the script's name before an exact
// comparison: {Up} and {UP} both find "up".
const NamedKey namedkeys[] = {
    {"esc", 27, false},
    {"enter", 13, false},
    {"backspace", 8, false},
    {"tab", 9, false},
    {"space", ' ', false},
    {"lbrace", '{', false},
    {"rbrace", '}', false},
    {"up", PF_SC_UP, true},
    {"down", PF_SC_DOWN, true},
    {"left", PF_SC_LEFT, true},
    {"right", PF_SC_RIGHT, true},
    {"home", PF_SC_HOME, true},
    {"end", PF_SC_END, true},
    {"pgup", PF_SC_PGUP, true},
    {"pgdn", PF_SC_PGDN, true},
    {"ins", PF_SC_INS, true},
    {"del", PF_SC_DEL, true},
    {"f1", 59, true},
    {"f2", 60, true},
    {"f3", 61, true},
    {"f4", 62, true},
    {"f5", 63, true},
    {"f6", 64, true},
    {"f7", 65, true},
    {"f8", 66, true},
    {"f9", 67, true},
    {"f10", 68, true},
};

// Limits the count of one braced key, not the length of the whole script.
constexpr long maxrepeat = 100000;

bool lookup(std::string_view name, std::vector<int>& one, std::string& error)
{
    // Tested before the folding and before '#', so {L} keeps its case and {#} is the character '#'
    // itself.
    if (name.size() == 1)
    {
        one.push_back(static_cast<unsigned char>(name[0]));
        return true;
    }
    if (name.size() > 1 && name[0] == '#')
    {
        int code = -1;
        auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), code);
        // The whole text after '#' must be a number: {#12x} stops early and is refused. {#0} gives
        // a bare 0, so {#0}{#59} reads the same as {f1}.
        if (ec != std::errc() || p != name.data() + name.size() || code < 0 || code > 255)
        {
            error = "bad key code '" + std::string(name) + "' (use {#0} to {#255})";
            return false;
        }
        one.push_back(code);
        return true;
    }
    std::string lower;
    for (char c : name)
    {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const NamedKey& k : namedkeys)
    {
        if (lower == k.name)
        {
            if (k.extended)
            {
                one.push_back(0);
            }
            one.push_back(k.code);
            return true;
        }
    }
    error = "unknown key name '{" + std::string(name) + "}'";
    return false;
}
} // namespace

bool pf_ParseKeyScript(std::string_view s, std::vector<int>& codes, std::string& error)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size(); i++)
    {
        char c = s[i];
        if (c == '\n' || c == '\r')
        {
            continue;
        }
        if (c == '}')
        {
            if (i + 1 < s.size() && s[i + 1] == '}')
            {
                i++;
            }
            out.push_back('}');
            continue;
        }
        if (c != '{')
        {
            out.push_back(static_cast<unsigned char>(c));
            continue;
        }
        // A second '{' is always taken as a literal brace, so a repeated one has to be written
        // {lbrace*3}.
        if (i + 1 < s.size() && s[i + 1] == '{')
        {
            out.push_back('{');
            i++;
            continue;
        }
        // A braced key: find its end. "{}}" is the character '}'.
        std::size_t end = s.find('}', i + 2);
        // The search began at i + 2, so the character after '{' always belongs to the key and the
        // body is never empty. "{}*3}" thus gives three '}', and a '{' that ends the script lands
        // here.
        if (end == std::string_view::npos)
        {
            error = "unclosed '{' at position " + std::to_string(i + 1);
            return false;
        }
        std::string_view body = s.substr(i + 1, end - i - 1);
        long repeat = 1;
        std::size_t star = body.rfind('*');
        // A star in first place is the key itself: {*} is one star, and {**3}, split at the last
        // star, is three.
        if (star != std::string_view::npos && star > 0)
        {
            std::string_view count = body.substr(star + 1);
            auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), repeat);
            // An empty count, as in {a*}, is refused. A count of 0 is valid and adds nothing, but
            // the name is still looked up, so a wrong one fails even then.
            if (ec != std::errc() || p != count.data() + count.size() || repeat < 0 ||
                repeat > maxrepeat)
            {
                error = "bad repeat count in '{" + std::string(body) + "}' (0 to " +
                        std::to_string(maxrepeat) + ")";
                return false;
            }
            body = body.substr(0, star);
        }
        std::vector<int> one;
        if (!lookup(body, one, error))
        {
            return false;
        }
        for (long r = 0; r < repeat; r++)
        {
            // The 0 and its scan code stay together in each repeat: {f1*2} gives 0, 59, 0, 59.
            out.insert(out.end(), one.begin(), one.end());
        }
        i = end;
    }
    codes.insert(codes.end(), out.begin(), out.end());
    return true;
}
