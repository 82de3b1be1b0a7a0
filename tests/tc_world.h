// Test and benchmark helper: loads a world folder into the globals the way
// start-up does (six grid tables, eleven texture slots, shading table,
// sprites), without running the interface.
#pragma once

#include "app/gl_var.h"
#include "assets/mi_files.h"
#include "assets/mi_map.h"
#include "render/re_light.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// Every setting that keys change, and the map window, back at their start values.
inline void tc_DefaultSettings()
{
    adj_angle = 320;
    adj_speed1 = 10;
    adj_speed2 = 5;
    adj_drawceilfloor = 1;
    adj_drawwall = 1;
    adj_drawsprite = 1;
    adj_ambientlight = 0;
    adj_lightfactordist = 4;
    adj_followmode = 0;
    adj_mapwallfillmode = 1;
    adj_mapgridmode = 0;
    adj_mapcellfillmode = 1;
    cxmap = cxmapini;
    cymap = cymapini;
    xmap = 64.0f;
    ymap = 128.0f;
}

inline void tc_UnloadWorld()
{
    std::int16_t** tables[] = {&MapTableU, &MapTableD, &MapTableL,
                               &MapTableR, &CellTable, &FloorTable};
    for (std::int16_t** t : tables)
    {
        if (*t)
        {
            m_CloseMap(*t);
            *t = nullptr;
        }
    }
}

// Loads the world in `dir` (the default data set when empty). Returns false
// when an initialiser fails. The working directory is restored afterwards.
inline bool tc_LoadWorld(const std::string& dir = TC_DATA_DIR)
{
    namespace fs = std::filesystem;
    fs::path back = fs::current_path();
    fs::current_path(dir);
    auto name = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    tc_UnloadWorld();
    MapTableU = m_InitMap(name("wall_u.map"));
    MapTableD = m_InitMap(name("wall_d.map"));
    MapTableR = m_InitMap(name("wall_r.map"));
    MapTableL = m_InitMap(name("wall_l.map"));
    CellTable = m_InitMap(name("floor.map"));
    FloorTable = m_InitMap(name("cell.map"));
    const char* files[11] = {"wall00.pcx", "wall10.pcx", "wall11.pcx", "wall15.pcx",
                             "wall14.pcx", "wall18.pcx", "wall17.pcx", "wall16.pcx",
                             "wall12.pcx", "wall13.pcx", "enemy00.pcx"};
    for (int slot = 0; slot < 11; slot++)
    {
        std::free(Texture[slot]);
        Texture[slot] = m_LoadSmallPcx(name(files[slot]));
    }
    bool ok = (ColorShade || r_InitLightning() == 0) && r_InitSprite() == 0 &&
              (aux_Slice[0] || r_SliceInit() == 0);
    fs::current_path(back);
    return ok;
}
