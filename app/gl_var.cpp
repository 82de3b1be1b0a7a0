// Definitions and initial values of the program-wide state (see gl_var.h),
// and the one reset of the settings to those values.

#include "app/gl_var.h"

#include "app/gl_angle.h"
#include "platform/pf_pc.h"

namespace
{
// The start values of the settings that keys change and of the map window:
// the definitions below start from them, and gl_ResetSettings puts them back.
struct Settings
{
    std::int16_t angle, speed1, speed2, drawceilfloor, drawwall, drawsprite, ambientlight,
        lightfactordist, followmode, mapwallfillmode, mapgridmode, mapcellfillmode;
    float xmap, ymap, cxmap, cymap;
};
constexpr Settings start = {.angle = ANGLE_15UNIT,
                            .speed1 = 10,
                            .speed2 = 5,
                            .drawceilfloor = 1,
                            .drawwall = 1,
                            .drawsprite = 1,
                            .ambientlight = 0,
                            .lightfactordist = 4,
                            .followmode = 0,
                            .mapwallfillmode = 1,
                            .mapgridmode = 0,
                            .mapcellfillmode = 1,
                            .xmap = 64.0f,
                            .ymap = 128.0f,
                            .cxmap = 30.0f,
                            .cymap = 22.5f};
} // namespace

std::int16_t adj_angle = start.angle;
std::int16_t adj_speed1 = start.speed1;
std::int16_t adj_speed2 = start.speed2;
std::int16_t adj_drawceilfloor = start.drawceilfloor;
std::int16_t adj_drawwall = start.drawwall;
std::int16_t adj_drawsprite = start.drawsprite;
std::int16_t adj_ambientlight = start.ambientlight;
std::int16_t adj_lightfactordist = start.lightfactordist;
std::int16_t adj_SliceMaxN = 10;
std::int16_t adj_ratiox = 256;
std::int16_t adj_ratioy = 256;
std::int16_t adj_spritemindist = 32;
std::int16_t adj_followmode = start.followmode;
std::int16_t adj_mapwallfillmode = start.mapwallfillmode;
std::int16_t adj_mapgridmode = start.mapgridmode;
std::int16_t adj_mapcellfillmode = start.mapcellfillmode;

float MapScale = 1.2f;
float cxmapini = start.cxmap;
float cymapini = start.cymap;
float xmap = start.xmap;
float ymap = start.ymap;
// The cell size starts as cxmapini and cymapini: constant values, so they hold
// before any code runs, whichever modules the program links.
float cxmap = start.cxmap;
float cymap = start.cymap;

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
namespace
{
// The display compares its memory with what it shows only when something may
// have written to it; while Address is display memory every drawing may have.
const bool addresswatched = (pf_WatchSurface(&Address), true);
} // namespace

std::int32_t Posx = 0, Posy = 0, castx = 0, casty = 0;
std::int16_t curwall = 0;
double theta = 0.0;
std::int32_t Posz = 0;
std::int16_t TanN = 0, TanD = 0, Errort = 0, Tam = 0, Incy = 0, Count = 0, min = 0, max = 0;
std::int16_t Incx = 0, Telc = 0, pos = 0;

void gl_ResetSettings()
{
    adj_angle = start.angle;
    adj_speed1 = start.speed1;
    adj_speed2 = start.speed2;
    adj_drawceilfloor = start.drawceilfloor;
    adj_drawwall = start.drawwall;
    adj_drawsprite = start.drawsprite;
    adj_ambientlight = start.ambientlight;
    adj_lightfactordist = start.lightfactordist;
    adj_followmode = start.followmode;
    adj_mapwallfillmode = start.mapwallfillmode;
    adj_mapgridmode = start.mapgridmode;
    adj_mapcellfillmode = start.mapcellfillmode;
    xmap = start.xmap;
    ymap = start.ymap;
    cxmap = cxmapini;
    cymap = cymapini;
}
