// Parser of the key script notation described in the header. One reader
// takes the text a key at a time, from a string or from a file; a key is
// one or two codes and a repeat count, played out by counting down.

#include "host/pf_keyscript.h"

#include "host/pf_file.h"
#include "platform/pf_pc.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace
{
struct NamedKey
{
    const char* name;
    int code; // character code, or scan code when extended
    bool extended;
};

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

constexpr long maxrepeat = 100000;
// A braced key longer than this is no key at all; only this much of it is
// kept, for the message.
constexpr std::size_t maxbody = 40;

// The script text, from a string or a file.
struct Source
{
    std::string_view text;
    std::size_t at = 0;
    std::FILE* file = nullptr;
    int ahead = EOF - 1; // a character read ahead, or none
    long position = 0;   // characters taken so far

    int get()
    {
        const int c = peek();
        ahead = EOF - 1;
        if (c != EOF)
        {
            position++;
        }
        return c;
    }

    int peek()
    {
        if (ahead == EOF - 1)
        {
            ahead = file ? std::getc(file)
                         : (at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF);
        }
        return ahead;
    }
};

// One key of the script: its codes and how many times they are played.
struct Key
{
    int codes[2];
    int n = 0;
    long repeat = 1;
};

// The braced text as it was written, with control bytes (and bytes past
// ASCII) shown as \xNN so that a message stays one readable line.
std::string shown(std::string_view s)
{
    std::string out;
    for (char ch : s)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f || c == '\\')
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, c == '\\' ? "\\\\" : "\\x%02x", c);
            out += hex;
        }
        else
        {
            out += ch;
        }
    }
    return out;
}

bool lookup(std::string_view name, bool cut, Key& key, std::string& error)
{
    if (name.size() == 1)
    {
        key.codes[key.n++] = static_cast<unsigned char>(name[0]);
        return true;
    }
    const std::string written = "{" + shown(name) + (cut ? "...}" : "}");
    if (name.size() > 1 && name[0] == '#')
    {
        int code = -1;
        auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), code);
        if (cut || ec != std::errc() || p != name.data() + name.size() || code < 0 || code > 255)
        {
            error = "bad key code '" + written + "' (use {#0} to {#255})";
            return false;
        }
        key.codes[key.n++] = code;
        return true;
    }
    std::string lower;
    for (char c : name)
    {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const NamedKey& k : namedkeys)
    {
        if (!cut && lower == k.name)
        {
            if (k.extended)
            {
                key.codes[key.n++] = 0;
            }
            key.codes[key.n++] = k.code;
            return true;
        }
    }
    error = "unknown key name '" + written + "'";
    return false;
}

// Reads the next key of the script. False at the end of the script (with
// `error` empty) or on a fault (with `error` saying what).
bool nextkey(Source& in, Key& key, std::string& error)
{
    key = Key{};
    for (;;)
    {
        const int c = in.get();
        if (c == EOF)
        {
            return false;
        }
        if (c == '\n' || c == '\r')
        {
            continue;
        }
        if (c == '}')
        {
            if (in.peek() == '}')
            {
                in.get();
            }
            key.codes[key.n++] = '}';
            return true;
        }
        if (c != '{')
        {
            key.codes[key.n++] = c;
            return true;
        }
        if (in.peek() == '{')
        {
            in.get();
            key.codes[key.n++] = '{';
            return true;
        }
        // A braced key: its first character is part of it whatever it is
        // ("{}}" is the character '}'), then up to the closing brace.
        const long opened = in.position;
        std::string body;
        bool cut = false;
        int b = in.get();
        while (b != EOF && (body.empty() || b != '}'))
        {
            if (body.size() < maxbody)
            {
                body += static_cast<char>(b);
            }
            else
            {
                cut = true;
            }
            b = in.get();
        }
        if (b == EOF)
        {
            error = "unclosed '{' at position " + std::to_string(opened);
            return false;
        }
        std::string_view name = body;
        const std::size_t star = name.rfind('*');
        if (!cut && star != std::string_view::npos && star > 0)
        {
            std::string_view count = name.substr(star + 1);
            auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), key.repeat);
            if (ec != std::errc() || p != count.data() + count.size() || key.repeat < 0 ||
                key.repeat > maxrepeat)
            {
                error = "bad repeat count in '{" + shown(body) + "}' (0 to " +
                        std::to_string(maxrepeat) + ")";
                return false;
            }
            name = name.substr(0, star);
        }
        return lookup(name, cut, key, error);
    }
}

// Checks a whole script without playing it: true when every key reads.
bool check(Source in, std::string& error)
{
    Key key;
    while (nextkey(in, key, error))
    {
    }
    return error.empty();
}

// The script being played and the key it stands at.
Source playing;
Key current;
long left = 0; // codes of `current` still to give, counted over its repeats
bool ended = true;

void stop()
{
    if (playing.file)
    {
        std::fclose(playing.file);
    }
    playing = Source{};
    current = Key{};
    left = 0;
    ended = true;
}
} // namespace

bool pf_ParseKeyScript(std::string_view s, std::vector<int>& codes, std::string& error)
{
    Source in;
    in.text = s;
    if (!check(in, error))
    {
        return false;
    }
    Key key;
    while (nextkey(in, key, error))
    {
        for (long r = 0; r < key.repeat; r++)
        {
            codes.insert(codes.end(), key.codes, key.codes + key.n);
        }
    }
    return true;
}

bool pf_PlayKeyScript(std::string_view script, std::string& error)
{
    stop();
    Source in;
    in.text = script;
    if (!check(in, error))
    {
        return false;
    }
    playing = in;
    ended = false;
    return true;
}

bool pf_PlayKeyScriptFile(const std::string& path, std::string& error)
{
    stop();
    std::FILE* f = pf_OpenFile(path.c_str(), "rb");
    if (!f)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    Source in;
    in.file = f;
    std::string fault;
    const bool good = check(in, fault);
    if (good && std::ferror(f) == 0 && std::fseek(f, 0, SEEK_SET) == 0)
    {
        playing = Source{};
        playing.file = f;
        ended = false;
        return true;
    }
    error = path + ": " + (good ? std::string("cannot read: ") + std::strerror(errno) : fault);
    std::fclose(f);
    return false;
}

bool pf_NextScriptKey(int& code)
{
    while (left == 0)
    {
        if (ended)
        {
            return false;
        }
        std::string error;
        if (!nextkey(playing, current, error))
        {
            // The script was checked whole before it played, so only its end
            // (or a file that changed under it) gets here.
            stop();
            return false;
        }
        left = current.repeat * current.n;
    }
    code = current.codes[current.n - 1 - static_cast<int>((left - 1) % current.n)];
    left--;
    return true;
}

std::string pf_KeyScriptText(int code, bool extended)
{
    for (const NamedKey& k : namedkeys)
    {
        if (k.extended == extended && k.code == code)
        {
            return std::string("{") + k.name + "}";
        }
    }
    if (!extended && code > ' ' && code < 127)
    {
        return std::string(1, static_cast<char>(code));
    }
    std::string number = "{#" + std::to_string(code & 255) + "}";
    return extended ? "{#0}" + number : number;
}
