// The interface: the player's state, the task dispatcher and the two
// interactive views, first person and map.
#pragma once

#include "app/gl_angle.h"

#include <cstdint>

constexpr std::int16_t TaskEsc = -1;

// Where the player starts: the centre of cell (10, 56), facing -y.
constexpr std::int16_t START_X = 672;
constexpr std::int16_t START_Y = 3616;
constexpr std::int16_t START_ANGLE = ANGLE_270;

// The task the dispatcher starts with (1 unless the command line says otherwise).
extern std::int16_t m_firsttask;

// The files of a world, as the program reads them from the working
// directory: the six grid files in the order they are loaded (into
// MapTableU, MapTableD, MapTableR, MapTableL, CellTable, FloorTable), the
// image of each texture slot 0..10 (slot 10 is the sprites'), and the palette.
constexpr int M_GRIDFILES = 6;
constexpr int M_TEXTUREFILES = 11;
extern const char* const m_gridfiles[M_GRIDFILES];
extern const char* const m_texturefiles[M_TEXTUREFILES];
extern const char* const m_palettefile;

// The world in the working directory: the six grid tables, then texture
// slots 10 down to 0, each as its loader returns it. Whatever was loaded
// before is released first.
void m_LoadWorld();
// Releases the grid tables (the textures stay to the end of the run).
void m_FreeWorld();

// The system's start-up once the platform is open, the one sequence the
// program, the tests, the fuzzers and the benchmarks all run: the world in
// the working directory (m_LoadWorld), then m_InitRenderer. Returns null, or
// the line the program prints on standard output before it ends with
// status 1.
const char* m_StartUp();
// The start-up's second half on its own, for a caller that fills the grid
// tables and texture slots itself: the shading table, then the sprites.
const char* m_InitRenderer();

// Runs the tasks until one ends the run; returns the program's exit status:
// 0, or 1 when the sector viewer could not view its map or a task code names
// no task.
int m_Interface();
std::int16_t Task1(std::int16_t& x, std::int16_t& y, std::int16_t& angle);
// An angle brought into 0..7679, as the first-person task keeps it.
std::int16_t m_ReduceAngle(std::int16_t angle);
// One first-person frame as the first-person task draws it, into Address:
// floor and ceiling (or a cleared frame when they are switched off), then the
// walls and sprites. The angle must be reduced; the frame is not presented.
void m_DrawFirstPerson(std::int16_t x, std::int16_t y, std::int16_t angle);
std::int16_t Task2(std::int16_t& x, std::int16_t& y, std::int16_t& angle);
