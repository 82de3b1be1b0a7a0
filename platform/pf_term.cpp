// Terminal backend. In mode 13h the picture goes to the terminal's alternate
// screen as block characters, one character cell for two pixel rows: U+2580
// (upper half block) with the upper pixel in front and the lower behind, or
// U+2584 (lower half block) the other way round, or for two pixels alike a
// space on the background or U+2588 (full block) in front. Keys are read raw
// and their escape sequences turned into the PC's codes (0, then the scan
// code).
//
// Colours. In 24-bit colour each colour sequence names the colour itself
// (38;2;R;G;B). Where the terminal takes OSC 4 (pf_term_TakesPalette), the
// palette is loaded into its 256 entries instead and a cell names an entry:
// the palette's colours most used by the picture get entries 0..15, whose
// sequences are two or three characters (31, 91, 41, 101), the rest 16..255
// (38;5;N). The entries are the DAC: a cell keeps the index it shows, and a
// DAC change reloads the entries it changed, which recolours the cells on
// screen as a VGA card would. The entries are chosen again only when the
// picture is drawn whole, and OSC 104 puts the terminal's own back whenever
// the picture goes away: at the end, on a stop signal and on a crash.
//
// Scaling. A cell is about twice as tall as wide, so a half-block pixel is
// about square. The picture takes C columns and R = 2 * rows pixel rows with
// C:R as near 4:3 as whole cells allow, as large as the terminal holds, and
// sits in its middle. Sampling is nearest-neighbour at pixel centres:
// destination column d shows source column floor((2d + 1) * 320 / (2C)), pixel
// row p shows source row floor((2p + 1) * 200 / (2R)).
//
// Only cells whose colours changed since the last picture are written: the
// colours last drawn are kept per cell, and a run of changed cells needs one
// cursor move. Each cell takes the glyph that needs the fewest colour
// changes from what the terminal is set to, so colour sequences go out only
// where the terminal's colours must change; their text is made once per
// palette. A picture that keys waiting to be read have already overtaken is
// not drawn (holding an arrow key draws the last picture only).

#include "platform/pf_term.h"

#include "platform/pf_backend.h"
#include "platform/pf_overlay.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// The largest picture drawn, in character cells; a larger terminal shows the
// picture at this size in its middle.
constexpr int MAXCOLS = 400;
constexpr int MAXROWS = 200;
// How long the bytes after an ESC may take to arrive before the ESC counts
// as the Escape key on its own.
constexpr int ESCWAIT_MS = 50;
// Colours are packed as 0xRRGGBB; this value is no colour, so a cell holding
// it is drawn whatever the picture has there.
constexpr std::uint32_t NOCOLOUR = 0xFFFFFFFFu;

struct Cell
{
    std::uint32_t fg; // upper pixel
    std::uint32_t bg; // lower pixel
};

// --- terminal state, shared with the signal handlers
termios saved;
termios outsaved;                      // standard output's, while a picture is written
volatile std::sig_atomic_t rawout = 0; // outsaved must be put back
bool opened = false;
bool atexitset = false;
volatile std::sig_atomic_t rawon = 0;   // saved termios must be put back
volatile std::sig_atomic_t alton = 0;   // the alternate screen is showing
volatile std::sig_atomic_t resized = 1; // SIGWINCH since the last fit
volatile std::sig_atomic_t stopped = 0; // Ctrl+C, SIGINT/TERM/HUP or end of input
volatile std::sig_atomic_t palon = 0;   // palette entries loaded: put the terminal's back

const int endsignals[] = {SIGINT, SIGTERM, SIGHUP};
const int crashsignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction oldend[3], oldcrash[4], oldwinch;

// CAN first: it cancels an escape sequence (or an OSC 4 string) cut off
// half-way by a crash.
const char resetalt[] = "\030\033[0m\033[?7h\033[?25h\033[?1049l";
const char resetplain[] = "\030\033[0m\033[?7h\033[?25h";
const char resetpalette[] = "\030\033]104\033\\"; // every entry back to the terminal's own

// --- picture state
pf_TermGeometry geo{0, 0, 0, 0};
int termcols = 0, termrows = 0;
std::int16_t srccol[MAXCOLS];
std::int16_t srcrow[2 * MAXROWS];
Cell drawn[MAXROWS][MAXCOLS];
std::uint32_t curfg = NOCOLOUR, curbg = NOCOLOUR; // colours the terminal is set to

