// The GIF writer: the header, the screen descriptor with the file's colour
// table and the loop extension go out with the first picture, then for every
// picture a graphics control block (delay, "leave in place") and the image of
// its changed rectangle, LZW-coded here (the codes are our own; any GIF
// decoder gives back the pictures exactly). Each picture's bytes are gathered
// and written at once; giflib gives the words of the messages.

#include "host/pf_gif.h"

#include "host/pf_file.h"
#include "host/pf_say.h"
#include "platform/pf_pc.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
int fd = -1;
std::string gifpath;
int delaycs = 10;
bool failed = false;
long written = 0;
std::uint8_t globaldac[768];
std::uint8_t lastpixels[PF_SCREENSIZE];
std::uint8_t lastdac[768];
// The bytes of the picture being written. Its room is made when the file is
// opened, for the largest picture there can be (the file's start, a colour
// table of its own and 64,000 codes of 12 bits in sub-blocks: under 100,000
// bytes), so no picture allocates.
constexpr std::size_t MOSTBYTES = PF_SCREENSIZE * 2;
std::vector<std::uint8_t> out;

void fail(int code)
{
    if (!failed)
    {
        failed = true;
        pf_Say("%s: cannot write GIF: %s", gifpath.c_str(), GifErrorString(code));
    }
}

