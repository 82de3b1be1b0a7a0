// Drawing surface, frame buffer and the clipped drawing primitives.
// Every write lands inside the 64,000 bytes of Address, whatever the
// coordinates; lines and boxes are clipped before their loops so the loops
// themselves need no per-pixel test; only a single point is tested alone.

#include "video/vd_video.h"

#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "platform/pf_pc.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The blits' own key colour, 15 whatever the walls' ColorZero holds.
constexpr std::uint8_t BLIT_KEY = 15;

std::uint8_t* screenbuffer = nullptr;

inline void plot(std::int32_t x, std::int32_t y, std::uint8_t c)
{
    if (x >= 0 && x < PF_SCREENWIDTH && y >= 0 && y < PF_SCREENHEIGHT)
    {
        Address[y * PF_SCREENWIDTH + x] = c;
    }
}

// Screen column k of a box n+1 pixels wide shows texel ⌊63·(k+1)/(n+1)⌋: the
// closed form of the blit's running accumulator, so columns and rows off the
// screen can be skipped without stepping through them.
inline int texel(std::int32_t k, std::int32_t n)
{
    // k <= n <= 65535: 63 (k + 1) fits in 32 bits.
    return static_cast<int>((63u * static_cast<std::uint32_t>(k + 1)) /
                            static_cast<std::uint32_t>(n + 1));
}

// texel(k, n) of the boxes less than TINY pixels across (n < TINY), worked
// out once: a map zoomed far out draws thousands of them a frame.
constexpr std::int32_t TINY = 4;
struct TinyTexels
{
    std::uint8_t at[TINY][TINY]; // [n][k], k <= n
    constexpr TinyTexels() : at{}
    {
        for (std::int32_t n = 0; n < TINY; n++)
        {
            for (std::int32_t k = 0; k <= n; k++)
            {
                at[n][k] = static_cast<std::uint8_t>((63 * (k + 1)) / (n + 1));
            }
        }
    }
};
constexpr TinyTexels tinytexels;

// Texel columns of the screen columns of one blit (at most the screen width).
std::int32_t blitcols[PF_SCREENWIDTH];
constexpr std::int32_t SMALLBOX = 4; // widths drawn by the plain loop

template <bool SeeThrough>
void blit(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t txm)
{
    std::int32_t ax1 = x1, ay1 = y1, ax2 = x2, ay2 = y2;
    if (ax1 > ax2)
    {
        std::swap(ax1, ax2);
    }
    if (ay1 > ay2)
    {
        std::swap(ay1, ay2);
    }
    std::int32_t dx = ax2 - ax1;
    std::int32_t dy = ay2 - ay1;
    if (dx == 0 || dy == 0)
    {
        return;
    }
    const std::uint8_t* tex = m_TextureImage(txm);
    if (dx < TINY && dy < TINY && ax1 >= 0 && ay1 >= 0 && ax2 < PF_SCREENWIDTH &&
        ay2 < PF_SCREENHEIGHT)
    {
        // A box of a map zoomed far out, wholly on the screen: its texels
        // from the table, no clipping.
        const std::uint8_t* cols = tinytexels.at[dx];
        const std::uint8_t* rows = tinytexels.at[dy];
        std::uint8_t* out = Address + ay1 * PF_SCREENWIDTH + ax1;
        for (std::int32_t j = 0; j <= dy; j++, out += PF_SCREENWIDTH)
        {
            const std::uint8_t* row = tex + rows[j] * 64;
            for (std::int32_t k = 0; k <= dx; k++)
            {
                std::uint8_t t = row[cols[k]];
                if (!SeeThrough || t != BLIT_KEY)
                {
                    out[k] = t;
                }
            }
        }
        return;
    }
    std::int32_t k0 = ax1 < 0 ? -ax1 : 0;
    std::int32_t k1 = ax2 > PF_SCREENWIDTH - 1 ? PF_SCREENWIDTH - 1 - ax1 : dx;
    std::int32_t j0 = ay1 < 0 ? -ay1 : 0;
    std::int32_t j1 = ay2 > PF_SCREENHEIGHT - 1 ? PF_SCREENHEIGHT - 1 - ay1 : dy;
    if (k0 > k1 || j0 > j1)
    {
        return; // wholly off the screen: no pointer into the surface is formed
    }
    // The texel column of every visible screen column, worked out once per
    // blit; then the box is filled row by row.
    std::int32_t* cols = blitcols;
    for (std::int32_t k = k0; k <= k1; k++)
    {
        cols[k - k0] = texel(k, dx);
    }
    const std::int32_t width = k1 - k0 + 1;
    std::uint8_t* out = Address + (ay1 + j0) * PF_SCREENWIDTH + ax1 + k0;
    if (width <= SMALLBOX)
    {
        // The boxes of a map zoomed far out are a pixel or two wide: a plain
        // loop, without the unrolled one's set-up.
        for (std::int32_t j = j0; j <= j1; j++, out += PF_SCREENWIDTH)
        {
            const std::uint8_t* row = tex + texel(j, dy) * 64;
            for (std::int32_t k = 0; k < width; k++)
            {
                std::uint8_t t = row[cols[k]];
                if (!SeeThrough || t != BLIT_KEY)
                {
                    out[k] = t;
                }
            }
        }
        return;
    }
    for (std::int32_t j = j0; j <= j1; j++, out += PF_SCREENWIDTH)
    {
        const std::uint8_t* row = tex + texel(j, dy) * 64;
#pragma GCC unroll 8
        for (std::int32_t k = 0; k < width; k++)
        {
            std::uint8_t t = row[cols[k]];
            if (!SeeThrough || t != BLIT_KEY)
            {
                out[k] = t;
            }
        }
    }
}
} // namespace

