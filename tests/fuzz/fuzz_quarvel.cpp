// Fuzz target: the sector map reader followed by a few frames of the portal
// caster from the file's own start. Any bytes become "QUARVEL.MAP" in a
// scratch folder; the viewer loads it and, on the headless backend, draws the
// first frame and one after each of '4', '8', '6', '2', then ends on ESC. A
// file the viewer refuses is said on standard error and viewed no further.

#include "platform/pf_headless.h"
#include "sectorview/quarvel.h"
#include "tests/fuzz/fuzz_common.h"
#include "video/vd_video.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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
    fuzz::writefile("QUARVEL.MAP", data, size);
    // A fresh key queue (whatever the caster's reentrance stop left unread
    // goes) and the caster's nesting counter as at program start.
    pf_headless_Open();
    q_ResetGuard();
    pf_headless_QueueKeys({'4', '8', '6', '2'});
    quarvel_main();
    return 0;
}
