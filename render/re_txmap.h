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
