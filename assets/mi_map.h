// Grid tables: 64x64 16-bit entries, row-major (entry row*64 + column, row 0
// at the smallest y), loaded from the text files of the world.
#pragma once

#include <cstdint>

constexpr int MAP_SIDE = 64;
constexpr int MAP_CELLS = MAP_SIDE * MAP_SIDE;

// Allocates a cleared table and loads `name` into it; the table is returned
// whatever the load gave. Null only when the table cannot be allocated.
std::int16_t* m_InitMap(const unsigned char* name);
// Fills `map` from the file `name`: a header "width height", then height rows
// of width values, the first row of the file being table row 63. Only the
// entries the file supplies are written. 0 when read (also when the file ends
// early: "Fim do arquivo" on standard output before each missing value), 2 when
// the file cannot be opened or its header is not two integers, 3 when it is
// wider or taller than 64. A value outside -32768..32767 leaves its entry
// alone. Every problem with a file is one line on standard error.
std::int16_t m_LoadMap(const unsigned char* name, std::int16_t* map);
// Releases a table made by m_InitMap (null is allowed).
void m_CloseMap(std::int16_t* map);
