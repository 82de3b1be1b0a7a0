// Fuzz target: the sector map reader followed by a few frames of the portal
// caster from the file's own start. Any bytes become "QUARVEL.MAP" in a
// scratch folder; the viewer loads it and, on the headless backend, draws the
// first frame and one after each of '4', '8', '6', '2', then ends on ESC.
//
// The viewer ends the whole program on a file it refuses, so only files it
// must accept are run: the harness refuses first what the viewer refuses (a
// count above 1024 or below 0, a start sector that is not one of the
// sectors, fewer bytes than the counts promise). A file this check lets
// through and the viewer still refuses ends the process, which libFuzzer
// reports: the two disagree, and that is a fault of one of them.

#include "platform/pf_headless.h"
#include "sectorview/quarvel.h"
#include "tests/fuzz/fuzz_common.h"
#include "video/vd_video.h"

#include <cstdint>
#include <unistd.h>

namespace
{
std::int32_t le16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

bool usable(const std::uint8_t* data, std::size_t size)
{
    if (size < 22)
    {
        return false;
    }
    std::int32_t nsect = le16(data + 20);
    std::int32_t start = le16(data + 18);
    if (nsect < 0 || nsect > MAXSECTORS || start < 0 || start >= nsect)
    {
        return false;
    }
    std::size_t at = 22 + 40 * static_cast<std::size_t>(nsect);
    if (size < at + 2)
    {
        return false;
    }
    std::int32_t nwall = le16(data + at);
    if (nwall < 0 || nwall > MAXWALLS)
    {
        return false;
    }
    return size >= at + 2 + 32 * static_cast<std::size_t>(nwall);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietstdout();
    if (::chdir(fuzz::scratch().c_str()) != 0)
    {
        std::perror(fuzz::scratch().c_str());
        std::abort();
    }
    // Entered from the dispatcher, the viewer draws into the frame buffer.
    v_InitScreenBuffer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!usable(data, size))
    {
        return -1; // not kept in the corpus
    }
    fuzz::writefile("QUARVEL.MAP", data, size);
    // A fresh key queue (whatever the caster's reentrance stop left unread
    // goes) and the caster's nesting counter as at program start.
    pf_headless_Open();
    q_ResetGuard();
    pf_headless_QueueKeys({'4', '8', '6', '2'});
    quarvel_main();
    return 0;
}
