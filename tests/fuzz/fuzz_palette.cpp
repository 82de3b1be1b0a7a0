// Fuzz target: the palette reader. Any bytes of any length become a palette
// file. From a file of 768 bytes or more the display palette must be its last
// 768 bytes divided by 4; from a shorter one any palette will do, as long as
// nothing is read or written outside what is there.

#include "assets/mi_files.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "tests/fuzz/fuzz_common.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietstdout();
    pf_headless_Open();
    pf_SetMode(PF_MODE_13H);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz::scratch() + "/pal.pcx";
    fuzz::writefile(path, data, size);

    for (int i = 0; i < 256; i++)
    {
        pf_SetDacEntry(static_cast<std::uint8_t>(i), 63, 0, 63);
    }
    std::int16_t result = m_SetPaletteFile(fuzz::uname(path));
    if (result != 0)
    {
        std::fprintf(stderr, "fuzz_palette: a readable file gave %d\n", result);
        std::abort();
    }
    if (size < 768)
    {
        return 0;
    }
    const std::uint8_t* dac = pf_GetDac();
    const std::uint8_t* tail = data + size - 768;
    for (int i = 0; i < 768; i++)
    {
        if (dac[i] != tail[i] / 4)
        {
            std::fprintf(stderr, "fuzz_palette: component %d is %d, the file says %d / 4\n", i,
                         dac[i], tail[i]);
            std::abort();
        }
    }
    return 0;
}