void put16(std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void putcolours(const std::uint8_t* dac6)
{
    for (int i = 0; i < 768; i++)
    {
        out.push_back(pf_Widen6(dac6[i]));
    }
}

bool flush()
{
    if (pf_WriteAll(fd, out.data(), out.size()) != 0)
    {
        return false;
    }
    out.clear();
    return true;
}

// The header, the file's colour table (this first palette) and the
// extension that makes viewers loop the animation for ever.
void begin(const std::uint8_t* dac6)
{
    std::memcpy(globaldac, dac6, 768);
    static const char header[] = "GIF89a";
    out.insert(out.end(), header, header + 6);
    put16(PF_SCREENWIDTH);
    put16(PF_SCREENHEIGHT);
    // A colour table of 2^8 entries, 8 bits of colour resolution, unsorted;
    // background colour 0, no aspect ratio.
    out.push_back(0xF7);
    out.push_back(0);
    out.push_back(0);
    putcolours(dac6);
    // NETSCAPE2.0, sub-block 1: repeat count 0, for ever.
    static const std::uint8_t loop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                        'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    out.insert(out.end(), loop, loop + sizeof loop);
}

struct Rect
{
    int left, top, right, bottom; // inclusive
};

// The pixels whose colour on screen changes: a new index, or an index whose
// palette entry is new. Nothing changed gives the single pixel at (0, 0),
// since a frame needs at least one.
Rect changed(const std::uint8_t* pixels, const std::uint8_t* dac6)
{
    Rect r{PF_SCREENWIDTH, PF_SCREENHEIGHT, -1, -1};
    if (std::memcmp(dac6, lastdac, 768) == 0)
    {
        // Only new indices count: whole rows are compared first, and within
        // a changed row only the columns that could widen the rectangle.
        for (int y = 0; y < PF_SCREENHEIGHT; y++)
        {
            const std::uint8_t* row = pixels + y * PF_SCREENWIDTH;
            const std::uint8_t* last = lastpixels + y * PF_SCREENWIDTH;
            if (std::memcmp(row, last, PF_SCREENWIDTH) == 0)
            {
                continue;
            }
            int x = 0;
            while (x < r.left && row[x] == last[x])
            {
                x++;
            }
            r.left = x < r.left ? x : r.left;
            x = PF_SCREENWIDTH - 1;
            while (x > r.right && row[x] == last[x])
            {
                x--;
            }
            r.right = x > r.right ? x : r.right;
            r.top = y < r.top ? y : r.top;
            r.bottom = y;
        }
    }
    else
    {
        bool entry[256];
        for (int i = 0; i < 256; i++)
        {
            entry[i] = std::memcmp(dac6 + i * 3, lastdac + i * 3, 3) != 0;
        }
        for (int y = 0; y < PF_SCREENHEIGHT; y++)
        {
            const std::uint8_t* row = pixels + y * PF_SCREENWIDTH;
            const std::uint8_t* last = lastpixels + y * PF_SCREENWIDTH;
            for (int x = 0; x < PF_SCREENWIDTH; x++)
            {
                if (row[x] != last[x] || entry[row[x]])
                {
                    r.left = x < r.left ? x : r.left;
                    r.right = x > r.right ? x : r.right;
                    r.top = y < r.top ? y : r.top;
                    r.bottom = y;
                }
            }
        }
    }
    if (r.right < 0)
    {
        return Rect{0, 0, 0, 0};
    }
    return r;
}

// LZW coding of 8-bit pixels as GIF has it: 256 clears the table, 257 ends
// the image, and code k >= 258 stands for the string of an earlier code p
// followed by a pixel c. Codes go out least significant bit first, in
// sub-blocks of up to 255 bytes, each as wide as the decoder then reads it:
// 9 bits after a clear, one more once its table reaches the next power of
// two, up to 12.
//
// Each pixel's look-up in the string table waits on the one before, and
// whether a string ends there is past the processor's guessing. So the
// rectangle's pixels, taken row after row, are cut into PARTS (two) runs
// coded side by side, each with a table of its own: a clear between two runs
// starts the decoder's table afresh, so no run's codes depend on another's,
// and the processor works on two look-ups at once. A run's table is a hash
// of (p, c) pairs without probing: a new pair takes its slot whoever had it,
// and the string it pushes out is simply not found again (a little
// compression lost, never a wrong code: every code put out stands for the
// string the decoder has for it). With one slot to look at, a look-up is one
// load and a few operations and no branch: a string found moves on, and one
// that ends puts out its code and enters the longer one, by masks.
class Lzw
{
  public:
    void image(const std::uint8_t* pixels, const Rect& r)
    {
        const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
        const std::uint8_t* src = pixels + r.top * PF_SCREENWIDTH;
        if (width < PF_SCREENWIDTH)
        {
            for (int y = 0; y < height; y++)
            {
                std::memcpy(box + y * width, src + y * PF_SCREENWIDTH + r.left,
                            static_cast<std::size_t>(width));
            }
            src = box;
        }
        const auto total = static_cast<std::uint32_t>(width * height);
        const int runs = total >= PARTS * MINRUN ? PARTS : 1;
        if (runs == PARTS)
        {
            sidebyside(src, total);
        }
        else
        {
            Run one = begin(0, src[0]);
            for (std::uint32_t i = 1; i < total; i++)
            {
                step(one, src[i], slots[0]);
            }
            *one.code++ = static_cast<std::uint16_t>(one.prefix);
            *one.code++ = END;
            ends[0] = one.code;
        }
        pack(runs);
    }

  private:
    // A run's table is cleared once it has given code 4094: the decoder's
    // table, one short of full then, never meets its own handling of a full
    // table.
    static constexpr std::uint32_t CLEAR = 256, END = 257, FIRST = 258, LASTCODE = 4095;
    static constexpr int PARTS = 2;
    static constexpr std::uint32_t MINRUN = 64; // smaller rectangles are one run
    static constexpr int SLOTBITS = 15;         // eight times the codes there can be
    static constexpr std::uint32_t SLOTS = 1u << SLOTBITS;
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;
    // The codes of a run: at most one a pixel, a clear after every 3838, and
    // its last and the clear or end after it.
    static constexpr std::uint32_t RUNCODES = PF_SCREENSIZE / PARTS + 64;

    struct Run
    {
        std::uint16_t* code; // where its next code goes
        std::uint32_t prefix;
        std::uint32_t next; // the code the next new string gets
    };

    Run begin(int k, std::uint8_t first)
    {
        static_assert(EMPTY == 0xFFFFFFFF, "bytes of 0xFF make EMPTY slots");
        std::memset(slots[k], 0xFF, sizeof slots[k]);
        return Run{codes[k], first, FIRST};
    }

    // The slot of (p, c) is p ^ pixelmix(c), pixelmix(c) the top bits of c
    // times a constant near 2^32 over the golden ratio: the next pixel's
    // look-up needs only an exclusive or after the load that found p, and
    // pairs of one pixel never share a slot.
    static std::uint32_t pixelmix(std::uint32_t c)
    {
        return (c * 2654435761u) >> (32 - SLOTBITS);
    }

    // One pixel of a run. A slot holds p << 20 | c << 12 | k, or EMPTY, which
    // no pair can make (p is at most 4094); a slot exclusive-or the pair
    // shifted to its place is below 4096, and is then the code, only where
    // it holds that pair.
    [[gnu::always_inline]] static void step(Run& run, std::uint32_t c, std::uint32_t* table)
    {
        const std::uint32_t pair = (run.prefix << 8 | c) << 12;
        const std::uint32_t h = run.prefix ^ pixelmix(c);
        const std::uint32_t slot = table[h];
        const std::uint32_t x = slot ^ pair;
        if (run.next == LASTCODE) [[unlikely]]
        {
            // The table is full: the string that ends next goes out with a clear.
            if (x < 4096)
            {
                run.prefix = x;
                return;
            }
            *run.code++ = static_cast<std::uint16_t>(run.prefix);
            *run.code++ = CLEAR;
            run.next = FIRST;
            std::memset(table, 0xFF, SLOTS * sizeof table[0]);
            run.prefix = c;
            return;
        }
        // ended: 1 where the string ends at this pixel, else 0; mask: its
        // bits all ones or all zero.
        const std::uint32_t ended = x >= 4096;
        const std::uint32_t mask = 0u - ended;
        *run.code = static_cast<std::uint16_t>(run.prefix);
        run.code += ended;
        table[h] = slot ^ ((x ^ run.next) & mask); // the slot, or pair | next
        run.next += ended;
        run.prefix = ((x ^ c) & ~mask) ^ c; // the code found, or c
    }

    // The PARTS runs of a rectangle of at least PARTS * MINRUN pixels, the
    // last taking the few pixels over; the state of each in registers.
    void sidebyside(const std::uint8_t* src, std::uint32_t total)
    {
        sidebyside(src, total, std::make_index_sequence<PARTS>());
    }
    template <std::size_t... K>
    void sidebyside(const std::uint8_t* src, std::uint32_t total, std::index_sequence<K...>)
    {
        const std::uint32_t len = total / PARTS;
        Run run[PARTS] = {begin(K, src[K * len])...};
        std::uint32_t* const t = slots[0];
        for (const std::uint8_t *p = src + 1, *e = src + len; p < e; p++)
        {
            (step(run[K], p[K * len], t + K * SLOTS), ...);
        }
        for (std::uint32_t i = PARTS * len; i < total; i++)
        {
            step(run[PARTS - 1], src[i], t + (PARTS - 1) * SLOTS);
        }
        for (int k = 0; k < PARTS; k++)
        {
            *run[k].code++ = static_cast<std::uint16_t>(run[k].prefix);
            // The next run starts from an empty table; the last ends the image.
            *run[k].code++ = k + 1 < PARTS ? CLEAR : END;
            ends[k] = run[k].code;
        }
    }

    // The image's data: the minimum code size, then the codes of the runs in
    // turn after a first clear, in sub-blocks.
    void pack(int runs)
    {
        bits = CLEAR;
        nbits = 9;
        at = packed;
        for (int k = 0; k < runs; k++)
        {
            packrun(codes[k], static_cast<std::size_t>(ends[k] - codes[k]));
        }
        if (nbits > 0)
        {
            *at++ = static_cast<std::uint8_t>(bits & 0xFF);
        }
        out.push_back(8); // the minimum code size
        for (const std::uint8_t* p = packed; p < at; p += 255)
        {
            const auto n = static_cast<std::size_t>(at - p < 255 ? at - p : 255);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), p, p + n);
        }
        out.push_back(0); // the end of the image's sub-blocks
    }

    // The codes of one run, its clears and the clear or end after it. After
    // j codes since a clear the decoder has made j - 1 strings, its next code
    // is 257 + j, and it reads codes as wide as that: 9 bits for the first
    // 255, 10 for the next 512, 11 for 1024 and then 12. A run's table is
    // cleared after exactly LASTCODE - FIRST + 1 codes (a code for each
    // string made, and the one that finds the table full), so the codes fall
    // into stretches of one width without looking at them.
    void packrun(const std::uint16_t* c, std::size_t n)
    {
        static constexpr std::size_t WIDENS[] = {255, 767, 1791};
        static constexpr std::size_t CLEARED = LASTCODE - FIRST + 2; // with the clear
        while (n > 0)
        {
            const std::size_t table = n < CLEARED ? n : CLEARED;
            std::size_t j = 0;
            for (std::uint32_t width = 9; width <= 12; width++)
            {
                std::size_t until = width < 12 ? WIDENS[width - 9] : table;
                until = until < table ? until : table;
                put(c + j, until - j, width);
                j = until;
            }
            c += table;
            n -= table;
        }
    }

    // `n` codes of `width` bits, gathered in a 64-bit word that is stored
    // whole and moved on by the bytes it has filled: four codes at a time
    // (at most 48 bits over the 7 left), so that each store waits only on
    // the one four codes before.
    void put(const std::uint16_t* c, std::size_t n, std::uint32_t width)
    {
        for (; n >= 4; n -= 4, c += 4)
        {
            const std::uint64_t four = static_cast<std::uint64_t>(c[0]) |
                                       static_cast<std::uint64_t>(c[1]) << width |
                                       static_cast<std::uint64_t>(c[2]) << 2 * width |
                                       static_cast<std::uint64_t>(c[3]) << 3 * width;
            gather(four, 4 * width);
        }
        for (; n > 0; n--, c++)
        {
            gather(*c, width);
        }
    }

    void gather(std::uint64_t value, std::uint32_t width)
    {
        bits |= value << nbits;
        nbits += width;
        std::memcpy(at, &bits, sizeof bits);
        at += nbits >> 3;
        bits >>= nbits & ~7u;
        nbits &= 7;
    }

    std::uint32_t slots[PARTS][SLOTS];
    std::uint16_t codes[PARTS][RUNCODES];
    std::uint16_t* ends[PARTS]; // past each run's last code, the clear or end after it
    std::uint64_t bits = 0;     // the gathering word: its nbits low bits not yet stored
    std::uint32_t nbits = 0;
    std::uint8_t* at = nullptr;      // where it goes in packed
    std::uint8_t box[PF_SCREENSIZE]; // a rectangle narrower than the screen, its rows together
    // The codes packed: at most 12 bits each, one a pixel, a few clears and
    // the end; and the 8 bytes the last store of the gathering word may reach
    // past them.
    std::uint8_t packed[PF_SCREENSIZE * 2 + 8];
};
Lzw lzw;

