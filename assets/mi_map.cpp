// Grid tables: the six 64x64 tables of the world, each filled from a text file
// of whole numbers (a "width height" header, then the rows from the top of the
// map, row 63, down to row 0). Problems with a file get one line on standard
// error; standard output only ever carries the loader's own "Fim do arquivo".
#include "assets/mi_map.h"

#include "assets/mi_files.h"
#include "host/pf_file.h"
#include "host/pf_say.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Formatted-input reading of the files, done by hand so that every case is
// defined: "%d" skips white space, takes an optional sign and the digits that
// follow and leaves the first other character in the stream; a whitespace
// directive (" ", "\n") skips any amount of white space, line ends included.
// Once a number has failed on a character that is not a digit, the reader
// stays failed: that character would stop every later "%d" the same way.
// A failure at the end of the file sets the stream's end-of-file indicator,
// exactly as the library's reader would.
enum class Read
{
    Ok,
    NotNumber,
    End
};

// Numbers are gathered up to this magnitude and no further: anything larger
// is outside every range the loader accepts, and the cap keeps the arithmetic
// from overflowing whatever the file holds.
constexpr long NUMBER_CAP = 1000000;

constexpr bool space(int ch)
{
    // ' ', and '\t' '\n' '\v' '\f' '\r', which are 9 to 13.
    return ch == ' ' || static_cast<unsigned>(ch - '\t') <= '\r' - '\t';
}

// space() of every byte, for the loop that passes the white space of a row.
struct Spaces
{
    bool of[256] = {};
    constexpr Spaces()
    {
        for (int ch = 0; ch < 256; ch++)
        {
            of[ch] = space(ch);
        }
    }
    constexpr bool operator[](unsigned char ch) const
    {
        return of[ch];
    }
};
constexpr Spaces spaces;

// The file's bytes through a buffer of our own: get() and unget() behave as
// the library's getc() and ungetc() of one character just read, and ended()
// as feof(): true once a get() has come back with EOF because the file ended
// (not merely once the buffer has read up to the end, as the stream's own
// indicator would be after a short fread). After EOF every get() gives EOF
// again, as glibc's getc() does once the indicator is set; a read error ends
// the bytes the same way without setting ended(), as it leaves the
// end-of-file indicator clear.
class Bytes
{
  public:
    explicit Bytes(std::FILE* file) : f(file) {}

    int get()
    {
        if (at == end && !refill())
        {
            return EOF;
        }
        return *at++;
    }
    // Only ever called right after a get() that gave a character.
    void unget()
    {
        at--;
    }
    // White space skipped exactly as get() and unget() would skip it, but
    // looking straight into the buffer until it runs out.
    void skipspace()
    {
        for (;;)
        {
            for (; at != end; at++)
            {
                if (!space(*at))
                {
                    return;
                }
            }
            const int ch = get();
            if (ch == EOF)
            {
                return;
            }
            if (!space(ch))
            {
                unget();
                return;
            }
        }
    }
    // The common case of a row, read straight from the buffer: from value j
    // of the row on, each value that is an optional sign and 1 to 6 digits
    // (which stay below the general reader's cap) followed by another byte
    // inside the buffer, most often one digit and a space, and that fits in
    // 16 bits goes into row[j], and the white space after it is passed, up
    // to the next byte that is not or to the end of the buffer, where
    // skipspace() goes on. The byte after the buffer's last is a 0, which is
    // neither white space nor a digit, so these loops stop there by
    // themselves. Each value taken is taken as number() and skipspace()
    // would take it, and nothing of the first value that is not the common
    // case is: the general reader takes that one. The index of that value,
    // or cx when the row is done.
    long quickrow(std::int16_t* row, long j, long cx)
    {
        const unsigned char* p = at;
        while (j < cx)
        {
            // One digit and white space: the common case of the common case.
            const unsigned one = static_cast<unsigned>(*p - '0');
            if (one <= 9 && spaces[p[1]])
            {
                row[j++] = static_cast<std::int16_t>(one);
                p += 2;
                while (spaces[*p])
                {
                    p++;
                }
                continue;
            }
            const unsigned char* q = p;
            bool negative = false;
            if (*q == '-' || *q == '+')
            {
                negative = *q == '-';
                q++;
            }
            const unsigned char* digits = q;
            int v = 0;
            unsigned d;
            while ((d = static_cast<unsigned>(*q - '0')) <= 9 && q - digits < 6)
            {
                v = v * 10 + static_cast<int>(d);
                q++;
            }
            v = negative ? -v : v;
            if (q == digits || d <= 9 || q == end || v < INT16_MIN || v > INT16_MAX)
            {
                break;
            }
            while (spaces[*q])
            {
                q++;
            }
            row[j++] = static_cast<std::int16_t>(v);
            p = q;
        }
        at = p;
        return j;
    }
    bool ended() const
    {
        return atend && std::feof(f);
    }

