// mkquarvel: writes the sector map of a sector plan.
//
//   mkquarvel PLAN OUTPUT

#include "platform/pf_file.h"
#include "tools/mkquarvel.h"
#include "tools/texconv.h"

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
        std::fprintf(stderr, "mkquarvel: %s\n", error.c_str());
        return 1;
    }
    // The map replaces OUTPUT whole, and never the plan it is made from.
    if (pf_SameFile(argv[1], argv[2]))
    {
        std::fprintf(stderr, "mkquarvel: %s: is the plan; write the map to another file\n",
                     argv[2]);
        return 1;
    }
    if (!texconv::CheckTarget(argv[2], error) || !texconv::WriteFileAtomic(argv[2], bytes, error))
    {
        std::fprintf(stderr, "mkquarvel: %s\n", error.c_str());
        return 1;
    }
    std::printf("mkquarvel: %s: %s\n", argv[2], summary.c_str());
    return pf_FinishOutput("mkquarvel");
}