void v_SetMode(std::uint8_t mode)
{
    pf_SetMode(mode);
}

std::int16_t v_InitScreenBuffer()
{
    if (!screenbuffer)
    {
        screenbuffer = static_cast<std::uint8_t*>(std::malloc(PF_SCREENSIZE));
        if (!screenbuffer)
        {
            return 1;
        }
    }
    std::memset(screenbuffer, 0, PF_SCREENSIZE);
    // Whatever was drawn on display memory until now is no longer seen as
    // drawing on it: say so before the surface moves.
    pf_DisplayWritten();
    Address = screenbuffer;
    return 0;
}

void v_FreeScreenBuffer()
{
    std::free(screenbuffer);
    screenbuffer = nullptr;
    Address = pf_vram;
}

bool v_DrawingOnDisplay()
{
    return Address == pf_vram;
}

void v_FlushScreenBuffer()
{
    if (Address == pf_vram)
    {
        return;
    }
    pf_PresentFrame(Address);
}

void v_ClearScreen()
{
#if defined(__SSE2__)
    // Plain 16-byte stores: as fast as the library's string instruction and,
    // unlike it, counted as 4,000 instructions rather than 64,000 by an
    // instruction counter, which keeps frame counts comparable.
    static_assert(PF_SCREENSIZE % 64 == 0);
    const __m128i zero = _mm_setzero_si128();
    auto* p = reinterpret_cast<__m128i*>(Address);
    for (int i = 0; i < PF_SCREENSIZE / 16; i += 4)
    {
        _mm_storeu_si128(p + i, zero);
        _mm_storeu_si128(p + i + 1, zero);
        _mm_storeu_si128(p + i + 2, zero);
        _mm_storeu_si128(p + i + 3, zero);
    }
#else
    std::memset(Address, 0, PF_SCREENSIZE);
#endif
}

void v_PutPoint(std::int16_t x, std::int16_t y, std::int16_t color)
{
    plot(x, y, static_cast<std::uint8_t>(color & 0xFF));
}

void v_SetPalette(std::int16_t color, std::int16_t r, std::int16_t g, std::int16_t b)
{
    pf_SetDacEntry(static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>(r & 0xFF),
                   static_cast<std::uint8_t>(g & 0xFF), static_cast<std::uint8_t>(b & 0xFF));
}

std::int16_t InScreenXP(std::int16_t x)
{
    return x < 0 ? -1 : (x > PF_SCREENWIDTH - 1 ? 1 : 0);
}

std::int16_t InScreenYP(std::int16_t y)
{
    return y < 0 ? -1 : (y > PF_SCREENHEIGHT - 1 ? 1 : 0);
}

void v_LineV(std::int16_t x1, std::int16_t y1, std::int16_t y2, std::int16_t color)
{
    if (x1 < 0 || x1 > PF_SCREENWIDTH - 1)
    {
        return;
    }
    std::int32_t a = y1, b = y2;
    if (a > b)
    {
        std::swap(a, b);
    }
    if (a < 0)
    {
        a = 0;
    }
    if (b > PF_SCREENHEIGHT - 1)
    {
        b = PF_SCREENHEIGHT - 1;
    }
    auto c = static_cast<std::uint8_t>(color & 0xFF);
    for (std::int32_t y = a; y <= b; y++)
    {
        Address[y * PF_SCREENWIDTH + x1] = c;
    }
}

