// The GIF writer: the header, the screen descriptor with the file's colour
// table and the loop extension go out with the first picture, then for every
// picture a graphics control block (delay, "leave in place") and the image of
// its changed rectangle, LZW-coded here. Each picture's bytes are gathered
// and written at once; giflib gives the words of the messages.

#include "platform/pf_gif.h"

#include "platform/pf_file.h"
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
        std::fprintf(stderr, "tilecast: %s: cannot write GIF: %s\n", gifpath.c_str(),
                     GifErrorString(code));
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
// by the pixel c. It is an open hash of (p, c) pairs with their codes, small
// enough to stay in the processor's nearest caches (a table of every pair
// would be 2 MB, and each pixel's look-up a trip to memory); a clear empties
// it. A slot holds p << 20 | c << 12 | k, or EMPTY, which no pair can make
// (p is at most 4094).
class Lzw
{
  public:
    void image(const std::uint8_t* pixels, const Rect& r)
    {
        // The coder's state is held in locals for the loop.
        std::uint32_t next = FIRST, size = 9, bits = 0, nbits = 0;
        std::uint8_t* at = packed;
        auto put = [&](std::uint32_t code)
        {
            bits |= code << nbits;
            nbits += size;
            while (nbits >= 8)
            {
                *at++ = static_cast<std::uint8_t>(bits & 0xFF);
                bits >>= 8;
                nbits -= 8;
            }
        };
        std::memset(slots, 0xFF, sizeof slots);
        put(CLEAR);
        std::uint32_t prefix = pixels[r.top * PF_SCREENWIDTH + r.left];
        // The hash of (p, c) is (p << 8 | c) * K, the top bits of the
        // product: that is (p << 8) K + c K, and the first term is kept with
        // each code, so the next pixel's look-up, which waits on this one,
        // needs only an addition to find its slot.
        std::uint32_t prefixhash = (prefix << 8) * HASHK;
        bool first = true;
        for (int y = r.top; y <= r.bottom; y++)
        {
            const std::uint8_t* row = pixels + y * PF_SCREENWIDTH;
            for (int x = first ? r.left + 1 : r.left; x <= r.right; x++)
            {
                const std::uint32_t c = row[x];
                const std::uint32_t key = prefix << 8 | c;
                std::uint32_t h = (prefixhash + c * HASHK) >> (32 - HASHBITS);
                std::uint32_t slot = slots[h];
                while (slot >> 12 != key && slot != EMPTY)
                {
                    h = (h + 1) & (HASHSIZE - 1);
                    slot = slots[h];
                }
                if (slot != EMPTY)
                {
                    prefix = slot & 0xFFF;
                    prefixhash = hashes[h];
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
                    hashes[h] = (next << 8) * HASHK;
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
                prefixhash = (c << 8) * HASHK;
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
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;
    static constexpr int HASHBITS = 14; // four times the codes there can be
    static constexpr std::uint32_t HASHSIZE = 1u << HASHBITS;

    static constexpr std::uint32_t HASHK = 2654435761u;

    std::uint32_t slots[HASHSIZE];
    std::uint32_t hashes[HASHSIZE]; // (k << 8) K of the code k in the slot
    // The codes of one image, packed: at most one code a pixel, a clear
    // every 3837 codes, and the last two, at 12 bits each.
    std::uint8_t packed[PF_SCREENSIZE * 2];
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
