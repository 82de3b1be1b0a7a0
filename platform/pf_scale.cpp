// The window's pixel work (see the header): the lookup runs on AVX2's gathers
// where the processor has them, with the same table entries either way.

#include "platform/pf_scale.h"

#include "platform/pf_pc.h"

#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace
{
// The per-pixel half of the conversion: one table load per pixel. Where the
// processor has AVX2 eight pixels go through one gather; the results are the
// same table entries either way.
void lookup(const std::uint8_t* pixels, const std::uint32_t* lut, std::uint32_t* out)
{
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        out[i] = lut[pixels[i]];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void lookupavx2(const std::uint8_t* pixels, const std::uint32_t* lut,
                                        std::uint32_t* out)
{
    static_assert(PF_SCREENSIZE % 16 == 0);
    for (int i = 0; i < PF_SCREENSIZE; i += 16)
    {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        __m256i lo = _mm256_cvtepu8_epi32(bytes);
        __m256i hi = _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(bytes, bytes));
        __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut), lo, 4);
        __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut), hi, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), b);
    }
}

// Asked of the processor at the first conversion, which only a window
// makes. __builtin_cpu_supports would link in a constructor that asks at
// every start, a dozen CPUID instructions, each a trip to the hypervisor in
// a virtual machine (about 0.07 ms in all). AVX2 is there to use when the
// processor has it and the system saves the AVX registers (OSXSAVE, and
// XCR0's SSE and AVX state), as that check asks too.
bool hasavx2()
{
    static const bool yes = []
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        {
            return false;
        }
        unsigned xcr0 = 0, high = 0;
        __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
        return (xcr0 & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
    }();
    return yes;
}
#endif
} // namespace

void pf_scale_Convert(const std::uint8_t* pixels, const std::uint32_t* rgb, std::uint32_t* out)
{
    std::uint32_t lut[256];
    for (int i = 0; i < 256; i++)
    {
        lut[i] = 0xFF000000u | rgb[i];
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasavx2())
    {
        lookupavx2(pixels, lut, out);
        return;
    }
#endif
    lookup(pixels, lut, out);
}

pf_Rect pf_scale_Letterbox(int w, int h)
{
    pf_Rect r;
    if (static_cast<long>(w) * 3 <= static_cast<long>(h) * 4)
    {
        r.w = w;
        r.h = static_cast<int>(static_cast<long>(w) * 3 / 4);
    }
    else
    {
        r.h = h;
        r.w = static_cast<int>(static_cast<long>(h) * 4 / 3);
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

int pf_scale_Sample(int d, int n, int size)
{
    return static_cast<int>((2L * d + 1) * n / (2L * size));
}

void pf_scale_Place(pf_Scaler& s, int w, int h)
{
    s.w = w;
    s.h = h;
    s.place = pf_scale_Letterbox(w, h < PF_SCALE_MAXHEIGHT ? h : PF_SCALE_MAXHEIGHT - 1);
    for (std::uint16_t& n : s.colrun)
    {
        n = 0;
    }
    for (int d = 0; d < s.place.w; d++)
    {
        s.colrun[pf_scale_Sample(d, PF_SCREENWIDTH, s.place.w)]++;
    }
    for (int d = 0; d < s.place.h; d++)
    {
        s.srcrow[d] = static_cast<std::uint8_t>(pf_scale_Sample(d, PF_SCREENHEIGHT, s.place.h));
    }
}

void pf_scale_Draw(const pf_Scaler& s, const std::uint8_t* pixels, const std::uint32_t* lut,
                   std::uint8_t* window, std::ptrdiff_t pitch)
{
    std::uint8_t* base = window + static_cast<std::ptrdiff_t>(s.place.y) * pitch +
                         static_cast<std::ptrdiff_t>(s.place.x) * 4;
    const std::size_t rowbytes = static_cast<std::size_t>(s.place.w) * 4;
    for (int y = 0; y < s.place.h; y++)
    {
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * pitch;
        if (y > 0 && s.srcrow[y] == s.srcrow[y - 1])
        {
            std::memcpy(row, row - pitch, rowbytes);
            continue;
        }
        const std::uint8_t* src = pixels + s.srcrow[y] * PF_SCREENWIDTH;
        auto* out = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < PF_SCREENWIDTH; x++)
        {
            const std::uint32_t c = lut[src[x]];
            for (int n = s.colrun[x]; n > 0; n--)
            {
                *out++ = c;
            }
        }
    }
}
