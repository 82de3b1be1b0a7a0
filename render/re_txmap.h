// The textured, shaded floor and ceiling of a first-person frame.
#pragma once

#include <cstdint>

// The angles of the view's left and right edge rays (half a field of view of
// atan 0.625 either side of `angle`), each brought back towards 0..7679 the
// way the pass does it.
void re_txmap_edgeangles(std::int16_t angle, std::int16_t& angl, std::int16_t& angr);
// Fills all 200 rows: floor below the horizon from CellTable, ceiling above
// it from FloorTable. Samples off the grid are drawn in colour 0.
void re_txmap_floortest(std::int16_t x, std::int16_t y, std::int16_t angle);
// The same pass leaving out what the walls will paint over: in column c the
// rows 100 - covered[c] .. 99 + covered[c] (covered holds 320 values; below 0
// counts as 0, above 100 as 100). Every pixel it does draw is the one
// re_txmap_floortest draws there. Null covers nothing.
void re_txmap_floorcovered(std::int16_t x, std::int16_t y, std::int16_t angle,
                           const std::int16_t* covered);
