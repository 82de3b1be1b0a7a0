// Grid tables: 64x64 16-bit entries, row-major (entry row*64 + column, row 0
// at the smallest y), loaded from the text files of the world.
#pragma once

#include <cstdint>

constexpr int MAP_SIDE = 64;
constexpr int MAP_CELLS = MAP_SIDE * MAP_SIDE;

// Allocates a cleared table and loads `name` into it; the table is returned
// whatever the load gave. Null only when the table cannot be allocated.
std::int16_t* m_InitMap(const unsigned char* name);
// 0 when read, 2 when the file cannot be opened, 3 when it is wider or taller than 64.
std::int16_t m_LoadMap(const unsigned char* name, std::int16_t* map);
void m_CloseMap(std::int16_t* map);