// --- output buffer, written out with write(2) when full and at the end of a
// picture: at 160x50 a picture is one write
char out[1 << 18];
std::size_t outn = 0;

// --- input
unsigned char in[256];
std::size_t inhead = 0, intail = 0;

void writeall(const char* p, std::size_t n)
{
    while (n > 0)
    {
        ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return; // the terminal is gone; nothing more to show
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void flush()
{
    writeall(out, outn);
    outn = 0;
}

void put(const char* s, std::size_t n)
{
    if (outn + n > sizeof out)
    {
        flush();
    }
    std::memcpy(out + outn, s, n);
    outn += n;
}

void putstr(const char* s)
{
    put(s, std::strlen(s));
}

// Writes v in decimal at o; returns the end.
char* decimal(char* o, unsigned v)
{
    char b[12];
    int n = 0;
    do
    {
        b[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0)
    {
        *o++ = b[--n];
    }
    return o;
}

void putnum(unsigned v)
{
    char b[12];
    put(b, static_cast<std::size_t>(decimal(b, v) - b));
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void emergencyrestore()
{
    if (palon)
    {
        (void)!::write(STDOUT_FILENO, resetpalette, sizeof resetpalette - 1);
        palon = 0;
    }
    if (alton)
    {
        (void)!::write(STDOUT_FILENO, resetalt, sizeof resetalt - 1);
    }
    else
    {
        (void)!::write(STDOUT_FILENO, resetplain, sizeof resetplain - 1);
    }
    alton = 0;
    if (rawout)
    {
        ::tcsetattr(STDOUT_FILENO, TCSANOW, &outsaved);
        rawout = 0;
    }
    if (rawon)
    {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        rawon = 0;
    }
}

void onend(int sig)
{
    if (stopped)
    {
        // Asked twice: the program is not reaching a key read, so end it
        // here, as the signal would have without us.
        emergencyrestore();
        std::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    stopped = 1;
}

void oncrash(int sig)
{
    emergencyrestore();
    // SA_RESETHAND put the default action back; SA_NODEFER lets it act now.
    ::raise(sig);
}

void onwinch(int)
{
    resized = 1;
}

void setmoderaw()
{
    termios raw = saved;
    // No echo, no line editing, no signals from keys (Ctrl+C arrives as 3),
    // no flow control or CR translation on input. Output processing stays on
    // so that messages printed meanwhile still start their lines at the left.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    rawon = 1;
}

void restore()
{
    if (!opened)
    {
        return;
    }
    std::fflush(stdout);
    outn = 0;
    emergencyrestore();
    for (int i = 0; i < 3; i++)
    {
        ::sigaction(endsignals[i], &oldend[i], nullptr);
    }
    for (int i = 0; i < 4; i++)
    {
        ::sigaction(crashsignals[i], &oldcrash[i], nullptr);
    }
    ::sigaction(SIGWINCH, &oldwinch, nullptr);
    opened = false;
}

// Measures the terminal and works out the picture's placement and sampling.
void fit()
{
    resized = 0;
    winsize ws{};
    int cols = 80, rows = 24;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    termcols = cols;
    termrows = rows;
    geo = pf_term_Fit(cols, rows);
    for (int d = 0; d < geo.width; d++)
    {
        srccol[d] = static_cast<std::int16_t>((2 * d + 1) * PF_SCREENWIDTH / (2 * geo.width));
    }
    int pixrows = 2 * geo.height;
    for (int p = 0; p < pixrows; p++)
    {
        srcrow[p] = static_cast<std::int16_t>((2 * p + 1) * PF_SCREENHEIGHT / (2 * pixrows));
    }
}

// --- colours
enum class Form
{
    truecolour,
    palette
};
Form form = Form::truecolour;

// The parameters of the colour sequences that set each palette index in
// front ("38;2;R;G;B", or in the palette form "31", "91", "38;5;N") and behind:
// a picture needs thousands of them, so they are made once, for each palette
// (24-bit colour) or each choice of entries (palette form).
struct alignas(32) ColourText // one shift to index, one load to copy
{
    char text[16]; // not terminated: "38;2;255;255;255" fills it
    std::uint8_t n;
};
ColourText fgtext[256], bgtext[256];
std::uint32_t textrgb[256];
bool textmade = false;

void settext(ColourText& t, const char* s)
{
    t.n = static_cast<std::uint8_t>(std::strlen(s));
    std::memcpy(t.text, s, t.n);
}

void maketext(const std::uint32_t* rgb)
{
    if (textmade && std::memcmp(textrgb, rgb, sizeof textrgb) == 0)
    {
        return;
    }
    std::memcpy(textrgb, rgb, sizeof textrgb);
    textmade = true;
    for (int i = 0; i < 256; i++)
    {
        const std::uint32_t c = rgb[i];
        const unsigned r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        char s[24];
        std::snprintf(s, sizeof s, "38;2;%u;%u;%u", r, g, b);
        settext(fgtext[i], s);
        std::snprintf(s, sizeof s, "48;2;%u;%u;%u", r, g, b);
        settext(bgtext[i], s);
    }
}

// --- the palette form: which terminal entry shows each palette index
std::uint8_t entry[256];
std::uint32_t loaded[256]; // the colour each entry holds (NOCOLOUR: not known)
bool rechoose = true;      // entries chosen again at the next picture, drawn whole

void forgetentries()
{
    for (std::uint32_t& c : loaded)
    {
        c = NOCOLOUR;
    }
}

// Entries by use: the index the picture shows most takes entry 0, and so on,
// so that the most frequent colour sequences are the shortest. Only for a
// picture drawn whole: a cell on screen keeps the entry it was drawn with.
void chooseentries(const std::uint8_t* picture)
{
    rechoose = false;
    unsigned count[256] = {};
    for (int p = 0; p < 2 * geo.height; p++)
    {
        const std::uint8_t* row = picture + srcrow[p] * PF_SCREENWIDTH;
        for (int d = 0; d < geo.width; d++)
        {
            count[row[srccol[d]]]++;
        }
    }
    std::uint8_t order[256];
    for (int i = 0; i < 256; i++)
    {
        order[i] = static_cast<std::uint8_t>(i);
    }
    std::sort(order, order + 256,
              [&](std::uint8_t a, std::uint8_t b)
              { return count[a] != count[b] ? count[a] > count[b] : a < b; });
    for (int e = 0; e < 256; e++)
    {
        const int i = order[e];
        entry[i] = static_cast<std::uint8_t>(e);
        char s[16];
        if (e < 16)
        {
            // 30..37 and 90..97 in front, 40..47 and 100..107 behind.
            std::snprintf(s, sizeof s, "%d", e < 8 ? 30 + e : 90 + e - 8);
            settext(fgtext[i], s);
            std::snprintf(s, sizeof s, "%d", e < 8 ? 40 + e : 100 + e - 8);
            settext(bgtext[i], s);
        }
        else
        {
            std::snprintf(s, sizeof s, "38;5;%d", e);
            settext(fgtext[i], s);
            std::snprintf(s, sizeof s, "48;5;%d", e);
            settext(bgtext[i], s);
        }
    }
}

// Loads every entry whose colour is not its index's colour, a few to a
// sequence: OSC 4 ; entry ; rgb:RR/GG/BB ... ST.
void loadentries(const std::uint32_t* rgb)
{
    constexpr int PERSEQUENCE = 16;
    int insequence = 0;
    for (int i = 0; i < 256; i++)
    {
        const int e = entry[i];
        if (loaded[e] == rgb[i])
        {
            continue;
        }
        palon = 1; // from the first byte on, an end of any kind resets them
        loaded[e] = rgb[i];
        if (insequence == 0)
        {
            put("\033]4", 3);
        }
        static const char hex[] = "0123456789abcdef";
        char s[24];
        char* o = s;
        *o++ = ';';
        o = decimal(o, static_cast<unsigned>(e));
        std::memcpy(o, ";rgb:", 5);
        o += 5;
        for (int shift = 16; shift >= 0; shift -= 8)
        {
            const unsigned c = (rgb[i] >> shift) & 255;
            *o++ = hex[c >> 4];
            *o++ = hex[c & 15];
            *o++ = '/';
        }
        put(s, static_cast<std::size_t>(o - 1 - s)); // no '/' after blue
        if (++insequence == PERSEQUENCE)
        {
            put("\033\\", 2);
            insequence = 0;
        }
    }
    if (insequence > 0)
    {
        put("\033\\", 2);
    }
}

// The terminal's own entries back (leaving the picture).
void unloadentries()
{
    if (palon)
    {
        put("\033]104\033\\", 7);
        palon = 0;
    }
    forgetentries();
    rechoose = true;
}

// Clears the screen to black and forgets what was drawn, so the next picture
// is written whole.
void clearall()
{
    putstr("\033[0m\033[48;2;0;0;0m\033[2J");
    curfg = NOCOLOUR;
    // In 24-bit colour the background set is black; in the palette form no
    // entry is set.
    curbg = form == Form::truecolour ? 0 : NOCOLOUR;
    rechoose = true;
    for (int r = 0; r < MAXROWS; r++)
    {
        for (int c = 0; c < MAXCOLS; c++)
        {
            drawn[r][c] = {NOCOLOUR, NOCOLOUR};
        }
    }
}

// A key is waiting: the picture drawn now would be overtaken at once.
bool keywaiting()
{
    if (inhead != intail)
    {
        return true;
    }
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0;
}

bool owed = false; // a picture was left undrawn for the keys after it

// The glyphs a cell can be drawn with. Each shows the cell's upper and lower
// pixel: the upper half block with the upper colour in front, the lower half
// block the other way round, and, where both pixels are alike, a space on the
// background or a full block in front. Of these, a cell takes the one that
// needs the fewest colour changes from what the terminal is set to. Four
// bytes each, so that a glyph is copied whole whatever its length.
enum Glyph
{
    UPPER,
    LOWER,
    FULL,
    SPACE
};
const char glyphtext[4][4] = {"\xe2\x96\x80", "\xe2\x96\x84", "\xe2\x96\x88", " "};
const std::uint8_t glyphbytes[4] = {3, 3, 3, 1};

// The most a cell adds to the output: a cursor position (ESC [ row ; col H,
// five digits each), a colour sequence of two colours (ESC [ 16 ; 16 m, each
// colour's text copied whole) and a glyph of four bytes.
constexpr std::size_t CELLROOM = 2 + 5 + 1 + 5 + 1 + 2 + 16 + 1 + 16 + 1 + 4;
static_assert(MAXCOLS * CELLROOM < sizeof out, "a row of cells fits in the output buffer");

// While a picture is written the terminal's output processing is off: the
// picture holds no line ends for it to turn into two bytes, and the
// terminal driver then takes the bytes as they are instead of looking at
// each one. The settings are read once for each opening.
bool outread = false;
termios outplain;
void plainoutput(bool on)
{
    if (on)
    {
        if (!outread)
        {
            if (::tcgetattr(STDOUT_FILENO, &outsaved) != 0)
            {
                return;
            }
            outread = true;
            outplain = outsaved;
            outplain.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        }
        if (!(outsaved.c_oflag & OPOST))
        {
            return;
        }
        rawout = 1;
        ::tcsetattr(STDOUT_FILENO, TCSANOW, &outplain);
    }
    else if (rawout)
    {
        ::tcsetattr(STDOUT_FILENO, TCSANOW, &outsaved);
        rawout = 0;
    }
}

// The cells whose pixels changed. What a cell keeps of each pixel, and what
// the terminal's colours are compared as, is the colour (24-bit colour) or
// the index, whose entry holds its colour (PALETTE). The choices are made
// without branches where the picture decides them, so that a processor's
// guesses do not fail at every other cell.
template <bool PALETTE> void drawcells(const std::uint8_t* picture, const std::uint32_t* colour)
{
    const auto key = [colour](int i)
    {
        if constexpr (PALETTE)
        {
            return static_cast<std::uint32_t>(i);
        }
        else
        {
            return colour[i];
        }
    };
    // Held here, not in the globals: every byte written through o could be
    // one of them as far as the compiler knows, and would have them read again.
    std::uint32_t fg = curfg, bg = curbg;
    const int width = geo.width, left = geo.left, top = geo.top;
    const int last = width - 1;
    // After the last column of the terminal the cursor stays put.
    const int stays = left + width >= termcols ? last : -1;
    for (int r = 0; r < geo.height; r++)
    {
        const std::uint8_t* upper = picture + srcrow[2 * r] * PF_SCREENWIDTH;
        const std::uint8_t* lower = picture + srcrow[2 * r + 1] * PF_SCREENWIDTH;
        Cell* row = drawn[r];
        int cursor = -1; // the cell the cursor stands on, on this row (-1: unknown)
        if (outn + static_cast<std::size_t>(width) * CELLROOM > sizeof out)
        {
            flush();
        }
        char* o = out + outn;
        for (int d = 0; d < width; d++)
        {
            const int ui = upper[srccol[d]];
            const int li = lower[srccol[d]];
            const std::uint32_t u = key(ui);
            const std::uint32_t l = key(li);
            Cell& cell = row[d];
            if (cell.fg == u && cell.bg == l)
            {
                continue;
            }
            if (cursor != d)
            {
                *o++ = '\033';
                *o++ = '[';
                if (cursor >= 0)
                {
                    // Forward along the row: shorter than a position.
                    if (d - cursor > 1)
                    {
                        o = decimal(o, static_cast<unsigned>(d - cursor));
                    }
                    *o++ = 'C';
                }
                else
                {
                    o = decimal(o, static_cast<unsigned>(top + r + 1));
                    *o++ = ';';
                    o = decimal(o, static_cast<unsigned>(left + d + 1));
                    *o++ = 'H';
                }
            }
            // Two pixels alike: a space on the background, or a full block
            // when only the foreground is right already, and always at a
            // row's end (a terminal's copy of its screen, tmux's for one, may
            // drop spaces at the ends of lines). Else the half block whose
            // colours differ least from the terminal's.
            const bool alike = u == l;
            const bool full = alike && ((fg == u && bg != u) || d == last);
            const bool down = (fg != l) + (bg != u) < (fg != u) + (bg != l);
            const int glyph = alike ? (full ? FULL : SPACE) : (down ? LOWER : UPPER);
            const int f = down ? li : ui; // the index in front, and behind
            const int b = down ? ui : li;
            const std::uint32_t fk = down ? l : u, bk = down ? u : l;
            const bool needf = alike ? full && fg != u : fg != fk;
            const bool needb = alike ? !full && bg != u : bg != bk;
            // ESC [ front ; behind m, each part kept only when needed.
            char* const sequence = o;
            o[0] = '\033';
            o[1] = '[';
            o += 2;
            std::memcpy(o, fgtext[f].text, sizeof fgtext[f].text);
            o += needf ? fgtext[f].n : 0;
            *o = ';';
            o += needf && needb;
            std::memcpy(o, bgtext[b].text, sizeof bgtext[b].text);
            o += needb ? bgtext[b].n : 0;
            *o++ = 'm';
            o = needf || needb ? o : sequence;
            fg = needf ? fk : fg;
            bg = needb ? bk : bg;
            std::memcpy(o, glyphtext[glyph], 4);
            o += glyphbytes[glyph];
            cell = {u, l};
            cursor = d == stays ? -1 : d + 1;
        }
        outn = static_cast<std::size_t>(o - out);
    }
    curfg = fg;
    curbg = bg;
}

void drawnow()
{
    owed = false;
    plainoutput(true);
    if (resized)
    {
        fit();
        clearall();
    }
    const pf_Picture shown = pf_GetPicture();
    if (form == Form::palette)
    {
        if (rechoose)
        {
            chooseentries(shown.pixels);
            curfg = curbg = NOCOLOUR; // the entries set may hold other colours now
        }
        loadentries(shown.rgb);
        drawcells<true>(shown.pixels, shown.rgb);
    }
    else
    {
        maketext(shown.rgb);
        drawcells<false>(shown.pixels, shown.rgb);
    }
    flush();
    plainoutput(false);
}

void draw()
{
    if (pf_GetMode() != PF_MODE_13H || !alton)
    {
        return;
    }
    std::fflush(stdout);
    // A picture that keys have already overtaken is not drawn: holding an
    // arrow key draws the last picture only. It is drawn before the program
    // waits for a key that has not come yet (readkey), so the screen never
    // stays behind.
    if (!resized && keywaiting())
    {
        owed = true;
        return;
    }
    drawnow();
}

void setmode(std::uint8_t mode)
{
    std::fflush(stdout);
    if (mode == PF_MODE_13H)
    {
        if (!alton)
        {
            // Alternate screen, cursor hidden, no line wrap (so the last
            // cell of the screen can be written without scrolling).
            putstr("\033[?1049h\033[?25l\033[?7l");
            alton = 1;
        }
        resized = 1; // measured and drawn whole at the next present
    }
    else if (alton)
    {
        unloadentries();
        putstr("\033[0m\033[?7h\033[?25h\033[?1049l");
        alton = 0;
        flush();
    }
}

// Waits for input up to `ms` milliseconds (-1: for ever) and reads what has
// come. Returns false when nothing came in time. A resize meanwhile redraws
// the picture; a stop request or the end of input returns false at once.
bool fill(int ms)
{
    for (;;)
    {
        if (stopped)
        {
            return false;
        }
        if (resized)
        {
            pf_MarkChanged(); // the picture is drawn again at the new size
            pf_Present();
        }
        if (inhead == intail)
        {
            inhead = intail = 0;
        }
        if (intail == sizeof in)
        {
            return true; // full: the caller has bytes to work on
        }
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        int n = ::poll(&pfd, 1, ms);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue; // a resize or a stop request: look at the flags
            }
            stopped = 1;
            return false;
        }
        if (n == 0)
        {
            return false;
        }
        ssize_t got = ::read(STDIN_FILENO, in + intail, sizeof in - intail);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
        {
            continue;
        }
        if (got <= 0)
        {
            stopped = 1; // end of input, or the terminal is gone
            return false;
        }
        intail += static_cast<std::size_t>(got);
        return true;
    }
}

// The byte `i` places after the next unread one, waiting briefly for it; -1
// when it does not come.
int peek(std::size_t i)
{
    while (inhead + i >= intail)
    {
        if (intail == sizeof in && inhead > 0)
        {
            std::memmove(in, in + inhead, intail - inhead);
            intail -= inhead;
            inhead = 0;
        }
        if (intail == sizeof in || !fill(ESCWAIT_MS))
        {
            return -1;
        }
    }
    return in[inhead + i];
}

int tildekey(int n)
{
    switch (n)
    {
    case 1:
    case 7:
        return PF_SC_HOME;
    case 2:
        return PF_SC_INS;
    case 3:
        return PF_SC_DEL;
    case 4:
    case 8:
        return PF_SC_END;
    case 5:
        return PF_SC_PGUP;
    case 6:
        return PF_SC_PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return PF_SC_F1 + n - 11; // F1..F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return PF_SC_F1 + 5 + n - 17; // F6..F10
    default:
        return -1;
    }
}

int finalkey(int f)
{
    switch (f)
    {
    case 'A':
        return PF_SC_UP;
    case 'B':
        return PF_SC_DOWN;
    case 'C':
        return PF_SC_RIGHT;
    case 'D':
        return PF_SC_LEFT;
    case 'H':
        return PF_SC_HOME;
    case 'F':
        return PF_SC_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return PF_SC_F1 + f - 'P'; // F1..F4
    default:
        return -1;
    }
}

// After an ESC (already taken): the scan code of the extended key its
// sequence names, -1 for a sequence of no key we know (swallowed), or 27 for
// the Escape key itself (only the ESC is taken then).
int escape()
{
    int c = peek(0);
    if (c == 'O')
    {
        int f = peek(1);
        if (f < 0)
        {
            return PF_KEY_ESC;
        }
        inhead += 2;
        return finalkey(f);
    }
    if (c != '[')
    {
        return PF_KEY_ESC; // ESC alone, or ESC before an ordinary key (Alt+key)
    }
    int f = peek(1);
    if (f == '[')
    {
        // The Linux console's F1..F5: ESC [ [ A..E.
        int k = peek(2);
        if (k < 0)
        {
            return PF_KEY_ESC;
        }
        inhead += 3;
        return k >= 'A' && k <= 'E' ? PF_SC_F1 + k - 'A' : -1;
    }
    // ESC [ parameters (0x30..0x3F) intermediates (0x20..0x2F) final (0x40..0x7E).
    int first = 0; // the first parameter: the key number of ESC [ n ~
    bool infirst = true;
    for (std::size_t i = 1; i < 32; i++)
    {
        int b = peek(i);
        if (b < 0)
        {
            return PF_KEY_ESC;
        }
        if (b >= 0x40 && b <= 0x7E)
        {
            inhead += i + 1;
            return b == '~' ? tildekey(first) : finalkey(b);
        }
        if (b < 0x20 || b > 0x3F)
        {
            return PF_KEY_ESC; // not a sequence after all
        }
        if (b >= '0' && b <= '9' && infirst)
        {
            first = first < 1000 ? first * 10 + (b - '0') : first;
        }
        else
        {
            infirst = false;
        }
    }
    // Too long to be a key: drop it all.
    inhead = intail;
    return -1;
}

int rawkey()
{
    for (;;)
    {
        if (stopped)
        {
            return PF_KEY_ESC;
        }
        if (inhead == intail)
        {
            if (owed && pf_GetMode() == PF_MODE_13H && alton && !keywaiting())
            {
                drawnow(); // the last picture, left undrawn while keys were waiting
            }
            if (!fill(-1))
            {
                continue;
            }
        }
        int b = in[inhead++];
        switch (b)
        {
        case 27:
        {
            int k = escape();
            if (k == PF_KEY_ESC)
            {
                return PF_KEY_ESC;
            }
            if (k >= 0)
            {
                return PF_EXTENDED + k;
            }
            continue;
        }
        case 3: // Ctrl+C: end the program as closing the window does
            stopped = 1;
            return PF_KEY_ESC;
        case 10:
        case 13:
            return 13;
        case 8:
        case 127:
            return 8;
        case 0:
            continue; // Ctrl+Space: a 0 would start an extended key
        default:
            if (b >= 128)
            {
                continue; // bytes of a UTF-8 character: no PC key code
            }
            return b;
        }
    }
}

// The keys overlay as text over the middle of the picture, light on black:
// the picture's half-blocks are too coarse for letters.
void drawoverlay()
{
    if (!alton)
    {
        return;
    }
    const int width = termcols - 4 < 60 ? termcols - 4 : 60;
    const std::string text = pf_overlay_Text(width);
    int lines = 0;
    for (char c : text)
    {
        lines += c == '\n';
    }
    const int top = termrows > lines ? (termrows - lines) / 2 : 0;
    const int left = termcols > width + 2 ? (termcols - width - 2) / 2 : 0;
    putstr("\033[0;38;2;255;255;255;48;2;0;0;0m");
    std::size_t at = 0;
    for (int row = 0; row < lines && top + row < termrows; row++)
    {
        const std::size_t end = text.find('\n', at);
        std::string l = " " + text.substr(at, end - at);
        l.resize(static_cast<std::size_t>(width + 2), ' ');
        at = end + 1;
        put("\033[", 2);
        putnum(static_cast<unsigned>(top + row + 1));
        put(";", 1);
        putnum(static_cast<unsigned>(left + 1));
        put("H", 1);
        putstr(l.c_str());
    }
    curfg = curbg = NOCOLOUR; // the next picture sets its colours again
    flush();
}

// F1 shows the keys; the key after it closes them and goes nowhere else.
// Every other key goes through the bindings and the view's arrows.
int readkey()
{
    for (;;)
    {
        const int k = pf_bind_Keyboard(rawkey());
        if (stopped)
        {
            pf_overlay_Close();
            return PF_KEY_ESC;
        }
        if (pf_overlay_Active())
        {
            pf_overlay_Close();
            resized = 1; // the whole picture again, over the text
            pf_Present();
            continue;
        }
        if (pf_bind_IsHelp(k))
        {
            pf_overlay_Open();
            drawoverlay();
            continue;
        }
        return pf_bind_ForView(k);
    }
}

const pf_Backend terminal = {setmode, draw, readkey, nullptr};
} // namespace

pf_TermGeometry pf_term_Fit(int cols, int rows)
{
    if (cols < 1 || rows < 1)
    {
        cols = 80;
        rows = 24;
    }
    int maxc = cols < MAXCOLS ? cols : MAXCOLS;
    int maxr = rows < MAXROWS ? rows : MAXROWS;
    // C : 2h = 4 : 3, so C = 8h / 3 for the full height; when that is too
    // wide, h = 3C / 8 for the full width. Both rounded to the nearest cell.
    int h = maxr;
    int w = (8 * h + 1) / 3;
    if (w > maxc)
    {
        w = maxc;
        h = (3 * w + 4) / 8;
        h = h < 1 ? 1 : (h > maxr ? maxr : h);
    }
    return {w, h, (cols - w) / 2, (rows - h) / 2};
}

pf_TermEnvironment pf_term_Environment()
{
    return {std::getenv("TERM"), std::getenv("TMUX"), std::getenv("TERM_PROGRAM"),
            std::getenv("TERM_PROGRAM_VERSION"), std::getenv("STY")};
}

bool pf_term_TakesPalette(const pf_TermEnvironment& env)
{
    // tmux sets TMUX, TERM_PROGRAM and its version in each pane; TERM is its
    // default-terminal, one of its own or screen's entries unless a user
    // changed it. A program between tmux and us (GNU screen, an editor's
    // terminal) keeps TMUX but changes TERM, or sets STY.
    if (!env.tmux || !*env.tmux || env.sty || !env.program || !env.version || !env.term)
    {
        return false;
    }
    // "tmux", "tmux-256color", "screen", "screen-256color", "screen.xterm-256color".
    const auto entryof = [](std::string_view term, std::string_view name)
    {
        return term.substr(0, name.size()) == name &&
               (term.size() == name.size() || term[name.size()] == '-' || term[name.size()] == '.');
    };
    if (std::string_view(env.program) != "tmux" ||
        !(entryof(env.term, "tmux") || entryof(env.term, "screen")))
    {
        return false;
    }
    // "MAJOR.MINOR" and perhaps a letter ("3.3a"); OSC 4 and OSC 104 came
    // with 3.3. Anything else ("next-3.4", a packager's own) is not known.
    const char* v = env.version;
    int major = 0, minor = 0;
    if (!std::isdigit(static_cast<unsigned char>(*v)))
    {
        return false;
    }
    while (std::isdigit(static_cast<unsigned char>(*v)) && major < 1000)
    {
        major = major * 10 + (*v++ - '0');
    }
    if (*v++ != '.' || !std::isdigit(static_cast<unsigned char>(*v)))
    {
        return false;
    }
    while (std::isdigit(static_cast<unsigned char>(*v)) && minor < 1000)
    {
        minor = minor * 10 + (*v++ - '0');
    }
    if (*v && !(std::islower(static_cast<unsigned char>(*v)) && v[1] == '\0'))
    {
        return false;
    }
    return major > 3 || (major == 3 && minor >= 3);
}

bool pf_term_Available()
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

bool pf_term_Open(std::string& error, pf_TermColours colours)
{
    if (!pf_term_Available())
    {
        error = "the terminal backend needs standard input and output to be a terminal";
        return false;
    }
    if (opened)
    {
        pf_SetBackend(&terminal);
        return true;
    }
    if (::tcgetattr(STDIN_FILENO, &saved) != 0)
    {
        error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return false;
    }
    stopped = 0;
    resized = 1;
    inhead = intail = 0;
    outn = 0;
    form = colours == pf_TermColours::palette || (colours == pf_TermColours::automatic &&
                                                  pf_term_TakesPalette(pf_term_Environment()))
               ? Form::palette
               : Form::truecolour;
    textmade = false;
    outread = false;
    forgetentries();
    rechoose = true;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onend;
    for (int i = 0; i < 3; i++)
    {
        ::sigaction(endsignals[i], &sa, &oldend[i]);
    }
    sa.sa_handler = onwinch;
    ::sigaction(SIGWINCH, &sa, &oldwinch);
    sa.sa_handler = oncrash;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int i = 0; i < 4; i++)
    {
        ::sigaction(crashsignals[i], &sa, &oldcrash[i]);
    }
    setmoderaw();
    opened = true;
    if (!atexitset)
    {
        std::atexit(restore);
        atexitset = true;
    }
    pf_SetBackend(&terminal);
    if (pf_GetMode() == PF_MODE_13H)
    {
        setmode(PF_MODE_13H);
    }
    return true;
}

void pf_term_Close()
{
    restore();
    pf_SetBackend(nullptr);
}
