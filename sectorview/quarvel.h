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
// On failure the arrays are left as they were and q_LoadError() says why,
// "PATH: reason" (the viewer says it with pf_Say, as "tilecast: PATH:
// reason"), and, when the file cannot be opened, q_OpenFailed() is true (the
// viewer's own message then goes to standard output too).
bool q_LoadMap(const char* path);
const char* q_LoadError();
bool q_OpenFailed();
// The heading, Q_TURN units to the turn.
constexpr std::int16_t Q_TURN = 2048;
std::int16_t q_Heading();
void q_SetHeading(std::int16_t heading);
// The sector every frame's walk starts in, as the map file names it.
std::int16_t q_StartSector();
// One frame: the drawing surface cleared and the start sector cast into it.
void q_DrawFrame();

// The most the caster does between two key reads, whatever the map: from
// the frame's start, or from the key read of the last warning of deep
// nesting, to the next key read or the frame's end. Counted in units of this
// budget, each step priced by what it costs (see quarvel.cpp): a wall walked
// (turned and projected) Q_WALLUNITS, each of its ends clipped against a
// screen edge Q_CLIPUNITS, a portal entered Q_PORTALUNITS, a column of a
// solid wall drawn (up to 200 pixels) Q_COLUMNUNITS, a warning (its line and
// the key read that ends the stretch) Q_WARNINGUNITS. Once one stretch has
// spent the budget the frame stops walking; so no stretch walks more than
// Q_STRETCHWALLS walls. The warning's key read starts a new stretch: the
// user paces a frame that prompts.
constexpr std::int32_t Q_STRETCHWORK = 700000;
constexpr std::int32_t Q_WALLUNITS = 4;
constexpr std::int32_t Q_CLIPUNITS = 2;
constexpr std::int32_t Q_PORTALUNITS = 5;
constexpr std::int32_t Q_COLUMNUNITS = 7;
constexpr std::int32_t Q_WARNINGUNITS = 144;
constexpr std::int32_t Q_STRETCHWALLS = Q_STRETCHWORK / Q_WALLUNITS;

// What the caster has done since the counts were last set to zero: sector
// visits, walls taken in them, wall ends clipped, portals entered, columns of
// solid walls drawn (as the budget counts them: every screen column a wall
// covers, also one too far away to have a pixel), the pixels in them, the
// warnings of deep nesting (each a key read), the budget units all of these
// took, and the most units one stretch between key reads took. Only
// benchmarks and tests read these (the cost of a frame grows with them).
struct q_Census
{
    long sectors;
    long walls;
    long clips;
    long portals;
    long columns;
    long pixels;
    long warnings;
    long units;
    long stretchmax;
};
extern q_Census q_census;
// Test hook: the budget of a stretch in units, and a cap on the walls one
// frame walks in all (0: none). q_SetBudget(Q_STRETCHWORK, 0) is the viewer's
// own; a test gives a frame an unlimited budget with a cap on its walk to
// learn whether it ends by itself.
void q_SetBudget(std::int32_t stretchunits, long framewalls);
// Test hook: true when the last frame stopped on its budget or wall cap.
bool q_FrameStopped();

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