void putframe(const std::uint8_t* pixels, const std::uint8_t* dac6)
{
    const Rect r =
        written == 0 ? Rect{0, 0, PF_SCREENWIDTH - 1, PF_SCREENHEIGHT - 1} : changed(pixels, dac6);
    // Graphics control: leave the picture in place, no user input, no
    // transparent colour (its index byte is 255), the delay.
    out.push_back(0x21);
    out.push_back(0xF9);
    out.push_back(4);
    out.push_back(0x04);
    put16(static_cast<std::uint32_t>(delaycs));
    out.push_back(0xFF);
    out.push_back(0);
    // A palette other than the file's own goes with the frame.
    const bool own = std::memcmp(dac6, globaldac, 768) != 0;
    out.push_back(0x2C);
    put16(static_cast<std::uint32_t>(r.left));
    put16(static_cast<std::uint32_t>(r.top));
    put16(static_cast<std::uint32_t>(r.right - r.left + 1));
    put16(static_cast<std::uint32_t>(r.bottom - r.top + 1));
    out.push_back(own ? 0x87 : 0x00); // a local table of 2^8 entries, or none
    if (own)
    {
        putcolours(dac6);
    }
    lzw.image(pixels, r);
    std::memcpy(lastpixels, pixels, PF_SCREENSIZE);
    std::memcpy(lastdac, dac6, 768);
    written++;
}
} // namespace

