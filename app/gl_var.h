// Program-wide state: the settings that keys change (adj_*), the map view's
// window, the world tables and textures, the shading table, the ray caster's
// slice lists, the sprites, the drawing surface and the sector viewer's
// working values. Every module reads and writes these by name.
// Whole numbers are 16-bit (std::int16_t) unless they need 32 bits (std::int32_t).
//
// --- Why globals
// The system is written the way programs for this PC were: the modules share
// their state as named variables rather than pass it around, and the names
// are the system's own vocabulary (a test or a tool sets adj_drawwall or
// reads CellTable by the name the code uses). They live in this one module,
// declared here and defined once in gl_var.cpp, so that there is one place
// to read all shared state and its start values; no other file declares an
// extern. State a module keeps to itself stays file-local in that module.
#pragma once

#include "platform/pf_pc.h"

#include <cstdint>

struct str_Slice;
struct str_Sprite;
struct str_SpriteSlice;

// --- adjustable settings
extern std::int16_t adj_angle;           // turn per arrow press, angle units (15 degrees)
extern std::int16_t adj_speed1;          // forward step, world units
extern std::int16_t adj_speed2;          // backward step, world units
extern std::int16_t adj_drawceilfloor;   // first-person frame starts with floor and ceiling
extern std::int16_t adj_drawwall;        // walls are cast and drawn
extern std::int16_t adj_drawsprite;      // sprites are drawn
extern std::int16_t adj_ambientlight;    // darkening added to every light level, 0..LightMax
extern std::int16_t adj_lightfactordist; // how fast light falls off with distance, >= 0
extern std::int16_t adj_SliceMaxN;       // capacity of each column's slice list
extern std::int16_t adj_ratiox;          // horizontal projection scale of sprites
extern std::int16_t adj_ratioy;          // vertical projection scale of sprites
extern std::int16_t adj_spritemindist;   // sprites this near or nearer are left out
extern std::int16_t adj_followmode;      // map view: 0 arrows walk, else arrows pan
extern std::int16_t adj_mapwallfillmode; // map view: fill closed cells
extern std::int16_t adj_mapgridmode;     // map view: grid lines
extern std::int16_t adj_mapcellfillmode; // map view: floor textures in cells

// Every setting that keys change, and the map window, back at its start
// value. The program never calls it (a run starts from those values); tests,
// benchmarks and fuzzers do, to start each case from the same state. It
// lives here rather than with them because the start values have one home,
// gl_var.cpp, and only this module can read them.
void gl_ResetSettings();

// --- map view window and zoom
extern float MapScale; // zoom factor per key
extern float cxmapini; // starting cell width on screen, pixels
extern float cymapini; // starting cell height on screen, pixels
extern float xmap;     // screen column of world x = 0
extern float ymap;     // screen row of world y = 0
extern float cxmap;    // cell width on screen (starts as cxmapini)
extern float cymap;    // cell height on screen (starts as cymapini)

// --- world data: six 64x64 grid tables and the texture slots
extern std::int16_t* MapTableU;
extern std::int16_t* MapTableD;
extern std::int16_t* MapTableL;
extern std::int16_t* MapTableR;
extern std::int16_t* CellTable;  // floor textures ("floor.map")
extern std::int16_t* FloorTable; // ceiling textures ("cell.map")
constexpr int TEXTURE_SLOTS = 64;
extern std::uint8_t* Texture[TEXTURE_SLOTS];

// --- lighting
extern std::uint8_t* ColorShade; // LightTableN rows of 256 colours
extern std::int16_t LightTableN;
extern std::int16_t LightMax;

// --- ray caster buffers, one list per screen column
constexpr int SLICE_COLUMNS = PF_SCREENWIDTH;
extern str_Slice* aux_Slice[SLICE_COLUMNS];
extern std::int16_t aux_SliceN[SLICE_COLUMNS];

// --- sprites
extern str_Sprite* Sprite;
extern str_SpriteSlice* SSlice;
extern std::int16_t SpriteN;
extern std::int16_t SpriteActN;
extern std::int16_t SpriteMaxN;

// --- display
extern std::int16_t ColorZero; // key colour of see-through walls and sprites
extern std::uint8_t* Address;  // the drawing surface: display memory or the frame buffer

// --- sector viewer working values
extern std::int32_t Posx, Posy;   // the viewer's position
extern std::int32_t castx, casty; // a wall point relative to the viewer, before the turn
extern std::int16_t curwall;      // the first wall of the viewer's sector
extern double theta;              // the viewer's heading in radians
extern std::int32_t Posz;         // kept only as shared state: the start height from the map file
extern std::int16_t TanN;         // kept only as shared state: last solid wall's half-height change
extern std::int16_t TanD;         // kept only as shared state: that wall's width in columns
extern std::int16_t Errort;       // kept only as shared state: its height stepping error at the end
extern std::int16_t Tam;          // kept only as shared state: its half-height at the end
extern std::int16_t Incy;         // kept only as shared state: its height step direction, +1 or -1
extern std::int16_t Count;        // kept only as shared state: the column after its last
extern std::int16_t min;          // kept only as shared state: left end of the last span drawn
extern std::int16_t max;          // kept only as shared state: right end of that span
extern std::int16_t Incx;         // kept only as shared state: never written
extern std::int16_t Telc;         // kept only as shared state: never written
extern std::int16_t pos;          // kept only as shared state: never written
