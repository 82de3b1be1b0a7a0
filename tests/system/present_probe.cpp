// The program's own first-person view in a window, for tests/system/window_test.sh:
// it counts the presents. Runs the interface on the world in DIR until ESC,
// then writes "path NAME" (how the window presented) and "presents N" to
// standard error.
//   present_probe DIR [--scale N]

#include "tc_world.h"

#include "app/mi_iface.h"
#include "platform/pf_pc.h"
#ifdef TC_HAVE_WINDOW
#include "platform/pf_sdl.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: present_probe DIR [--scale N]\n");
        return 2;
    }
    int scale = 0;
    if (argc >= 4 && std::strcmp(argv[2], "--scale") == 0)
    {
        scale = std::atoi(argv[3]);
    }
#ifdef TC_HAVE_WINDOW
    if (!tc_LoadWorld(argv[1]) || ::chdir(argv[1]) != 0)
    {
        std::fprintf(stderr, "present_probe: cannot load the world in %s\n", argv[1]);
        return 1;
    }
    std::string error;
    if (!pf_sdl_Open(false, scale, error))
    {
        std::fprintf(stderr, "present_probe: %s\n", error.c_str());
        return 1;
    }
    const std::string path = pf_sdl_PathName();
    const long before = pf_Presents();
    m_Interface();
    std::fprintf(stderr, "path %s\npresents %ld\n", path.c_str(), pf_Presents() - before);
    pf_sdl_Close();
    return 0;
#else
    (void)scale;
    std::fprintf(stderr, "present_probe: built without the window backend\n");
    return 3;
#endif
}
