// The grid ray caster and the first-person frame: angle conversions, one ray
// per screen column into per-column slice lists, textured wall columns, and
// the composition of walls and sprites in per-column painter's order.
#pragma once

#include <cstdint>

// One wall hit in a column's list.
struct str_Slice
{
    std::int16_t x;       // unused: the list gives the column
    std::int16_t y;       // top screen row, 100 - tam
    std::int16_t tam;     // half height in pixels
    std::int16_t texture; // table value hit: > 0 solid, < 0 see-through
    std::int16_t desloc;  // texture column 0..63
    std::int16_t dist;    // perpendicular distance, world units
};
static_assert(sizeof(str_Slice) == 12);

std::int16_t r_atan(double tan);
double r_tan(std::int16_t angle);
double r_cos(std::int16_t angle);
double r_sin(std::int16_t angle);

std::int16_t r_SliceInit();
std::int16_t r_Init();
void r_rcast_maptype1(std::int16_t x, std::int16_t y, std::int16_t angleini);
// Where the rays met their walls, for a view that draws the rays. While a
// store is given, r_rcast_maptype1 also writes, for each of the first `cap`
// slices it records in column c, the point on the wall face where that
// column's ray met it, in world units, at at[c * cap + i]; `at` holds
// 320 * cap points. Null: no points are kept.
struct r_HitPoint
{
    double x, y;
};
void r_KeepHitPoints(r_HitPoint* at, std::int16_t cap);
void r_rcast(std::int16_t x, std::int16_t y, std::int16_t angleini);
// The whole first-person frame with floor and ceiling: the same pixels as
// re_txmap_floortest then r_rcast, but the floor and ceiling pass leaves out
// the rows the solid walls paint over.
void r_DrawFrame(std::int16_t x, std::int16_t y, std::int16_t angleini);

void r_DrawSlice(std::int16_t u, std::int16_t v, std::int16_t tam, std::int16_t txm,
                 std::int16_t texcol, std::int16_t light);
void r_NWall(std::int16_t u, std::int16_t v, std::int16_t tam, std::int16_t txm,
             std::int16_t texcol, std::int16_t light);
void r_TWall(std::int16_t u, std::int16_t v, std::int16_t tam, std::int16_t txm,
             std::int16_t texcol, std::int16_t light);

// Test driver: the map inspection loop, then a walk through first-person frames.
void r_main();
