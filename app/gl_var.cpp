// Definitions and initial values of the program-wide state (see gl_var.h).

#include "app/gl_var.h"

#include "platform/pf_pc.h"

std::int16_t adj_angle = 320;
std::int16_t adj_speed1 = 10;
std::int16_t adj_speed2 = 5;
std::int16_t adj_drawceilfloor = 1;
std::int16_t adj_drawwall = 1;
std::int16_t adj_drawsprite = 1;
std::int16_t adj_ambientlight = 0;
std::int16_t adj_lightfactordist = 4;
std::int16_t adj_SliceMaxN = 10;
std::int16_t adj_ratiox = 256;
std::int16_t adj_ratioy = 256;
std::int16_t adj_spritemindist = 32;
std::int16_t adj_followmode = 0;
std::int16_t adj_mapwallfillmode = 1;
std::int16_t adj_mapgridmode = 0;
std::int16_t adj_mapcellfillmode = 1;

float MapScale = 1.2f;
float cxmapini = 30.0f;
float cymapini = 22.5f;
float xmap = 64.0f;
float ymap = 128.0f;
// cxmap and cymap are copied from cxmapini and cymapini by the map module's
// static initialiser (mapview/db_map.cpp), before main runs.
float cxmap;
float cymap;

std::int16_t* MapTableU = nullptr;
std::int16_t* MapTableD = nullptr;
std::int16_t* MapTableL = nullptr;
std::int16_t* MapTableR = nullptr;
std::int16_t* CellTable = nullptr;
std::int16_t* FloorTable = nullptr;
std::uint8_t* Texture[TEXTURE_SLOTS] = {};

std::uint8_t* ColorShade = nullptr;
std::int16_t LightTableN = 16;
std::int16_t LightMax = 0;

str_Slice* aux_Slice[SLICE_COLUMNS] = {};
std::int16_t aux_SliceN[SLICE_COLUMNS] = {};

str_Sprite* Sprite = nullptr;
str_SpriteSlice* SSlice = nullptr;
std::int16_t SpriteN = 0;
std::int16_t SpriteActN = 0;
std::int16_t SpriteMaxN = 10;

std::int16_t ColorZero = 15;
std::uint8_t* Address = pf_vram;

std::int32_t Posx = 0, Posy = 0, Posz = 0, castx = 0, casty = 0;
std::int16_t curwall = 0, Incx = 0, Incy = 0, TanD = 0, TanN = 0, min = 0, max = 0, Count = 0,
             Telc = 0, Tam = 0, Errort = 0, pos = 0;
double theta = 0.0;
