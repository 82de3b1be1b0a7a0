// mkquarvel: writes the sector map of a sector plan.
//
//   mkquarvel PLAN OUTPUT

#include "host/pf_say.h"
#include "tools/worldkit/mkquarvel.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: mkquarvel PLAN OUTPUT\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    std::string summary, error;
    if (!mkquarvel_Compile(argv[1], bytes, summary, error))
    {
        pf_SayAs("mkquarvel", "%s", error.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
    {
        pf_SayAs("mkquarvel", "cannot write %s", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    std::printf("mkquarvel: %s: %s\n", argv[2], summary.c_str());
    return 0;
}
