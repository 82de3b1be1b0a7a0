// The GIF writer: the header, the screen descriptor with the file's colour
// table and the loop extension go out with the first picture, then for every
// picture a graphics control block (delay, "leave in place") and the image of
// its changed rectangle, LZW-coded here. Each picture's bytes are gathered
// and written at once; giflib gives the words of the messages.

#include "host/pf_gif.h"

#include "host/pf_file.h"
#include "host/pf_say.h"
#include "platform/pf_pc.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <unistd.h>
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
// The bytes of the picture being written (its capacity kept from picture to
// picture, so a run allocates only for its first).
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
    const std::uint8_t* p = out.data();
    std::size_t left = out.size();
    while (left > 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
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

// LZW coding of 8-bit pixels as GIF has it: codes of 9 bits at first, one
// more each time the next free code reaches the next power of two, up to 12;
// 256 clears the table, 257 ends the image. Codes go out least significant
// bit first, in sub-blocks of up to 255 bytes.
//
// The string table: code k >= 258 stands for the string of code p followed
// by the pixel c. It is an open hash of (p, c) pairs with their codes, a slot
// holding p << 20 | c << 12 | k, or EMPTY, which no pair can make (p is at
// most 4094); a clear empties it. Each pixel's look-up waits on the one
// before, so the table is kept small enough for the processor's nearer caches
// (a slot for every pair would be 2 MB, and each look-up a trip to memory),
// and the slot of a pair is cheap to work out from the code just found.
class Lzw
{
  public:
    void image(const std::uint8_t* pixels, const Rect& r)
    {
        // The coder's state is held in locals for the loop. The codes are
        // gathered in a 64-bit word that is stored whole after each code and
        // moved on by the bytes it has filled.
        std::uint32_t next = FIRST, size = 9;
        std::uint64_t bits = 0;
        std::uint32_t nbits = 0;
        std::uint8_t* at = packed;
        auto put = [&](std::uint32_t code)
        {
            bits |= static_cast<std::uint64_t>(code) << nbits;
            nbits += size;
            std::memcpy(at, &bits, sizeof bits);
            at += nbits >> 3;
            bits >>= nbits & ~7u;
            nbits &= 7;
        };
        std::memset(slots, 0xFF, sizeof slots);
        put(CLEAR);
        std::uint32_t prefix = pixels[r.top * PF_SCREENWIDTH + r.left];
        bool first = true;
        for (int y = r.top; y <= r.bottom; y++)
        {
            const std::uint8_t* row = pixels + y * PF_SCREENWIDTH;
            for (int x = first ? r.left + 1 : r.left; x <= r.right; x++)
            {
                const std::uint32_t c = row[x];
                const std::uint32_t key = prefix << 8 | c;
                std::uint32_t h = prefix ^ pixelmix(c);
                std::uint32_t slot = slots[h];
                // The look-up's one test in the common case, a string found
                // at its first slot: EMPTY matches no pair.
                bool found;
                for (;;)
                {
                    if (slot >> 12 == key)
                    {
                        found = true;
                        break;
                    }
                    if (slot == EMPTY)
                    {
                        found = false;
                        break;
                    }
                    h = (h + STEP) & (SLOTS - 1);
                    slot = slots[h];
                }
                if (found)
                {
                    prefix = slot & 0xFFF;
                    continue;
                }
                // Not in the table: the prefix goes out, and the string one
                // pixel longer gets the next code.
                put(prefix);
                if (next < LASTCODE)
                {
                    if (next == 1u << size)
                    {
                        size++;
                    }
                    slots[h] = key << 12 | next;
                    next++;
                }
                else
                {
                    put(CLEAR);
                    next = FIRST;
                    size = 9;
                    std::memset(slots, 0xFF, sizeof slots);
                }
                prefix = c;
            }
            first = false;
        }
        put(prefix);
        put(END);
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

  private:
    // The table is cleared before its last code, 4095, is given: as giflib
    // does, so that the files stay byte for byte what they were.
    static constexpr std::uint32_t CLEAR = 256, END = 257, FIRST = 258, LASTCODE = 4095;
    static constexpr int SLOTBITS = 14; // four times the codes there can be
    static constexpr std::uint32_t SLOTS = 1u << SLOTBITS;
    static constexpr std::uint32_t STEP = 0x9E5;
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;

    // The slot of (p, c) is p ^ pixelmix(c), pixelmix(c) the top bits of c
    // times a constant near 2^32 over the golden ratio: the next pixel's
    // look-up needs only an exclusive or after the load that found p, and
    // pairs of one pixel never share a slot. Those pairs' codes often come
    // one after another, in neighbouring slots, so a taken slot sends the
    // search a long step on rather than into them.
    static std::uint32_t pixelmix(std::uint32_t c)
    {
        return (c * 2654435761u) >> (32 - SLOTBITS);
    }

    std::uint32_t slots[SLOTS]; // p << 20 | c << 12 | k, or 0
    // The codes of one image, packed: at most one code a pixel, a clear
    // every 3837 codes, and the last two, at 12 bits each; and the 8 bytes
    // the last store of the gathering word may reach past them.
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
