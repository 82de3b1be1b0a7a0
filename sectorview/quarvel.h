// The sector map viewer: sector and wall records of a version-7 MAP file,
// the recursive portal column caster, and the viewer loop.
#pragma once

#include "sectorview/mapfile.h"

#include <cstdint>

constexpr int MAXSECTORS = 1024;
// The walls the viewer holds unless told otherwise (tilecast --max-walls),
// and the most it can be told: the version-7 format's own limit.
constexpr int MAXWALLS = 1024;
constexpr int QMAP_MAXWALLS = 8192;

extern sectortype sector[MAXSECTORS];
extern walltype wall[QMAP_MAXWALLS];
// The most walls a map may have to be loaded, MAXWALLS..QMAP_MAXWALLS.
extern std::int16_t q_maxwalls;
// How many records of each array the loaded map fills. An index at or past
// these (or outside the arrays) is never followed by the caster.
extern std::int16_t numsectors, numwalls;

void Cast2(std::int16_t sect, std::int16_t minX, std::int16_t maxX, std::int16_t firstwall,
           std::int32_t x1, std::int32_t y1, std::int16_t Pos1, std::int16_t Tam1);
// The viewer's map file, read from the working directory: one of the files
// of a world.
extern const char* const q_mapfile;
// Loads "QUARVEL.MAP" and runs the viewer until ESC; returns 0. A file that
// cannot be opened or used is not viewed: the display goes back to text
// mode, the file's fault is said, and the result is 1, the exit status the
// program ends with.
int quarvel_main();

// The viewer's loader and frame, for the viewer loop and for benchmarks.
// Loads the map file `path` into the arrays, with the viewer's position and
// heading at the file's start (moved by the viewer's fixed start adjustment).
// On failure the arrays are left as they were and q_LoadError() says why:
// one line "tilecast: PATH: reason" for standard error and, when the file
// cannot be opened, q_OpenFailed() is true (the viewer's own message then
// goes to standard output too).
bool q_LoadMap(const char* path);
const char* q_LoadError();
bool q_OpenFailed();
// The heading, Q_TURN units to the turn.
constexpr std::int16_t Q_TURN = 2048;
std::int16_t q_Heading();
void q_SetHeading(std::int16_t heading);
// One frame: the drawing surface cleared and the start sector cast into it.
void q_DrawFrame();

// The most one frame walks and draws, whatever the map, in units of this
// budget: each wall walked takes Q_WALLUNITS, each column of a solid wall
// drawn (up to 200 pixels) Q_COLUMNUNITS, each warning of deep nesting (a
// line written and a key read) Q_WARNINGUNITS, in proportion to what each
// costs. Once the budget is spent the frame stops walking. A frame of a real
// map that ends by itself takes less than half of it.
constexpr std::int32_t Q_FRAMEWORK = 1 << 19;
constexpr std::int32_t Q_WALLUNITS = 2;
constexpr std::int32_t Q_COLUMNUNITS = 3;
constexpr std::int32_t Q_WARNINGUNITS = 64;

// What the caster has done since the counts were last set to zero: sector
// visits, walls taken in them, columns of solid walls drawn (as the frame's
// budget counts them: every screen column a wall covers, also one too far
// away to have a pixel), the pixels in them, the warnings of deep nesting,
// and the budget units all of these took. Only benchmarks and tests read
// these (the cost of a frame grows with them).
struct q_Census
{
    long sectors;
    long walls;
    long columns;
    long pixels;
    long warnings;
    long units;
};
extern q_Census q_census;

// --- the caster's steps, open to tests

// One wall end in view space: lateral x (right positive), depth y (ahead
// positive), screen column offset and half-height once projected.
struct q_End
{
    std::int32_t x, y;
    std::int16_t pos, tam;
};

// The heading-relative position of a map point castx, casty (already taken
// relative to the viewer), each coordinate truncated toward zero; values past
// 32 bits stop at the ends of the range.
void q_ViewSpace(std::int32_t cx, std::int32_t cy, double th, std::int32_t& x, std::int32_t& y);
// Column offset x*196/y and half-height 80536/y of a point at depth y != 0,
// each held to 16 bits (quotients beyond stop at the ends of the range).
void q_Project(std::int32_t x, std::int32_t y, std::int16_t& column, std::int16_t& tam);
// Frustum clipping of one wall: end 1 against the right edge unless it is in
// front and strictly inside the screen, then end 2 against the left edge
// unless it is in front and not left of it. An end that cannot be placed is
// marked unusable (depth -1).
void q_ClipEnds(q_End& e1, q_End& e2);
// Puts the caster's nesting counter back to its program-start value.
void q_ResetGuard();
// Test hook: the deepest nesting of Cast2 since the last q_ResetGuard.
int q_DeepestNesting();
