// Fuzz target: the world plans. The bytes up to the first NUL are a grid
// plan, the rest a sector plan beside it ("sectors.txt", which the grid plan
// may name). The sector plan goes through the compiler on its own, and any
// map it makes must be one the sector viewer's loader takes; the grid plan
// goes through the whole tilecast-world command, which writes its world into
// a scratch folder when the plan compiles.

#include "sectorview/quarvel.h"
#include "tests/fuzz/fuzz_common.h"
#include "tools/mkquarvel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The command's own main, built into this harness under another name.
int tilecast_world_main(int argc, char** argv);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietstdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string plan = fuzz::scratch() + "/plan.txt";
    static const std::string sectors = fuzz::scratch() + "/sectors.txt";
    static const std::string map = fuzz::scratch() + "/compiled.map";
    static const std::string world = fuzz::scratch() + "/world";
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t split = nul ? static_cast<std::size_t>(nul - data) : size;
    fuzz::writefile(plan, data, split);
    fuzz::writefile(sectors, data + split + (nul ? 1 : 0), size - split - (nul ? 1 : 0));

    std::vector<std::uint8_t> bytes;
    std::string summary, error;
    if (mkquarvel_Compile(sectors, bytes, summary, error))
    {
        fuzz::writefile(map, bytes.data(), bytes.size());
        if (!q_LoadMap(map.c_str()))
        {
            std::fprintf(stderr, "fuzz_plan: the compiler made a map the viewer refuses: %s\n",
                         q_LoadError());
            std::abort();
        }
    }
    else if (error.empty() || error.size() > 400 || error.find('\n') != std::string::npos)
    {
        std::fprintf(stderr, "fuzz_plan: the compiler's refusal is not one short line: %zu bytes\n",
                     error.size());
        std::abort();
    }

    std::string a0 = "tilecast-world";
    std::string a1 = plan, a2 = world;
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    const int status = tilecast_world_main(3, argv);
    if (status != 0 && status != 1)
    {
        std::fprintf(stderr, "fuzz_plan: tilecast-world ended with status %d\n", status);
        std::abort();
    }
    return 0;
}
