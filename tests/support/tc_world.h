// Test and benchmark helper: loads a world folder the way start-up does (the
// six grid tables and eleven texture slots of m_LoadWorld, then the shading
// table, sprites and slice lists), without running the interface.
#pragma once

#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "render/re_light.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"

#include <filesystem>
#include <string>

// Loads the world in `dir` (the default data set when empty). Returns false
// when an initialiser fails. The working directory is restored afterwards.
inline bool tc_LoadWorld(const std::string& dir = TC_DATA_DIR)
{
    namespace fs = std::filesystem;
    fs::path back = fs::current_path();
    fs::current_path(dir);
    m_LoadWorld();
    bool ok = (ColorShade || r_InitLightning() == 0) && r_InitSprite() == 0 &&
              (aux_Slice[0] || r_SliceInit() == 0);
    fs::current_path(back);
    return ok;
}
