// mkquarvel: writes the sector map of a sector plan.
//
//   mkquarvel PLAN OUTPUT

#include "host/pf_file.h"
#include "host/pf_say.h"
#include "tools/worldkit/mkquarvel.h"
#include "tools/worldkit/texconv.h"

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
    // The map replaces OUTPUT whole, and never the plan it is made from.
    if (pf_SameFile(argv[1], argv[2]))
    {
        pf_SayAs("mkquarvel", "%s: is the plan; write the map to another file", argv[2]);
        return 1;
    }
    if (!texconv::CheckTarget(argv[2], error) || !texconv::WriteFileAtomic(argv[2], bytes, error))
    {
        pf_SayAs("mkquarvel", "%s", error.c_str());
        return 1;
    }
    std::printf("mkquarvel: %s: %s\n", argv[2], summary.c_str());
    return pf_FinishOutput("mkquarvel");
}