  private:
    bool refill()
    {
        if (atend)
        {
            return false;
        }
        const std::size_t len = std::fread(buf, 1, sizeof buf - 1, f);
        buf[len] = 0;
        at = buf;
        end = buf + len;
        atend = len == 0;
        return !atend;
    }

    std::FILE* f;
    unsigned char buf[4096 + 1]; // and the 0 after the bytes read
    const unsigned char* at = buf;
    const unsigned char* end = buf;
    bool atend = false;
};

struct Reader
{
    Bytes in;
    bool stuck = false;
    // The last number as it was written (sign and digits, cut after the
    // first 40 characters and then ending in "..."), for messages that quote it.
    static constexpr std::size_t WRITTEN = 40;
    char written[WRITTEN + 4] = "";

    explicit Reader(std::FILE* f) : in(f) {}

    void skipspace()
    {
        in.skipspace();
    }

    // Quote: keep the number as written, for the header's messages (the
    // grid's values are only ever named by their position).
    template <bool Quote = false> Read number(long& value)
    {
        if (stuck)
        {
            return Read::NotNumber;
        }
        skipspace();
        [[maybe_unused]] std::size_t n = 0;
        int ch = in.get();
        bool negative = false;
        if (ch == '+' || ch == '-')
        {
            negative = ch == '-';
            if constexpr (Quote)
            {
                written[n++] = static_cast<char>(ch);
            }
            ch = in.get();
        }
        if constexpr (Quote)
        {
            written[n] = '\0';
        }
        if (ch == EOF)
        {
            return Read::End;
        }
        if (ch < '0' || ch > '9')
        {
            in.unget();
            stuck = true;
            return Read::NotNumber;
        }
        long v = 0;
        [[maybe_unused]] bool cut = false;
        while (ch >= '0' && ch <= '9')
        {
            if constexpr (Quote)
            {
                if (n < WRITTEN)
                {
                    written[n++] = static_cast<char>(ch);
                }
                else
                {
                    cut = true;
                }
            }
            v = v * 10 + (ch - '0');
            if (v > NUMBER_CAP)
            {
                v = NUMBER_CAP;
            }
            ch = in.get();
        }
        if constexpr (Quote)
        {
            if (cut)
            {
                written[n++] = '.';
                written[n++] = '.';
                written[n++] = '.';
            }
            written[n] = '\0';
        }
        if (ch != EOF)
        {
            in.unget();
        }
        value = negative ? -v : v;
        return Read::Ok;
    }
};

const char* text(const unsigned char* name)
{
    return reinterpret_cast<const char*>(name);
}
} // namespace

std::int16_t* m_InitMap(const unsigned char* name)
{
    // Cleared first: entries the file does not supply read as 0, which is
    // "no wall" in the wall tables and slot 0 in the floor and ceiling tables.
    auto* map = static_cast<std::int16_t*>(std::calloc(MAP_CELLS, sizeof(std::int16_t)));
    if (!map)
    {
        return nullptr;
    }
    m_LoadMap(name, map);
    return map;
}

