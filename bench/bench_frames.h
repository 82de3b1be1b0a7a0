// The frames the benchmarks and the instruction-count driver measure: one
// set-up and one frame function per view and pass, on the default data set,
// so that both tools measure exactly the same work.
#pragma once

#include "tc_fixture.h"
#include "tc_world.h"

#include "app/gl_angle.h"
#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "assets/mi_files.h"
#include "mapview/db_map.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "render/re_txmap.h"
#include "sectorview/quarvel.h"
#include "video/vd_video.h"
#ifdef TC_HAVE_WINDOW
#include "platform/pf_sdl.h"
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tcb
{
// Angle of frame i of a full turn in 1 degree steps.
inline std::int16_t turn(long i)
{
    return static_cast<std::int16_t>(((i % 360) * ANGLE_360) / 360);
}

// The first-person task's frame at the start position.
inline void firstperson(std::int16_t angle)
{
    m_DrawFirstPerson(START_X, START_Y, angle);
}

// The same frame as two whole passes: every floor and ceiling pixel, then
// the walls and sprites over it.
inline void firstpersonpasses(std::int16_t angle)
{
    re_txmap_floortest(START_X, START_Y, angle);
    r_rcast(START_X, START_Y, angle);
}

inline void mapwindow(int zoom)
{
    tc_MapWindow(START_X, START_Y, zoom);
}

inline void mapframe()
{
    d_DrawEaglesView(xmap, ymap, cxmap, cymap);
    d_DrawPlayerEaglesView(START_X, START_Y, START_ANGLE);
}

// The sector viewer's heading at its own start and its turn in 1 degree steps
// (2048 units to the turn).
inline std::int16_t sectorstart = 0;
inline void sectorframe(long i)
{
    q_SetHeading(static_cast<std::int16_t>(sectorstart + ((i % 360) * 2048) / 360));
    q_DrawFrame();
}

inline bool loadsector(const std::string& path)
{
    if (!q_LoadMap(path.c_str()))
    {
        std::fprintf(stderr, "%s\n", q_LoadError());
        return false;
    }
    sectorstart = q_Heading();
    return true;
}

#ifdef TC_HAVE_WINDOW
inline std::uint32_t argb[64000];
inline void convertframe()
{
    pf_sdl_Convert(Address, pf_GetDac(), argb);
}
#endif

// The world, the palette and the frame buffer as the first-person task has
// them. False when the world cannot be loaded.
inline bool setup()
{
    pf_headless_Open();
    pf_SetMode(PF_MODE_13H);
    if (!tc_LoadWorld(TC_DATA_DIR))
    {
        std::fprintf(stderr, "cannot load the world in %s\n", TC_DATA_DIR);
        return false;
    }
    std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(TC_DATA_DIR);
    m_SetPaletteFile(reinterpret_cast<const unsigned char*>(m_palettefile));
    std::filesystem::current_path(back);
    v_InitScreenBuffer();
    return true;
}
} // namespace tcb
