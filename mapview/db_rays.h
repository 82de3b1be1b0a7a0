// The first-person view's rays over the map (--rays): every eighth screen
// column's ray, as the ray caster casts it from the player's position and
// heading, drawn as a line from the player to the solid wall that ends it,
// with a dot on every see-through wall it passes.
#pragma once

#include "platform/pf_pc.h"

#include <cstdint>

constexpr int D_RAYSTEP = 8;                       // one ray for every eighth screen column
constexpr int D_RAYS = PF_SCREENWIDTH / D_RAYSTEP; // rays of columns 0, 8, ..., 312
constexpr int D_RAYDOTS = 16;                      // see-through walls shown per ray, at most

// Set by --rays: the map view draws the rays over every frame.
extern bool d_showrays;

// A wall a ray meets: where in the world and on the screen, and the grid
// table value the caster hit there (> 0 solid, < 0 see-through).
struct d_RayPoint
{
    double wx, wy;
    std::int16_t sx, sy;
    std::int16_t value;
};

struct d_Ray
{
    std::int16_t column;
    // False when the caster recorded no solid wall for the column: the wall
    // is nearer than the nearest it records, lies behind a full list of
    // see-through walls, or the ray left the grid. Then no line is drawn.
    bool ends;
    d_RayPoint end;
    std::int16_t dots;
    d_RayPoint dot[D_RAYDOTS];
};

// Casts the rays with the ray caster (its slice lists are overwritten) and
// places every wall they meet on the screen with the current map window.
void d_CastRays(std::int16_t x, std::int16_t y, std::int16_t angle, d_Ray rays[D_RAYS]);

// The palette entries that differ most from every colour the map is drawn
// in (the floor textures of the world, the map's own colours): one for the
// lines, another, unlike both, for the dots.
void d_RayColours(std::int16_t& line, std::int16_t& dot);

// Draws the rays over what the surface holds: the lines first, then the
// dots (3x3 pixels) on top.
void d_DrawRays(std::int16_t x, std::int16_t y, std::int16_t angle);
