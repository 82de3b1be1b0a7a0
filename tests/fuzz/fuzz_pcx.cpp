// Fuzz target: the PCX texture reader. Any bytes of any length become a
// texture file; the image must match a plain decoding of the same bytes: the
// header's 128 bytes skipped, a byte of 192 or more repeating the next one
// (count - 192) times, and the end of the file reading as 255.

#include "assets/mi_files.h"
#include "tests/fuzz/fuzz_common.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void reference(const std::uint8_t* data, std::size_t size, std::uint8_t* out)
{
    std::size_t pos = 128;
    auto next = [&]() -> std::uint8_t { return pos < size ? data[pos++] : 255; };
    int n = 0;
    while (n < TEXTURE_BYTES)
    {
        std::uint8_t b = next();
        if (b >= 192)
        {
            std::uint8_t d = next();
            for (int k = 0; k < b - 192 && n < TEXTURE_BYTES; k++)
            {
                out[n++] = d;
            }
        }
        else
        {
            out[n++] = b;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietstdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz::scratch() + "/texture.pcx";
    fuzz::writefile(path, data, size);

    unsigned char* image = m_LoadSmallPcx(fuzz::uname(path));
    if (!image)
    {
        std::fprintf(stderr, "fuzz_pcx: a readable file gave no image\n");
        std::abort();
    }
    static std::uint8_t want[TEXTURE_BYTES];
    reference(data, size, want);
    for (int i = 0; i < TEXTURE_BYTES; i++)
    {
        if (image[i] != want[i])
        {
            std::fprintf(stderr, "fuzz_pcx: texel %d is %d, the data say %d\n", i, image[i],
                         want[i]);
            std::abort();
        }
    }
    std::free(image);
    return 0;
}
