// Test and benchmark helper: loads a world folder with the program's own
// start-up (m_StartUp: the six grid tables and eleven texture slots, the
// shading table, the sprites) and the slice lists the first-person task
// makes, without running the interface; and the map view's window as the
// map task places it.
#pragma once

#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "mapview/db_map.h"
#include "render/re_rcast.h"

#include <filesystem>
#include <string>

// Loads the world in `dir` (the default data set when empty). Returns false
// when an initialiser fails. The working directory is restored afterwards.
inline bool tc_LoadWorld(const std::string& dir = TC_DATA_DIR)
{
    namespace fs = std::filesystem;
    fs::path back = fs::current_path();
    fs::current_path(dir);
    bool ok = !m_StartUp() && (aux_Slice[0] || r_SliceInit() == 0);
    fs::current_path(back);
    return ok;
}

// The map window at its starting cell size, following the player at (x, y),
// then `zoom` steps in (out when negative).
inline void tc_MapWindow(std::int16_t x, std::int16_t y, int zoom)
{
    cxmap = cxmapini;
    cymap = cymapini;
    d_FollowPlayer(x, y);
    for (int i = 0; i < zoom; i++)
    {
        d_ZoomIn();
    }
    for (int i = 0; i < -zoom; i++)
    {
        d_ZoomOut();
    }
}