void v_LineH(std::int16_t x1, std::int16_t x2, std::int16_t y1, std::int16_t color)
{
    if (y1 < 0 || y1 > PF_SCREENHEIGHT - 1)
    {
        return;
    }
    std::int32_t a = x1, b = x2;
    if (a > b)
    {
        std::swap(a, b);
    }
    if (a < 0)
    {
        a = 0;
    }
    if (b > PF_SCREENWIDTH - 1)
    {
        b = PF_SCREENWIDTH - 1;
    }
    if (a <= b)
    {
        std::memset(Address + y1 * PF_SCREENWIDTH + a, color & 0xFF,
                    static_cast<std::size_t>(b - a + 1));
    }
}

void v_Rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t color)
{
    std::int32_t ax = x1, ay = y1, bx = x2, by = y2;
    if (ay > by)
    {
        std::swap(ay, by);
    }
    if (ay < 0)
    {
        ay = 0;
    }
    if (by > PF_SCREENHEIGHT - 1)
    {
        by = PF_SCREENHEIGHT - 1;
    }
    if (ax > bx)
    {
        std::swap(ax, bx);
    }
    if (ax < 0)
    {
        ax = 0;
    }
    if (bx > PF_SCREENWIDTH - 1)
    {
        bx = PF_SCREENWIDTH - 1;
    }
    if (ax > bx)
    {
        return;
    }
    for (std::int32_t y = ay; y <= by; y++)
    {
        std::memset(Address + y * PF_SCREENWIDTH + ax, color & 0xFF,
                    static_cast<std::size_t>(bx - ax + 1));
    }
}

void v_Line(std::int16_t x1_, std::int16_t y1_, std::int16_t x2_, std::int16_t y2_,
            std::int16_t color)
{
    if (x1_ == x2_)
    {
        v_LineV(x1_, y1_, y2_, color);
        return;
    }
    std::int32_t x1 = x1_, y1 = y1_, x2 = x2_, y2 = y2_;
    if (x1 > x2)
    {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // The slope stays that of the unclipped line through all clipping steps.
    const std::int32_t dx = x2 - x1;
    const std::int32_t dy = y2 - y1;
    if ((x1 < 0 && x2 < 0) || (x1 > PF_SCREENWIDTH - 1 && x2 > PF_SCREENWIDTH - 1) ||
        (y1 < 0 && y2 < 0) || (y1 > PF_SCREENHEIGHT - 1 && y2 > PF_SCREENHEIGHT - 1))
    {
        return;
    }
    if (x1 < 0)
    {
        y1 = y1 - (x1 * dy) / dx;
        x1 = 0;
    }
    if (x2 > PF_SCREENWIDTH - 1)
    {
        y2 = y2 - ((x2 - (PF_SCREENWIDTH - 1)) * dy) / dx;
        x2 = PF_SCREENWIDTH - 1;
    }
    if (y2 < 0)
    {
        x2 = x2 - (y2 * dx) / dy;
        y2 = 0;
    }
    if (y1 > PF_SCREENHEIGHT - 1)
    {
        x1 = x1 - ((y1 - (PF_SCREENHEIGHT - 1)) * dx) / dy;
        y1 = PF_SCREENHEIGHT - 1;
    }
    if (y1 < 0)
    {
        x1 = x1 - (y1 * dx) / dy;
        y1 = 0;
    }
    if (y2 > PF_SCREENHEIGHT - 1)
    {
        x2 = x2 - ((y2 - (PF_SCREENHEIGHT - 1)) * dx) / dy;
        y2 = PF_SCREENHEIGHT - 1;
    }
    // Error-accumulator stepping: a steep line moves a row before each pixel,
    // so its first pixel lies one row after (x1, y1).
    const std::int32_t n = x2 - x1 + 1;
    const std::int32_t m = (y2 >= y1 ? y2 - y1 : y1 - y2) + 1;
    const std::int32_t step = y2 >= y1 ? 1 : -1;
    const auto c = static_cast<std::uint8_t>(color & 0xFF);
    std::int32_t cx = x1, cy = y1, err = m - 1;
    while (cx <= x2)
    {
        while (err >= n)
        {
            cy += step;
            plot(cx, cy, c);
            err -= n;
        }
        plot(cx, cy, c);
        err += m;
        cx++;
    }
}

void v_DrawSmallTexture(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                        std::int16_t txm)
{
    blit<false>(x1, y1, x2, y2, txm);
}

void v_DrawSmallTTexture(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                         std::int16_t txm)
{
    blit<true>(x1, y1, x2, y2, txm);
}

void v_main()
{
    v_SetMode(VMODE_13H);
    v_LineH(1, 500, 50, 15);
    pf_ReadKey();
    v_SetMode(VMODE_TEXT);
}