bool pf_gif_Open(const std::string& path, int delayms, std::string& error, bool exclusive)
{
    pf_gif_Close();
    fd = pf_CreateFile(path.c_str(), exclusive);
    if (fd < 0)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    out.clear();
    out.reserve(MOSTBYTES);
    gifpath = path;
    delaycs = (delayms + 5) / 10;
    failed = false;
    written = 0;
    return true;
}

bool pf_gif_Failed()
{
    return failed;
}

void pf_gif_Frame(const std::uint8_t* pixels, const std::uint8_t* dac6)
{
    if (fd < 0 || failed)
    {
        return;
    }
    if (written == 0)
    {
        begin(dac6);
    }
    putframe(pixels, dac6);
    if (!flush())
    {
        fail(E_GIF_ERR_DISK_IS_FULL);
    }
}

void pf_gif_Close()
{
    if (fd < 0)
    {
        return;
    }
    if (written == 0 && !failed)
    {
        static const std::uint8_t black[PF_SCREENSIZE] = {};
        pf_gif_Frame(black, pf_GetDac());
    }
    if (!failed)
    {
        out.clear();
        out.push_back(0x3B); // the trailer
        if (!flush())
        {
            fail(E_GIF_ERR_DISK_IS_FULL);
        }
    }
    if (::close(fd) != 0)
    {
        fail(E_GIF_ERR_CLOSE_FAILED);
    }
    fd = -1;
    out.clear();
}

void pf_gif_Discard()
{
    if (fd < 0)
    {
        return;
    }
    ::close(fd);
    fd = -1;
    out.clear();
    ::unlink(gifpath.c_str());
}