std::int16_t m_LoadMap(const unsigned char* name, std::int16_t* map)
{
    std::FILE* f = pf_OpenFile(text(name), "r");
    if (!f)
    {
        pf_Say("%s: %s", text(name), pf_OpenFailure());
        return 2;
    }
    Reader in(f);

    // "%d %d\n"
    long cx = 0;
    long cy = 0;
    char width[sizeof in.written] = "";
    bool header = in.number<true>(cx) == Read::Ok;
    std::snprintf(width, sizeof width, "%s", in.written);
    header = header && in.number<true>(cy) == Read::Ok;
    // The size as the file writes it: a number too large to hold is quoted
    // as it stands.
    const char* height = in.written;
    if (!header)
    {
        // Without a size there is no grid to read: nothing is written.
        pf_Say("%s: header is not two integers (width height)", text(name));
        std::fclose(f);
        return 2;
    }
    in.skipspace();
    if (cx > MAP_SIDE || cy > MAP_SIDE)
    {
        pf_Say("%s: grid of %s x %s is larger than 64 x 64", text(name), width, height);
        std::fclose(f);
        return 3;
    }

    if (cx <= 0 || cy <= 0)
    {
        // No cell to fill: the table stays as it is.
        pf_Say("%s: grid of %s x %s holds no values (each side 1 to 64)", text(name), width,
               height);
        std::fclose(f);
        return 0;
    }
    const long total = cx * cy;
    long missing = 0;   // values the file ended before
    long notnumber = 0; // 1-based position of the value that stopped the reader
    long outside = 0;   // 1-based position of the first value beyond 16 bits
    for (long i = 0; i < cy; i++)
    {
        std::int16_t* row = map + (MAP_SIDE - 1 - i) * MAP_SIDE;
        for (long j = 0; j < cx; j++)
        {
            if (!in.stuck)
            {
                j = in.in.quickrow(row, j, cx);
                if (j == cx)
                {
                    break;
                }
                // The white space after the last value taken, beyond the
                // buffer (a no-op when it took none).
                in.skipspace();
            }
            if (in.in.ended())
            {
                std::fputs("Fim do arquivo", stdout);
            }
            // "%d "
            long v = 0;
            Read r = in.number(v);
            if (r == Read::Ok)
            {
                in.skipspace();
                if (v < INT16_MIN || v > INT16_MAX)
                {
                    // Not a value the table can hold: it is read past and its
                    // entry left as it is, like a value that is not a number.
                    if (!outside)
                    {
                        outside = i * cx + j + 1;
                    }
                }
                else
                {
                    row[j] = static_cast<std::int16_t>(v);
                }
            }
            else if (r == Read::End)
            {
                missing++;
            }
            else if (!notnumber)
            {
                notnumber = i * cx + j + 1;
            }
        }
        // "\n"
        in.skipspace();
    }
    // Values after the grid are not read; one there is the mark of a file
    // without a header, whose first two values were taken as the size.
    long extra = 0;
    const bool after = !notnumber && !missing && in.number(extra) == Read::Ok;
    std::fclose(f);

    // One line for the file, naming the problem that cost the most values.
    if (notnumber)
    {
        pf_Say("%s: value %ld of %ld is not a number", text(name), notnumber, total);
    }
    else if (missing)
    {
        pf_Say("%s: only %ld of %ld values", text(name), total - missing, total);
    }
    else if (outside)
    {
        pf_Say("%s: value %ld of %ld is outside -32768..32767", text(name), outside, total);
    }
    else if (after)
    {
        pf_Say("%s: values follow the %ld x %ld that the header gives (is the "
               "header line missing?)",
               text(name), cx, cy);
    }
    return 0;
}

void m_CloseMap(std::int16_t* map)
{
    std::free(map);
}
