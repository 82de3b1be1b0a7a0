// Fuzz target: picture decoding as tilecast-pcx and every texture line of
// tilecast-world do it (stb_image with the tools' formats and bounds, the
// resize and the palette match). Any bytes make a picture file; a texture
// comes out, or one line says why not. The last byte picks the options.

#include "tests/fuzz/fuzz_common.h"
#include "tools/texconv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietstdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz::scratch() + "/picture";
    static const texconv::Palette pal = texconv::DefaultPalette();
    fuzz::writefile(path, data, size);
    const std::uint8_t pick = size ? data[size - 1] : 0;
    texconv::Options opt;
    opt.dither = pick % 3 == 0   ? texconv::Dither::NONE
                 : pick % 3 == 1 ? texconv::Dither::ORDERED
                                 : texconv::Dither::FS;
    opt.keyFromAlpha = (pick & 4) != 0;
    mkdata::Texture texture{};
    std::string note, error;
    if (texconv::ImageToTexture(path, pal, opt, texture, note, error))
    {
        for (std::uint8_t t : texture)
        {
            if (t == 15 && !opt.keyFromAlpha)
            {
                std::fprintf(stderr, "fuzz_picture: an opaque pixel became the key colour\n");
                std::abort();
            }
        }
    }
    else if (error.rfind(path, 0) != 0 || error.find('\n') != std::string::npos)
    {
        std::fprintf(stderr, "fuzz_picture: the refusal is not one line naming the file: %s\n",
                     error.c_str());
        std::abort();
    }
    return 0;
}
